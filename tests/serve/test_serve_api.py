"""quorvane-tb serve, tested as a client meets it: a server on a free
loopback port, plain HTTP requests, JSON answers in the shape of the lichess
tablebase API."""
import http.client
import json
import os
import re
import signal
import subprocess

import pytest

TB = os.environ.get("QUORVANE_TB")
TABLES = os.environ.get("QUORVANE_RUN_DIR")


@pytest.fixture(scope="module")
def server():
    if not TB or not TABLES:
        pytest.skip("QUORVANE_TB and QUORVANE_RUN_DIR name the command and the tables")
    proc = subprocess.Popen([TB, "serve", "--tables", TABLES, "--bind", "127.0.0.1:0", "--threads", "2"],
                            stderr=subprocess.PIPE, text=True)
    first = proc.stderr.readline()
    match = re.search(r"http://127\.0\.0\.1:(\d+)/", first)
    assert match, first
    info = {"port": int(match.group(1)), "proc": proc}
    yield info
    proc.send_signal(signal.SIGTERM)
    rest = proc.stderr.read()
    assert proc.wait(timeout=10) == 0
    info["log"] = rest
    assert rest.rstrip().endswith("quorvane-tb: stopped")
    # One line per request: method, path, status, microseconds.
    assert re.search(r"^GET /standard 200 \d+ us$", rest, re.M), rest[:2000]
    assert re.search(r"^POST /standard 405 \d+ us$", rest, re.M), rest[:2000]
    # A path cannot forge a line of the log: its newline and escape bytes are escaped.
    assert re.search(r"^GET /x\\x0aGET /standard 200 1 us\\x1b\[2J 404 \d+ us$", rest, re.M), rest[-3000:]
    assert not re.search(r"^GET /standard 200 1 us", rest, re.M)


def request(server, method, path, body=None, headers=None):
    conn = http.client.HTTPConnection("127.0.0.1", server["port"], timeout=10)
    conn.request(method, path, body=body, headers=headers or {})
    response = conn.getresponse()
    data = response.read()
    conn.close()
    return response.status, response.getheader("Content-Type"), data


def get(server, path):
    status, kind, data = request(server, "GET", path)
    assert kind.startswith("application/json"), (path, kind)
    return status, json.loads(data)


def standard(server, fen):
    return get(server, "/standard?fen=" + fen.replace(" ", "_"))


def mover_key(move):
    """lichess's order: the other side's losses (mates first, then the
    quickest), unknown, draws (stalemates and dead draws first), the
    longest loss; then conversions, then zeroing moves."""
    category = {"loss": 0, "unknown": 1, "draw": 2, "win": 3}[move["category"]]
    dtm = move["dtm"] or 0
    depth = abs(dtm) if category == 0 else -dtm if category == 3 else 0
    dead = move["stalemate"] or move["insufficient_material"]
    return (category, not move["checkmate"], not dead, depth, not move["conversion"], not move["zeroing"])


def test_a_known_win_and_its_moves_best_first(server):
    status, answer = standard(server, "8/8/8/8/8/2k5/8/K6Q w - - 0 1")
    assert status == 200
    assert answer["category"] == "win" and answer["dtm"] == 11 and answer["mate_in"] == 6
    assert answer["description"] == "White mates in 6" and answer["ending"] == "KQK"
    assert answer["dtz"] is None and answer["precise_dtz"] is None
    assert not answer["checkmate"] and not answer["stalemate"] and not answer["insufficient_material"]
    moves = answer["moves"]
    assert len(moves) == 2 + 20  # king a1: a2 b1 (b2 touches the Black king); queen h1: 20 squares
    best = moves[0]
    assert best["category"] == "loss" and best["dtm"] == -10  # mate in 6: the other side loses in 10 plies
    assert [mover_key(m) for m in moves] == sorted(mover_key(m) for m in moves)
    assert {m["uci"] for m in moves} >= {"h1e4", "a1b1", "h1h8"} and "a1b2" not in {m["uci"] for m in moves}
    assert next(m for m in moves if m["uci"] == "h1h8")["san"] == "Qh8+"
    assert all(not m["zeroing"] for m in moves)
    # Spaces or underscores, the same answer.
    assert get(server, "/standard?fen=8/8/8/8/8/2k5/8/K6Q%20w%20-%20-%200%201") == (status, answer)


def test_the_mainline_mates(server):
    status, answer = get(server, "/standard/mainline?fen=8/8/8/8/8/2k5/8/K6Q_w_-_-_0_1")
    assert status == 200 and answer["winner"] == "w" and answer["dtm"] == 11
    line = answer["mainline"]
    assert len(line) == 11
    assert [ply["dtm"] for ply in line] == [-10, 9, -8, 7, -6, 5, -4, 3, -2, 1, None]
    assert line[-1]["san"].endswith("#")
    status, drawn = get(server, "/standard/mainline?fen=8/8/8/3k4/8/8/8/K7_w")
    assert status == 200 and drawn["mainline"] == [] and drawn["winner"] is None


@pytest.mark.parametrize("fen, category, dtm, flags, description", [
    ("8/8/8/3k4/8/8/8/K7 w - - 0 1", "draw", 0, {"insufficient_material"}, "Draw: insufficient material"),
    ("4k3/8/8/8/8/8/r7/4K2R w - - 0 1", "draw", 0, set(), "Draw: neither side can force mate"),
    ("k7/2Q5/1K6/8/8/8/8/8 b - - 0 1", "draw", 0, {"stalemate"}, "Draw: stalemate"),
    ("k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", "loss", None, {"checkmate"}, "Black is checkmated"),
    # KQK with the colours swapped: Black's queen, Black to move.
    ("k6q/8/2K5/8/8/8/8/8 b - - 0 1", "win", 11, set(), "Black mates in 6"),
    ("k7/8/2K5/4q3/8/8/8/8 w - - 0 1", "loss", -10, set(), "Black mates in 5"),
])
def test_positions_decided_without_a_search(server, fen, category, dtm, flags, description):
    status, answer = standard(server, fen)
    assert status == 200
    assert (answer["category"], answer["dtm"], answer["description"]) == (category, dtm, description)
    for flag in ("checkmate", "stalemate", "insufficient_material"):
        assert answer[flag] == (flag in flags), flag
    if flags & {"checkmate", "stalemate"}:
        assert answer["moves"] == []


def test_a_move_into_mate_and_a_capture(server):
    status, answer = standard(server, "k7/8/1K6/8/8/8/8/2Q5 w - - 0 1")
    assert status == 200
    mates = [m for m in answer["moves"] if m["checkmate"]]
    assert mates and all(m["category"] == "loss" and m["dtm"] is None and m["san"].endswith("#") for m in mates)
    assert answer["moves"][0]["checkmate"]
    assert all(m["dtw"] is None and m["dtc"] is None for m in answer["moves"])
    assert answer["dtw"] is None and answer["dtc"] is None
    status, answer = standard(server, "8/8/8/8/8/k7/3b4/K1Q5 b - - 0 1")
    capture = next(m for m in answer["moves"] if m["uci"] == "d2c1")
    assert capture["san"] == "Bxc1" and capture["zeroing"] and capture["insufficient_material"]
    assert capture["category"] == "draw" and capture["conversion"]
    assert not next(m for m in answer["moves"] if m["uci"] == "a3b3")["conversion"]


def test_moves_in_the_lichess_order(server):
    # KRKP: wins, draws and losses, captures and pawn moves among them.
    seen = set()
    for fen in ("8/8/8/8/3k4/8/2p5/K3R3 w - - 0 1", "8/8/8/8/3k4/8/2p5/K3R3 b - - 0 1",
                "8/8/8/8/8/k7/3b4/K1Q5 b - - 0 1"):
        status, answer = standard(server, fen)
        assert status == 200
        keys = [mover_key(m) for m in answer["moves"]]
        assert keys == sorted(keys), fen
        seen |= {k[0] for k in keys}
    assert len(seen) >= 3
    # Black's c1=Q, c1=R ... are all listed: underpromotions too.
    status, answer = standard(server, "8/8/8/8/3k4/8/2p5/K3R3 b - - 0 1")
    promotions = {m["uci"] for m in answer["moves"] if m["uci"].startswith("c2c1")}
    assert promotions == {"c2c1q", "c2c1r", "c2c1b", "c2c1n"}


@pytest.mark.parametrize("fen, same_as", [
    # Rights whose king or rook is not at home, as lichess, are ignored.
    ("8/8/8/8/8/2k5/8/K6Q w KQkq - 0 1", "8/8/8/8/8/2k5/8/K6Q w - - 0 1"),
    ("8/8/8/8/8/2k5/8/K6R w K - 0 1", "8/8/8/8/8/2k5/8/K6R w - - 0 1"),
    # An en-passant square no pawn can take on is ignored.
    ("8/8/8/8/8/2k5/8/K6Q w - e6 0 1", "8/8/8/8/8/2k5/8/K6Q w - - 0 1"),
])
def test_rights_the_board_cannot_have_are_ignored(server, fen, same_as):
    assert standard(server, fen) == standard(server, same_as)


def test_unknown_where_the_twin_table_is_absent(server):
    # KQKB is built, its twin KBKQ is not: Black's chances are unknown.
    status, answer = standard(server, "8/8/8/8/8/k7/3b4/K1Q5 b - - 0 1")
    assert status == 200
    assert answer["category"] == "unknown" and answer["dtm"] is None and answer["missing"] == "KBKQ"
    assert answer["description"] == "White does not win; Black's chances unknown: KBKQ not found"


@pytest.mark.parametrize("path, status, words", [
    ("/standard?fen=8/8/8/8/8/8/8/8_w", 400, "one king each"),
    ("/standard?fen=8/8/8/8/8/8/8/K7k_w", 400, "malformed FEN"),
    ("/standard?fen=", 400, "missing"),
    ("/standard", 400, "missing"),
    ("/standard?fen=8/8/8/8/8/8/8/Kk6_w", 400, "illegal position"),
    ("/standard?fen=k7/8/8/8/8/8/8/K6Q_w", 400, "illegal position"),
    ("/standard?fen=8/8/8/8/8/8/PP2k3/K7_w", 404, "KPPK"),  # not in the folder
    ("/standard?fen=8/8/8/8/8/8/4k3/KQQR4_w", 404, "KQQRK"),  # five men, not in the folder
    ("/standard?fen=8/8/8/8/8/8/4k3/KQQRB3_w", 404, "more than five men"),
    ("/standard?fen=4k3/8/8/8/8/8/8/4K2R_w_K_-_0_1", 404, "castling"),
    ("/standard/mainline?fen=xyz", 400, "malformed FEN"),
    ("/nothing", 404, "not found"),
])
def test_errors_are_json_with_a_message(server, path, status, words):
    got, answer = get(server, path)
    assert got == status, answer
    assert words in answer["error"], answer


def test_other_methods_and_sizes(server):
    status, kind, data = request(server, "POST", "/standard", body="fen=x",
                                 headers={"Content-Type": "application/x-www-form-urlencoded"})
    assert status == 405 and "error" in json.loads(data)
    for method in ("PUT", "DELETE", "PATCH"):
        assert request(server, method, "/standard?fen=x")[0] == 405
    status, kind, data = request(server, "POST", "/standard", body="x" * 100000,
                                 headers={"Content-Type": "text/plain"})
    assert status == 413
    status, kind, data = request(server, "GET", "/standard?fen=" + "8" * 9000)
    assert status == 414


@pytest.mark.parametrize("path", [
    "/../../../../etc/passwd",
    "/%2e%2e/%2e%2e/%2e%2e/etc/passwd",
    "/%2E%2E%2F%2E%2E%2Fetc%2Fpasswd",
    "//etc/passwd",
    "/etc/passwd",
    "/KQK.FTW",
    "/" + (TABLES or "").lstrip("/") + "/KQK.FTW",
    "/cm-chessboard/../../../../etc/passwd",
    "/cm-chessboard/%2e%2e/package.json",
    "/explorer.js/../../KQK.FTW",
])
def test_no_file_of_the_disk_is_reachable(server, path):
    status, kind, data = request(server, "GET", path)
    assert status == 404, (path, status)
    assert b"root:" not in data and len(data) < 200


def test_files_are_cached_by_their_tag(server):
    conn = http.client.HTTPConnection("127.0.0.1", server["port"], timeout=10)
    conn.request("GET", "/explorer.js")
    first = conn.getresponse()
    body = first.read()
    tag = first.getheader("ETag")
    assert first.status == 200 and body and tag and tag.startswith('"')
    conn.request("GET", "/explorer.js", headers={"If-None-Match": tag})
    again = conn.getresponse()
    assert again.status == 304 and again.read() == b"" and again.getheader("ETag") == tag
    conn.request("GET", "/index.html", headers={"If-None-Match": tag})
    other = conn.getresponse()
    assert other.status == 200 and other.getheader("ETag") != tag and other.read()
    conn.close()
    # The mainline gives the position after each ply.
    status, answer = get(server, "/standard/mainline?fen=8/8/8/8/8/2k5/8/K6Q_w_-_-_0_1")
    assert answer["mainline"][0]["fen"] == "8/8/8/8/4Q3/2k5/8/K7 b - - 0 1"


def test_the_page_and_its_board_are_embedded(server):
    status, kind, data = request(server, "GET", "/")
    assert status == 200 and kind.startswith("text/html") and b"explorer.js" in data
    status, kind, data = request(server, "GET", "/explorer.js")
    assert status == 200 and kind.startswith("text/javascript")
    status, kind, data = request(server, "GET", "/cm-chessboard/src/Chessboard.js")
    if status == 404:
        pytest.skip("this build lacks cm-chessboard (npm ci)")
    assert status == 200 and b"export class Chessboard" in data
    status, kind, data = request(server, "GET", "/cm-chessboard/assets/pieces/standard.svg")
    assert status == 200 and kind == "image/svg+xml"


def test_a_busy_port_is_an_error_not_shared(server):
    proc = subprocess.run([TB, "serve", "--tables", TABLES, "--bind", f"127.0.0.1:{server['port']}"],
                          stderr=subprocess.PIPE, text=True, timeout=30)
    assert proc.returncode == 1
    assert f"cannot listen on 127.0.0.1:{server['port']}: Address already in use" in proc.stderr


@pytest.mark.parametrize("path, words", [
    ("/standard?fen=%C3%A9%FF/8/8/8/8/8/8/K6k_w", "malformed FEN"),  # bytes that are no FEN (nor UTF-8)
    ("/standard?fen=hello_world", "malformed FEN"),
])
def test_garbage_is_a_bad_request_with_the_reason(server, path, words):
    got, answer = get(server, path)
    assert got == 400 and words in answer["error"], answer


def raw(server, data, timeout=10):
    """Sends bytes as they are; returns what the server answers until it closes or goes quiet."""
    import socket
    with socket.create_connection(("127.0.0.1", server["port"]), timeout=timeout) as s:
        s.sendall(data)
        chunks = []
        try:
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    break
                chunks.append(chunk)
                if b"".join(chunks).count(b"HTTP/1.1 ") >= data.count(b"HTTP/1.1\r\n"):
                    s.settimeout(0.5)
        except OSError:
            pass
        return b"".join(chunks)


def test_methods_preflight_and_pipelining(server):
    assert request(server, "TRACE", "/standard?fen=x")[0] == 405
    conn = http.client.HTTPConnection("127.0.0.1", server["port"], timeout=10)
    conn.request("OPTIONS", "/standard?fen=x", headers={"Origin": "http://example.org",
                                                       "Access-Control-Request-Method": "GET"})
    response = conn.getresponse()
    response.read()
    assert response.status == 204
    assert "GET" in response.getheader("Access-Control-Allow-Methods")
    assert response.getheader("Access-Control-Allow-Headers")
    assert response.getheader("Access-Control-Allow-Origin") == "*"
    conn.close()
    fen = "8/8/8/5k2/8/8/1Q6/K7_w"
    two = (f"GET /standard?fen={fen} HTTP/1.1\r\nHost: x\r\n\r\n"
           f"GET /standard/mainline?fen={fen} HTTP/1.1\r\nHost: x\r\n\r\n").encode()
    answer = raw(server, two)
    assert answer.count(b"HTTP/1.1 200") == 2, answer[:500]


def test_slow_and_idle_clients_do_not_stall_the_others(server):
    import socket
    import time
    # More trickling clients than the server has threads (2), and idle sockets.
    slow = []
    for _ in range(8):
        s = socket.create_connection(("127.0.0.1", server["port"]), timeout=10)
        s.sendall(b"GET /standard?fen=8/8/8/5k2/8/8/1Q6/K7_w HTTP/1.1\r\nX-Slow: ")
        slow.append(s)
    idle = [socket.create_connection(("127.0.0.1", server["port"]), timeout=10) for _ in range(300)]
    try:
        start = time.monotonic()
        for _ in range(20):
            got, answer = standard(server, "8/8/8/5k2/8/8/1Q6/K7 w - - 0 1")
            assert got == 200 and answer["dtm"] == 19
            for s in slow:
                s.sendall(b"a")
        assert time.monotonic() - start < 5
    finally:
        for s in slow + idle:
            s.close()


def test_the_log_escapes_what_a_path_holds(server):
    status, kind, data = request(server, "GET", "/x%0AGET%20/standard%20200%201%20us%1b[2J")
    assert status == 404
