// A program written as a user may write one, for the files' exit test (files_exit): detached
// threads work on one file over and over, and main returns while they do.
//   files_exit_program OPERATION FILE THREADS
// OPERATION is load (reads the whole text file line by line), append (adds a line) or save
// (writes the file anew, 2,000 lines). Main returns 0 once every thread has done its
// operation at least once, so that each is at work; the exit must end the program with 0.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/plat_files.h"

using namespace plat;

namespace {

std::atomic<int> Done{0};

void Work(const char* Operation, const String& Name) {
  for (;;) {
    try {
      TextFile f;
      AssignFile(f, Name);
      String line;
      if (std::strcmp(Operation, "load") == 0) {
        Reset(f);
        while (!Eof(f)) ReadLn(f, line);
      } else if (std::strcmp(Operation, "append") == 0) {
        Append(f);
        WriteLn(f, "appended");
      } else {
        Rewrite(f);
        for (int i = 0; i < 2000; ++i) WriteLn(f, "a line of the saved text");
      }
      CloseFile(f);
    } catch (const EInOutError& e) {
      std::fprintf(stderr, "%s\n", e.what());
    }
    Done.fetch_add(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s load|append|save FILE THREADS\n", argv[0]);
    return 2;
  }
  const int threads = std::atoi(argv[3]);
  for (int t = 0; t < threads; ++t) std::thread(Work, argv[1], String(argv[2])).detach();
  while (Done.load() < threads) std::this_thread::yield();
  return 0;
}
