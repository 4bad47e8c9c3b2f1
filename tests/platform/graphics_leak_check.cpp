// A program that measures and draws text, built with the address sanitizer, passes a leak
// check made while its fonts are in use (as a fuzzing engine makes one after each input) and
// at its exit, with the system's font configuration and with one that rejects fonts, as
// Debian's default one does. Each case runs in a child process of its own, since the fonts
// are looked for once per process; this program's parent never touches them.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/plat_graphics.h"

#if defined(__SANITIZE_ADDRESS__)
#define QEL_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QEL_LEAK_CHECKER 1
#endif
#endif

#ifdef QEL_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

using namespace plat;

namespace {

enum TChildEnd { ceClean = 0, ceNoText = 2, ceLeak = 3, ceNoChild = 4, ceOther = 5 };

// Runs a child that measures and draws text with FONTCONFIG_FILE set to Config (unset when
// empty: the system's configuration), makes a leak check with its fonts in use, and then
// ends through exit, where the sanitizer checks once more. Its leak reports go to this
// program's standard error stream.
TChildEnd MeasureInChild(const std::string& Config) {
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid < 0) return ceNoChild;
  if (pid == 0) {
    unsetenv("FONTCONFIG_PATH");
    if (Config.empty())
      unsetenv("FONTCONFIG_FILE");
    else
      setenv("FONTCONFIG_FILE", Config.c_str(), 1);
    TBitmap bitmap;
    bitmap.SetSize(200, 40);
    bitmap.Canvas()->TextOut(2, 2, "Text");
    if (bitmap.Canvas()->TextWidth("Text") <= 0) std::_Exit(ceNoText);
#ifdef QEL_LEAK_CHECKER
    if (__lsan_do_recoverable_leak_check() != 0) std::_Exit(ceLeak);
#endif
    std::exit(ceClean);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return ceNoChild;
  if (!WIFEXITED(status)) return ceOther;
  const int code = WEXITSTATUS(status);
  return code == ceClean || code == ceNoText || code == ceLeak ? static_cast<TChildEnd>(code) : ceOther;
}

}  // namespace

TEST(FontsLeakCheck, SystemConfiguration) {
#ifndef QEL_LEAK_CHECKER
  GTEST_SKIP() << "built without the address sanitizer";
#endif
  EXPECT_EQ(MeasureInChild(""), ceClean);
}

// The system's configuration with one font family rejected: the configuration then keeps a
// pattern of its own, as with Debian's 70-no-bitmaps.conf, whatever this machine has.
TEST(FontsLeakCheck, ConfigurationThatRejectsFonts) {
#ifndef QEL_LEAK_CHECKER
  GTEST_SKIP() << "built without the address sanitizer";
#endif
  const std::filesystem::path folder = std::filesystem::path(QEL_TEST_OUT_DIR) / "leak-check-fonts";
  std::filesystem::create_directories(folder);
  const std::string config = (folder / "fonts.conf").string();
  std::ofstream(config) << "<?xml version=\"1.0\"?>\n"
                           "<fontconfig>\n"
                           "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
                           "  <selectfont><rejectfont><pattern>\n"
                           "    <patelt name=\"family\"><string>No Such Family</string></patelt>\n"
                           "  </pattern></rejectfont></selectfont>\n"
                           "</fontconfig>\n";
  EXPECT_EQ(MeasureInChild(config), ceClean);
  std::filesystem::remove_all(folder);
}
