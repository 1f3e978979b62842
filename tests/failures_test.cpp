// Bad conditions: each is provoked for real and must give one clear line, a
// non-zero status, and leave every other file as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <span>
#include <vector>

#include "driver/run.h"
#include "endings/driving.h"
#include "index/index.h"
#include "prepares/files.h"
#include "prepares/log.h"
#include "tests/files.h"
#include "tests/support.h"

namespace fs = std::filesystem;

namespace {

// What a forked run leaves behind: its exit status and the text it sent to each stream. The tests
// that change privileges, limits, signals or descriptors do so inside a child and judge it by this
// record, so none of those changes reach the test process.
struct Outcome {
  int status = -1;
  std::string out, err;
};

// Runs `body` in a child process with its standard output and error caught.
Outcome InChild(const std::function<int()>& body) {
  char outName[] = "/tmp/quorvane-out-XXXXXX";
  char errName[] = "/tmp/quorvane-err-XXXXXX";
  int outFd = ::mkstemp(outName), errFd = ::mkstemp(errName);
  // Text still buffered at the fork would exist in both processes, and the child's copy would be
  // flushed into the caught output.
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(outFd, 1);
    ::dup2(errFd, 2);
    int status = body();
    // _exit runs no exit handlers and flushes no stdio buffers, so anything still buffered must be
    // pushed out here or the parent would read truncated text. It also keeps the child from
    // running the test program's own shutdown.
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(status);
  }
  int raw = 0;
  ::waitpid(pid, &raw, 0);
  Outcome o;
  // A child killed by a signal gets 128 plus the signal number, as in a shell: SIGALRM (14) gives
  // 142, which no test here takes for success.
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  o.out = ReadText(outName);
  o.err = ReadText(errName);
  ::close(outFd);
  ::close(errFd);
  ::unlink(outName);
  ::unlink(errName);
  return o;
}

const EndingEntry kKqkOnly[] = {{"KQK", kqk::EndingDriver}};

class Failures : public ::testing::Test {
 protected:
  void SetUp() override { EnsureTables(); }
};

TEST_F(Failures, ReadOnlyWorkingFolder) {
  ScratchFolder folder;
  WriteText("notes.txt", "keep me");
  // Read and execute stay, so the folder can still be entered and its files read; only creating or
  // removing entries is refused. The notes file has to be written before this.
  fs::permissions(folder.Path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  Outcome o = InChild([] {
    // The group goes first, because setgid would be refused once the root user id is gone. Status
    // 99 is a marker of this test alone, turned into a skip below.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 99;  // root writes anywhere
    return RunSequence(kKqkOnly);
  });
  if (o.status == 99) GTEST_SKIP() << "SKIPPED: running as root and root rights cannot be dropped here";
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.out.find("Error: cannot create \"KQK.FTW\": Permission denied\r\n"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("Run stopped."), std::string::npos);
  EXPECT_EQ(o.out.find("All Done"), std::string::npos);
  EXPECT_NE(o.err.find("egtb4men.log"), std::string::npos) << "the log could not be created: " << o.err;
  EXPECT_EQ(ReadText("notes.txt"), "keep me");
  EXPECT_FALSE(fs::exists("KQK.FTW"));
}

TEST_F(Failures, DiskFullLeavesNoShortTable) {
  ScratchFolder folder;
  WriteText("KQK.FTW", "the table of an earlier run");
  // The default action of SIGXFSZ ends the process. With it ignored, a write past the limit fails
  // with EFBIG instead, and the program gets the chance to report it.
  Outcome o = InChild([] {
    ::signal(SIGXFSZ, SIG_IGN);
    // The limit holds for every file the child writes, the log and the caught output included;
    // those stay well below 20000 bytes, so the table is what hits it.
    rlimit limit{20000, 20000};  // a table of 29568 bytes does not fit
    ::setrlimit(RLIMIT_FSIZE, &limit);
    return RunSequence(kKqkOnly);
  });
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.out.find("Error: cannot write \"KQK.FTW\": File too large\r\n"), std::string::npos) << o.out;
  EXPECT_EQ(ReadText("KQK.FTW"), "the table of an earlier run") << "the old file is replaced only by a whole one";
  EXPECT_FALSE(fs::exists("KQK.FTW.part"));
  EXPECT_FALSE(fs::exists("KQK.FTB"));
  const std::string log = ReadText("egtb4men.log");
  EXPECT_NE(log.find("Error: cannot write \"KQK.FTW\": File too large\r\nRun stopped.\r\n"), std::string::npos) << log;
}

// KPKN reads KQKN's Black-to-move table back: missing or short, the run
// stops before computing anything, naming the file and the reason.
TEST_F(Failures, MissingOrShortEarlierTableStopsBeforeComputing) {
  struct {
    const char* name;
    const char* earlier;  // KQKN.FTB's bytes, or nullptr for none
    // Length of the file to create, filled with zero bytes; not used when earlier is null.
    std::size_t size;
    const char* message;
  } cases[] = {
      {"missing", nullptr, 0, "Building KPKN....\r\nError: cannot read \"KQKN.ftb\": No such file or directory\r\n"},
      {"short", "", 1000, "Error: cannot read \"KQKN.ftb\": file is too short (1000 of 1892352 bytes)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    if (c.earlier) WriteText("KQKN.FTB", std::string(c.size, '\0'));
    const EndingEntry kpkn[] = {{"KPKN", kpkn::EndingDriver}};
    ::testing::internal::CaptureStdout();
    // Runs in the test process itself, since nothing here alters process-wide state such as limits
    // or user ids.
    const int status = RunSequence(kpkn);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    EXPECT_EQ(out.find("Mates-"), std::string::npos) << "nothing computed";
    EXPECT_FALSE(fs::exists("KPKN.FTW"));
    if (c.earlier) {
      EXPECT_EQ(ReadText("KQKN.FTB").size(), c.size) << "the earlier table is left as it was";
    }
  }
}

// A file this run did not write may be longer than asked for: of 5000 bytes the first 4096 are
// taken and the rest ignored. A table recorded as written by this run is held to its exact content
// instead.
TEST_F(Failures, LongerEarlierTableUsesItsFirstBytes) {
  ScratchFolder folder;
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes += static_cast<char>(i * 7 % 124);  // table codes only
  WriteText("KRKQ.FTW", bytes);
  PromotionTable table;
  LoadEarlierTable("KRKQ.ftw", 4096, table);
  ASSERT_EQ(table.size(), 4096u);
  EXPECT_EQ(std::memcmp(table.data(), bytes.data(), table.size()), 0);
  ReleaseTable(table);
  // Capacity, not just size, must drop to zero: clearing the vector alone would keep its memory.
  EXPECT_EQ(table.capacity(), 0u);
}

TEST_F(Failures, PromotionRankKeepsTheCellsOfOneRank) {
  ScratchFolder folder;
  ForgetWrittenTables();
  std::vector<std::uint8_t> cells(kPawnFileCells);
  // Each run of eight cells within a block of 64 gets its own value, so a cell taken from the
  // wrong rank shows. Cell 200 is in block 3, offset 8, giving 3 + 1 = 4; the largest value is 99
  // + 7 = 106.
  for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<std::uint8_t>((i >> 6) % 100 + (i & 63) / 8);
  WriteTableFile("KQKP.FTB", {std::span<const std::uint8_t>(cells)});
  PromotionTable rank8, rank1;
  LoadPromotionRank("KQKP.ftb", 8, rank8);
  LoadPromotionRank("KQKP.ftb", 1, rank1);
  ASSERT_EQ(rank8.size(), kPawnFileCells / 8);
  std::size_t wrong = 0;
  for (int wk : {0, 7, 63})
    for (int bk : {21, 42})
      for (int pawn : {8, 19, 51})
        for (int file = 0; file < 8; ++file) {
          const auto top = PawnIndex(wk, bk, pawn, 56 + file), bottom = PawnIndex(wk, bk, pawn, file);
          // Some placements have no index and so no cell to compare.
          if (!top || !bottom) continue;
          // The same full-table index leads to both sides: directly into the whole table, and
          // through PromotionRankSlot into the loaded eighth. Mismatches are counted so that a
          // broken mapping gives one failure, not one per cell.
          wrong += rank8[PromotionRankSlot(*top)] != cells[*top];
          wrong += rank1[PromotionRankSlot(*bottom)] != cells[*bottom];
        }
  EXPECT_EQ(wrong, 0u);
}

// A table handed over in more parts than one system call takes (some of
// them empty) is the parts end to end, and reads back as this run's.
TEST_F(Failures, ATableOfManyPartsIsThemInOrder) {
  ScratchFolder folder;
  ForgetWrittenTables();
  std::string bytes;
  std::vector<std::size_t> ends;
  for (int part = 0; part < 3000; ++part) {
    // Lengths cycle from 0 to 36, so parts 0, 37, 74 and so on are empty; all 3000 together hold
    // 53949 bytes.
    for (int i = 0; i < part % 37; ++i) bytes += static_cast<char>((part + i) % 124);
    ends.push_back(bytes.size());
  }
  std::vector<std::span<const std::uint8_t>> parts;
  // The spans point into bytes, so they are made only once it has stopped growing; an append could
  // move the buffer. The step sets begin to the end of part k before k advances: ends 0, 1, 3 give
  // lengths 0, 1, 2.
  for (std::size_t k = 0, begin = 0; k < ends.size(); begin = ends[k++])
    parts.emplace_back(reinterpret_cast<const std::uint8_t*>(bytes.data()) + begin, ends[k] - begin);
  WriteTableFile("KQKN.FTB", parts);
  EXPECT_EQ(ReadText("KQKN.FTB"), bytes);
  PromotionTable table;
  LoadEarlierTable("KQKN.ftb", bytes.size(), table);
  EXPECT_EQ(std::string(table.begin(), table.end()), bytes);
  ForgetWrittenTables();
}

TEST_F(Failures, UnwritableLogWarnsAndTheRunGoesOn) {
  ScratchFolder folder;
  // A folder under the log's name makes opening it for writing fail even for root, which a
  // permission change would not.
  fs::create_directory("egtb4men.log");
  Outcome o = InChild([] { return RunSequence(kKqkOnly); });
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.out.find("KQK Done on "), std::string::npos);
  EXPECT_NE(o.err.find("Warning: log file \"egtb4men.log\" cannot be created"), std::string::npos) << o.err;
  EXPECT_EQ(fs::file_size("KQK.FTW"), 29568u);
  EXPECT_EQ(fs::file_size("KQK.FTB"), 29568u);
}

// What the read-back of an earlier table takes, or refuses, when the folder
// holds more than the table this run wrote as "KQKN.FTB".
struct ReadBackCase {
  const char* name;
  std::function<void()> arrange;  // after the run wrote KQKN.FTB (4096 bytes of 7)
  const char* error;              // nullptr: the written table is read
};

TEST_F(Failures, ReadBackTakesOnlyTheTableThisRunWrote) {
  const std::string written(4096, '\x07');
  // The cases load by the lower-case name while the run wrote the upper-case one. Byte 200 is
  // '\xc8' with 100 bytes before it and 3995 after, keeping the size at 4096; its expected message
  // shows that the code check comes before the comparison with what was written.
  const ReadBackCase cases[] = {
      {"stale lower-case file beside it", [] { WriteText("KQKN.ftb", std::string(4096, '\x09')); }, nullptr},
      {"same size, other bytes", [] { WriteText("KQKN.FTB", std::string(4095, '\x07') + '\x08'); },
       "cannot read \"KQKN.ftb\": \"KQKN.FTB\" is not the table this run wrote (changed since it was written)"},
      {"longer than written", [&] { WriteText("KQKN.FTB", written + "x"); }, "is not the table this run wrote"},
      {"replaced by the stale file",
       [] {
         fs::remove("KQKN.FTB");
         WriteText("KQKN.ftb", std::string(4096, '\x07'));
       },
       nullptr},  // the same bytes: nothing to tell them apart, and nothing wrong
      {"a byte that is no table code",
       [] { WriteText("KQKN.FTB", std::string(100, '\x07') + '\xc8' + std::string(3995, '\x07')); },
       "cannot read \"KQKN.ftb\": corrupt table: byte 200 at offset 100 is no table code"},
      {"a FIFO in its place",
       [] {
         // Opening a FIFO for reading normally waits for a writer, and none comes here, so the
         // loader has to refuse it without waiting.
         fs::remove("KQKN.FTB");
         ::mkfifo("KQKN.FTB", 0644);
       },
       "cannot read \"KQKN.ftb\": not a regular file"},
  };
  for (const ReadBackCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    // The record of written tables lives in the process, not in the folder, so a fresh folder
    // alone would not clear what the previous case left.
    ForgetWrittenTables();
    WriteTableFile("KQKN.FTB", {std::span(reinterpret_cast<const std::uint8_t*>(written.data()), written.size())});
    c.arrange();
    PromotionTable table;
    if (c.error) {
      try {
        LoadEarlierTable("KQKN.ftb", 4096, table);
        // Reached only if the load returned; an exception of another type is not caught here and
        // fails the test as well.
        ADD_FAILURE() << "read without error";
      } catch (const TableFileError& e) {
        EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
      }
    } else {
      LoadEarlierTable("KQKN.ftb", 4096, table);
      EXPECT_EQ(std::string(table.begin(), table.end()), written);
    }
  }
  ForgetWrittenTables();
}

TEST_F(Failures, FolderInPlaceOfTheTemporaryFileIsNamed) {
  ScratchFolder folder;
  fs::create_directory("KQK.FTW.part");
  Outcome o = InChild([] { return RunSequence(kKqkOnly); });
  EXPECT_EQ(o.status, 1);
  // The message names the temporary file, while a read-only folder is reported under the table's
  // final name.
  EXPECT_NE(o.out.find("Error: cannot create \"KQK.FTW.part\": File exists\r\n"), std::string::npos) << o.out;
}

TEST_F(Failures, FifoInPlaceOfTheLogDoesNotBlock) {
  ScratchFolder folder;
  ASSERT_EQ(::mkfifo("egtb4men.log", 0644), 0);
  // Opening a FIFO for writing normally waits for a reader. If that happened, the alarm would end
  // the child with status 142 and the status check would fail.
  Outcome o = InChild([] {
    ::alarm(60);  // a blocked open ends the child instead of the test run
    return RunSequence(kKqkOnly);
  });
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.out.find("KQK Done on "), std::string::npos);
  EXPECT_NE(o.err.find("Warning: log file \"egtb4men.log\" cannot be created"), std::string::npos) << o.err;
}

TEST_F(Failures, ClosedStandardOutputNeverBecomesTheLog) {
  ScratchFolder folder;
  Outcome o = InChild([] {
    ::close(1);
    // Must come before anything is opened: a new file takes the lowest free descriptor, so with 1
    // closed the log could become standard output and receive the console text too.
    KeepStandardDescriptors();
    return RunSequence(kKqkOnly);
  });
  EXPECT_EQ(o.status, 0);
  const std::string log = ReadText("egtb4men.log");
  // Equal first and last positions mean the line occurs no more than once; a log that also
  // received the console copy would hold it twice.
  EXPECT_EQ(log.find("Beginning...\r\n"), log.rfind("Beginning...\r\n")) << log;
  EXPECT_NE(log.find("KQK Done on "), std::string::npos) << log;
}

}  // namespace
