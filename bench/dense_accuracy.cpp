// The accuracy of the dense kernels of each kind on one machine: the residuals of the
// inversion (A A⁻¹ − I), of the LU decomposition behind it and its solves (P A − L U) and of
// Cholesky (A − L Lᵀ), each the largest cell relative to the largest of A (of I for the
// inversion), summed in long double. The kernels run once held to SSE2 (a rounded product and
// then an addition: the bits every set gave before the sets that fuse) and once on the best
// set (one fused multiply-add per term where the processor has it), on the same matrices:
// uniform cells in [-1, 1), cells of magnitudes from 2^-20 to 2^20 (as the kernel tests fill
// them), and Hilbert matrices, ill conditioned (10^7 to 10^16).
//   bench_dense_accuracy
// Prints, per family and size, log10 of each residual for both kinds, and the mean over all.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/internal/tiles.h"

namespace {

using Qel_matrix::TMatrix;
namespace tiles = qelnumerics_internal::tiles;

struct TResiduals {
  double Inverse = NAN, LU = NAN, Cholesky = NAN;
};

double Log10Of(long double v) { return v > 0 ? static_cast<double>(std::log10(v)) : -99.0; }

// The largest |cell| of A.
long double Largest(const TMatrix& a) {
  long double big = 0;
  for (int c = 1; c <= a.NrOfColumns(); ++c)
    for (int r = 1; r <= a.NrOfRows(); ++r) big = std::max(big, std::fabs(static_cast<long double>(a.GetVal(c, r))));
  return big;
}

TResiduals Measure(TMatrix& a, TMatrix& spd) {
  const int n = a.NrOfColumns();
  TResiduals res;
  TMatrix inv;
  inv.Assign(&a);
  if (inv.Invert()) {
    long double worst = 0;
    for (int c = 1; c <= n; ++c)
      for (int r = 1; r <= n; ++r) {
        long double s = 0;
        for (int k = 1; k <= n; ++k)
          s += static_cast<long double>(a.GetVal(k, r)) * static_cast<long double>(inv.GetVal(c, k));
        worst = std::max(worst, std::fabs(s - (r == c ? 1.0L : 0.0L)));
      }
    res.Inverse = Log10Of(worst);
  }
  TMatrix l, u;
  int32_t parity = 0;
  if (a.LUdecomposition(&l, &u, parity)) {
    // L U is A with its rows exchanged (P A): each row of L U is set against the unused row
    // of A nearest to it in the first two columns.
    std::vector<std::vector<long double>> lu(n, std::vector<long double>(n));
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c) {
        long double s = 0;
        for (int k = 0; k <= std::min(r, c); ++k)
          s += static_cast<long double>(l.GetVal(k + 1, r + 1)) * static_cast<long double>(u.GetVal(c + 1, k + 1));
        lu[r][c] = s;
      }
    long double worst = 0;
    std::vector<bool> used(n, false);
    for (int r = 0; r < n; ++r) {
      long double best = INFINITY;
      int at = 0;
      for (int q = 0; q < n; ++q) {
        if (used[q]) continue;
        long double d = std::fabs(lu[r][0] - static_cast<long double>(a.GetVal(1, q + 1)));
        if (n > 1) d += std::fabs(lu[r][1] - static_cast<long double>(a.GetVal(2, q + 1)));
        if (d < best) best = d, at = q;
      }
      used[at] = true;
      for (int c = 0; c < n; ++c)
        worst = std::max(worst, std::fabs(lu[r][c] - static_cast<long double>(a.GetVal(c + 1, at + 1))));
    }
    res.LU = Log10Of(worst / Largest(a));
  }
  TMatrix work, lf;
  work.Assign(&spd);
  if (work.CholeskyDecomp(&lf)) {
    long double worst = 0;
    for (int p = 0; p < n; ++p)
      for (int i = 0; i <= p; ++i) {
        long double s = 0;
        for (int k = 0; k <= i; ++k)
          s += static_cast<long double>(lf.GetVal(k + 1, p + 1)) * static_cast<long double>(lf.GetVal(k + 1, i + 1));
        worst = std::max(worst, std::fabs(s - static_cast<long double>(spd.GetVal(i + 1, p + 1))));
      }
    res.Cholesky = Log10Of(worst / Largest(spd));
  }
  return res;
}

}  // namespace

int main() {
  std::mt19937_64 rng(2026);
  std::uniform_real_distribution<double> mant(-1, 1);
  std::uniform_int_distribution<int> expo(-20, 20);
  struct TCase {
    std::string Family;
    int n;
  };
  std::vector<TCase> cases;
  for (int n : {7, 31, 65, 130, 257, 500, 1000}) cases.push_back({"uniform", n});
  for (int n : {7, 31, 65, 130, 257}) cases.push_back({"wide", n});
  for (int n : {6, 8, 10, 12}) cases.push_back({"Hilbert", n});
  const tiles::TIsa best = tiles::BestIsa();
  std::printf("kinds: sse2 (multiply, then add) against %s (%s)\n", best == tiles::isaAVX512 ? "avx512" : "avx2",
              tiles::Fused(best) ? "fused multiply-add" : "multiply, then add");
  std::printf("| matrices | n | log10 inversion residual, sse2 / fused | LU | Cholesky |\n|---|---|---|---|---|\n");
  double sums[2][3] = {};
  int counts[3] = {};
  for (const TCase& c : cases) {
    TMatrix a, x, spd;
    a.Resize(c.n, c.n);
    x.Resize(c.n, c.n + 3);
    for (int col = 1; col <= c.n; ++col)
      for (int r = 1; r <= c.n; ++r) {
        const double v = c.Family == "uniform" ? mant(rng)
                         : c.Family == "wide"  ? std::ldexp(mant(rng), expo(rng))
                                               : 1.0 / (col + r - 1);
        a.SetVal(col, r, v);
      }
    if (c.Family == "Hilbert") {
      spd.Assign(&a);
    } else {
      for (int col = 1; col <= c.n; ++col)
        for (int r = 1; r <= c.n + 3; ++r) x.SetVal(col, r, a.GetVal(col, std::min(r, c.n)) + mant(rng));
      x.Square(&spd, 1, 1);
    }
    TResiduals kinds[2];
    tiles::ForceIsa(tiles::isaSSE2);
    kinds[0] = Measure(a, spd);
    tiles::ResetIsa();
    kinds[1] = Measure(a, spd);
    std::printf("| %s | %d | %.2f / %.2f | %.2f / %.2f | %.2f / %.2f |\n", c.Family.c_str(), c.n, kinds[0].Inverse,
                kinds[1].Inverse, kinds[0].LU, kinds[1].LU, kinds[0].Cholesky, kinds[1].Cholesky);
    for (int k = 0; k < 2; ++k) {
      const double v[3] = {kinds[k].Inverse, kinds[k].LU, kinds[k].Cholesky};
      for (int i = 0; i < 3; ++i)
        if (std::isfinite(v[i]) && std::isfinite(k == 0 ? (i == 0   ? kinds[1].Inverse
                                                           : i == 1 ? kinds[1].LU
                                                                    : kinds[1].Cholesky)
                                                        : v[i])) {
          sums[k][i] += v[i];
          if (k == 0) ++counts[i];
        }
    }
  }
  std::printf("| mean | | %.3f / %.3f | %.3f / %.3f | %.3f / %.3f |\n", sums[0][0] / counts[0], sums[1][0] / counts[0],
              sums[0][1] / counts[1], sums[1][1] / counts[1], sums[0][2] / counts[2], sums[1][2] / counts[2]);
  return 0;
}
