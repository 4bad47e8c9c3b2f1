// The main of the benchmarks that set our kernels beside a peer (OpenBLAS, FFTW). It prints
// the kernel OpenBLAS chose for this processor, so that a run shows the peer was at its
// best, the lines the benchmark asks for (summary.h, Heading) and the core's limits; after the
// runs it prints the comparison table of summary.h.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "limits.h"
#include "summary.h"

#ifdef QEL_HAVE_OPENBLAS
extern "C" char* openblas_get_corename(void);
#endif

namespace qel_bench {
namespace {

std::vector<TComparison>& Rows() {
  static std::vector<TComparison> rows;
  return rows;
}

std::vector<TOption>& Options() {
  static std::vector<TOption> options;
  return options;
}

std::vector<std::string (*)()>& Headings() {
  static std::vector<std::string (*)()> lines;
  return lines;
}

// Applies the registered options of argv and takes them out; false when one is rejected.
bool ApplyOptions(int& argc, char** argv) {
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const TOption* taken = nullptr;
    for (const TOption& o : Options()) {
      const size_t len = std::strlen(o.Name);
      if (std::strncmp(argv[i], "--", 2) == 0 && std::strncmp(argv[i] + 2, o.Name, len) == 0 &&
          argv[i][2 + len] == '=') {
        taken = &o;
        if (!o.Apply(argv[i] + 3 + len)) {
          std::fprintf(stderr, "%s: --%s=<%s>\n", argv[i], o.Name, o.Help);
          return false;
        }
      }
    }
    if (!taken) argv[kept++] = argv[i];
  }
  argc = kept;
  argv[argc] = nullptr;
  return true;
}

struct TTiming {
  std::vector<int64_t> Args;
  double Seconds = 0;  // the fastest run of these arguments
};

// Keeps the time per iteration of every run (the fastest over repetitions) by name and
// arguments, and prints as the console does.
class TRecorder : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, std::map<std::string, TTiming>> Times;  // function -> args -> timing

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred || r.run_type != Run::RT_Iteration || r.iterations == 0) continue;
      TTiming& t = Times[r.run_name.function_name][r.run_name.args];
      const double s = r.real_accumulated_time / static_cast<double>(r.iterations);
      if (t.Seconds == 0 || s < t.Seconds) t.Seconds = s;
      t.Args = Parse(r.run_name.args);
    }
    ConsoleReporter::ReportRuns(runs);
  }

 private:
  static std::vector<int64_t> Parse(const std::string& a) {
    std::vector<int64_t> v;
    size_t i = 0;
    while (i < a.size()) {
      const size_t j = std::min(a.find('/', i), a.size());
      const std::string part = a.substr(i, j - i);
      if (!part.empty() && (std::isdigit(static_cast<unsigned char>(part[0])) || part[0] == '-'))
        v.push_back(std::stoll(part));
      i = j + 1;
    }
    return v;
  }
};

std::string Join(const std::vector<int64_t>& v, const char* sep) {
  std::string s;
  for (size_t i = 0; i < v.size(); ++i) s += (i ? sep : "") + std::to_string(v[i]);
  return s;
}

// limit: the Gflop/s of as many cores as the kernel had threads, running the loop at once.
void PrintShare(double flops, double seconds, double limit) {
  if (flops > 0 && limit > 0)
    std::printf(" %6.1f %% |", 100.0 * flops / seconds / 1e9 / limit);
  else
    std::printf("        - |");
}

void PrintTable(const TRecorder& rec) {
  // The limit of t threads is that of t cores running the loop at once, measured now,
  // after the runs, for every thread count the table holds.
  std::map<int, double> limits;
  for (const TComparison& row : Rows()) {
    const auto ours = rec.Times.find(row.Ours);
    if (ours == rec.Times.end() || row.ThreadsArg < 0) continue;
    for (const auto& [args, t] : ours->second)
      if (static_cast<size_t>(row.ThreadsArg) < t.Args.size())
        limits[static_cast<int>(t.Args[static_cast<size_t>(row.ThreadsArg)])] = 0;
  }
  limits[1] = 0;
  std::map<int, double> fused = limits;
  std::printf("\nMultiply-then-add limit of t cores running the loop at once:");
  for (auto& [threads, gflops] : limits) {
    gflops = GflopsOn(threads, false);
    std::printf(" %d: %.1f Gflop/s (%.2fx one core);", threads, gflops, gflops / limits[1]);
  }
  std::printf("\nFused multiply-add limit of t cores running the loop at once:");
  for (auto& [threads, gflops] : fused) {
    gflops = GflopsOn(threads, true);
    std::printf(" %d: %.1f Gflop/s;", threads, gflops);
  }
  std::printf("\n");
  std::printf(
      "\n| kernel | size | threads | ours ms | peer ms | ours/peer | ours, share of mul+add limit | peer, share of "
      "mul+add limit | ours, share of FMA limit | peer, share of FMA limit |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
  for (const TComparison& row : Rows()) {
    const auto ours = rec.Times.find(row.Ours);
    if (ours == rec.Times.end()) continue;
    const auto peer = rec.Times.find(row.Peer);
    for (const auto& [args, t] : ours->second) {
      const int threads = row.ThreadsArg >= 0 && static_cast<size_t>(row.ThreadsArg) < t.Args.size()
                              ? static_cast<int>(t.Args[static_cast<size_t>(row.ThreadsArg)])
                              : 1;
      std::vector<int64_t> size = t.Args;
      if (row.ThreadsArg >= 0 && static_cast<size_t>(row.ThreadsArg) < size.size())
        size.erase(size.begin() + row.ThreadsArg);
      const TTiming* p = nullptr;
      if (peer != rec.Times.end()) {
        const auto found = peer->second.find(args);
        if (found != peer->second.end()) p = &found->second;
      }
      const double flops = row.Flops ? row.Flops(t.Args) : 0;
      std::printf("| %s | %s | %d | %.3f |", row.Kernel, Join(size, " x ").c_str(), threads, 1e3 * t.Seconds);
      if (p)
        std::printf(" %.3f | %.2f |", 1e3 * p->Seconds, t.Seconds / p->Seconds);
      else
        std::printf(" - | - |");
      for (const std::map<int, double>* of : {&limits, &fused}) {
        const double limit = of->count(threads) ? of->at(threads) : threads * of->at(1);
        PrintShare(flops, t.Seconds, limit);
        if (p)
          PrintShare(flops, p->Seconds, limit);
        else
          std::printf(" - |");
      }
      std::printf("\n");
    }
  }
}

}  // namespace

bool Compare(const TComparison& Row) {
  Rows().push_back(Row);
  return true;
}

bool Option(const TOption& Opt) {
  Options().push_back(Opt);
  return true;
}

bool Heading(std::string (*Line)()) {
  Headings().push_back(Line);
  return true;
}

}  // namespace qel_bench

int main(int argc, char** argv) {
#ifdef QEL_HAVE_OPENBLAS
  std::printf("OpenBLAS kernel: %s\n", openblas_get_corename());
#endif
  if (!qel_bench::ApplyOptions(argc, argv)) return 1;
  for (auto line : qel_bench::Headings()) std::printf("%s\n", line().c_str());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const qel_bench::TCoreLimits& lim = qel_bench::CoreLimits();
  std::printf(
      "Core limits (one core, %d doubles per vector): fused multiply-add loop %.1f Gflop/s, "
      "multiply-then-add loop %.1f Gflop/s\n",
      lim.Lanes, lim.FmaGflops, lim.MulAddGflops);
  std::fflush(stdout);
  qel_bench::TRecorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  qel_bench::PrintTable(recorder);
  benchmark::Shutdown();
  return 0;
}
