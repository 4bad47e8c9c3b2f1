// Scratch folders and environment overrides shared by the file-system suites.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace filesys_test {

// A fresh folder under QEL_TEST_OUT_DIR for one test, removed again afterwards.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& Name) : FPath(std::string(QEL_TEST_OUT_DIR) + "/filesys_" + Name) {
    Clear();
    std::filesystem::create_directories(FPath);
  }
  ~ScratchDir() { Clear(); }
  const std::string& Path() const { return FPath; }
  std::string operator/(const std::string& Rel) const { return FPath + "/" + Rel; }

 private:
  void Clear() {
    std::error_code ec;
    // Read-only folders left by a test must not stop the clean-up.
    for (auto it = std::filesystem::recursive_directory_iterator(FPath, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0755);
    std::filesystem::remove_all(FPath, ec);
  }
  std::string FPath;
};

// Sets (or unsets) an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* Name, const std::optional<std::string>& Value) : FName(Name) {
    if (const char* old = std::getenv(Name)) FOld = old;
    if (Value)
      ::setenv(Name, Value->c_str(), 1);
    else
      ::unsetenv(Name);
  }
  ~ScopedEnv() {
    if (FOld)
      ::setenv(FName.c_str(), FOld->c_str(), 1);
    else
      ::unsetenv(FName.c_str());
  }

 private:
  std::string FName;
  std::optional<std::string> FOld;
};

inline void WriteFile(const std::string& Path, const std::string& Bytes) {
  std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
  std::ofstream(Path, std::ios::binary | std::ios::trunc) << Bytes;
}

inline std::string ReadFile(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline bool Exists(const std::string& Path) {
  struct stat st;
  return ::lstat(Path.c_str(), &st) == 0;
}

inline bool RunningAsRoot() { return ::geteuid() == 0; }

}  // namespace filesys_test
