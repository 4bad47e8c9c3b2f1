// The floors of qelnumerics' modules, read from the tree: every module includes only modules
// below it, the shared private code includes none, and the table of docs/architecture.md
// puts each module on the floor its includes give it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path Root = fs::path(QEL_TEST_DATA_DIR).parent_path().parent_path();
const fs::path Library = Root / "qelnumerics";

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The modules of qelnumerics a file includes.
std::set<std::string> IncludedModules(const fs::path& p) {
  static const std::regex include(R"re(#\s*include\s*["<]qelnumerics/(Qel_[a-z0-9]+)(\.h|/))re");
  std::set<std::string> found;
  const std::string text = ReadFile(p);
  for (std::sregex_iterator i(text.begin(), text.end(), include), end; i != end; ++i) found.insert((*i)[1].str());
  return found;
}

// The modules each files of a folder (with its subfolders) includes.
std::set<std::string> IncludedByFolder(const fs::path& Folder) {
  std::set<std::string> found;
  if (!fs::is_directory(Folder)) return found;
  for (const auto& e : fs::recursive_directory_iterator(Folder))
    if (e.is_regular_file()) found.merge(IncludedModules(e.path()));
  return found;
}

// Per module: the other modules its header and its folder include.
std::map<std::string, std::set<std::string>> Uses() {
  std::map<std::string, std::set<std::string>> uses;
  for (const auto& e : fs::directory_iterator(Library)) {
    const std::string name = e.path().filename().string();
    if (!e.is_regular_file() || name.rfind("Qel_", 0) != 0 || e.path().extension() != ".h") continue;
    const std::string module = e.path().stem().string();
    std::set<std::string> used = IncludedModules(e.path());
    used.merge(IncludedByFolder(Library / module));
    used.erase(module);
    uses[module] = used;
  }
  return uses;
}

// The floor of each module: 0 for one that uses no other, else one above the highest of
// those it uses. Empty when the modules use each other round a cycle.
std::map<std::string, int> Floors(const std::map<std::string, std::set<std::string>>& Uses) {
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

// The floors of the page's table of qelnumerics' modules: its rows "| floor | `Qel_a`, ... |".
std::map<std::string, int> PageFloors() {
  std::istringstream page(ReadFile(Root / "docs" / "architecture.md"));
  static const std::regex row(R"(^\| (\d+) \| ([^|]*)\|)"), module("`(Qel_[a-z0-9]+)`");
  std::map<std::string, int> floor;
  bool inTable = false;
  for (std::string line; std::getline(page, line);) {
    if (line.find("modules stand on floors") != std::string::npos) inTable = true;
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

}  // namespace

TEST(Floors, ModulesUseOnlyModulesBelowThem) {
  const auto uses = Uses();
  ASSERT_GE(uses.size(), 13u);
  const auto floors = Floors(uses);
  ASSERT_FALSE(floors.empty()) << "two modules of qelnumerics include each other, directly or round a cycle";
  EXPECT_EQ(uses.at("Qel_kohonen"), (std::set<std::string>{"Qel_matrix", "Qel_vector"}));
  for (const char* alone : {"Qel_math1", "Qel_complex", "Qel_fourier", "Qel_wavelet", "Qel_sline"})
    EXPECT_TRUE(uses.at(alone).empty()) << alone;
}

TEST(Floors, SharedPrivateCodeIncludesNoModule) { EXPECT_TRUE(IncludedByFolder(Library / "internal").empty()); }

TEST(Floors, ThePageDrawsTheTree) {
  const auto floors = Floors(Uses());
  ASSERT_FALSE(floors.empty());
  EXPECT_EQ(PageFloors(), floors);
}
