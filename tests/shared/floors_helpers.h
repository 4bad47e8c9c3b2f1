// The floors of one library's modules, read from the tree twice: from the includes of each
// module's header and folder, and from the object files of the build, where every symbol a
// module's objects use is looked up in the objects that define it. A module may use only
// modules on floors below its own; the library's internal/ folder uses none.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>

namespace floors {

namespace fs = std::filesystem;

inline const fs::path Root = fs::path(QEL_TEST_DATA_DIR).parent_path().parent_path();
// The build folder holds the test programs' output folder.
inline const fs::path Build = fs::path(QEL_TEST_OUT_DIR).parent_path();

using TUses = std::map<std::string, std::set<std::string>>;

// A library: its target's name, its folder in the tree and the first letters of its modules'
// names. The libraries of qel*/ name their modules Qel_*; the platform's are plat_*, each a
// header at the folder's root with a source or a folder of sources beside it.
struct TLibrary {
  std::string Name, Folder, Prefix;
  // A library of qel*/, named as its folder (implicit, so that its name stands for it).
  TLibrary(const std::string& Library) : Name(Library), Folder(Library), Prefix("Qel_") {}
  TLibrary(std::string AName, std::string AFolder, std::string APrefix)
      : Name(std::move(AName)), Folder(std::move(AFolder)), Prefix(std::move(APrefix)) {}
};

inline std::string ReadFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The modules of Library a file includes.
inline std::set<std::string> IncludedModules(const TLibrary& Library, const fs::path& p) {
  const std::regex include("#\\s*include\\s*[\"<]" + Library.Folder + "/(" + Library.Prefix + "[a-z0-9]+)(\\.h|/)");
  std::set<std::string> found;
  const std::string text = ReadFile(p);
  for (std::sregex_iterator i(text.begin(), text.end(), include), end; i != end; ++i) found.insert((*i)[1].str());
  return found;
}

// The modules of Library the files of a folder (with its subfolders) include.
inline std::set<std::string> IncludedByFolder(const TLibrary& Library, const fs::path& Folder) {
  std::set<std::string> found;
  if (!fs::is_directory(Folder)) return found;
  for (const auto& e : fs::recursive_directory_iterator(Folder))
    if (e.is_regular_file()) found.merge(IncludedModules(Library, e.path()));
  return found;
}

// The modules of Library: the names of the module headers at its root.
inline std::set<std::string> Modules(const TLibrary& Library) {
  std::set<std::string> modules;
  for (const auto& e : fs::directory_iterator(Root / Library.Folder)) {
    const std::string name = e.path().filename().string();
    if (e.is_regular_file() && name.rfind(Library.Prefix, 0) == 0 && e.path().extension() == ".h")
      modules.insert(e.path().stem().string());
  }
  return modules;
}

// Per module: the other modules its header, its source beside it and its folder include.
inline TUses IncludeUses(const TLibrary& Library) {
  TUses uses;
  for (const std::string& module : Modules(Library)) {
    const fs::path base = Root / Library.Folder / module;
    std::set<std::string> used = IncludedModules(Library, base.string() + ".h");
    if (fs::is_regular_file(base.string() + ".cpp")) used.merge(IncludedModules(Library, base.string() + ".cpp"));
    used.merge(IncludedByFolder(Library, base));
    used.erase(module);
    uses[module] = used;
  }
  return uses;
}

// The lines nm prints for an object file; empty when nm cannot read it.
inline std::vector<std::string> NmLines(const fs::path& Object) {
  std::vector<std::string> lines;
  const std::string command = "nm --no-sort '" + Object.string() + "' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return lines;
  char buffer[4096];
  std::string line;
  while (std::fgets(buffer, sizeof buffer, pipe.get())) {
    line += buffer;
    if (line.back() != '\n') continue;
    line.pop_back();
    lines.push_back(line);
    line.clear();
  }
  return lines;
}

// What the objects of a library's modules define and use.
struct TObjects {
  std::map<std::string, std::string> DefinedIn;       // symbol -> module ("internal" for internal/)
  std::map<std::string, std::set<std::string>> Used;  // module -> symbols its objects use
  size_t Count = 0;                                   // object files read
};

// The module an object of the library's build belongs to: the first folder below the
// library's own in its path ("Qel_matrix", "internal"), or for a source at the library's root
// the module it is named after ("plat_streams.cpp.o"); empty for the library's other files.
inline std::string ModuleOfObject(const TLibrary& Library, const fs::path& Relative) {
  auto part = Relative.begin();
  if (part == Relative.end() || ++part == Relative.end()) return {};
  const std::string first = part->string();
  auto next = part;
  if (++next != Relative.end()) return first;
  const std::string module = first.substr(0, first.find('.'));
  return module.rfind(Library.Prefix, 0) == 0 ? module : std::string();
}

inline TObjects ReadObjects(const TLibrary& Library) {
  TObjects objects;
  const fs::path folder = Build / "CMakeFiles" / (Library.Name + ".dir");
  if (!fs::is_directory(folder / Library.Folder)) return objects;
  for (const auto& e : fs::recursive_directory_iterator(folder / Library.Folder)) {
    if (!e.is_regular_file() || e.path().extension() != ".o") continue;
    const std::string module = ModuleOfObject(Library, fs::relative(e.path(), folder));
    if (module.empty()) continue;
    ++objects.Count;
    for (const std::string& line : NmLines(e.path())) {
      // "address type name" for a definition, "type name" after blanks for a use.
      std::istringstream fields(line);
      std::string a, b, c;
      fields >> a >> b >> c;
      if (a == "U" && !b.empty()) {
        objects.Used[module].insert(b);
      } else if (!c.empty() && b.size() == 1 && std::string("TDBR").find(b[0]) != std::string::npos) {
        // Strong definitions only: the weak copies of inline functions live in every user.
        objects.DefinedIn.emplace(c, module);
      }
    }
  }
  return objects;
}

// Per module: the other modules (or "internal") whose objects define what its objects use.
inline TUses CallUses(const TObjects& Objects) {
  TUses uses;
  for (const auto& [module, symbols] : Objects.Used) {
    auto& used = uses[module];
    for (const std::string& s : symbols)
      if (auto d = Objects.DefinedIn.find(s); d != Objects.DefinedIn.end() && d->second != module)
        used.insert(d->second);
  }
  return uses;
}

// The floor of each module: 0 for one that uses no other, else one above the highest of
// those it uses. Empty when the modules use each other round a cycle.
inline std::map<std::string, int> Floors(const TUses& Uses) {
  std::map<std::string, int> floor;
  std::set<std::string> open;  // modules whose floor is being found
  bool cycle = false;
  std::function<int(const std::string&)> find = [&](const std::string& m) {
    if (auto f = floor.find(m); f != floor.end()) return f->second;
    if (!open.insert(m).second) {
      cycle = true;
      return 0;
    }
    int f = 0;
    if (auto u = Uses.find(m); u != Uses.end())
      for (const std::string& used : u->second) f = std::max(f, find(used) + 1);
    open.erase(m);
    return floor[m] = f;
  };
  for (const auto& [m, used] : Uses) find(m);
  if (cycle) floor.clear();
  return floor;
}

// The floors of the page's table of a library's modules: the rows "| floor | `Qel_a`, ... |"
// that follow the line holding Heading.
inline std::map<std::string, int> PageFloors(const TLibrary& Library, const std::string& Heading) {
  std::istringstream page(ReadFile(Root / "docs" / "architecture.md"));
  static const std::regex row(R"(^\| (\d+) \| ([^|]*)\|)");
  const std::regex module("`(" + Library.Prefix + "[a-z0-9]+)`");
  std::map<std::string, int> floor;
  bool inTable = false;
  for (std::string line; std::getline(page, line);) {
    if (line.find(Heading) != std::string::npos) inTable = true;
    std::smatch m;
    if (!inTable || !std::regex_search(line, m, row)) {
      if (inTable && !floor.empty() && line.empty()) break;
      continue;
    }
    const int f = std::stoi(m[1].str());
    const std::string cell = m[2].str();
    for (std::sregex_iterator i(cell.begin(), cell.end(), module), end; i != end; ++i) floor[(*i)[1].str()] = f;
  }
  return floor;
}

// Every use of one module's objects by another's runs downward: to a module on a lower floor
// of the include table, or to internal/, whose objects use no module's.
inline void ExpectCallsRunDown(const TLibrary& Library) {
  const auto Floor = Floors(IncludeUses(Library));
  ASSERT_FALSE(Floor.empty()) << "the modules of " << Library.Folder << " include each other round a cycle";
  const TObjects objects = ReadObjects(Library);
  ASSERT_GT(objects.Count, 0u) << "no object files of " << Library.Name << " under " << Build;
  for (const auto& [module, used] : CallUses(objects)) {
    for (const std::string& other : used) {
      if (module == "internal") {
        ADD_FAILURE() << Library.Folder << "/internal uses " << other << ", a module above it";
        continue;
      }
      if (other == "internal") continue;
      const auto mine = Floor.find(module), theirs = Floor.find(other);
      ASSERT_NE(mine, Floor.end()) << module;
      ASSERT_NE(theirs, Floor.end()) << other;
      EXPECT_LT(theirs->second, mine->second)
          << module << " (floor " << mine->second << ") calls into " << other << " (floor " << theirs->second << ")";
    }
  }
}

// The library's internal/ folder includes none of its modules.
inline void ExpectInternalIncludesNoModule(const TLibrary& Library) {
  EXPECT_TRUE(IncludedByFolder(Library, Root / Library.Folder / "internal").empty());
}

// The table of docs/architecture.md that follows the line holding Heading puts each module
// of Library on the floor its includes give it.
inline void ExpectPageDrawsTheTree(const TLibrary& Library, const std::string& Heading) {
  const auto floors = Floors(IncludeUses(Library));
  ASSERT_FALSE(floors.empty());
  EXPECT_EQ(PageFloors(Library, Heading), floors);
}

}  // namespace floors
