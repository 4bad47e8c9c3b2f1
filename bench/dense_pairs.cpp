// The dense kernels at n = 1000 beside OpenBLAS and LAPACK, for machines shared with other
// work: each round runs ours and then the peer on the same data, and the table gives the
// median and quartiles of the rounds' ratios (ours / peer) beside the best times. A load
// that comes and goes falls on both halves of a round alike, so the ratios hold still where
// the minima of separate runs (bench_matrix_linalg) move by a fifth from one run to the next.
// The results are checked against the peer's first.
//   bench_dense_pairs [rounds (21)] [kernels to run, as "product Square" (all)] [--isa=avx2]
// OpenBLAS runs on one thread, as ours do (Square also on 2 and 4 threads, both sides on as
// many); run with OPENBLAS_CORETYPE unset so that it takes its best kernel (printed first).
// --isa holds our kernels to a lesser set, to set them beside OpenBLAS's kernel for that set
// (OPENBLAS_CORETYPE=Haswell for AVX2).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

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

}  // namespace

int main(int argc, char** argv) {
  openblas_set_num_threads(1);
  namespace tiles = qelnumerics_internal::tiles;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--isa=", 0) == 0) {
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
  std::printf("OpenBLAS kernel: %s; our kernels: %s (%s); %d rounds\n", openblas_get_corename(),
              qel_bench::isa_detail::Names[tiles::ActiveIsa()],
              tiles::Fused(tiles::ActiveIsa()) ? "fused multiply-add" : "multiply, then add", rounds);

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
  for (int t : {1, 2, 4})
    pairs.push_back({t == 1   ? "Square"
                     : t == 2 ? "Square, 2 threads"
                              : "Square, 4 threads",
                     [&, t] { b.Square(&res, 1, t); },
                     [&, t] {
                       openblas_set_num_threads(t);
                       dsyrk_("U", "T", &n, &n, &one, cb.data(), &n, &zero, peer.data(), &n, 1, 1);
                       openblas_set_num_threads(1);
                     },
                     [&] { return RelDiff(upper(ColumnMajor(res)), upper(peer)) < 1e-13; }});

  std::printf("| kernel | rounds | ours / peer, median | quartiles | best ours ms | best peer ms |\n");
  std::printf("|---|---|---|---|---|---|\n");
  for (const TPair& p : pairs) {
    if (!only.empty() && only.find(p.Name) == std::string::npos) continue;
    p.Ours();
    p.Peer();
    if (!p.Agree()) {
      std::printf("%s: ours and the peer disagree\n", p.Name);
      return 1;
    }
    std::vector<double> ratios;
    double bestOurs = 1e300, bestPeer = 1e300;
    for (int r = 0; r < rounds; ++r) {
      const double ours = Seconds(p.Ours), theirs = Seconds(p.Peer);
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
