// quorvane-tb: companion command for a folder of Quorvane tables.
//   verify [--tables DIR] [--gaviota DIR] [--exact] [ENDING...]
//   check  [--tables DIR] [--threads N] [ENDING...]
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "probe/tablebase.h"
#include "tools/tb/modelcheck.h"
#ifdef QUORVANE_HAVE_GAVIOTA
#include "tools/tb/gaviota.h"
#endif

namespace {

using namespace qtb;

struct Options {
  std::string tables = ".";
  std::string gaviota = QUORVANE_GAVIOTA_DIR;
  bool exact = false;
  int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::vector<std::string> args;
};

int Usage() {
  std::fprintf(stderr,
               "usage: quorvane-tb verify [--tables DIR] [--gaviota DIR] [--exact] [ENDING...]\n"
               "       quorvane-tb check [--tables DIR] [--threads N] [ENDING...]\n");
  return 2;
}

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    if (a == "--tables") {
      if (!value(o.tables)) return false;
    } else if (a == "--gaviota") {
      if (!value(o.gaviota)) return false;
    } else if (a == "--exact") {
      o.exact = true;
    } else if (a == "--threads") {
      std::string n;
      if (!value(n)) return false;
      o.threads = std::atoi(n.c_str());
      if (o.threads < 1) return false;
    } else if (a.rfind("--", 0) == 0) {
      return false;
    } else {
      o.args.push_back(a);
    }
  }
  return true;
}

// The endings named on the command line, or all twenty.
bool SelectEndings(const Options& o, std::vector<const EndingInfo*>& out) {
  std::size_t count = 0;
  const EndingInfo* all = AllEndings(count);
  if (o.args.empty()) {
    for (std::size_t i = 0; i < count; ++i) out.push_back(&all[i]);
    return true;
  }
  for (const std::string& name : o.args) {
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const EndingInfo* e = FindEnding(upper);
    if (!e) {
      std::fprintf(stderr, "quorvane-tb: unknown ending \"%s\"\n", name.c_str());
      return false;
    }
    out.push_back(e);
  }
  return true;
}

int Check(const Options& o) {
  std::vector<const EndingInfo*> endings;
  if (!SelectEndings(o, endings)) return 1;
  TableFolder folder(o.tables);
  bool ok = true;
  for (const EndingInfo* e : endings) {
    ModelReport r = ModelCheck(folder, *e, o.threads);
    std::printf("%-5s model check: %llu cells checked, %llu wrong\n", e->name,
                static_cast<unsigned long long>(r.checked), static_cast<unsigned long long>(r.wrong));
    for (const auto& x : r.examples) std::printf("      %s\n", x.c_str());
    std::fflush(stdout);
    ok = ok && r.wrong == 0;
  }
  return ok ? 0 : 1;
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
                  "illegal vs legal %llu)\n",
                  e->name, side == 0 ? "White" : "Black", static_cast<unsigned long long>(s.agree),
                  static_cast<unsigned long long>(s.Disagreements()),
                  static_cast<unsigned long long>(s.depthDiffers), static_cast<unsigned long long>(s.wonVsNotWon),
                  static_cast<unsigned long long>(s.illegalVsLegal));
      for (const auto& x : s.examples) std::printf("      %s\n", x.c_str());
      if (s.Disagreements() != 0) ok = false;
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
  if (argc < 2) return Usage();
  Options o;
  if (!ParseOptions(argc, argv, o)) return Usage();
  const std::string command = argv[1];
  try {
    if (command == "check") return Check(o);
    if (command == "verify") return Verify(o);
  } catch (const ProbeError& error) {
    std::fprintf(stderr, "quorvane-tb: %s\n", error.what());
    return 1;
  }
  return Usage();
}
