"""The Python module as a script author meets it: `import quorvane`."""
import copy
import os
import pathlib
import threading

import pytest

quorvane = pytest.importorskip("quorvane")

TABLES = os.environ.get("QUORVANE_RUN_DIR", "")


@pytest.fixture(scope="module")
def tablebase():
    if not os.path.exists(os.path.join(TABLES, "KQK.FTW")):
        pytest.skip("no run folder (QUORVANE_RUN_DIR)")
    with quorvane.open_tablebase(TABLES) as tb:
        yield tb


class Board:
    """Anything with a fen() method, as a chess.Board."""

    def __init__(self, fen):
        self._fen = fen

    def fen(self):
        return self._fen


@pytest.mark.parametrize(
    "fen, dtm, wdl",
    [
        ("8/8/8/5k2/8/8/1Q6/K7 w - - 0 1", 19, 1),  # White mates in 10
        ("kq6/1R6/8/2K5/8/8/8/8 b - - 0 1", 17, 1),  # Black mates in 9 (KRKQ, Black to move)
        ("k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", 0, -1),  # checkmated
        ("k7/2Q5/1K6/8/8/8/8/8 b - - 0 1", 0, 0),  # stalemate
        ("8/8/8/3k4/8/8/8/K7 w - - 0 1", 0, 0),  # bare kings
    ],
)
def test_probes_follow_the_python_chess_conventions(tablebase, fen, dtm, wdl):
    assert tablebase.probe_dtm(fen) == dtm
    assert tablebase.probe_wdl(fen) == wdl
    assert tablebase.probe_dtm(Board(fen)) == dtm
    assert tablebase.get_wdl(Board(fen)) == wdl


def test_the_loser_sees_a_negative_distance(tablebase):
    # After 1. Qc2+ Black is lost in 9 more White moves: 18 half-moves.
    assert tablebase.probe_dtm("8/8/8/6k1/8/8/2Q5/K7 b - - 1 1") < 0
    line = tablebase.best_line("8/8/8/5k2/8/8/1Q6/K7 w - - 0 1")
    assert len(line) == 19 and line[0] == "b2c2" and line[-1] == "g2g7"
    assert tablebase.best_line("8/8/8/3k4/8/8/8/K7 w - - 0 1") == []


def test_missing_tables_raise_key_error_and_get_returns_the_default(tablebase):
    undecided = "8/8/8/8/8/8/1n4k1/K3B3 w - - 0 1"  # KBKN: not built
    with pytest.raises(quorvane.MissingTableError) as error:
        tablebase.probe_dtm(undecided)
    assert isinstance(error.value, KeyError)
    assert "KBKN" in str(error.value)
    assert tablebase.get_dtm(undecided) is None
    assert tablebase.get_wdl(undecided, default=7) == 7
    with pytest.raises(KeyError):
        tablebase.probe_wdl("4k3/8/8/8/8/8/8/R3K3 w Q - 0 1")  # castling rights
    with pytest.raises(KeyError):
        tablebase.probe_wdl("4k3/8/8/8/8/8/8/RRR1K3 w - - 0 1")  # five men


@pytest.mark.parametrize(
    "fen",
    ["8/8/9/8/8/8/8/K1k5 w", "not a fen", "k7/1Q6/1K6/8/8/8/8/8 w - - 0 1", "8/8/8/8/8/8/Kk6/Q7 w - - 0 1"],
)
def test_bad_or_illegal_positions_raise_value_error(tablebase, fen):
    with pytest.raises(ValueError):
        tablebase.probe_dtm(fen)
    with pytest.raises(ValueError):
        tablebase.get_dtm(fen)


def test_other_arguments_and_a_closed_tablebase():
    # As python-chess's tablebases: a folder that is not there is an OSError,
    # a closed tablebase has no tables (probes raise MissingTableError).
    with pytest.raises(FileNotFoundError):
        quorvane.open_tablebase("/nonexistent/tables")
    with pytest.raises(OSError):
        quorvane.Tablebase().add_directory("/nonexistent/tables")
    with pytest.raises(ValueError):
        quorvane.open_tablebase(".", cache_bytes=0)
    if not os.path.exists(os.path.join(TABLES, "KQK.FTW")):
        pytest.skip("no run folder (QUORVANE_RUN_DIR)")
    tb = quorvane.open_tablebase(TABLES)
    assert tb.max_men == 4
    with pytest.raises(TypeError):
        tb.probe_dtm(42)
    tb.close()
    with pytest.raises(quorvane.MissingTableError):
        tb.probe_dtm("8/8/8/5k2/8/8/1Q6/K7 w - - 0 1")
    assert tb.get_dtm("8/8/8/5k2/8/8/1Q6/K7 w - - 0 1") is None
    assert tb.max_men == 0 and tb.available_tables == []


def test_version_directories_and_the_context_manager(tmp_path):
    assert quorvane.__version__.count(".") == 2
    if not os.path.exists(os.path.join(TABLES, "KQK.FTW")):
        pytest.skip("no run folder (QUORVANE_RUN_DIR)")
    # One set in two folders, added in turn (python-chess's add_directory).
    first, second = tmp_path / "first", tmp_path / "second"
    first.mkdir()
    second.mkdir()
    for name in ("KQK.FTW", "KQK.FTB"):
        (first / name).write_bytes(pathlib.Path(TABLES, name).read_bytes())
    for name in ("KRK.FTW", "KRK.FTB"):
        (second / name).write_bytes(pathlib.Path(TABLES, name).read_bytes())
    tablebase = quorvane.Tablebase(cache_bytes=1 << 20)
    assert not tablebase.available_tables
    with pytest.raises(quorvane.MissingTableError):
        tablebase.probe_dtm("8/8/8/5k2/8/8/1Q6/K7 w - - 0 1")
    tablebase.add_directory(first)
    assert tablebase.probe_dtm("8/8/8/5k2/8/8/1Q6/K7 w - - 0 1") == 19
    assert tablebase.get_dtm("8/8/8/5k2/8/8/1R6/K7 w - - 0 1") is None
    tablebase.add_directory(str(second))
    assert tablebase.probe_dtm("8/8/8/5k2/8/8/1R6/K7 w - - 0 1") == 29
    assert tablebase.available_tables == ["KQK", "KRK"]
    assert tablebase.max_men == 3
    # python-chess's test_context_manager: tables present, none after.
    with tablebase:
        pass
    assert not tablebase.available_tables


def test_root_moves_are_valued_for_the_mover(tablebase):
    fen = "8/8/8/5k2/8/8/1Q6/K7 w - - 0 1"
    moves = tablebase.probe_root(fen)
    assert moves[0] == ("b2c2", 19)
    assert max(dtm for _, dtm in moves if dtm is not None) == tablebase.probe_dtm(fen)
    assert len(moves) == 24  # 22 queen moves, 2 king moves
    assert tablebase.probe_root("k7/8/1K6/8/8/8/8/6Q1 w - - 0 1")[0] == ("g1g8", 1)
    # Stalemating moves are draws, and a stalemated side has no moves.
    assert ("d7c7", 0) in tablebase.probe_root("k7/3Q4/1K6/8/8/8/8/8 w - - 0 1")
    assert tablebase.probe_root("k7/2Q5/1K6/8/8/8/8/8 b - - 0 1") == []


def test_probes_from_threads_agree(tablebase):
    fens = ["8/8/8/5k2/8/8/1Q6/K7 w - - 0 1", "kq6/1R6/8/2K5/8/8/8/8 b - - 0 1"] * 200
    expected = [tablebase.probe_dtm(f) for f in fens]
    results = {}

    def work(i):
        results[i] = [tablebase.probe_dtm(f) for f in fens]

    threads = [threading.Thread(target=work, args=(i,)) for i in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert all(r == expected for r in results.values())


@pytest.mark.parametrize("value", [None, 42, b"8/8/8/5k2/8/8/1Q6/K7 w - - 0 1"])
def test_a_fen_method_that_returns_no_str_is_a_type_error(tablebase, value):
    with pytest.raises(TypeError):
        tablebase.probe_dtm(Board(value))


def test_a_nul_in_a_fen_is_a_value_error_not_cut_short(tablebase):
    with pytest.raises(ValueError):
        tablebase.probe_dtm("8/8/8/5k2/8/8/1Q6/K7 w - - 0 1\0junk")


def test_a_path_object_opens_the_folder_and_the_object_is_not_copyable():
    if not os.path.exists(os.path.join(TABLES, "KQK.FTW")):
        pytest.skip("no run folder (QUORVANE_RUN_DIR)")
    with quorvane.open_tablebase(pathlib.Path(TABLES)) as tb:
        assert tb.probe_dtm("8/8/8/5k2/8/8/1Q6/K7 w - - 0 1") == 19
        with pytest.raises(TypeError):
            copy.copy(tb)


class Closing:
    """A board whose fen() closes the tablebase it is probed with."""

    def __init__(self, tablebase, fen):
        self.tablebase, self._fen = tablebase, fen

    def fen(self):
        self.tablebase.close()
        return self._fen


def test_a_board_that_closes_the_tablebase_does_not_free_it_under_the_probe():
    if not os.path.exists(os.path.join(TABLES, "KQK.FTW")):
        pytest.skip("no run folder (QUORVANE_RUN_DIR)")
    fen = "8/8/8/5k2/8/8/1Q6/K7 w - - 0 1"
    for call in ("probe_dtm", "best_line"):
        tb = quorvane.open_tablebase(TABLES)
        # The board is read first; the closed tablebase then has no tables.
        with pytest.raises(quorvane.MissingTableError):
            getattr(tb, call)(Closing(tb, fen))


def test_close_while_other_threads_probe():
    if not os.path.exists(os.path.join(TABLES, "KQK.FTW")):
        pytest.skip("no run folder (QUORVANE_RUN_DIR)")
    tb = quorvane.open_tablebase(TABLES)
    fen = "8/8/8/5k2/8/8/1Q6/K7 w - - 0 1"
    outcomes = []

    def work():
        seen = set()
        for _ in range(2000):
            try:
                seen.add(len(tb.best_line(fen)))
            except quorvane.MissingTableError:
                seen.add("closed")
        outcomes.append(seen)

    threads = [threading.Thread(target=work) for _ in range(4)]
    for t in threads:
        t.start()
    tb.close()
    for t in threads:
        t.join()
    # Every line that was answered is the whole line: nothing read freed memory.
    assert all(seen <= {19, "closed"} for seen in outcomes)


def test_every_call_has_a_docstring_with_an_example():
    calls = [quorvane.open_tablebase] + [getattr(quorvane.Tablebase, name) for name in (
        "add_directory", "probe_dtm", "probe_wdl", "get_dtm", "get_wdl", "probe_dtm_many", "probe_wdl_many",
        "best_line", "probe_root", "close",
        "max_men", "available_tables")]
    for call in [quorvane, quorvane.Tablebase] + calls:
        assert ">>>" in (call.__doc__ or ""), call


def test_batches_answer_as_single_probes_from_several_threads(tablebase):
    fens = ["8/8/8/5k2/8/8/1Q6/K7 w - - 0 1", "kq6/1R6/8/2K5/8/8/8/8 b - - 0 1",
            "8/8/8/8/8/8/1n4k1/K3B3 w - - 0 1", "4k3/8/8/8/8/8/8/RRR1K3 w - - 0 1", Board("k7/1Q6/1K6/8/8/8/8/8 b")]
    expected = [tablebase.get_dtm(f) for f in fens]
    assert expected[2] is None and expected[3] is None  # KBKN absent, five men
    assert tablebase.probe_dtm_many(fens) == expected
    assert tablebase.probe_wdl_many(fens) == [tablebase.get_wdl(f) for f in fens]
    assert tablebase.probe_dtm_many([]) == []
    with pytest.raises(ValueError):
        tablebase.probe_dtm_many(["8/8/8/5k2/8/8/1Q6/K7 w - - 0 1", "not a fen"])
    results = []
    threads = [threading.Thread(target=lambda: results.append(tablebase.probe_dtm_many(fens * 100)))
               for _ in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert results == [expected * 100] * 8
