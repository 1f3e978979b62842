#include "engine/run.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include "engine/parallel.h"
#include "engine/solver.h"
#include "engine/tablefile.h"
#include "prepares/files.h"
#include "prepares/text.h"

namespace engine {

namespace {

// The multisets of `count` men of Q R B N P, strongest first.
void Multisets(int count, int from, std::vector<Kind>& now, std::vector<std::vector<Kind>>& out) {
  if (count == 0) {
    out.push_back(now);
    return;
  }
  for (int k = from; k <= static_cast<int>(Kind::Pawn); ++k) {
    now.push_back(static_cast<Kind>(k));
    Multisets(count - 1, k, now, out);
    now.pop_back();
  }
}


// Writes the tables of a run one at a time on a thread of its own, beside
// the reading of the next material's tables and, where memory allows, its
// solving. A write waits for the one before. The table is let go as soon as
// its blocks are compressed, before the file is laid out and written.
class Writer {
 public:
  explicit Writer(int threads) : threads_(threads) {}
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  ~Writer() {
    if (thread_.joinable()) thread_.join();
  }
  void Write(std::shared_ptr<const Table> table, const BuildReport& report, std::string path) {
    Wait();
    path_ = std::move(path);
    SetHolding(table->cells[0].size() + table->cells[1].size());
    try {
      Start(std::move(table), report);
    } catch (...) {  // no thread: nothing held
      SetHolding(0);
      throw;
    }
  }
  // Until the write under way is done; throws what stopped it.
  void Wait() {
    if (thread_.joinable()) thread_.join();
    path_.clear();
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  }
  // Until the write under way has let its table go (it may still be
  // writing the file).
  void AwaitRelease() {
    std::unique_lock<std::mutex> lock(mutex_);
    released_.wait(lock, [&] { return holding_ == 0; });
  }
  bool Writing(const std::string& path) const { return thread_.joinable() && path == path_; }
  // The cells of the table being written that it still holds (0 when none).
  std::uint64_t Holding() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return holding_;
  }

 private:
  void Start(std::shared_ptr<const Table> table, const BuildReport& report) {
    thread_ = std::thread([this, table = std::move(table), report]() mutable {
      detail::besideTheBuild = true;
      // Below the solving's threads (those the write makes share it): the
      // write takes the cores the solving leaves idle.
      setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
      // The table goes before a waiter hears of it, as a table changed next
      // may be this one.
      auto letGo = [&] {
        table.reset();
        SetHolding(0);
      };
      try {
        WriteTable(*table, report, path_, threads_, nullptr, letGo);
      } catch (...) {
        failure_ = std::current_exception();
      }
      if (table) letGo();
      malloc_trim(0);
    });
  }
  void SetHolding(std::uint64_t bytes) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      holding_ = bytes;
    }
    released_.notify_all();
  }
  int threads_;
  std::thread thread_;
  std::string path_;
  mutable std::mutex mutex_;
  std::condition_variable released_;
  std::uint64_t holding_ = 0;  // under mutex_
  std::exception_ptr failure_;
};

}  // namespace

std::vector<Material> MaterialsUpTo(int men) {
  std::vector<Material> list;
  std::set<std::string> seen;
  for (int n = 3; n <= men; ++n)
    for (int whiteCount = n - 2; whiteCount >= 0; --whiteCount) {
      std::vector<std::vector<Kind>> whites, blacks;
      std::vector<Kind> now;
      Multisets(whiteCount, 1, now, whites);
      Multisets(n - 2 - whiteCount, 1, now, blacks);
      for (const auto& w : whites)
        for (const auto& b : blacks) {
          std::string name = "K";
          for (Kind k : w) name += Letter(k);
          name += 'K';
          for (Kind k : b) name += Letter(k);
          std::string error;
          Material m = *Material::Parse(name, error);
          if (!m.Canonical()) continue;
          if (seen.insert(m.Name()).second) list.push_back(m);
        }
    }
  // Fewer men first, then fewer pawns: what a capture or a promotion leads
  // to comes before.
  std::stable_sort(list.begin(), list.end(), [](const Material& a, const Material& b) {
    const int pa = __builtin_popcount(a.Pawns()), pb = __builtin_popcount(b.Pawns());
    return a.Men() != b.Men() ? a.Men() < b.Men() : pa < pb;
  });
  return list;
}

std::string FenOf(const Material& m, std::uint64_t index, bool whiteToMove) {
  int sq[kMaxMen];
  Numbering(m).Squares(index, sq);
  char board[64] = {};
  for (int i = 0; i < m.Men(); ++i) {
    const char letter = Letter(m.kinds[i]);
    board[sq[i]] = m.white[i] ? letter : static_cast<char>(letter - 'A' + 'a');
  }
  std::string fen;
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      const char c = board[rank * 8 + file];
      if (!c) {
        ++empty;
        continue;
      }
      if (empty) fen += static_cast<char>('0' + empty);
      empty = 0;
      fen += c;
    }
    if (empty) fen += static_cast<char>('0' + empty);
    if (rank) fen += '/';
  }
  return fen + (whiteToMove ? " w - - 0 1" : " b - - 0 1");
}

int RunMaterials(const std::vector<Material>& materials, int threads) {
  std::FILE* log = std::fopen("quorvane.log", "a");
  // On a terminal one line shows where the run is, rewritten in place.
  const bool terminal = isatty(STDOUT_FILENO);
  bool progressShown = false;
  auto say = [&](const std::string& line) {
    if (progressShown) std::fputs("\r\033[K", stdout), progressShown = false;
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
    if (log) {
      std::fputs((line + "\n").c_str(), log);
      std::fflush(log);
    }
  };
  const auto start = std::chrono::steady_clock::now();
  // Huge pages spare the passes' jumps across a table most of their
  // address-cache misses (3-4% of a build on 3 to 7 threads), but where the
  // host lends a machine its memory lazily a fresh huge page is far slower
  // to fault in than its 512 small ones (here 2.1 s a GB against 0.33 s, on
  // one thread; shared over 7, 0.36 s against 0.08 s). On several threads
  // the faults are shared and the passes win; on one the faults outweigh
  // them (KQRKR and KRPKR 5-7% slower), so there the system's pages stay.
  AdviseHugePages(threads > 1);
  Builder builder;
  builder.threads = threads;
  builder.releaseLarge = true;  // each is written as it is solved
  std::string failure;
  Writer writer(threads);
  builder.awaitRelease = [&](const Table&) { writer.AwaitRelease(); };
  // A write goes on beside a solving only where the two hold no more than
  // the largest solving of the run does alone; else the solving waits until
  // the write has let its table go.
  std::uint64_t largestSolving = 0;
  builder.beforeSolve = [&](const Material& m) {
    if (writer.Holding() + SolvingBytes(m) > largestSolving) writer.AwaitRelease();
  };
  // A material whose file is in the folder is read, not built.
  builder.load = [&](const Material& m, Table& into, const TablePart& part) {
    const std::string path = FileName(m);
    if (writer.Writing(path)) writer.Wait();
    if (!std::filesystem::exists(path)) return false;
    std::string error;
    auto read = ReadTable(path, m, error, threads, WholeChecksum::WhenBlocksLackTheirs, &part);
    if (!read) throw TableFileError("Error: cannot read \"" + path + "\": " + error);
    into = std::move(*read);
    say("Read " + m.Name() + " from " + path);
    return true;
  };
  // The materials this run will build: the named ones and those their
  // captures lead to, less the ones whose files are present.
  std::set<std::string> planned;
  int toBuild = 0;
  // The work left in positions by the number of men, and the seconds per
  // position of the materials finished, for the estimate of the time left.
  double left[kMaxMen + 1] = {}, solvedPositions[kMaxMen + 1] = {}, solvedSeconds[kMaxMen + 1] = {};
  std::function<void(const Material&)> plan = [&](const Material& asked) {
    const Material m = asked.Canonical() ? asked : asked.Swapped();
    if (!planned.insert(m.Name()).second || std::filesystem::exists(FileName(m))) return;
    auto promotions = [&](const Material& from) {
      for (int i = 2; i < from.Men(); ++i)
        if (from.kinds[i] == Kind::Pawn)
          for (Kind k : kPromotions) plan(from.Promoted(i, k));
    };
    for (int i = 2; i < m.Men(); ++i) {
      plan(m.Without(i));
      promotions(m.Without(i));  // a capture that promotes
    }
    promotions(m);
    ++toBuild;
    left[m.Men()] += static_cast<double>(Numbering(m).count);
    largestSolving = std::max(largestSolving, SolvingBytes(m));
  };
  for (const Material& m : materials) plan(m);
  auto secondsSince = [](std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
  };
  int done = 0, started = 0;
  std::string building;
  auto buildingSince = start;
  builder.onStart = [&](const std::string& name) {
    building = name;
    buildingSince = std::chrono::steady_clock::now();
    char line[160];
    std::snprintf(line, sizeof line, "Building %s (material %d of %d, %.1f s elapsed)...", name.c_str(), ++started,
                  toBuild, secondsSince(start));
    say(line);
  };
  builder.onPhase = [&](const std::string& phase) {
    if (!terminal) return;
    // Known once a material of each size still to come has been finished.
    double seconds = -secondsSince(buildingSince);
    for (int men = 0; men <= kMaxMen && seconds > -1e300; ++men)
      if (left[men] > 0)
        seconds = solvedPositions[men] > 0 ? seconds + left[men] * solvedSeconds[men] / solvedPositions[men] : -1e301;
    char estimate[48] = "";
    if (seconds > -1e300) std::snprintf(estimate, sizeof estimate, ", about %.0f s left", std::max(seconds, 0.0));
    std::printf("\r\033[K%s: material %d of %d, %s, %.1f s elapsed%s", building.c_str(), started, toBuild,
                phase.c_str(), secondsSince(start), estimate);
    std::fflush(stdout);
    progressShown = true;
  };
  // Each material is written as soon as it is solved (beside the next
  // one's solving), so that a run cut short keeps what it finished.
  builder.onSolved = [&](const Table& table, const BuildReport& report) {
    ++done;
    const Material& m = table.material;
    const double positions = static_cast<double>(Numbering(m).count);
    left[m.Men()] -= positions;
    solvedPositions[m.Men()] += positions;
    solvedSeconds[m.Men()] += report.seconds;
    writer.Write(builder.Hold(m), report, FileName(m));
    if (threads <= 1) writer.Wait();  // one thread asked for: nothing beside the solving
    char line[512];
    std::snprintf(line, sizeof line,
                  "%s: %.2f s, %s positions; White to move: %s won, %s lost, %s drawn; Black to move: %s won, "
                  "%s lost, %s drawn",
                  report.name.c_str(), report.seconds, GroupedDigits(report.positions).c_str(),
                  GroupedDigits(report.wins[0]).c_str(), GroupedDigits(report.losses[0]).c_str(),
                  GroupedDigits(report.draws[0]).c_str(), GroupedDigits(report.wins[1]).c_str(),
                  GroupedDigits(report.losses[1]).c_str(), GroupedDigits(report.draws[1]).c_str());
    say(line);
    for (int side = 0; side < 2; ++side)
      if (report.longest[side])
        say("  longest mate, " + std::string(side ? "Black" : "White") + " to move: " +
            std::to_string(report.longest[side]) + " moves (" + FenOf(m, report.longestAt[side], side == 0) + ")");
  };
  try {
    for (const Material& asked : materials) {
      builder.Build(asked);
      // Nothing is built from a table of five men: its memory goes, and
      // the heap the writer used with it.
      if (asked.Men() == kMaxMen) {
        builder.Release(asked);
        malloc_trim(0);
      }
    }
    writer.Wait();
  } catch (const TableFileError& e) {
    failure = e.what();
  } catch (const std::exception& e) {
    failure = std::string("Error: ") + e.what();
  }
  // A write still under way when the run stopped is let finish.
  try {
    writer.Wait();
  } catch (const std::exception& e) {
    failure += std::string("\n") + e.what();
  }
  const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!failure.empty()) {
    say(failure);
    say("Run stopped.");
  } else {
    char line[96];
    std::snprintf(line, sizeof line, "%d materials built in %.2f s", done, total);
    say(line);
  }
  if (log) std::fclose(log);
  return failure.empty() ? 0 : 1;
}

}  // namespace engine
