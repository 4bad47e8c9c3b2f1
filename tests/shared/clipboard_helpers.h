// What the desktop clipboard tests share: large texts whose pieces show when out of place,
// the output of a command, and xclip holding the X clipboard in the foreground (so that the
// test can stop and continue it). Include after the library's headers (see
// desktop_helpers.h).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/shared/desktop_helpers.h"  // last: the X headers' macros

namespace clipboard_helpers {

// A text of at least Size bytes (exactly Size when Exact) in lines, each line numbered, so that
// a piece out of place shows.
inline std::string LargeText(size_t Size, char Mark, bool Exact = false) {
  std::string text;
  text.reserve(Size + 100);
  for (int line = 0; text.size() < Size; ++line)
    text +=
        std::string(1, Mark) + std::to_string(line) + ": " + std::string(70, static_cast<char>('a' + line % 26)) + "\n";
  if (Exact) text.resize(Size);
  return text;
}

// What a command prints on its standard output; at most 120 seconds (a guard against a hang).
inline std::string Output(const std::string& Command) {
  std::string out;
  FILE* f = ::popen(("timeout 120 " + Command).c_str(), "r");
  if (f == nullptr) return out;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
  ::pclose(f);
  return out;
}

// How a text read back differs from the one expected, for a failure's message.
inline std::string Difference(const std::string& Got, const std::string& Expected) {
  if (Got == Expected) return "";
  size_t at = 0;
  while (at < Got.size() && at < Expected.size() && Got[at] == Expected[at]) ++at;
  return std::to_string(Got.size()) + " bytes, not " + std::to_string(Expected.size()) + ", the first difference at " +
         std::to_string(at);
}

// Got is Text followed by the key 'z' the person typed after a paste, once or more: a server
// busy with a large transfer may take the key's release late and repeat it.
inline bool TypedAfter(const std::string& Got, const std::string& Text) {
  return Got.size() > Text.size() && Got.compare(0, Text.size(), Text) == 0 &&
         Got.find_first_not_of('z', Text.size()) == std::string::npos;
}

// xclip holding the X clipboard with Text, in the foreground (it ends when another program
// takes the clipboard, or with this object).
class TXclip {
 public:
  explicit TXclip(const std::string& Text) {
    FFile = std::filesystem::temp_directory_path() /
            ("qel_xclip_" + std::to_string(::getpid()) + "_" + std::to_string(Count()++) + ".txt");
    std::ofstream(FFile, std::ios::binary) << Text;
    Display* d = XOpenDisplay(desktop_helpers::Server().Display().c_str());
    if (d == nullptr) return;
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    const ::Window before = XGetSelectionOwner(d, clipboard);
    FPid = fork();
    if (FPid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      setenv("DISPLAY", desktop_helpers::Server().Display().c_str(), 1);
      execlp("xclip", "xclip", "-quiet", "-selection", "clipboard", "-i", FFile.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    FHolds = FPid > 0 && desktop_helpers::WaitUntil([&] {
               const ::Window now = XGetSelectionOwner(d, clipboard);
               return (now != 0 && now != before) || waitpid(FPid, nullptr, WNOHANG) == FPid;
             }) &&
             XGetSelectionOwner(d, clipboard) != before;
    XCloseDisplay(d);
  }
  ~TXclip() {
    if (FPid > 0) {
      kill(FPid, SIGKILL);
      waitpid(FPid, nullptr, 0);
    }
    std::filesystem::remove(FFile);
  }
  TXclip(const TXclip&) = delete;
  TXclip& operator=(const TXclip&) = delete;

  // It took the clipboard.
  bool Holds() const { return FHolds; }
  // Bytes it has written to its connection so far (its pieces go there), or -1.
  long long Written() const {
    std::ifstream io("/proc/" + std::to_string(FPid) + "/io");
    for (std::string key; io >> key;) {
      long long value = 0;
      io >> value;
      if (key == "wchar:") return value;
    }
    return -1;
  }
  void Stop() { kill(FPid, SIGSTOP); }
  void Continue() { kill(FPid, SIGCONT); }
  // It still runs.
  bool Running() const { return FPid > 0 && waitpid(FPid, nullptr, WNOHANG) == 0; }

 private:
  static int& Count() {
    static int count = 0;
    return count;
  }
  std::filesystem::path FFile;
  pid_t FPid = -1;
  bool FHolds = false;
};

}  // namespace clipboard_helpers
