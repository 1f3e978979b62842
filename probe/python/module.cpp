// The extension module of the Python package `quorvane` (quorvane/
// __init__.py takes its names): the tables read as python-chess reads the
// Gaviota tables.
//
//   >>> import quorvane
//   >>> with quorvane.open_tablebase("tables") as tablebase:
//   ...     tablebase.probe_dtm("8/8/8/5k2/8/8/1Q6/K7 w - - 0 1")
//   19
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "quorvane/tb.h"

namespace py = pybind11;

namespace {

// A position in the form the library's calls take. The defaults mean White to move, no en-passant
// square and no castling rights.
struct Board {
  quorvane_man men[QUORVANE_MAX_MEN] = {};
  int count = 0, whiteToMove = 1, ep = QUORVANE_NO_SQUARE;
  unsigned castling = 0;
};

// Set when the module is initialised, which must come before any call of Missing. It is a bare
// pointer: the static exception object in the module's init keeps the type alive.
PyObject* missingTableError = nullptr;

// Sets the Python error first, because error_already_set picks up the pending one when it is
// constructed. Both steps need the GIL.
[[noreturn]] void Missing(const std::string& message) {
  PyErr_SetString(missingTableError, message.c_str());
  throw py::error_already_set();
}

// The FEN of a board: a FEN string, or any object with a fen() method (a
// chess.Board). Needs the GIL.
std::string FenOf(const py::object& board) {
  py::object text = board;
  if (!py::isinstance<py::str>(board)) {
    if (!py::hasattr(board, "fen")) throw py::type_error("a board is a FEN string or an object with a fen() method");
    text = board.attr("fen")();
    if (!py::isinstance<py::str>(text))
      throw py::type_error("fen() must return a str, not " + std::string(py::str(py::type::of(text).attr("__name__"))));
  }
  return text.cast<std::string>();
}

// A FEN read into a board; what is wrong with it in `error` (and false),
// `tooMany` set for more men than any table holds. Needs no GIL.
bool ParseBoard(const std::string& fen, Board& b, std::string& error, bool& tooMany) {
  tooMany = false;
  // The library gets the text through c_str(), which ends at the first NUL, so anything after it
  // would go unnoticed.
  if (fen.find('\0') != std::string::npos) {
    error = "a FEN holds no NUL character";
    return false;
  }
  int men = 0;
  // Men are counted up to the first space before the FEN is parsed, so a full starting position is
  // reported as 32 men without a table and not as a bad FEN. Without a space the whole string is
  // counted.
  for (char c : fen.substr(0, fen.find(' ')))
    if (std::string_view("KQRBNPkqrbnp").find(c) != std::string_view::npos) ++men;
  if (men > QUORVANE_MAX_MEN) {
    tooMany = true;
    error = "no table for " + std::to_string(men) + " men (" + fen + ")";
    return false;
  }
  char text[256];
  if (quorvane_parse_fen_men(fen.c_str(), b.men, QUORVANE_MAX_MEN, &b.count, &b.whiteToMove, &b.castling, &b.ep, text,
                             sizeof text) != QUORVANE_OK) {
    error = std::string(text) + ": " + fen;
    return false;
  }
  return true;
}

// Turns the two kinds of failure into two exceptions: too many men raise MissingTableError, which
// get_dtm and get_wdl replace by their default, while a bad FEN raises ValueError, which they let
// through.
Board ReadBoard(const py::object& board) {
  Board b;
  std::string error;
  bool tooMany = false;
  if (!ParseBoard(FenOf(board), b, error, tooMany)) {
    if (tooMany) Missing(error);
    throw py::value_error(error);
  }
  return b;
}

std::string Uci(const quorvane_root_move& m) {
  auto square = [](int s) { return std::string{static_cast<char>('a' + s % 8), static_cast<char>('1' + s / 8)}; };
  std::string uci = square(m.from) + square(m.to);
  // The promotion is a capital letter or zero, and UCI wants it in lower case: from 52 to 60 with
  // 'Q' gives "e7e8q".
  if (m.promotion) uci += static_cast<char>(m.promotion - 'A' + 'a');
  return uci;
}

// A folder name as str, bytes or any os.PathLike (pathlib.Path).
std::string PathOf(const py::object& directory) {
  py::object path = py::module_::import("os").attr("fsdecode")(directory);
  return path.cast<std::string>();
}

using Handle = std::shared_ptr<quorvane_tb>;

// The handle is shared by the object and every probe running with it, so
// that close() from another thread, or from a board's fen(), frees it only
// when the last probe has finished.
class Tablebase {
 public:
  explicit Tablebase(const py::object& directory, const py::object& cacheBytes) {
    if (!cacheBytes.is_none()) {
      const long long bytes = cacheBytes.cast<long long>();
      // Zero is refused because the options use it for the library's default; a caller who wants
      // that passes None.
      if (bytes <= 0) throw py::value_error("cache_bytes must be positive");
      cacheBytes_ = static_cast<std::size_t>(bytes);
    }
    // Without a directory the object starts with no handle, and probes raise MissingTableError
    // until a folder is added.
    if (!directory.is_none()) add_directory(directory);
  }
  Tablebase(const Tablebase&) = delete;
  Tablebase& operator=(const Tablebase&) = delete;

  void add_directory(const py::object& directory) {
    // The path is resolved before the lock is taken: os.fsdecode may run a path object's own
    // Python code, which could call this object again, and the mutex is not recursive.
    const std::string folder = PathOf(directory);
    char error[512] = "";
    std::lock_guard lock(handleLock_);
    // For the first folder there is nothing to rebuild. If it cannot be opened, the object stays
    // as it was, with no handle and no folders.
    if (!tb_) {
      quorvane_options options{sizeof(quorvane_options), cacheBytes_};
      quorvane_tb* tb = quorvane_open_with(folder.c_str(), &options, error, sizeof error);
      if (!tb) throw OsError(error, folder);
      // quorvane_close is the deleter, so it runs when the last owner lets go, be that this object
      // or a probe still at work.
      tb_ = Handle(tb, quorvane_close);
      folders_.assign(1, folder);
      return;
    }
    // No probe may run while a folder is added: a handle of its own, then
    // swapped in.
    quorvane_options options{sizeof(quorvane_options), cacheBytes_};
    // The new folder joins the list first, so that the loop treats it like the others: with a and
    // b present and c added, it opens a, then adds b and c. The order of the folders is thereby
    // kept.
    folders_.push_back(folder);
    quorvane_tb* tb = nullptr;
    for (const std::string& f : folders_) {
      if (!tb) {
        tb = quorvane_open_with(f.c_str(), &options, error, sizeof error);
        if (!tb) break;
      } else if (quorvane_add_folder(tb, f.c_str(), error, sizeof error) != QUORVANE_OK) {
        // No shared pointer owns the new handle yet, so it has to be closed by hand. The null then
        // leads to the common failure path below.
        quorvane_close(tb);
        tb = nullptr;
        break;
      }
    }
    if (!tb) {
      // Taking the folder off the list again restores the former state: tb_ was not touched, so
      // probes go on with the folders they had.
      folders_.pop_back();
      throw OsError(error, folder);
    }
    // This drops only the object's own share of the former handle. A probe that copied it earlier
    // finishes on the old set of folders.
    tb_ = Handle(tb, quorvane_close);
  }

  // The folder list goes with the handle, so an add_directory after close starts afresh with that
  // folder alone. Closing twice does no harm, as both are then already empty.
  void close() {
    std::lock_guard lock(handleLock_);
    tb_.reset();
    folders_.clear();
  }

  quorvane_result Probe(const py::object& board) const {
    const Board b = ReadBoard(board);  // may run Python code, and close us
    const Handle tb = Open();
    // A probe from the cache takes about a microsecond: releasing the GIL
    // for it costs more than it gains.
    quorvane_result r;
    const quorvane_status s = quorvane_probe(tb.get(), b.men, b.count, b.whiteToMove, b.castling, b.ep, &r);
    Check(s, r);
    return r;
  }

  // get_dtm or get_wdl of each board: the boards read with the GIL held,
  // then all probed with it released, so that threads probing batches run
  // at once.
  py::list ProbeMany(const py::iterable& boards, bool dtm) const {
    // The FENs are collected before the handle is taken, since the iterator and each fen() may run
    // Python code that closes the object or adds a folder. The whole batch then uses one handle.
    std::vector<std::string> fens;
    for (const py::handle& board : boards) fens.push_back(FenOf(py::reinterpret_borrow<py::object>(board)));
    const Handle tb = Open();
    // Each board has a slot in both vectors, sized beforehand, so the loop only fills in plain C++
    // data and the output keeps the order of the input.
    std::vector<quorvane_status> statuses(fens.size());
    std::vector<quorvane_result> results(fens.size());
    std::string badFen;  // the first FEN that is none, and why
    {
      // No Python object may be touched or Python error raised in this scope, so failures are
      // noted as statuses and text and raised once the GIL is held again.
      py::gil_scoped_release release;
      for (std::size_t i = 0; i < fens.size(); ++i) {
        Board b;
        std::string error;
        bool tooMany = false;
        if (!ParseBoard(fens[i], b, error, tooMany)) {
          // Too many men counts as a missing table and gives None for that board alone. A bad FEN
          // fails the whole call, and only the first one's message is kept.
          statuses[i] = tooMany ? QUORVANE_MISSING_TABLE : QUORVANE_INVALID;
          if (!tooMany && badFen.empty()) badFen = error;
          continue;
        }
        statuses[i] = quorvane_probe(tb.get(), b.men, b.count, b.whiteToMove, b.castling, b.ep, &results[i]);
      }
    }
    // Thrown before any status is looked at, so a bad FEN takes precedence over an error found in
    // another board.
    if (!badFen.empty()) throw py::value_error(badFen);
    py::list out;
    for (std::size_t i = 0; i < fens.size(); ++i) {
      if (statuses[i] == QUORVANE_MISSING_TABLE || statuses[i] == QUORVANE_UNSUPPORTED) {
        out.append(py::none());
        continue;
      }
      // Missing and unsupported boards have been dealt with, so what Check throws here, such as a
      // corrupt table, ends the batch without a list.
      Check(statuses[i], results[i]);
      out.append(py::int_(dtm ? results[i].dtm : results[i].wdl));
    }
    return out;
  }

  // probe()'s value, or `fallback` when a table it needs is missing.
  template <class ProbeOne>
  static py::object OrFallback(ProbeOne&& probe, const py::object& fallback) {
    try {
      return py::int_(probe());
    } catch (py::error_already_set& e) {
      // Only MissingTableError is replaced. A Python error raised by fen() arrives as the same C++
      // type and is thrown on; a py::value_error is of another type and passes this handler by.
      if (!e.matches(missingTableError)) throw;
      return fallback;
    }
  }

  int probe_dtm(const py::object& board) const { return Probe(board).dtm; }
  int probe_wdl(const py::object& board) const { return Probe(board).wdl; }

  py::object get_dtm(const py::object& board, const py::object& fallback) const {
    return OrFallback([&] { return probe_dtm(board); }, fallback);
  }
  py::object get_wdl(const py::object& board, const py::object& fallback) const {
    return OrFallback([&] { return probe_wdl(board); }, fallback);
  }

  std::vector<std::string> best_line(const py::object& board) const {
    const Board b = ReadBoard(board);
    const Handle tb = Open();
    // The library writes into this room of 1024 moves and reports in stored how many of them to
    // read back.
    std::vector<quorvane_root_move> line(1024);
    int stored = 0;
    quorvane_status s;
    {
      // The call works on plain C++ data alone, so it can run without the GIL. Its own share in
      // the handle keeps the tables open if another thread calls close() meanwhile.
      py::gil_scoped_release release;
      s = quorvane_best_line(tb.get(), b.men, b.count, b.whiteToMove, b.castling, b.ep, line.data(),
                             static_cast<int>(line.size()), &stored);
    }
    // Checked only after the GIL is held again, because Check may raise a Python error. The call
    // fills no quorvane_result, so an empty one is passed and the message names no missing table.
    Check(s, quorvane_result{});
    std::vector<std::string> moves;
    for (int i = 0; i < stored; ++i) moves.push_back(Uci(line[i]));
    return moves;
  }

  // Every legal move, best first, with its value for the mover in
  // half-moves as probe_dtm counts them (None where no table decides it).
  std::vector<std::pair<std::string, py::object>> probe_root(const py::object& board) const {
    const Board b = ReadBoard(board);
    const Handle tb = Open();
    quorvane_root_move moves[QUORVANE_MAX_MOVES];
    int stored = 0;
    const quorvane_status s = quorvane_probe_root(tb.get(), b.men, b.count, b.whiteToMove, b.castling, b.ep, moves,
                                                  QUORVANE_MAX_MOVES, &stored);
    Check(s, quorvane_result{});
    std::vector<std::pair<std::string, py::object>> out;
    for (int i = 0; i < stored; ++i) {
      // The result after a move is seen from the opponent, who is then to move, so its sign is
      // turned and the move itself adds one half-move: -18 for the opponent is 19 for the mover,
      // and 4 becomes -5.
      const quorvane_result& after = moves[i].after;
      py::object dtm = py::none();
      if (moves[i].status == QUORVANE_OK) {
        // Checkmate has to be tested first: a mated side to move has a dtm of 0, the same as a
        // draw, while the mating move is worth 1.
        if (after.checkmate)
          dtm = py::int_(1);
        else if (after.wdl < 0)
          dtm = py::int_(-after.dtm + 1);
        else if (after.wdl > 0)
          dtm = py::int_(-(after.dtm + 1));
        else
          dtm = py::int_(0);
      }
      out.emplace_back(Uci(moves[i]), dtm);
    }
    return out;
  }

  int max_men() const {
    // Reads tb_ directly and not through Open, so that a closed object answers 0 where Open would
    // raise.
    const Handle tb = tb_;
    return tb ? quorvane_max_men(tb.get()) : 0;
  }

  std::vector<std::string> available_tables() const {
    const Handle tb = tb_;
    std::vector<std::string> names;
    if (!tb) return names;
    for (int i = 0; i < quorvane_ending_count(tb.get()); ++i) names.emplace_back(quorvane_ending_name(tb.get(), i));
    return names;
  }

 private:
  // Gives the caller a share of its own, so the handle found here stays valid for the whole probe
  // even if close() empties tb_ in between. Throws if there is none.
  Handle Open() const {
    Handle tb = tb_;
    if (!tb) Missing("the tablebase is closed or has no folder: no table is available");
    return tb;
  }
  // Returns the exception for the caller to throw. The class is chosen by the words "does not
  // exist" in the library's message, so a change of that wording would turn FileNotFoundError into
  // plain OSError.
  static py::error_already_set OsError(const std::string& message, const std::string& folder) {
    // errno ENOENT for a folder that does not exist, as os functions raise.
    const bool absent = message.find("does not exist") != std::string::npos;
    py::object error =
        py::module_::import("builtins").attr(absent ? "FileNotFoundError" : "OSError")(absent ? 2 : 5, message, folder);
    // The instance, with its error number, message and folder, is made the pending error so that
    // error_already_set can pick it up.
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
    return py::error_already_set();
  }
  // The one place where a library status becomes a Python exception. The result is used only for
  // the name of a missing table, and an empty name gives the shorter message.
  static void Check(quorvane_status s, const quorvane_result& r) {
    switch (s) {
      case QUORVANE_OK: return;
      case QUORVANE_MISSING_TABLE:
        Missing(r.missing[0] ? std::string("no table decides the position: ") + r.missing + " not found"
                             : "no table decides the position");
      // Castling rights raise the same error as a missing table, so get_dtm falls back to its
      // default just as ProbeMany gives None.
      case QUORVANE_UNSUPPORTED: Missing("the tables hold no positions with castling rights");
      // pybind11 turns this into RuntimeError, which keeps a damaged table apart from the caller's
      // bad input, a ValueError.
      case QUORVANE_CORRUPT_TABLE: throw std::runtime_error(quorvane_status_text(s));
      default: throw py::value_error(quorvane_status_text(s));
    }
  }
  std::size_t cacheBytes_ = 0;  // 0: the library's default
  // The folders behind tb_, in the order they were added. add_directory needs them to build a new
  // handle, so they must change together with tb_.
  std::vector<std::string> folders_;
  // Held by add_directory and close while they change tb_ and folders_.
  mutable std::mutex handleLock_;
  // Empty before the first folder is added and after close().
  Handle tb_;
};

}  // namespace

PYBIND11_MODULE(_quorvane, m) {
  m.doc() = R"(Quorvane depth-to-mate tablebases of three to five men, read as
python-chess reads the Gaviota tables.

>>> import quorvane
>>> with quorvane.open_tablebase("tables") as tablebase:
...     tablebase.probe_dtm("8/8/8/5k2/8/8/1Q6/K7 w - - 0 1")
19

DTM is in half-moves, positive when the side to move wins, negative when it
loses, 0 for a draw or a checkmated side to move; WDL is 1, 0 or -1.)";
  m.attr("__version__") = quorvane_version();
  // Static, so that the type outlives this function and missingTableError stays valid. With
  // KeyError as its base, code that catches KeyError catches it too.
  static py::exception<void> missing(m, "MissingTableError", PyExc_KeyError);
  missingTableError = missing.ptr();
  // The size of the cache can be given by keyword only. __exit__ returns None, so an exception
  // raised inside a with block is not swallowed.
  py::class_<Tablebase>(m, "Tablebase",
                        "Folders of Quorvane tables. Opening reads no cells: a probe reads the block it needs "
                        "into a cache of at most `cache_bytes` (64 MB by default).\n\n"
                        ">>> tablebase = quorvane.Tablebase()\n"
                        ">>> tablebase.add_directory(\"tables\")\n"
                        ">>> tablebase.probe_wdl(\"8/8/8/5k2/8/8/1Q6/K7 w - - 0 1\")\n1")
      .def(py::init<const py::object&, const py::object&>(), py::arg("directory") = py::none(), py::kw_only(),
           py::arg("cache_bytes") = py::none())
      .def("add_directory", &Tablebase::add_directory, py::arg("directory"),
           "Adds a folder of tables (a str or a pathlib.Path), looked in after those added before; raises "
           "OSError when it cannot be read (FileNotFoundError when it does not exist).\n\n"
           ">>> tablebase.add_directory(\"more-tables\")")
      .def("probe_dtm", &Tablebase::probe_dtm, py::arg("board"),
           "Half-moves to mate from the side to move's view; raises MissingTableError (a KeyError) when no "
           "table decides the position, ValueError for a bad FEN or an illegal position.\n\n"
           ">>> tablebase.probe_dtm(\"8/8/8/5k2/8/8/1Q6/K7 w - - 0 1\")\n19")
      .def("probe_wdl", &Tablebase::probe_wdl, py::arg("board"),
           "1 when the side to move wins, 0 for a draw, -1 when it loses.\n\n"
           ">>> tablebase.probe_wdl(\"kq6/1R6/8/2K5/8/8/8/8 b - - 0 1\")\n1")
      .def("get_dtm", &Tablebase::get_dtm, py::arg("board"), py::arg("default") = py::none(),
           "probe_dtm, or `default` where no table decides the position.\n\n"
           ">>> tablebase.get_dtm(\"8/8/8/8/8/8/1n4k1/K3B3 w - - 0 1\") is None  # KBKN absent\nTrue")
      .def("get_wdl", &Tablebase::get_wdl, py::arg("board"), py::arg("default") = py::none(),
           "probe_wdl, or `default` where no table decides the position.\n\n"
           ">>> tablebase.get_wdl(\"8/8/8/8/8/8/1n4k1/K3B3 w - - 0 1\", 0)\n0")
      .def(
          "probe_dtm_many", [](const Tablebase& t, const py::iterable& boards) { return t.ProbeMany(boards, true); },
          py::arg("boards"),
          "get_dtm of each board (None where no table decides it), probed with the GIL released: threads "
          "probing batches run at once.\n\n"
          ">>> tablebase.probe_dtm_many([\"8/8/8/5k2/8/8/1Q6/K7 w - - 0 1\", \"8/8/8/8/8/8/1n4k1/K3B3 w - - 0 1\"])\n"
          "[19, None]")
      .def(
          "probe_wdl_many", [](const Tablebase& t, const py::iterable& boards) { return t.ProbeMany(boards, false); },
          py::arg("boards"),
          "get_wdl of each board (None where no table decides it), probed with the GIL released.\n\n"
          ">>> tablebase.probe_wdl_many([\"8/8/8/5k2/8/8/1Q6/K7 w - - 0 1\"])\n[1]")
      .def("best_line", &Tablebase::best_line, py::arg("board"),
           "The moves (UCI) of the quickest mate against the longest defence; [] for a draw.\n\n"
           ">>> tablebase.best_line(\"k7/8/1K6/8/8/8/8/6Q1 w - - 0 1\")\n['g1g8']")
      .def("probe_root", &Tablebase::probe_root, py::arg("board"),
           "Every legal move (UCI), best first, with its value for the side to move in half-moves as "
           "probe_dtm counts them (None where no table decides it).\n\n"
           ">>> tablebase.probe_root(\"k7/8/1K6/8/8/8/8/6Q1 w - - 0 1\")[0]\n('g1g8', 1)")
      .def_property_readonly("max_men", &Tablebase::max_men,
                             "The most men of the tables present (0 when closed).\n\n>>> tablebase.max_men\n5")
      .def_property_readonly("available_tables", &Tablebase::available_tables,
                             "The materials the folders hold tables of ([] when closed).\n\n"
                             ">>> \"KQK\" in tablebase.available_tables\nTrue")
      .def("close", &Tablebase::close,
           "Lets the tables go; probes then raise MissingTableError.\n\n>>> tablebase.close()")
      .def("__enter__", [](py::object self) { return self; })
      .def("__exit__", [](Tablebase& self, py::args) { self.close(); });
  // Unlike the constructor, this requires a directory. The object is handed over in a unique_ptr
  // because Tablebase cannot be copied.
  m.def(
      "open_tablebase",
      [](const py::object& directory, const py::object& cacheBytes) {
        return std::make_unique<Tablebase>(directory, cacheBytes);
      },
      py::arg("directory"), py::kw_only(), py::arg("cache_bytes") = py::none(),
      "Opens a folder of tables (a str or a pathlib.Path); raises OSError when it cannot be read.\n\n"
      ">>> tablebase = quorvane.open_tablebase(\"tables\", cache_bytes=16 << 20)");
}
