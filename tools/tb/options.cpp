/*
 * Turns the command line into an Options value and then into the list of tables a command works
 * on. ParseOptions runs first, taking values and loose arguments, with ParseThreads checking
 * thread counts. SelectMaterials then splits the loose arguments, or the whole folder, into engine
 * files and four-men endings, leaving the endings to SelectEndings. Results go into the caller's
 * objects, and false means the command should stop.
 */
#include "tools/tb/options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/material.h"

namespace qtb {

bool ParseThreads(const std::string& text, int& threads, unsigned cap) {
  unsigned long long n = 0;
  const char* end = text.data() + text.size();
  // The number must fill the whole text: "4x" stops before the x, and "-1" fails because an
  // unsigned from_chars takes no minus sign. `threads` is not touched on failure.
  const auto [stop, error] = std::from_chars(text.data(), end, n);
  if (text.empty() || error != std::errc() || stop != end || n < 1) {
    std::fprintf(stderr, "quorvane-tb: --threads needs a whole number of 1 or more, not \"%s\"\n", text.c_str());
    return false;
  }
  if (cap == 0) {
    // hardware_concurrency may return 0 when the count is unknown, so at least one thread is
    // assumed.
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    if (n > hardware) {
      std::fprintf(stderr, "quorvane-tb: --threads %s is more than the %u hardware threads; using %u\n", text.c_str(),
                   hardware, hardware);
      n = hardware;
    }
  } else if (n > cap) {
    std::fprintf(stderr, "quorvane-tb: --threads %s is more than %u; using %u\n", text.c_str(), cap, cap);
    n = cap;
  }
  threads = static_cast<int>(n);
  return true;
}

bool ParseOptions(int argc, char** argv, Options& o) {
  // Looked up before the loop because serve changes both the default thread count and the cap for
  // --threads.
  const bool serve = argc > 1 && std::string(argv[1]) == "serve";
  if (serve) o.threads = kServeThreads;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next word whatever it looks like and moves `i` past it, so "--out --exact" names a
    // folder "--exact" and does not set the exact option.
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    if (a == "--tables") {
      if (!value(o.tables)) return false;
    } else if (a == "--out") {
      if (!value(o.out)) return false;
      o.outGiven = true;
    } else if (a == "--level") {
      std::string n;
      if (!value(n)) return false;
      int level = 0;
      const auto [stop, error] = std::from_chars(n.data(), n.data() + n.size(), level);
      if (n.empty() || error != std::errc() || stop != n.data() + n.size() || level < 1 || level > 22) {
        std::fprintf(stderr, "quorvane-tb: --level needs a zstd level from 1 to 22, not \"%s\"\n", n.c_str());
        return false;
      }
      o.level = level;
    } else if (a == "--bind") {
      if (!value(o.bind)) return false;
    } else if (a == "--gaviota") {
      if (!value(o.gaviota)) return false;
    } else if (a == "--syzygy") {
      if (!value(o.syzygy)) return false;
    } else if (a == "--exact") {
      o.exact = true;
    } else if (a == "--threads") {
      std::string n;
      if (!value(n)) return false;
      if (!ParseThreads(n, o.threads, serve ? kMaxServeThreads : 0)) return false;
    } else if (a.rfind("--", 0) == 0) {
      // No message here, since main answers with the usage text. A word with a single dash is not
      // caught and becomes an argument.
      return false;
    } else {
      o.args.push_back(a);
    }
  }
  return true;
}

// The material must already be in its stored spelling, as neither letter case nor colouring is
// changed here.
std::string EngineFile(const Options& o, const std::string& material) {
  return (std::filesystem::path(o.tables) / (material + ".qtb")).string();
}

bool SelectMaterials(const Options& o, const TableFolder& folder, std::vector<std::string>& materials,
                     std::vector<const EndingInfo*>& endings) {
  // A copy whose arguments are only the names without an engine file, so SelectEndings can look
  // them up and report unknown ones.
  Options fourMen = o;
  fourMen.args.clear();
  for (const std::string& asked : o.args) {
    std::string upper = asked, error;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto m = engine::Material::Parse(upper, error);
    const std::string stored = m ? (m->Canonical() ? *m : m->Swapped()).Name() : "";
    if (m && std::filesystem::exists(EngineFile(o, stored))) {
      // KPKN and KNKP are one table.
      if (std::find(materials.begin(), materials.end(), stored) == materials.end()) materials.push_back(stored);
    }
    else
      fourMen.args.push_back(asked);
  }
  if (o.args.empty()) {
    std::error_code listed;
    // With an error_code, a folder that cannot be opened gives an empty range here, not an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(o.tables, listed)) {
      const std::string file = entry.path().filename().string();
      std::string error;
      // The length test passes over a file named just ".qtb", which would leave no material name
      // to parse.
      if (file.size() > 4 && file.ends_with(".qtb"))
        if (const auto m = engine::Material::Parse(file.substr(0, file.size() - 4), error); m && m->Canonical())
          materials.push_back(m->Name());
    }
    // Directory order is unspecified; sorting gives the same order on each run.
    std::sort(materials.begin(), materials.end());
  }
  // SelectEndings reads an empty list as "all endings". If KPKN is asked for and its engine file
  // exists, nothing is left over, and without this return every four-men ending would be added.
  if (!o.args.empty() && fourMen.args.empty()) return true;
  return SelectEndings(fourMen, folder, endings);
}

bool SelectEndings(const Options& o, const TableFolder& folder, std::vector<const EndingInfo*>& out) {
  std::size_t count = 0;
  const EndingInfo* all = AllEndings(count);
  if (o.args.empty()) {
    // Endings marked `withAll` are taken only when both of their files are in the folder; the
    // others are listed without looking.
    for (std::size_t i = 0; i < count; ++i)
      if (!all[i].withAll || (folder.HasFile(all[i], true) && folder.HasFile(all[i], false))) out.push_back(&all[i]);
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

}  // namespace qtb
