// quorvane-tb: companion command for a folder of Quorvane tables.
//   probe  [--tables DIR] FEN...
//   line   [--tables DIR] FEN
//   stats  [--tables DIR] [--out DIR] [ENDING...]
//   verify [--tables DIR] [--gaviota DIR] [--exact] [--threads N] [ENDING...]
//   verify [--tables DIR] --syzygy DIR [--threads N] [MATERIAL...]
//   check  [--tables DIR] [--threads N] [ENDING...]
//   serve  [--tables DIR] [--bind ADDR:PORT] [--threads N]
//   compact [--tables DIR] --out DIR [--level N] [--threads N] [MATERIAL...]
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/material.h"
#include "engine/tablefile.h"
#include "prepares/files.h"
#include "probe/answer.h"
#include "probe/tablebase.h"
#include "tools/tb/modelcheck.h"
#include "tools/tb/options.h"
#include "tools/tb/oracle.h"
#include "tools/tb/stats.h"
#ifdef QUORVANE_HAVE_FATHOM
#include "tools/tb/syzygy.h"
#endif
#ifdef QUORVANE_HAVE_GAVIOTA
#include "tools/tb/gaviota.h"
#endif
#ifdef QUORVANE_HAVE_SERVE
#include "tools/tb/serve.h"
#endif

namespace {

using namespace qtb;

// The status 2 is returned here so that a command can end with `return Usage();`. It stays apart
// from 1 (a failure or a difference found) and 3 (built without the library the command needs).
int Usage() {
  std::fprintf(stderr,
               "usage: quorvane-tb probe [--tables DIR] FEN...\n"
               "       quorvane-tb line [--tables DIR] FEN\n"
               "       quorvane-tb stats [--tables DIR] [--out DIR] [ENDING...]\n"
               "       quorvane-tb verify [--tables DIR] [--gaviota DIR] [--exact] [--threads N] [ENDING...]\n"
               "       quorvane-tb verify [--tables DIR] --syzygy DIR [--threads N] [MATERIAL...]\n"
               "       quorvane-tb check [--tables DIR] [--threads N] [ENDING...]\n"
               "       quorvane-tb serve [--tables DIR] [--bind ADDR:PORT] [--threads N]\n"
               "       quorvane-tb compact [--tables DIR] --out DIR [--level N] [--threads N] [MATERIAL...]\n"
               "The tables are read from DIR (default: the working folder).\n");
  return 2;
}

// Runs both kinds of selected tables through the model check: engine files by path, four-men
// endings by their entry. A wrong cell does not end the run. It clears `ok`, the rest is still
// checked, and the command exits with 1 at the end.
int Check(const Options& o) {
  TableFolder folder(o.tables);
  std::vector<std::string> materials;
  std::vector<const EndingInfo*> endings;
  if (!SelectMaterials(o, folder, materials, endings)) return 1;
  bool ok = true;
  for (const std::string& m : materials) {
    ModelReport r = ModelCheckEngine(folder, EngineFile(o, m), m, o.threads);
    std::printf("%-5s model check: %llu cells checked, %llu wrong\n", m.c_str(),
                static_cast<unsigned long long>(r.checked), static_cast<unsigned long long>(r.wrong));
    for (const auto& x : r.examples) std::printf("      %s\n", x.c_str());
    std::fflush(stdout);
    ok = ok && r.wrong == 0;
  }
  for (const EndingInfo* e : endings) {
    ModelReport r = ModelCheck(folder, *e, o.threads);
    // The report counts the two tables of an ending apart. Their sum is printed, and a single such
    // byte fails the check even when `wrong` is 0.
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

// Creates the folder `out` (and those above it) unless it exists; false,
// with the reason told, when it cannot be.
bool MakeFolder(const std::string& out) {
  // With an error_code the call does not throw for a file system error, and a folder that already
  // exists leaves the code clear, so that case counts as success.
  std::error_code made;
  std::filesystem::create_directories(out, made);
  if (made) {
    std::fprintf(stderr, "quorvane-tb: cannot create the folder \"%s\": %s\n", out.c_str(), made.message().c_str());
    return false;
  }
  return true;
}

// Compact copies of the engine's files in another folder: a table of five
// men keeps one side to move (the one that takes less room), every table is
// compressed at zstd's --level. Probes read such a folder as any other; a
// side left out is answered from its moves.
int Compact(const Options& o) {
  // `out` starts as "stats", the default of the stats command, so an emptiness test alone would
  // let compact write there unasked. `outGiven` tells a folder that was named from that default.
  if (!o.outGiven || o.out.empty()) {
    std::fprintf(stderr, "quorvane-tb: compact needs --out DIR, the folder for the compact tables\n");
    return 2;
  }
  TableFolder folder(o.tables);
  std::vector<std::string> materials;
  std::vector<const EndingInfo*> endings;
  if (!SelectMaterials(o, folder, materials, endings)) return 1;
  // Names without an engine file come back in `endings`, and compact works on engine files only,
  // so the first such name is refused. With no names given, `endings` holds the four-men endings
  // of the folder and is simply not used.
  if (!o.args.empty() && !endings.empty()) {
    std::fprintf(stderr, "quorvane-tb: no engine file (NAME.qtb) of %s in %s\n", endings.front()->name,
                 o.tables.c_str());
    return 1;
  }
  // Reached only when no names were given, since each accepted name lands either in `materials` or
  // in `endings`, and the test above has dealt with the second case.
  if (materials.empty()) {
    std::fprintf(stderr, "quorvane-tb: no engine file (NAME.qtb) in %s\n", o.tables.c_str());
    return 1;
  }
  if (!MakeFolder(o.out)) return 1;
  // Compares the folders themselves, not their spelling, so "." and a link to the working folder
  // count as the same one. The output folder has to exist for this, hence the call to MakeFolder
  // first. Within one folder a compact table would take the file name of its own source.
  if (std::error_code same; std::filesystem::equivalent(o.tables, o.out, same)) {
    std::fprintf(stderr, "quorvane-tb: --out must be another folder than the tables' (%s)\n", o.tables.c_str());
    return 1;
  }
  std::uint64_t before = 0, after = 0;
  for (const std::string& name : materials) {
    std::string error;
    // The result is dereferenced without a test because the names come from SelectMaterials, which
    // builds each with Name() from a material that parsed.
    const auto material = engine::Material::Parse(name, error);
    const std::string to = (std::filesystem::path(o.out) / engine::FileName(*material)).string();
    std::optional<engine::Compacted> c;
    // CompactTable can fail in two ways, by an empty result with `error` set or by a
    // TableFileError. The handler turns the second into the first, so the single test after it
    // covers both.
    try {
      c = engine::CompactTable(EngineFile(o, name), to, *material, o.level, 4, o.threads, error);
    } catch (const TableFileError& e) {
      error = e.what();
      // Drops the seven characters of "Error: ", since the message gets the program's own prefix:
      // "Error: disk full" is printed as "quorvane-tb: disk full".
      if (error.rfind("Error: ", 0) == 0) error.erase(0, 7);
    }
    // The first failure ends the command. Compact tables already written for earlier names stay in
    // the output folder, and no total is printed.
    if (!c) {
      std::fprintf(stderr, "quorvane-tb: %s\n", error.c_str());
      return 1;
    }
    before += c->bytesBefore;
    after += c->bytesAfter;
    const char* kept = c->held == engine::kBothSides ? "both sides" : c->held == 1 ? "White to move" : "Black to move";
    std::printf("%-5s %s kept: %llu -> %llu bytes\n", name.c_str(), kept,
                static_cast<unsigned long long>(c->bytesBefore), static_cast<unsigned long long>(c->bytesAfter));
    std::fflush(stdout);
  }
  std::printf("%zu tables: %llu -> %llu bytes in %s\n", materials.size(), static_cast<unsigned long long>(before),
              static_cast<unsigned long long>(after), o.out.c_str());
  return 0;
}

// A FEN with its en-passant square (-1 for none); castling rights, which
// no table covers, are refused.
bool ReadFen(const std::string& text, Position& position, int& epSquare) {
  std::string error;
  unsigned castling = 0;
  auto parsed = ParseFenFields(text, error, castling, epSquare);
  // Castling rights turn a good parse into a failed one with its own message, so the branch below
  // serves both cases. `position` is assigned only after that branch, so a refused FEN leaves the
  // caller's position as it was.
  if (parsed && castling != 0) parsed.reset(), error = "castling rights are not covered by the tables";
  if (!parsed) {
    std::fprintf(stderr, "quorvane-tb: \"%s\": %s\n", text.c_str(), error.c_str());
    return false;
  }
  position = *parsed;
  return true;
}

// The answer for a position from the tables it needs; throws ProbeError when
// no table covers the material, or the material's own table is absent and
// nothing else decides it.
Answer AnswerFor(TableFolder& folder, const Position& p, bool successors, int epSquare) {
  // With an en-passant square the position is solved through its moves.
  LoadTablesFor(folder, p, successors || epSquare >= 0, epSquare);
  // Solve comes after LoadTablesFor because it answers from the folder that call has filled for
  // this position.
  Answer a = Solve(folder, p, epSquare);
  // A missing table becomes an exception with the more basic reason first: material that no table
  // covers, then the name of the absent file. When neither applies, the answer is returned with
  // its MissingTable status and the caller describes it as such.
  if (a.status == Status::MissingTable) {
    if (MaterialUncovered(p)) throw ProbeError("no table covers the material " + MaterialName(p));
    const std::string own = MissingOwnTable(folder, p);
    if (!own.empty()) throw ProbeError("table file \"" + own + "\" is missing");
  }
  return a;
}

// Answers each FEN on its own line from one shared TableFolder. A FEN that cannot be read or
// answered is reported on standard error and the next one is tried; the exit status is 1 if any
// failed.
int Probe(const Options& o) {
  if (o.args.empty()) return Usage();
  TableFolder folder(o.tables);
  bool ok = true;
  for (const std::string& fen : o.args) {
    Position p;
    int ep = -1;
    if (!ReadFen(fen, p, ep)) {
      ok = false;
      continue;
    }
    // The handler sits inside the loop so that a ProbeError costs one FEN only. Left to the
    // handler in Run, it would end the command and drop the remaining positions.
    try {
      const Answer a = AnswerFor(folder, p, false, ep);
      std::printf("%s  %s, %s to move: %s\n", fen.c_str(), MaterialName(p).c_str(), p.whiteToMove ? "White" : "Black",
                  DescribeAnswer(a, p.whiteToMove).c_str());
    } catch (const ProbeError& e) {
      std::fprintf(stderr, "quorvane-tb: \"%s\": %s\n", fen.c_str(), e.what());
      ok = false;
    }
  }
  return ok ? 0 : 1;
}

// The winner's quickest mate against the longest resistance, for either
// side. Each move must bring the mate one ply nearer.
int Line(const Options& o) {
  if (o.args.size() != 1) return Usage();
  Position p;
  int ep = -1;
  if (!ReadFen(o.args[0], p, ep)) return 1;
  TableFolder folder(o.tables);
  // Successors are asked for here, unlike in Probe, because the line is played on through the
  // moves. A ProbeError from here on is left to Run, which prints it and returns 1.
  const Answer here = AnswerFor(folder, p, true, ep);
  std::printf("%s, %s to move: %s\n", MaterialName(p).c_str(), p.whiteToMove ? "White" : "Black",
              DescribeAnswer(here, p.whiteToMove).c_str());
  // Sends the verdict out before the line is sought, so it stands ahead of any error message if
  // the steps below throw.
  std::fflush(stdout);
  // With no winner, with mate already on the board or with no answer at all there is no line to
  // play. The verdict above is then the whole output.
  if (here.status != Status::Ok || here.wdl == 0 || here.checkmate) return 0;
  // The buffer length and the limit passed to LoadAndBestLine are the same constant and must stay
  // so. `r.length` says how many entries were filled.
  std::vector<RootMove> line(kMaxLinePlies);
  const BestLineResult r = LoadAndBestLine(folder, p, ep, line.data(), kMaxLinePlies);
  if (r.status == Status::Corrupt) {
    const Answer& claim = r.brokenAnswer;
    const bool winnerToMove = claim.wdl > 0;
    // The table is named after the ending that answered the starting position, or after the
    // material on the board when the answer carries no ending name.
    const std::string table = here.ending[0] ? here.ending : MaterialName(p);
    // The count expected after the next move depends on who plays it. For a claim of mate in 5,
    // the winner's move uses up one of the five, so 4 must follow; a move by the losing side
    // leaves the winner all five, so 5 must follow.
    throw ProbeError("corrupt table " + table + ": " + ToFen(r.brokenAt) + " is scored mate in " +
                     std::to_string(claim.mateMoves) + " but its moves do not lead to a mate in " +
                     std::to_string(winnerToMove ? claim.mateMoves - 1 : claim.mateMoves));
  }
  if (r.status != Status::Ok) throw ProbeError(DescribeAnswer(here, p.whiteToMove));
  std::string text;
  int number = 1;
  // Numbers the moves from 1, whatever counters the FEN held. With White to move the text runs "1.
  // a b 2. c"; with Black to move it starts "1... a 2. b", the dots being written for the first
  // ply only.
  for (int i = 0; i < r.length; ++i) {
    if (p.whiteToMove)
      text += std::to_string(number) + ". ";
    else if (i == 0)
      text += std::to_string(number) + "... ";
    // SanOf needs the position before the move, so the text is built first and PlayMove advances
    // `p` afterwards. The number goes up after a Black ply, while `p` still shows who moved.
    text += SanOf(p, line[i].move, line[i].enPassant) + " ";
    if (!p.whiteToMove) ++number;
    p = PlayMove(p, line[i].move, line[i].enPassant);
  }
  // Each move was appended with a space after it, and this removes the last one. The test matters
  // because pop_back on an empty string is undefined.
  if (!text.empty()) text.pop_back();
  std::printf("%s\n", text.c_str());
  return 0;
}

// Collects the numbers of one ending at a time, prints them and writes its chart, keeping them all
// for the overview at the end. A chart that cannot be written ends the command, and the charts
// before it stay.
int Stats(const Options& o) {
  TableFolder folder(o.tables);
  std::vector<std::string> materials;
  std::vector<const EndingInfo*> endings;
  if (!SelectMaterials(o, folder, materials, endings)) return 1;

  // Only an explicit empty --out gets here, as the option's default is "stats".
  if (o.out.empty()) {
    std::fprintf(stderr, "quorvane-tb: --out needs a folder name\n");
    return 1;
  }
  if (!MakeFolder(o.out)) return 1;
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
  std::vector<std::function<EndingStats()>> collect;
  // Wraps both sources, four-men endings and engine files, as functions giving an EndingStats, so
  // one loop prints and charts them. The loop variable `e` is captured by value because the call
  // comes later; `folder` is captured by reference and lives until this function ends.
  for (const EndingInfo* e : endings) collect.push_back([&folder, e] { return CollectStats(folder, *e); });
  for (const std::string& m : materials)
    collect.push_back([m, path = EngineFile(o, m)] { return CollectEngineStats(path, m); });
  for (const auto& gather : collect) {
    EndingStats s = gather();
    // Side 0 is White to move and side 1 Black to move.
    for (int side = 0; side < 2; ++side) {
      const SideStats& st = s.side[side];
      std::printf("%s, %s to move: %llu positions, %llu won, %llu not won", s.ending.c_str(), side ? "Black" : "White",
                  static_cast<unsigned long long>(st.positions), static_cast<unsigned long long>(st.wins),
                  static_cast<unsigned long long>(st.notWon));
      if (st.blackKnown)
        std::printf(" (%llu won by Black, %llu drawn)", static_cast<unsigned long long>(st.blackWins),
                    static_cast<unsigned long long>(st.draws));
      std::printf(", longest mate %d", st.longest);
      if (!st.longestExample.empty()) std::printf(" (%s)", st.longestExample.c_str());
      if (st.underpromotionsCounted) {
        std::printf(", %llu won only by underpromotion", static_cast<unsigned long long>(st.underpromotionOnly));
        if (!st.underpromotionExample.empty()) std::printf(" (%s)", st.underpromotionExample.c_str());
      }
      std::printf("\n  by depth:");
      // Depths without positions are left out: counts of 0, 3, 0, 5 are printed as " 1:3 3:5".
      for (std::size_t d = 0; d < st.atDepth.size(); ++d)
        if (st.atDepth[d]) std::printf(" %zu:%llu", d, static_cast<unsigned long long>(st.atDepth[d]));
      std::printf("\n");
      // Three cases: an empty list prints nothing about Black's wins, a list with no wins prints
      // "none", and otherwise the longest mate and the depths follow.
      if (!st.blackAtDepth.empty() && st.blackWins == 0) {
        std::printf("  Black's wins: none\n");
      } else if (!st.blackAtDepth.empty()) {
        std::printf("  Black's wins: longest mate %d", st.blackLongest);
        if (!st.blackLongestExample.empty()) std::printf(" (%s)", st.blackLongestExample.c_str());
        std::printf("; by depth:");
        for (std::size_t d = 0; d < st.blackAtDepth.size(); ++d)
          if (st.blackAtDepth[d]) std::printf(" %zu:%llu", d, static_cast<unsigned long long>(st.blackAtDepth[d]));
        std::printf("\n");
      }
    }
    if (!write(s.ending + ".svg", StatsChart(s))) return 1;
    all.push_back(std::move(s));
  }
  // The overview comes last, once every chart has been written, so a failure on the way leaves no
  // new index.html.
  if (!write("index.html", StatsOverview(all))) return 1;
  std::printf("charts and overview written to %s/index.html\n", o.out.c_str());
  return 0;
}

// The engine's files of the folder against the Syzygy tables.
// Reads a material's NAME.qtb and compares it with another tablebase: one
// line, and the first differences. False (with the reason told) when the
// file cannot be read; `ok` turns false on any difference or position the
// other tablebase does not answer.
[[maybe_unused]] bool CompareEngineFile(const Options& o, const std::string& name, const engine::Material& m,
                                        const char* oracle,
                                        const std::function<OracleComparison(const engine::Table&)>& compare,
                                        bool& ok) {
  // The return value and `ok` say different things. False means the table could not be read and
  // the caller stops, while a cleared `ok` lets it go on to the next material and only changes the
  // exit status.
  std::string error;
  const auto table = engine::ReadTable(EngineFile(o, name), m, error);
  if (!table) {
    std::fprintf(stderr, "quorvane-tb: %s\n", error.c_str());
    return false;
  }
  const OracleComparison c = compare(*table);
  std::printf("%-5s against %s: %llu positions compared (both sides, both colourings), %llu differ, %llu not probed\n",
              name.c_str(), oracle, static_cast<unsigned long long>(c.compared),
              static_cast<unsigned long long>(c.differ), static_cast<unsigned long long>(c.failed));
  for (const auto& x : c.examples) std::printf("      %s\n", x.c_str());
  std::fflush(stdout);
  ok = ok && c.differ == 0 && c.failed == 0;
  return true;
}

int VerifySyzygy(const Options& o) {
#ifdef QUORVANE_HAVE_FATHOM
  TableFolder folder(o.tables);
  std::vector<std::string> materials;
  std::vector<const EndingInfo*> endings;
  if (!SelectMaterials(o, folder, materials, endings)) return 1;
  // Four-men endings without an engine file are listed and passed over, and they do not change the
  // exit status.
  for (const EndingInfo* e : endings)
    std::printf("%-5s no engine file (NAME.qtb) in %s: not compared\n", e->name, o.tables.c_str());
  std::string error;
  // The tables are opened before the loop because SyzygyLargest is asked there for the most men
  // they cover.
  if (!OpenSyzygy(o.syzygy, error)) {
    std::fprintf(stderr, "quorvane-tb: %s\n", error.c_str());
    return 1;
  }
  bool ok = true;
  for (const std::string& name : materials) {
    const auto m = engine::Material::Parse(name, error);
    if (m->Men() > SyzygyLargest()) {
      std::printf("%-5s no Syzygy tables of %d men in %s: not compared\n", name.c_str(), m->Men(), o.syzygy.c_str());
      // A material too large for the tables counts as a failure: a five-men file against tables of
      // up to four men gives status 1, even if all other materials agree.
      ok = false;
      continue;
    }
    if (!CompareEngineFile(o, name, *m, "Syzygy", [&](const engine::Table& t) { return CompareWithSyzygy(t, o.threads); },
                           ok))
      return 1;
  }
  return ok ? 0 : 1;
#else
  (void)o;
  std::fprintf(stderr, "quorvane-tb: built without the Syzygy probing library (libfathom-dev)\n");
  return 3;
#endif
}

// With --syzygy the whole command passes to VerifySyzygy, and --gaviota and --exact have no
// effect.
int Verify(const Options& o) {
  if (!o.syzygy.empty()) return VerifySyzygy(o);
#ifdef QUORVANE_HAVE_GAVIOTA
  TableFolder folder(o.tables);
  std::vector<std::string> materials;
  std::vector<const EndingInfo*> endings;
  if (!SelectMaterials(o, folder, materials, endings)) return 1;
  std::string error;
  if (!OpenGaviota(o.gaviota, error)) {
    std::fprintf(stderr, "quorvane-tb: %s\n", error.c_str());
    return 1;
  }
  // Two flags, because the two kinds of table are judged differently. `engineOk` always counts,
  // while `ok` counts only with --exact: a four-men ending that differs gives status 0 without
  // --exact and 1 with it.
  bool ok = true, engineOk = true;
  for (const std::string& name : materials) {
    const auto m = engine::Material::Parse(name, error);
    // Materials of more than four men are named and skipped, and `engineOk` is left as it is.
    if (m->Men() > 4) {
      std::printf("%-5s Gaviota's tables here are of up to four men: not compared\n", name.c_str());
      continue;
    }
    if (!CompareEngineFile(o, name, *m, "Gaviota",
                           [&](const engine::Table& t) { return CompareEngineWithGaviota(t, o.threads); }, engineOk))
      return 1;
  }
  for (const EndingInfo* e : endings) {
    // Gaviota names a material either way round (kqkr, knkp): one file holds both colourings.
    std::string name = e->name, swapped = SwappedMaterialName(name);
    // Lowers both spellings in place through pointers, as the file names tested below are in lower
    // case. The cast to unsigned char is needed because tolower is undefined for negative values.
    for (std::string* n : {&name, &swapped})
      for (char& ch : *n) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // An ending is skipped only when neither spelling has a file. The skip does not clear `ok`, so
    // even with --exact it is no failure.
    if (!std::filesystem::exists(std::filesystem::path(o.gaviota) / (name + ".gtb.cp4")) &&
        !std::filesystem::exists(std::filesystem::path(o.gaviota) / (swapped + ".gtb.cp4"))) {
      std::printf("%-5s no Gaviota file in %s: not compared\n", e->name, o.gaviota.c_str());
      continue;
    }
    GaviotaComparison c = CompareWithGaviota(folder, *e);
    for (int side = 0; side < 2; ++side) {
      const SideComparison& s = c.side[side];
      std::printf(
          "%-5s %s to move: %llu agree, %llu disagree (depth differs %llu, won vs not won %llu, "
          "illegal vs legal %llu), %llu out of range\n",
          e->name, side == 0 ? "White" : "Black", static_cast<unsigned long long>(s.agree),
          static_cast<unsigned long long>(s.Disagreements()), static_cast<unsigned long long>(s.depthDiffers),
          static_cast<unsigned long long>(s.wonVsNotWon), static_cast<unsigned long long>(s.illegalVsLegal),
          static_cast<unsigned long long>(s.outOfRange));
      for (const auto& x : s.examples) std::printf("      %s\n", x.c_str());
      if (s.Disagreements() != 0 || s.outOfRange != 0) ok = false;
    }
    std::fflush(stdout);
  }
  // The engine's tables are full chess: any difference is a fault.
  return engineOk && (ok || !o.exact) ? 0 : 1;
#else
  (void)o;
  std::fprintf(stderr, "quorvane-tb: built without the Gaviota probing library (libgaviotatb-dev)\n");
  return 3;
#endif
}

}  // namespace

static int Run(const std::string& command, const Options& o);

int main(int argc, char** argv) {
  KeepStandardDescriptors();
  if (argc < 2) return Usage();
  Options o;
  // Set before the options are parsed, so the folder chosen at build time is a default that
  // --gaviota replaces.
  o.gaviota = QUORVANE_GAVIOTA_DIR;
  if (!ParseOptions(argc, argv, o)) return Usage();
  const std::string command = argv[1];
  if (command != "serve") {
    // Keeps the status until standard output has been flushed. Output is buffered, so a full disk
    // may show only at the flush or in the stream's error flag, and without this test a cut-off
    // answer could still end with status 0.
    const int status = Run(command, o);
    // The answer that could not be written is no answer.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      // The error flag may stem from an earlier write, with errno at 0 by now; EIO then stands in,
      // so the message does not report success as the reason.
      std::fprintf(stderr, "quorvane-tb: cannot write the answer to standard output: %s\n",
                   std::strerror(errno ? errno : EIO));
      return 1;
    }
    return status;
  }
  return Run(command, o);
}

// Sends the command word to its function and turns a ProbeError that one of them lets through into
// a message and status 1. A word that matches nothing falls through to the usage text and status
// 2.
static int Run(const std::string& command, const Options& o) {
  try {
    if (command == "probe") return Probe(o);
    if (command == "line") return Line(o);
    if (command == "stats") return Stats(o);
    if (command == "check") return Check(o);
    if (command == "verify") return Verify(o);
    if (command == "compact") return Compact(o);
    if (command == "serve") {
#ifdef QUORVANE_HAVE_SERVE
      // serve takes options only, so a stray argument is answered with the usage text before
      // anything is started.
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
