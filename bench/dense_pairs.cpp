// The dense kernels at n = 1000 beside OpenBLAS and LAPACK, for machines shared with other
// work: each round runs ours and then the peer on the same data, and the table gives the
// median and quartiles of the rounds' ratios (ours / peer) beside the best times. A load
// that comes and goes falls on both halves of a round alike, so the ratios hold still where
// the minima of separate runs (bench_matrix_linalg) move by a fifth from one run to the next.
// The results are checked against the peer's first.
//   bench_dense_pairs [rounds (21)] [kernels to run (all)] [--isa=avx2] [--apart]
// The kernels are named as the table names them, one after the other: "product Square"
// runs those two, "Square, 8 threads" that one alone.
// OpenBLAS runs on one thread, as ours do (Square also on 2, 4 and 8 threads, both sides on
// as many); run with OPENBLAS_CORETYPE unset so that it takes its best kernel (printed first).
// --isa holds our kernels to a lesser set, to set them beside OpenBLAS's kernel for that set
// (OPENBLAS_CORETYPE=Haswell for AVX2).
// --apart runs each side of a round in a fresh process of its own (this program again, with
// --side=ours or --side=peer), which times SideCalls calls after a first one and reports the
// best: neither side's idle workers then share the processors with the other's work, as
// they do for a while after each call when both run in one process (docs/dense-kernels.md,
// "Beside another library's workers"). The agreement is checked in a process of its own
// first (--side=check).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "qelnumerics/Qel_matrix.h"
#include "peers/isa.h"
#include "peers/matrices.h"
#include "qelnumerics/internal/tiles.h"

#ifdef QEL_HAVE_OPENBLAS
extern "C" {
void dgemm_(const char*, const char*, const int*, const int*, const int*, const double*, const double*, const int*,
            const double*, const int*, const double*, double*, const int*, size_t, size_t);
void dgetrf_(const int*, const int*, double*, const int*, int*, int*);
void dgetri_(const int*, double*, const int*, int*, double*, const int*, int*);
void dpotrf_(const char*, const int*, double*, const int*, int*, size_t);
void dsyrk_(const char*, const char*, const int*, const int*, const double*, const double*, const int*, const double*,
            double*, const int*, size_t, size_t);
void openblas_set_num_threads(int);
char* openblas_get_corename(void);
}

namespace {

using Qel_matrix::TMatrix;
constexpr int N = 1000;

double Seconds(const std::function<void()>& Run) {
  const auto t0 = std::chrono::steady_clock::now();
  Run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

using qel_bench::ColumnMajor;
using qel_bench::RelDiff;

struct TPair {
  const char* Name;
  std::function<void()> Ours, Peer;
  std::function<bool()> Agree;  // after one run of each
};

// Whether the list of kernels Only (empty: all) names Name: as a whole, at the list's start
// or after a space, and followed by its end or a space ("Square" is not in "Square, 2
// threads").
bool Selected(const std::string& Only, const std::string& Name) {
  if (Only.empty()) return true;
  for (size_t at = Only.find(Name); at != std::string::npos; at = Only.find(Name, at + 1)) {
    const size_t end = at + Name.size();
    if ((at == 0 || Only[at - 1] == ' ') && (end == Only.size() || Only[end] == ' ')) return true;
  }
  return false;
}

// Calls timed by a process of --apart after its first call.
constexpr int SideCalls = 3;

// This program (Self) run for kernel Name alone with the options Args, as a shell command.
std::string Command(const std::string& Self, const std::string& Name, const std::string& Args) {
  return "'" + Self + "' 1 '" + Name + "' " + Args;
}
// The best time that a process of its own reports for one side of kernel Name (--apart),
// or a negative value when it fails.
double SideSeconds(const std::string& Self, const std::string& Name, const std::string& Args) {
  FILE* out = popen(Command(Self, Name, Args).c_str(), "r");
  if (out == nullptr) return -1;
  double seconds = -1;
  if (std::fscanf(out, "%lf", &seconds) != 1) seconds = -1;
  return pclose(out) == 0 ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
  openblas_set_num_threads(1);
  namespace tiles = qelnumerics_internal::tiles;
  std::vector<std::string> args;
  std::string isaArg, side;
  bool apart = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--apart") {
      apart = true;
    } else if (arg.rfind("--side=", 0) == 0) {
      side = arg.substr(7);
    } else if (arg.rfind("--isa=", 0) == 0) {
      isaArg = arg;
      int held = 0;
      while (held < 3 && arg.substr(6) != qel_bench::isa_detail::Names[held]) ++held;
      if (held == 3 || !tiles::ForceIsa(static_cast<tiles::TIsa>(held))) {
        std::printf("this processor cannot hold our kernels to %s\n", arg.c_str() + 6);
        return 1;
      }
    } else {
      args.push_back(arg);
    }
  }
  const int rounds = args.size() > 0 ? std::max(1, std::atoi(args[0].c_str())) : 21;
  const std::string only = args.size() > 1 ? args[1] : "";
  if (side.empty())
    std::printf("OpenBLAS kernel: %s; our kernels: %s (%s); %d rounds%s\n", openblas_get_corename(),
                qel_bench::isa_detail::Names[tiles::ActiveIsa()],
                tiles::Fused(tiles::ActiveIsa()) ? "fused multiply-add" : "multiply, then add", rounds,
                apart ? ", each side in a process of its own" : "");

  // A general matrix with a strong diagonal, the same scaled to a finite determinant, a
  // second general one, and a positive definite one.
  TMatrix a, scaled, b, spd;
  a.Resize(N, N);
  scaled.Resize(N, N);
  b.Resize(N, N);
  uint64_t s = 12345;
  auto next = [&] {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(s >> 11) / 9007199254740992.0 - 0.5;
  };
  for (int c = 1; c <= N; ++c)
    for (int r = 1; r <= N; ++r) {
      a.SetVal(c, r, next() + (c == r ? N / 4.0 : 0.0));
      scaled.SetVal(c, r, a.GetVal(c, r) / (N / 4.0));
      b.SetVal(c, r, next());
    }
  b.Square(&spd, 1, 1);
  for (int i = 1; i <= N; ++i) spd.SetVal(i, i, spd.GetVal(i, i) + N);
  const std::vector<double> ca = ColumnMajor(a), cscaled = ColumnMajor(scaled), cb = ColumnMajor(b),
                            cspd = ColumnMajor(spd);

  const double one = 1, zero = 0;
  const int n = N, lwork = 64 * N;
  int info = 0;
  std::vector<double> peer(ca.size()), work(static_cast<size_t>(lwork));
  std::vector<int> ipiv(N);
  TMatrix res, copy;
  double det = 0;
  auto lu = [&](const std::vector<double>& src) {
    peer = src;
    dgetrf_(&n, &n, peer.data(), &n, ipiv.data(), &info);
  };
  auto peerDet = [&] {
    double d = 1;
    for (int i = 0; i < N; ++i) d *= ipiv[i] != i + 1 ? -peer[i * N + i] : peer[i * N + i];
    return d;
  };
  // The upper triangle, with the diagonal, of a column-major n x n result.
  auto upper = [](const std::vector<double>& m) {
    std::vector<double> v;
    for (int c = 0; c < N; ++c)
      for (int r = 0; r <= c; ++r) v.push_back(m[static_cast<size_t>(c) * N + r]);
    return v;
  };
  // The lower triangle, with the diagonal, of a column-major n x n result.
  auto lower = [](const std::vector<double>& m) {
    std::vector<double> v;
    for (int c = 0; c < N; ++c)
      for (int r = c; r < N; ++r) v.push_back(m[static_cast<size_t>(c) * N + r]);
    return v;
  };

  std::vector<TPair> pairs = {
      {"product", [&] { a.Multiply(&b, &res); },
       [&] { dgemm_("N", "N", &n, &n, &n, &one, ca.data(), &n, cb.data(), &n, &zero, peer.data(), &n, 1, 1); },
       [&] { return RelDiff(ColumnMajor(res), peer) < 1e-13; }},
      {"inversion",
       [&] {
         copy.Assign(&a);
         copy.Invert();
       },
       [&] {
         lu(ca);
         dgetri_(&n, peer.data(), &n, ipiv.data(), work.data(), &lwork, &info);
       },
       [&] { return info == 0 && RelDiff(ColumnMajor(copy), peer) < 1e-9; }},
      {"determinant", [&] { det = scaled.Determinant(); }, [&] { lu(cscaled); },
       [&] { return std::isfinite(det) && std::fabs(det - peerDet()) <= 1e-9 * std::fabs(peerDet()); }},
      {"Cholesky",
       [&] {
         copy.Assign(&spd);
         copy.CholeskyDecomp(&res);
       },
       [&] {
         peer = cspd;
         dpotrf_("L", &n, peer.data(), &n, &info, 1);
       },
       [&] { return info == 0 && RelDiff(lower(ColumnMajor(res)), lower(peer)) < 1e-12; }},
  };
  // Square on t threads beside dsyrk on as many.
  for (int t : {1, 2, 4, 8})
    pairs.push_back({t == 1   ? "Square"
                     : t == 2 ? "Square, 2 threads"
                     : t == 4 ? "Square, 4 threads"
                              : "Square, 8 threads",
                     [&, t] { b.Square(&res, 1, t); },
                     [&, t] {
                       openblas_set_num_threads(t);
                       dsyrk_("U", "T", &n, &n, &one, cb.data(), &n, &zero, peer.data(), &n, 1, 1);
                       openblas_set_num_threads(1);
                     },
                     [&] { return RelDiff(upper(ColumnMajor(res)), upper(peer)) < 1e-13; }});

  // One side of one round, in a process of its own (--apart): the best of SideCalls calls
  // after a first one; or the agreement of both sides.
  if (!side.empty()) {
    for (const TPair& p : pairs) {
      if (!Selected(only, p.Name)) continue;
      if (side == "check") {
        p.Ours();
        p.Peer();
        if (!p.Agree()) return 1;
        continue;
      }
      const std::function<void()>& run = side == "ours" ? p.Ours : p.Peer;
      run();
      double best = 1e300;
      for (int i = 0; i < SideCalls; ++i) best = std::min(best, Seconds(run));
      std::printf("%.9f\n", best);
    }
    return 0;
  }
  std::string self;
  if (apart) {
    char path[4096];
    const ssize_t len = readlink("/proc/self/exe", path, sizeof path - 1);
    if (len <= 0) {
      std::printf("--apart: cannot find this program\n");
      return 1;
    }
    self.assign(path, static_cast<size_t>(len));
  }

  std::printf("| kernel | rounds | ours / peer, median | quartiles | best ours ms | best peer ms |\n");
  std::printf("|---|---|---|---|---|---|\n");
  for (const TPair& p : pairs) {
    if (!Selected(only, p.Name)) continue;
    const bool agree = apart ? std::system(Command(self, p.Name, isaArg + " --side=check").c_str()) == 0
                             : (p.Ours(), p.Peer(), p.Agree());
    if (!agree) {
      std::printf("%s: ours and the peer disagree\n", p.Name);
      return 1;
    }
    std::vector<double> ratios;
    double bestOurs = 1e300, bestPeer = 1e300;
    for (int r = 0; r < rounds; ++r) {
      const double ours = apart ? SideSeconds(self, p.Name, isaArg + " --side=ours") : Seconds(p.Ours);
      const double theirs = apart ? SideSeconds(self, p.Name, isaArg + " --side=peer") : Seconds(p.Peer);
      if (ours <= 0 || theirs <= 0) {
        std::printf("%s: a process of one side failed\n", p.Name);
        return 1;
      }
      ratios.push_back(ours / theirs);
      bestOurs = std::min(bestOurs, ours);
      bestPeer = std::min(bestPeer, theirs);
    }
    std::sort(ratios.begin(), ratios.end());
    const size_t k = ratios.size();
    std::printf("| %s | %d | %.3f | %.3f - %.3f | %.1f | %.1f |\n", p.Name, rounds, ratios[k / 2], ratios[k / 4],
                ratios[3 * k / 4], bestOurs * 1e3, bestPeer * 1e3);
  }
  return 0;
}

#else

int main() {
  std::printf("bench_dense_pairs needs OpenBLAS (scripts/deps.sh bench)\n");
  return 0;
}

#endif
