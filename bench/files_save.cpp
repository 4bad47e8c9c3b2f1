// Saving a small file whole (plat::TFileReplacer: a temporary file beside the target,
// written, synced, renamed over it, the folder synced) in an empty folder and beside
// 100,000 other files. A save looks for what killed saves left only under its own
// temporary names and never reads the folder, so the crowded folder should cost about
// what the empty one does: compare the minima ("_min") of the two. That holds for the
// first save of a process too (BM_FirstSaveOfAProcess: one save in a forked child, timed
// there), which a program that saves once per run pays every time. Each is run on the
// temporary folder's disk, where the syncs of the file and the folder take most of the
// time, and in memory (/dev/shm, where syncs cost nothing), which shows the save's own work.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/plat_files.h"

namespace {

namespace fs = std::filesystem;

bool Save(const std::string& Name, const std::string& Bytes) {
  plat::TFileReplacer out;
  if (out.Open(Name, false) < 0) return false;
  if (::write(out.Handle(), Bytes.data(), Bytes.size()) != static_cast<ssize_t>(Bytes.size())) out.SetFailed();
  return out.Commit();
}

// The folders of the runs, one per place and number of other files, made once and removed
// at exit.
class TFolders {
 public:
  ~TFolders() {
    std::error_code ec;
    for (const auto& [files, path] : FMade) fs::remove_all(path, ec);
  }
  const std::string& Get(int64_t Files, bool InMemory) {
    const auto key = std::make_pair(Files, InMemory);
    auto found = FMade.find(key);
    if (found != FMade.end()) return found->second;
    const fs::path base = InMemory ? fs::path("/dev/shm") : fs::temp_directory_path();
    const std::string path =
        (base / ("qel_bench_save_" + std::to_string(::getpid()) + "_" + std::to_string(Files))).string();
    fs::remove_all(path);
    fs::create_directories(path);
    for (int64_t i = 0; i < Files; ++i) {
      const std::string name = path + "/file" + std::to_string(i) + ".txt";
      int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      if (fd >= 0) ::close(fd);
    }
    return FMade.emplace(key, path).first->second;
  }

 private:
  std::map<std::pair<int64_t, bool>, std::string> FMade;
};

TFolders Folders;

void BM_SaveBeside(benchmark::State& state) {
  const bool inMemory = state.range(1) != 0;
  if (inMemory && !fs::is_directory("/dev/shm")) {
    state.SkipWithError("no /dev/shm here");
    return;
  }
  const std::string target = Folders.Get(state.range(0), inMemory) + "/target.txt";
  const std::string bytes(4096, 's');
  for (auto _ : state)
    if (!Save(target, bytes)) {
      state.SkipWithError("the save failed");
      break;
    }
}

// One save in a child forked for it, timed in the child: a process's first save.
void BM_FirstSaveOfAProcess(benchmark::State& state) {
  const bool inMemory = state.range(1) != 0;
  if (inMemory && !fs::is_directory("/dev/shm")) {
    state.SkipWithError("no /dev/shm here");
    return;
  }
  const std::string target = Folders.Get(state.range(0), inMemory) + "/first.txt";
  const std::string bytes(4096, 'f');
  // The program's own first steps (its symbols bound, its pages touched) are not the save's.
  const std::string warm = Folders.Get(0, inMemory) + "/warm.txt";
  Save(warm, bytes);
  for (auto _ : state) {
    int took[2];
    if (::pipe(took) != 0) {
      state.SkipWithError("no pipe");
      break;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
      const auto start = std::chrono::steady_clock::now();
      double seconds =
          Save(target, bytes) ? std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() : -1;
      (void)!::write(took[1], &seconds, sizeof seconds);
      ::_exit(0);
    }
    ::close(took[1]);
    double seconds = -1;
    if (pid < 0 || ::read(took[0], &seconds, sizeof seconds) != sizeof seconds) seconds = -1;
    ::close(took[0]);
    if (pid > 0) ::waitpid(pid, nullptr, 0);
    if (seconds < 0) {
      state.SkipWithError("the save failed");
      break;
    }
    state.SetIterationTime(seconds);
  }
}

double Minimum(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

BENCHMARK(BM_FirstSaveOfAProcess)
    ->ArgNames({"other_files", "in_memory"})
    ->ArgsProduct({{0, 100000}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ComputeStatistics("min", Minimum)
    ->ReportAggregatesOnly(true);

BENCHMARK(BM_SaveBeside)
    ->ArgNames({"other_files", "in_memory"})
    ->ArgsProduct({{0, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ComputeStatistics("min", Minimum)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
