// quorvane-tb: companion command for a folder of Quorvane tables.
//   probe  [--tables DIR] FEN...
//   line   [--tables DIR] FEN
//   stats  [--tables DIR] [--out DIR] [ENDING...]
//   verify [--tables DIR] [--gaviota DIR] [--exact] [ENDING...]
//   check  [--tables DIR] [--threads N] [ENDING...]
//   serve  [--tables DIR] [--bind ADDR:PORT] [--threads N]
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "prepares/files.h"
#include "probe/quorvane_probe.h"
#include "probe/tablebase.h"
#include "tools/tb/modelcheck.h"
#include "tools/tb/options.h"
#include "tools/tb/stats.h"
#ifdef QUORVANE_HAVE_GAVIOTA
#include "tools/tb/gaviota.h"
#endif
#ifdef QUORVANE_HAVE_SERVE
#include "tools/tb/serve.h"
#endif

namespace {

using namespace qtb;

int Usage() {
  std::fprintf(stderr,
               "usage: quorvane-tb probe [--tables DIR] FEN...\n"
               "       quorvane-tb line [--tables DIR] FEN\n"
               "       quorvane-tb stats [--tables DIR] [--out DIR] [ENDING...]\n"
               "       quorvane-tb verify [--tables DIR] [--gaviota DIR] [--exact] [ENDING...]\n"
               "       quorvane-tb check [--tables DIR] [--threads N] [ENDING...]\n"
               "       quorvane-tb serve [--tables DIR] [--bind ADDR:PORT] [--threads N]\n"
               "The tables are read from DIR (default: the working folder).\n");
  return 2;
}

int Check(const Options& o) {
  std::vector<const EndingInfo*> endings;
  if (!SelectEndings(o, endings)) return 1;
  TableFolder folder(o.tables);
  bool ok = true;
  for (const EndingInfo* e : endings) {
    ModelReport r = ModelCheck(folder, *e, o.threads);
    const std::uint64_t outOfRange = r.outOfRange[0] + r.outOfRange[1];
    std::printf("%-5s model check: %llu cells checked, %llu wrong, %llu out of range\n", e->name,
                static_cast<unsigned long long>(r.checked), static_cast<unsigned long long>(r.wrong),
                static_cast<unsigned long long>(outOfRange));
    for (const auto& x : r.examples) std::printf("      %s\n", x.c_str());
    std::fflush(stdout);
    ok = ok && r.wrong == 0 && outOfRange == 0;
  }
  return ok ? 0 : 1;
}

bool ReadFen(const std::string& text, Position& position) {
  std::string error;
  auto parsed = ParseFen(text, error);
  if (!parsed) {
    std::fprintf(stderr, "quorvane-tb: \"%s\": %s\n", text.c_str(), error.c_str());
    return false;
  }
  position = *parsed;
  return true;
}

int Probe(const Options& o) {
  if (o.args.empty()) return Usage();
  Tablebase tb(o.tables);
  bool ok = true;
  for (const std::string& fen : o.args) {
    Position p;
    if (!ReadFen(fen, p)) {
      ok = false;
      continue;
    }
    try {
      ProbeResult r = tb.Probe(p);
      std::printf("%s  %s, %s to move: %s\n", fen.c_str(), r.ending.c_str(), p.whiteToMove ? "White" : "Black",
                  Describe(r, p).c_str());
    } catch (const ProbeError& e) {
      std::fprintf(stderr, "quorvane-tb: \"%s\": %s\n", fen.c_str(), e.what());
      ok = false;
    }
  }
  return ok ? 0 : 1;
}

int Line(const Options& o) {
  if (o.args.size() != 1) return Usage();
  Position p;
  if (!ReadFen(o.args[0], p)) return 1;
  Tablebase tb(o.tables);
  ProbeResult r = tb.Probe(p);
  std::printf("%s, %s to move: %s\n", r.ending.c_str(), p.whiteToMove ? "White" : "Black", Describe(r, p).c_str());
  std::fflush(stdout);
  if (r.outcome != Outcome::Mate) return 0;
  std::vector<Move> line = tb.BestLine(p);
  if (line.empty()) {
    std::fprintf(stderr, "quorvane-tb: no mating line found from %s\n", o.args[0].c_str());
    return 1;
  }
  std::string text;
  int number = 1;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (p.whiteToMove) text += std::to_string(number) + ". ";
    else if (i == 0) text += std::to_string(number) + "... ";
    text += San(p, line[i]) + " ";
    if (!p.whiteToMove) ++number;
    p = Play(p, line[i]);
  }
  text.pop_back();
  std::printf("%s\n", text.c_str());
  return 0;
}

int Stats(const Options& o) {
  std::vector<const EndingInfo*> endings;
  if (!SelectEndings(o, endings)) return 1;
  TableFolder folder(o.tables);
  if (o.out.empty()) {
    std::fprintf(stderr, "quorvane-tb: --out needs a folder name\n");
    return 1;
  }
  std::error_code made;
  std::filesystem::create_directories(o.out, made);
  if (made) {
    std::fprintf(stderr, "quorvane-tb: cannot create the folder \"%s\": %s\n", o.out.c_str(), made.message().c_str());
    return 1;
  }
  // Each file is written whole under a temporary name and renamed into
  // place, so a link in its place is replaced, never followed.
  auto write = [&](const std::string& name, const std::string& text) {
    const std::string path = (std::filesystem::path(o.out) / name).string();
    try {
      WriteTableFile(path, {std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())});
      return true;
    } catch (const TableFileError& error) {
      std::string message = error.what();
      if (message.rfind("Error: ", 0) == 0) message.erase(0, 7);
      std::fprintf(stderr, "quorvane-tb: %s\n", message.c_str());
      return false;
    }
  };
  std::vector<EndingStats> all;
  for (const EndingInfo* e : endings) {
    EndingStats s = CollectStats(folder, *e);
    for (int side = 0; side < 2; ++side) {
      const SideStats& st = s.side[side];
      std::printf("%s, %s to move: %llu positions, %llu won, %llu not won, longest mate %d", e->name,
                  side ? "Black" : "White", static_cast<unsigned long long>(st.positions),
                  static_cast<unsigned long long>(st.wins), static_cast<unsigned long long>(st.notWon), st.longest);
      if (!st.longestExample.empty()) std::printf(" (%s)", st.longestExample.c_str());
      std::printf("\n  by depth:");
      for (std::size_t d = 0; d < st.atDepth.size(); ++d)
        if (st.atDepth[d]) std::printf(" %zu:%llu", d, static_cast<unsigned long long>(st.atDepth[d]));
      std::printf("\n");
    }
    if (!write(s.ending + ".svg", StatsChart(s))) return 1;
    all.push_back(std::move(s));
  }
  if (!write("index.html", StatsOverview(all))) return 1;
  std::printf("charts and overview written to %s/index.html\n", o.out.c_str());
  return 0;
}

int Verify(const Options& o) {
#ifdef QUORVANE_HAVE_GAVIOTA
  std::vector<const EndingInfo*> endings;
  if (!SelectEndings(o, endings)) return 1;
  TableFolder folder(o.tables);
  std::string error;
  if (!OpenGaviota(o.gaviota, error)) {
    std::fprintf(stderr, "quorvane-tb: %s\n", error.c_str());
    return 1;
  }
  bool ok = true;
  for (const EndingInfo* e : endings) {
    GaviotaComparison c = CompareWithGaviota(folder, *e);
    for (int side = 0; side < 2; ++side) {
      const SideComparison& s = c.side[side];
      std::printf("%-5s %s to move: %llu agree, %llu disagree (depth differs %llu, won vs not won %llu, "
                  "illegal vs legal %llu), %llu out of range\n",
                  e->name, side == 0 ? "White" : "Black", static_cast<unsigned long long>(s.agree),
                  static_cast<unsigned long long>(s.Disagreements()),
                  static_cast<unsigned long long>(s.depthDiffers), static_cast<unsigned long long>(s.wonVsNotWon),
                  static_cast<unsigned long long>(s.illegalVsLegal), static_cast<unsigned long long>(s.outOfRange));
      for (const auto& x : s.examples) std::printf("      %s\n", x.c_str());
      if (s.Disagreements() != 0 || s.outOfRange != 0) ok = false;
    }
    std::fflush(stdout);
  }
  return ok || !o.exact ? 0 : 1;
#else
  (void)o;
  std::fprintf(stderr, "quorvane-tb: built without the Gaviota probing library (libgaviotatb-dev)\n");
  return 3;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  KeepStandardDescriptors();
  if (argc < 2) return Usage();
  Options o;
  o.gaviota = QUORVANE_GAVIOTA_DIR;
  if (!ParseOptions(argc, argv, o)) return Usage();
  const std::string command = argv[1];
  try {
    if (command == "probe") return Probe(o);
    if (command == "line") return Line(o);
    if (command == "stats") return Stats(o);
    if (command == "check") return Check(o);
    if (command == "verify") return Verify(o);
    if (command == "serve") {
#ifdef QUORVANE_HAVE_SERVE
      if (!o.args.empty()) return Usage();
      return Serve(o);
#else
      std::fprintf(stderr, "quorvane-tb: built without serve (it needs libcpp-httplib-dev and nlohmann-json3-dev)\n");
      return 3;
#endif
    }
  } catch (const ProbeError& error) {
    std::fprintf(stderr, "quorvane-tb: %s\n", error.what());
    return 1;
  }
  return Usage();
}
