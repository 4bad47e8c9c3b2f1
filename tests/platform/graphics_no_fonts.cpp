// A machine without fonts: with fontconfig's configuration naming none (FONTCONFIG_FILE
// pointing at an empty one), drawing and measuring text works on, and the process says once,
// on its standard error stream, why no text shows. Each case runs in a child process of its
// own, since the fonts are looked for once per process.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/plat_graphics.h"

using namespace plat;

namespace {

// What a child that draws and measures text several times writes to its standard error
// stream, with FONTCONFIG_FILE set to Config (left as it is when empty); "(failed)" when the
// child did not end well.
std::string DrawInChild(const std::string& Config) {
  char name[] = "/tmp/qel-no-fonts-XXXXXX";
  const int out = mkstemp(name);
  if (out < 0) return "(failed)";
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out, 2);
    if (!Config.empty()) setenv("FONTCONFIG_FILE", Config.c_str(), 1);
    TBitmap bitmap;
    bitmap.SetSize(200, 50);
    for (int i = 0; i < 3; ++i) {
      bitmap.Canvas()->Font()->SetName(i == 0 ? "Arial" : "Courier New");
      bitmap.Canvas()->TextOut(5, 5, "Text");
      if (bitmap.Canvas()->TextWidth("Text") < 0) _exit(2);
    }
    Screen()->Fonts();
    _exit(0);
  }
  close(out);
  int status = 0;
  waitpid(pid, &status, 0);
  std::ifstream f(name);
  std::stringstream text;
  text << f.rdbuf();
  unlink(name);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "(failed) " + text.str();
  return text.str();
}

size_t Count(const std::string& Text, const std::string& Part) {
  size_t n = 0;
  for (size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1)) ++n;
  return n;
}

TEST(NoFonts, OneWarningNamesTheCause) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qel-no-fonts-config";
  std::filesystem::create_directories(folder);
  const std::string config = (folder / "fonts.conf").string();
  std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
  const std::string said = DrawInChild(config);
  EXPECT_EQ(Count(said, "no fonts"), 1u) << said;
  EXPECT_NE(said.find("FONTCONFIG_FILE=" + config), std::string::npos) << said;
  std::filesystem::remove_all(folder);

  // Fonts installed as usual: nothing is said.
  EXPECT_EQ(DrawInChild(""), "");
}

}  // namespace
