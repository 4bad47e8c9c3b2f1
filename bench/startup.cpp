// The start-up of a program of the numerics: the README's first program (a 2 x 2 inverse)
// started and waited for, beside a C++ program that does nothing (it loads the C library
// only) and one that uses the standard library (it loads the C++ run-time too). The first
// program loads the platform, the core and the numerics with what they link (fonts and
// images), and none of the desktop: the desktop host, with SDL, the window systems'
// libraries, sound and codecs, is loaded when a form first shows. The counter "libraries" is
// how many shared objects the program loads (as ldd lists them).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Starts Program with its output to Output (a file descriptor) and waits for it; false when
// it could not start or did not end with status 0.
bool Run(const char* Program, int Output, const std::vector<std::string>& Env = {}) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, Output, STDOUT_FILENO);
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
  for (const std::string& e : Env) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);
  char* argv[] = {const_cast<char*>(Program), nullptr};
  pid_t child = 0;
  const bool started = posix_spawn(&child, Program, &actions, nullptr, argv, env.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  return started && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The shared objects Program loads, as the dynamic loader lists them for ldd; -1 when it
// cannot tell.
int LoadedLibraries(const char* Program) {
  char path[] = "/tmp/qel-startup-XXXXXX";
  const int file = mkstemp(path);
  if (file < 0) return -1;
  unlink(path);
  int count = -1;
  if (Run(Program, file, {"LD_TRACE_LOADED_OBJECTS=1"})) {
    count = 0;
    lseek(file, 0, SEEK_SET);
    if (FILE* list = fdopen(dup(file), "r")) {
      for (int c; (c = std::fgetc(list)) != EOF;) count += c == '\n';
      std::fclose(list);
    }
  }
  close(file);
  return count;
}

void Start(benchmark::State& State, const char* Program) {
  const int quiet = open("/dev/null", O_WRONLY);
  for (auto _ : State) {
    if (!Run(Program, quiet)) {
      State.SkipWithError("the program did not start or failed");
      break;
    }
  }
  close(quiet);
  State.counters["libraries"] = LoadedLibraries(Program);
}

BENCHMARK_CAPTURE(Start, EmptyProgram, QEL_EMPTY_PROGRAM)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Start, LibraryProgram, QEL_LIBRARY_PROGRAM)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Start, FirstProgram, QEL_FIRST_PROGRAM)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
