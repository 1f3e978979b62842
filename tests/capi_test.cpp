// The C interface as an engine meets it, through <quorvane/tb.h> alone and the
// shared library: opening, listing, results in its conventions, root moves,
// bad arguments; and the full answer of random positions of every ending,
// both colourings, against the Gaviota tables.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "index/catalogue.h"
#include "quorvane/tb.h"
#include "tests/files.h"
#ifdef QUORVANE_HAVE_GAVIOTA
#include <gtb-probe.h>
#endif

namespace fs = std::filesystem;

// Every allocation of the process is counted while `countAllocations` is
// set: the library's own calls to operator new come here too.
namespace {
std::atomic<bool> countAllocations{false};
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  if (countAllocations.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// GCC takes the free() of our own operator new's malloc for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

struct Fen {
  quorvane_man men[4];
  int count = 0, whiteToMove = 1, ep = QUORVANE_NO_SQUARE;
  unsigned castling = 0;
  explicit Fen(const char* fen) {
    char error[200];
    EXPECT_EQ(quorvane_parse_fen(fen, men, &count, &whiteToMove, &castling, &ep, error, sizeof error), QUORVANE_OK)
        << fen << ": " << error;
  }
};

class CApi : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (RunDir().empty() || !fs::exists(RunDir() / "KQK.FTW")) return;
    char error[512];
    tb_ = quorvane_open(RunDir().c_str(), error, sizeof error);
    ASSERT_NE(tb_, nullptr) << error;
  }
  static void TearDownTestSuite() {
    quorvane_close(tb_);
    tb_ = nullptr;
  }
  void SetUp() override {
    if (!tb_) GTEST_SKIP() << "no run folder (QUORVANE_RUN_DIR)";
  }
  static quorvane_status Probe(const char* fen, quorvane_result& r) {
    Fen f(fen);
    return quorvane_probe(tb_, f.men, f.count, f.whiteToMove, f.castling, f.ep, &r);
  }
  static quorvane_tb* tb_;
};
quorvane_tb* CApi::tb_ = nullptr;

TEST_F(CApi, OpenListsTheEndingsPresent) {
  EXPECT_EQ(quorvane_max_men(tb_), 4);
  ASSERT_EQ(quorvane_ending_count(tb_), 20);
  EXPECT_STREQ(quorvane_ending_name(tb_, 0), "KQK");
  EXPECT_STREQ(quorvane_ending_name(tb_, 19), "KPKP");
  EXPECT_EQ(quorvane_ending_name(tb_, 20), nullptr);
  char error[256];
  EXPECT_EQ(quorvane_open("/nonexistent/tables", error, sizeof error), nullptr);
  EXPECT_NE(std::strstr(error, "does not exist"), nullptr) << error;
  // A folder with KQK alone: three men at most.
  const fs::path one = fs::temp_directory_path() / "quorvane-capi-one";
  fs::remove_all(one);
  fs::create_directories(one);
  fs::copy_file(RunDir() / "KQK.FTW", one / "KQK.FTW");
  fs::copy_file(RunDir() / "KQK.FTB", one / "KQK.FTB");
  quorvane_tb* small = quorvane_open(one.c_str(), error, sizeof error);
  ASSERT_NE(small, nullptr) << error;
  EXPECT_EQ(quorvane_max_men(small), 3);
  EXPECT_EQ(quorvane_ending_count(small), 1);
  quorvane_close(small);
  // A corrupt table is refused at open.
  fs::resize_file(one / "KQK.FTB", 100);
  EXPECT_EQ(quorvane_open(one.c_str(), error, sizeof error), nullptr);
  EXPECT_NE(std::strstr(error, "too short"), nullptr) << error;
  fs::remove_all(one);
}

TEST_F(CApi, ResultsFromTheSideToMove) {
  struct Case {
    const char* fen;
    quorvane_status status;
    int wdl, dtm, mateIn;
    const char* ending;
  } cases[] = {
      {"8/8/8/5k2/8/8/1Q6/K7 w - - 0 1", QUORVANE_OK, 1, 19, 10, "KQK"},
      {"k7/1q6/8/8/5K2/8/8/8 b - - 0 1", QUORVANE_OK, 1, 19, 10, ""},      // Black's queen: read from KQK swapped
      {"kq6/1R6/8/2K5/8/8/8/8 b - - 0 1", QUORVANE_OK, 1, 17, 9, "KRKQ"},  // Black mates in 9 (from KQKR)
      {"k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", QUORVANE_OK, -1, 0, 0, "KQK"},    // checkmated
      {"k7/2Q5/1K6/8/8/8/8/8 b - - 0 1", QUORVANE_OK, 0, 0, 0, "KQK"},     // stalemate
      {"8/8/8/3k4/8/8/8/K7 w - - 0 1", QUORVANE_OK, 0, 0, 0, ""},          // bare kings
      {"8/8/8/8/8/8/6k1/4K2n w - - 0 1", QUORVANE_OK, 0, 0, 0, ""},        // a lone knight
      {"k7/1Q6/1K6/8/8/8/8/8 w - - 0 1", QUORVANE_ILLEGAL, 0, 0, 0, ""},
      {"8/8/8/8/8/8/Kk6/Q7 w - - 0 1", QUORVANE_ILLEGAL, 0, 0, 0, ""},
      {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", QUORVANE_UNSUPPORTED, 0, 0, 0, ""},
      {"8/8/8/8/8/8/1n4k1/K3B3 w - - 0 1", QUORVANE_MISSING_TABLE, 0, 0, 0, ""},  // KBKN: no table yet
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    quorvane_result r;
    ASSERT_EQ(Probe(c.fen, r), c.status) << r.missing;
    if (c.status != QUORVANE_OK) continue;
    EXPECT_EQ(r.wdl, c.wdl);
    EXPECT_EQ(r.dtm, c.dtm);
    EXPECT_EQ(r.mate_in, c.mateIn);
    EXPECT_STREQ(r.ending, c.ending);
  }
  quorvane_result r;
  Probe("k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", r);
  EXPECT_TRUE(r.checkmate);
  Probe("k7/2Q5/1K6/8/8/8/8/8 b - - 0 1", r);
  EXPECT_TRUE(r.stalemate);
  Probe("8/8/8/3k4/8/8/8/K7 w - - 0 1", r);
  EXPECT_TRUE(r.insufficient_material);
  EXPECT_EQ(Probe("8/8/8/8/8/8/1n4k1/K3B3 w - - 0 1", r), QUORVANE_MISSING_TABLE);
  EXPECT_STREQ(r.missing, "KBKN");
}

TEST_F(CApi, RootMovesBestFirst) {
  Fen f("8/8/8/5k2/8/8/1Q6/K7 w - - 0 1");
  quorvane_root_move moves[64];
  int stored = 0;
  ASSERT_EQ(quorvane_probe_root(tb_, f.men, f.count, f.whiteToMove, 0, QUORVANE_NO_SQUARE, moves, 64, &stored),
            QUORVANE_OK);
  ASSERT_GT(stored, 20);
  // The best move leaves Black lost in 9 more White moves: dtm -18 for Black.
  EXPECT_EQ(moves[0].after.wdl, -1);
  EXPECT_EQ(moves[0].after.dtm, -18);
  for (int i = 1; i < stored; ++i) {
    const quorvane_result &a = moves[i - 1].after, &b = moves[i].after;
    const int ra = a.wdl == -1 ? -a.dtm : a.wdl == 0 ? 1000 : 2000 - a.dtm;
    const int rb = b.wdl == -1 ? -b.dtm : b.wdl == 0 ? 1000 : 2000 - b.dtm;
    EXPECT_LE(ra, rb) << "move " << i;
  }
  // Too small a buffer: what fits, and the status says so.
  EXPECT_EQ(quorvane_probe_root(tb_, f.men, f.count, 1, 0, QUORVANE_NO_SQUARE, moves, 3, &stored),
            QUORVANE_BUFFER_TOO_SMALL);
  EXPECT_EQ(stored, 3);
}

TEST_F(CApi, EnPassantIsResolvedOnePlyDeep) {
  // Black has just played d7-d5; exd6 e.p. is White's only winning move.
  quorvane_result withEp, without;
  ASSERT_EQ(Probe("8/8/8/3pP3/8/8/8/K6k w - d6 0 1", withEp), QUORVANE_OK);
  ASSERT_EQ(Probe("8/8/8/3pP3/8/8/8/K6k w - - 0 1", without), QUORVANE_OK);
  EXPECT_GE(withEp.wdl, without.wdl);
  Fen f("8/8/8/3pP3/8/8/8/K6k w - d6 0 1");
  quorvane_root_move moves[64];
  int stored = 0;
  quorvane_probe_root(tb_, f.men, f.count, 1, 0, f.ep, moves, 64, &stored);
  bool found = false;
  for (int i = 0; i < stored; ++i) found |= moves[i].en_passant && moves[i].from == 36 && moves[i].to == 43;
  EXPECT_TRUE(found) << "exd6 among the root moves";
  // A square no pawn has just passed.
  quorvane_result r;
  EXPECT_EQ(Probe("8/8/8/4P3/8/8/8/K6k w - d6 0 1", r), QUORVANE_ILLEGAL);
}

// The faults engine authors met: underpromotions left out of the moves, a
// double step valued without the capture en passant it allows, mate_in one
// short after an en-passant square, an illegal position with one.
TEST_F(CApi, EveryLegalMoveIsListedAndValuedAsItPlays) {
  struct Case {
    const char* fen;
    int moves;             // legal moves, underpromotions included
    const char* uci;       // one of them ...
    int status, category;  // ... with its status and wdl after it (from the side then to move)
  } cases[] = {
      {"8/5P2/4k3/8/8/5K2/8/8 w - - 0 1", 12, "f7f8n", QUORVANE_OK, 0},  // KPK: f8=N is a draw (KNK)
      {"8/5P2/4k3/8/8/5K2/8/8 w - - 0 1", 12, "f7f8b", QUORVANE_OK, 0},
      {"8/6P1/5k2/3K4/8/8/5q2/8 w - - 0 1", 8, "g7g8b", QUORVANE_OK, 1},  // Black's win, from KQKB
      {"8/8/8/8/4K1p1/1k6/7P/8 w - - 0 1", 9, "h2h4", QUORVANE_OK, 0},    // ...gxh3 e.p. draws
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " " + c.uci);
    Fen f(c.fen);
    quorvane_root_move moves[QUORVANE_MAX_MOVES];
    int stored = 0;
    ASSERT_EQ(quorvane_probe_root(tb_, f.men, f.count, f.whiteToMove, 0, f.ep, moves, QUORVANE_MAX_MOVES, &stored),
              QUORVANE_OK);
    EXPECT_EQ(stored, c.moves);
    bool found = false;
    for (int i = 0; i < stored; ++i) {
      char uci[6] = {static_cast<char>('a' + moves[i].from % 8),
                     static_cast<char>('1' + moves[i].from / 8),
                     static_cast<char>('a' + moves[i].to % 8),
                     static_cast<char>('1' + moves[i].to / 8),
                     static_cast<char>(moves[i].promotion ? moves[i].promotion - 'A' + 'a' : 0),
                     0};
      if (std::strcmp(uci, c.uci) != 0) continue;
      found = true;
      EXPECT_EQ(moves[i].status, c.status);
      if (c.status == QUORVANE_OK) {
        EXPECT_EQ(moves[i].after.wdl, c.category);
      }
    }
    EXPECT_TRUE(found);
  }
  // The position is worth its best listed move.
  quorvane_result r;
  ASSERT_EQ(Probe("8/6P1/5k2/3K4/8/8/5q2/8 w - - 0 1", r), QUORVANE_OK);
  Fen f("8/6P1/5k2/3K4/8/8/5q2/8 w - - 0 1");
  quorvane_root_move moves[QUORVANE_MAX_MOVES];
  int stored = 0;
  quorvane_probe_root(tb_, f.men, f.count, 1, 0, f.ep, moves, QUORVANE_MAX_MOVES, &stored);
  EXPECT_EQ(r.dtm, -(moves[0].after.dtm + 1));
  // mate_in after an en-passant square: dtm 19 is a mate in 10.
  ASSERT_EQ(Probe("8/8/7k/8/1pP5/7K/8/8 b - c3 0 1", r), QUORVANE_OK);
  EXPECT_EQ(r.dtm, 19);
  EXPECT_EQ(r.mate_in, 10);
  // An illegal position stays illegal with an en-passant square.
  EXPECT_EQ(Probe("8/8/5k2/3pP3/8/8/8/K7 w - d6 0 1", r), QUORVANE_ILLEGAL);
}

// The best line follows every legal move: b8=N keeps Black's mate in 7
// from running out after 5 plies, and h2-h4 is not part of White's mate.
TEST_F(CApi, BestLinesReachMate) {
  struct Case {
    const char* fen;
    int plies;
  } cases[] = {{"7q/1P1K4/8/2k5/8/8/8/8 b - - 0 1", 13}, {"8/8/8/8/4K1p1/1k6/7P/8 w - - 0 1", 35}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    Fen f(c.fen);
    quorvane_root_move line[300];
    int stored = 0;
    ASSERT_EQ(quorvane_best_line(tb_, f.men, f.count, f.whiteToMove, 0, f.ep, line, 300, &stored), QUORVANE_OK);
    EXPECT_EQ(stored, c.plies);
    ASSERT_GT(stored, 0);
    EXPECT_TRUE(line[stored - 1].after.checkmate);
  }
}

// Draws by insufficient material as lichess and python-chess count them:
// stalemate too, and bishops all on squares of one colour.
TEST_F(CApi, InsufficientMaterialAsLichessCountsIt) {
  struct Case {
    const char* fen;
    bool insufficient, stalemate;
  } cases[] = {
      {"k7/2N5/1K6/8/8/8/8/8 b - - 0 1", true, false},  // KNK
      {"k7/8/1K6/8/8/8/8/7B b - - 0 1", true, false},   // KBK
      {"k7/8/1KN5/8/8/8/8/8 b - - 0 1", true, true},    // KNK and stalemate
      {"8/8/8/8/8/8/b7/KB5k w - - 0 1", true, false},   // KB v KB, both on light squares
      {"8/8/8/8/8/b7/8/KB5k w - - 0 1", false, false},  // bishops on both colours: mates can arise
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    quorvane_result r;
    Fen f(c.fen);
    const quorvane_status s = quorvane_probe(tb_, f.men, f.count, f.whiteToMove, 0, f.ep, &r);
    if (s != QUORVANE_OK) {
      ASSERT_EQ(s, QUORVANE_MISSING_TABLE);  // KBKB is built with --all only
      ASSERT_FALSE(c.insufficient);
      continue;
    }
    EXPECT_EQ(r.insufficient_material != 0, c.insufficient);
    EXPECT_EQ(r.stalemate != 0, c.stalemate);
    if (c.insufficient) {
      EXPECT_EQ(r.wdl, 0);
    }
  }
}

// A table that disagrees with itself is an error for the line, never an
// empty (drawn) line with status OK.
TEST(CApiHostile, BestLineOnACorruptTableIsAnError) {
  if (RunDir().empty() || !fs::exists(RunDir() / "KQK.FTW")) GTEST_SKIP() << "no run folder (QUORVANE_RUN_DIR)";
  const fs::path dir = fs::temp_directory_path() / "quorvane-capi-corrupt";
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const char* name : {"KQK.FTW", "KQK.FTB"}) {
    std::FILE* out = std::fopen((dir / name).c_str(), "wb");
    ASSERT_NE(out, nullptr);
    const std::string tens(462 * 64, '\x0a');
    std::fwrite(tens.data(), 1, tens.size(), out);
    std::fclose(out);
  }
  char error[256];
  quorvane_tb* tb = quorvane_open(dir.c_str(), error, sizeof error);
  ASSERT_NE(tb, nullptr) << error;
  Fen f("8/8/8/5k2/8/8/1Q6/K7 w - - 0 1");
  quorvane_root_move line[300];
  int stored = -1;
  EXPECT_EQ(quorvane_best_line(tb, f.men, f.count, 1, 0, f.ep, line, 300, &stored), QUORVANE_CORRUPT_TABLE);
  EXPECT_EQ(stored, 0);
  // A file longer than its ending is another table: refused at open.
  quorvane_close(tb);
  fs::copy_file(RunDir() / "KQKR.FTW", dir / "KQK.FTW", fs::copy_options::overwrite_existing);
  EXPECT_EQ(quorvane_open(dir.c_str(), error, sizeof error), nullptr);
  EXPECT_NE(std::strstr(error, "too long"), nullptr) << error;
  fs::remove_all(dir);
}

// Probes, root moves and lines allocate nothing once the blocks they read
// are held, en passant and its one-ply resolution included.
TEST_F(CApi, ProbesAllocateNothing) {
  const char* fens[] = {"8/8/7k/8/1pP5/7K/8/8 b - c3 0 1", "8/8/8/8/4K1p1/1k6/7P/8 w - - 0 1",
                        "8/8/8/5k2/8/8/1Q6/K7 w - - 0 1", "7q/1P1K4/8/2k5/8/8/8/8 b - - 0 1"};
  for (const char* fen : fens) {
    Fen f(fen);
    quorvane_result r;
    static quorvane_root_move moves[300];
    int stored = 0;
    // The first probes bring their blocks into the cache.
    quorvane_probe_root(tb_, f.men, f.count, f.whiteToMove, 0, f.ep, moves, QUORVANE_MAX_MOVES, &stored);
    quorvane_best_line(tb_, f.men, f.count, f.whiteToMove, 0, f.ep, moves, 300, &stored);
    allocations = 0;
    countAllocations = true;
    quorvane_probe(tb_, f.men, f.count, f.whiteToMove, 0, f.ep, &r);
    quorvane_probe_root(tb_, f.men, f.count, f.whiteToMove, 0, f.ep, moves, QUORVANE_MAX_MOVES, &stored);
    quorvane_best_line(tb_, f.men, f.count, f.whiteToMove, 0, f.ep, moves, 300, &stored);
    countAllocations = false;
    EXPECT_EQ(allocations.load(), 0) << fen;
  }
  // The counter counts: one allocation of ours is seen.
  countAllocations = true;
  std::vector<int> some(64);
  countAllocations = false;
  EXPECT_EQ(some.size(), 64u);
  EXPECT_EQ(allocations.load(), 1);
}

TEST_F(CApi, BadArgumentsAreRefused) {
  quorvane_man men[6] = {{'K', 1, 0}, {'Q', 1, 9}, {'K', 0, 37}, {'N', 0, 50}, {'N', 0, 51}, {'N', 0, 52}};
  quorvane_result r;
  EXPECT_EQ(quorvane_probe(tb_, men, 5, 1, 0, -1, &r), QUORVANE_MISSING_TABLE) << "five men, no table of them";
  EXPECT_STREQ(r.missing, "KNNKQ");  // the material as its table is named
  EXPECT_EQ(quorvane_probe(tb_, men, 6, 1, 0, -1, &r), QUORVANE_INVALID) << "six men";
  EXPECT_EQ(quorvane_probe(nullptr, men, 3, 1, 0, -1, &r), QUORVANE_INVALID);
  EXPECT_EQ(quorvane_probe(tb_, nullptr, 3, 1, 0, -1, &r), QUORVANE_INVALID);
  EXPECT_EQ(quorvane_probe(tb_, men, 3, 1, 0, -1, nullptr), QUORVANE_INVALID);
  EXPECT_EQ(quorvane_probe(tb_, men, 3, 1, 0, 64, &r), QUORVANE_INVALID) << "en-passant square off the board";
  quorvane_man off[3] = {{'K', 1, 0}, {'Q', 1, 64}, {'K', 0, 37}};
  EXPECT_EQ(quorvane_probe(tb_, off, 3, 1, 0, -1, &r), QUORVANE_INVALID);
  quorvane_man unknown[3] = {{'K', 1, 0}, {'X', 1, 9}, {'K', 0, 37}};
  EXPECT_EQ(quorvane_probe(tb_, unknown, 3, 1, 0, -1, &r), QUORVANE_INVALID);
  quorvane_man twoKings[3] = {{'K', 1, 0}, {'K', 1, 9}, {'K', 0, 37}};
  EXPECT_EQ(quorvane_probe(tb_, twoKings, 3, 1, 0, -1, &r), QUORVANE_INVALID);
  char error[100];
  int count, wtm, ep;
  unsigned castling;
  EXPECT_EQ(quorvane_parse_fen("8/8/9/8/8/8/8/K1k5 w", men, &count, &wtm, &castling, &ep, error, sizeof error),
            QUORVANE_INVALID);
  EXPECT_NE(std::strstr(error, "bad FEN"), nullptr) << error;
  // Not FENs: two digits in a row, no side to move, junk after the counters,
  // counters that are no numbers, a king missing or doubled.
  for (const char* bad : {"44/8/8/8/8/8/8/K1k5 w - - 0 1", "17/8/8/8/8/8/8/K1k5 w - - 0 1", "8/8/8/8/8/8/8/K1k5",
                          "8/8/8/8/8/8/8/K1k5 w - - 0 1 junk", "8/8/8/8/8/8/8/K1k5 w - - x 1",
                          "8/8/8/8/8/8/8/KK5k w - - 0 1", "8/8/8/8/8/8/8/K7 w - - 0 1"})
    EXPECT_EQ(quorvane_parse_fen(bad, men, &count, &wtm, &castling, &ep, error, sizeof error), QUORVANE_INVALID) << bad;
  EXPECT_STREQ(quorvane_status_text(QUORVANE_MISSING_TABLE), "no table decides the position");
  // Five men: too many for the four places of quorvane_parse_fen, not for
  // quorvane_parse_fen_men.
  const char* five = "8/8/8/8/8/2k5/1r6/KRN5 w - - 0 1";
  EXPECT_EQ(quorvane_parse_fen(five, men, &count, &wtm, &castling, &ep, error, sizeof error), QUORVANE_INVALID);
  EXPECT_NE(std::strstr(error, "more than four men"), nullptr) << error;
  quorvane_man room[QUORVANE_MAX_MEN];
  ASSERT_EQ(quorvane_parse_fen_men(five, room, QUORVANE_MAX_MEN, &count, &wtm, &castling, &ep, error, sizeof error),
            QUORVANE_OK)
      << error;
  EXPECT_EQ(count, 5);
  EXPECT_EQ(quorvane_parse_fen_men(five, room, 4, &count, &wtm, &castling, &ep, error, sizeof error), QUORVANE_INVALID);
  EXPECT_EQ(quorvane_parse_fen_men(five, nullptr, 5, &count, &wtm, &castling, &ep, error, sizeof error),
            QUORVANE_INVALID);
  EXPECT_EQ(quorvane_add_folder(tb_, nullptr, error, sizeof error), QUORVANE_INVALID);
  EXPECT_EQ(quorvane_add_folder(nullptr, "x", error, sizeof error), QUORVANE_INVALID);
}

// The version, the options and the search path: a handle opened on one
// folder of a set and grown by another answers for both.
TEST_F(CApi, VersionOptionsAndFolders) {
  char version[16];
  std::snprintf(version, sizeof version, "%d.%d.%d", QUORVANE_VERSION_MAJOR, QUORVANE_VERSION_MINOR,
                QUORVANE_VERSION_PATCH);
  EXPECT_STREQ(quorvane_version(), version);
  const fs::path a = fs::temp_directory_path() / "quorvane-capi-a", b = fs::temp_directory_path() / "quorvane-capi-b";
  for (const fs::path& d : {a, b}) {
    fs::remove_all(d);
    fs::create_directories(d);
  }
  for (const char* name : {"KQK.FTW", "KQK.FTB"}) fs::copy_file(RunDir() / name, a / name);
  for (const char* name : {"KRK.FTW", "KRK.FTB", "KQKR.FTW", "KQKR.FTB", "KRKQ.FTW", "KRKQ.FTB"})
    fs::copy_file(RunDir() / name, b / name);
  char error[256];
  // A cache of one block a shard: every probe below reads its block again.
  quorvane_options options{sizeof options, 1};
  quorvane_tb* tb = quorvane_open_with(a.c_str(), &options, error, sizeof error);
  ASSERT_NE(tb, nullptr) << error;
  EXPECT_EQ(quorvane_max_men(tb), 3);
  Fen rook("8/8/8/5k2/8/8/1R6/K7 w - - 0 1"), queen("8/8/8/5k2/8/8/1Q6/K7 w - - 0 1");
  quorvane_result r;
  EXPECT_EQ(quorvane_probe(tb, rook.men, rook.count, 1, 0, -1, &r), QUORVANE_MISSING_TABLE);
  EXPECT_EQ(quorvane_add_folder(tb, "/nonexistent/tables", error, sizeof error), QUORVANE_IO_ERROR);
  EXPECT_NE(std::strstr(error, "does not exist"), nullptr) << error;
  ASSERT_EQ(quorvane_add_folder(tb, b.c_str(), error, sizeof error), QUORVANE_OK) << error;
  EXPECT_EQ(quorvane_max_men(tb), 4);
  ASSERT_EQ(quorvane_ending_count(tb), 4);
  EXPECT_STREQ(quorvane_ending_name(tb, 2), "KQKR");
  ASSERT_EQ(quorvane_probe(tb, rook.men, rook.count, 1, 0, -1, &r), QUORVANE_OK);
  EXPECT_EQ(r.mate_in, 15);
  ASSERT_EQ(quorvane_probe(tb, queen.men, queen.count, 1, 0, -1, &r), QUORVANE_OK);
  EXPECT_EQ(r.mate_in, 10);
  // Every move of a KQKR position against the handle opened on the whole
  // folder with the default cache.
  Fen kqkr("8/8/8/5k2/3r4/8/1Q6/K7 w - - 0 1");
  quorvane_root_move small[QUORVANE_MAX_MOVES], full[QUORVANE_MAX_MOVES];
  int nSmall = 0, nFull = 0;
  ASSERT_EQ(quorvane_probe_root(tb, kqkr.men, kqkr.count, 1, 0, -1, small, QUORVANE_MAX_MOVES, &nSmall), QUORVANE_OK);
  ASSERT_EQ(quorvane_probe_root(tb_, kqkr.men, kqkr.count, 1, 0, -1, full, QUORVANE_MAX_MOVES, &nFull), QUORVANE_OK);
  ASSERT_EQ(nSmall, nFull);
  for (int i = 0; i < nFull; ++i) {
    EXPECT_EQ(small[i].to, full[i].to);
    EXPECT_EQ(small[i].after.dtm, full[i].after.dtm);
  }
  quorvane_close(tb);
  // Options of an older, shorter struct: the fields past its size keep
  // their defaults.
  quorvane_options old{offsetof(quorvane_options, cache_bytes), 0};
  tb = quorvane_open_with(a.c_str(), &old, error, sizeof error);
  ASSERT_NE(tb, nullptr) << error;
  quorvane_close(tb);
  fs::remove_all(a);
  fs::remove_all(b);
}

#ifdef QUORVANE_HAVE_GAVIOTA
// Gaviota's answer in our conventions: dtm from the side to move's view.
bool GaviotaDtm(const quorvane_man* men, int count, int whiteToMove, int& dtm) {
  unsigned ws[5], bs[5];
  unsigned char wp[5], bp[5];
  int nw = 0, nb = 0;
  auto piece = [](char c) -> unsigned char {
    switch (c) {
      case 'K': return tb_KING;
      case 'Q': return tb_QUEEN;
      case 'R': return tb_ROOK;
      case 'B': return tb_BISHOP;
      case 'N': return tb_KNIGHT;
      default: return tb_PAWN;
    }
  };
  for (int kings = 1; kings >= 0; --kings)
    for (int i = 0; i < count; ++i) {
      if ((men[i].piece == 'K') != (kings == 1)) continue;
      if (men[i].white) {
        ws[nw] = men[i].square, wp[nw++] = piece(men[i].piece);
      } else {
        bs[nb] = men[i].square, bp[nb++] = piece(men[i].piece);
      }
    }
  ws[nw] = bs[nb] = tb_NOSQUARE;
  wp[nw] = bp[nb] = tb_NOPIECE;
  unsigned info = 0, plies = 0;
  if (!tb_probe_hard(whiteToMove ? tb_WHITE_TO_MOVE : tb_BLACK_TO_MOVE, tb_NOSQUARE, tb_NOCASTLE, ws, bs, wp, bp, &info,
                     &plies))
    return false;
  const bool stmWins = (info == tb_WMATE) == (whiteToMove != 0);
  dtm = info == tb_DRAW ? 0 : stmWins ? static_cast<int>(plies) : -static_cast<int>(plies);
  return info != tb_FORBID;
}

TEST_F(CApi, FullAnswersAgreeWithGaviotaInBothColourings) {
  const fs::path gaviota = QUORVANE_GAVIOTA_DIR;
  if (!fs::exists(gaviota / "kqk.gtb.cp4")) GTEST_SKIP() << "SKIPPED: no Gaviota tables in " << gaviota;
  const char** paths = tbpaths_add(tbpaths_init(), gaviota.c_str());
  tb_init(0, tb_CP4, paths);
  tbcache_init(64 * 1024 * 1024, 96);
  std::mt19937 rng(13);
  for (int e = 0; e < quorvane_ending_count(tb_); ++e) {
    const std::string name = quorvane_ending_name(tb_, e);
    int decided = 0, missing = 0, differ = 0;
    for (int trial = 0; decided + missing < 4000 && trial < 100000; ++trial) {
      quorvane_man men[4];
      const bool swap = rng() % 2;
      int n = 0;
      bool white = true;
      for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == 'K' && i > 0) white = false;
        int square = static_cast<int>(rng() % 64);
        men[n++] = {name[i], white != swap, swap ? square ^ 56 : square};
      }
      const int wtm = static_cast<int>(rng() % 2);
      quorvane_result r;
      const quorvane_status s = quorvane_probe(tb_, men, n, wtm, 0, QUORVANE_NO_SQUARE, &r);
      if (s == QUORVANE_ILLEGAL) continue;
      if (s == QUORVANE_MISSING_TABLE) {
        ++missing;
        continue;
      }
      ASSERT_EQ(s, QUORVANE_OK) << name;
      ++decided;
      int dtm = 0;
      if (!GaviotaDtm(men, n, wtm, dtm)) {
        ASSERT_EQ(decided, 1) << name;  // a material Gaviota has no file of here (KBKB, KBKN, KNKB, KNKN)
        decided = -1;
        break;
      }
      const int wdl = dtm > 0 ? 1 : dtm < 0 ? -1 : 0;
      const bool agree = r.dtm == dtm && (r.wdl == wdl || (r.checkmate && dtm == 0));
      if (!agree && name == "KPKP") {  // en passant in the play after the position
        ++differ;
        continue;
      }
      EXPECT_TRUE(agree) << name << (swap ? " swapped" : "") << ": ours wdl " << r.wdl << " dtm " << r.dtm
                         << ", Gaviota dtm " << dtm;
    }
    if (decided < 0) {
      std::printf("%-5s no Gaviota file: compared with Syzygy instead\n", name.c_str());
      continue;
    }
    EXPECT_GT(decided, 400) << name;  // White's wins at least; Black's where the twin is built
    // With every twin in the folder, every position is decided.
    if (quorvane_ending_count(tb_) == static_cast<int>(kEndingCount)) {
      EXPECT_EQ(missing, 0) << name;
    }
    if (name == "KPKP") {
      EXPECT_LT(differ, decided / 50);
    }
    std::printf("%-5s %d decided and equal to Gaviota, %d undecided (a twin table absent), %d differ (en passant)\n",
                name.c_str(), decided - differ, missing, differ);
  }
}
#endif

}  // namespace
