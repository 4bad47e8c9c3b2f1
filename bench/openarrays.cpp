// Element-wise arithmetic and statistics of large dynamic arrays, side by side with Eigen
// arrays holding the same data. Before timing, each pair is checked to agree; a pair
// that does not is reported as an error instead of a time.
//   bench_openarrays [--isa=sse2|avx2|avx512] [benchmark options]
// --isa holds our element-wise loops to a lesser instruction set than the processor's best
// (the first line names the set they run).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

#include "peers/isa.h"
#include "qelnumerics/Qel_openarrays.h"
#include "qelnumerics/internal/tiles.h"

#ifdef QEL_HAVE_EIGEN
#include <Eigen/Dense>
#endif

using namespace Qel_openarrays;

namespace {

// 2^20 = 1048576 doubles, 8 MiB per one-dimensional array.
constexpr size_t kLen = 1 << 20;              // one-dimensional length
// A million cells per two-dimensional array.
constexpr size_t kCols = 1000, kRows = 1000;  // two-dimensional shape

// Our arrays and Eigen copies of the same values, built once; our two-dimensional arrays are
// indexed [column][row].
struct Data {
  TDoubleArray a1, b1;
  TDouble2DArray a2, b2;
  TInt2DArray i2, j2;
#ifdef QEL_HAVE_EIGEN
  // Column-major, so that an Eigen column is one of our columns.
  Eigen::ArrayXd ea1, eb1;
  Eigen::ArrayXXd ea2, eb2;
  Eigen::ArrayXXi ei2, ej2;
#endif

  Data() {
    // A fixed seed, so each run times the same values.
    std::mt19937_64 gen(42);
    std::uniform_real_distribution<double> u(-100, 100);
    std::uniform_int_distribution<int32_t> ui(-1000, 1000);
    a1.resize(kLen);
    b1.resize(kLen);
    for (size_t i = 0; i < kLen; ++i) {
      a1[i] = u(gen);
      b1[i] = u(gen);
    }
    // Sizes a2 first and copies that shape into b2, so both Double arrays are kCols columns of
    // kRows rows before the fill; i2 and j2 follow likewise.
    a2.assign(kCols, TDoubleArray(kRows));
    b2 = a2;
    i2.assign(kCols, TIntArray(kRows));
    j2 = i2;
    // One draw each for a2, b2, i2 and j2 per cell, in that order, so the values depend on this
    // loop order.
    for (size_t c = 0; c < kCols; ++c)
      for (size_t r = 0; r < kRows; ++r) {
        a2[c][r] = u(gen);
        b2[c][r] = u(gen);
        i2[c][r] = ui(gen);
        j2[c][r] = ui(gen);
      }
#ifdef QEL_HAVE_EIGEN
    // Assigning from a Map copies our one-dimensional data into Eigen's own storage.
    ea1 = Eigen::Map<const Eigen::ArrayXd>(a1.data(), kLen);
    eb1 = Eigen::Map<const Eigen::ArrayXd>(b1.data(), kLen);
    // Eigen's shape is rows x columns, so Eigen (r, c) holds our [c][r].
    ea2.resize(kRows, kCols);
    eb2.resize(kRows, kCols);
    ei2.resize(kRows, kCols);
    ej2.resize(kRows, kCols);
    for (size_t c = 0; c < kCols; ++c)
      for (size_t r = 0; r < kRows; ++r) {
        ea2(r, c) = a2[c][r];
        eb2(r, c) = b2[c][r];
        ei2(r, c) = i2[c][r];
        ej2(r, c) = j2[c][r];
      }
#endif
  }
};

// Built on the first call and kept for the run; main calls this before any benchmark so the build
// is never timed.
const Data& D() {
  static const Data d;
  return d;
}

#ifdef QEL_HAVE_EIGEN
// Absolute tolerance per cell; the callers pass 0, asking for exact equality.
bool Same2D(const TDouble2DArray& a, const Eigen::ArrayXXd& e, double tol) {
  for (size_t c = 0; c < kCols; ++c)
    for (size_t r = 0; r < kRows; ++r)
      if (std::fabs(a[c][r] - e(r, c)) > tol) return false;
  return true;
}
bool Same2D(const TInt2DArray& a, const Eigen::ArrayXXi& e) {
  for (size_t c = 0; c < kCols; ++c)
    for (size_t r = 0; r < kRows; ++r)
      if (a[c][r] != e(r, c)) return false;
  return true;
}
// Relative 1e-12 with a floor at 1, for sums whose order of additions may differ between the two
// sides.
bool Near(double a, double b) { return std::fabs(a - b) <= 1e-12 * std::max(1.0, std::fabs(b)); }
#endif

// bytesPerCell counts the memory each cell moves: 24 for two 8-byte reads and an 8-byte write, 12
// for the same with 4-byte integers, 16 for a read and a write in place, 8 for a single read.
void SetBytes(benchmark::State& state, size_t cells, size_t bytesPerCell) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * cells));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * cells * bytesPerCell));
}

// ---- AddArrays, one dimension ----------------------------------------------------------

void BM_Qel_AddArrays1D(benchmark::State& state) {
  // Kept across iterations, so each call receives the previous result as its output array.
  TDoubleArray c;
  for (auto _ : state) {
    AddArrays(D().a1, D().b1, c);
    benchmark::DoNotOptimize(c.data());
  }
  SetBytes(state, kLen, 24);
}
BENCHMARK(BM_Qel_AddArrays1D);

#ifdef QEL_HAVE_EIGEN
void BM_Eigen_AddArrays1D(benchmark::State& state) {
  Eigen::ArrayXd c;
  TDoubleArray q;
  // Computed once outside the timed loop for the check; a single addition of two doubles rounds
  // the same way on both sides, so the comparison is exact.
  AddArrays(D().a1, D().b1, q);
  c = D().ea1 + D().eb1;
  // Views our result as an Eigen array so the comparison runs element-wise; .all() needs every
  // element equal.
  if (!(Eigen::Map<const Eigen::ArrayXd>(q.data(), kLen) == c).all()) state.SkipWithError("results differ");
  for (auto _ : state) {
    c = D().ea1 + D().eb1;
    benchmark::DoNotOptimize(c.data());
  }
  SetBytes(state, kLen, 24);
}
BENCHMARK(BM_Eigen_AddArrays1D);
#endif

// ---- AddArrays, two dimensions, Double and Integer ---------------------------------------

void BM_Qel_AddArrays2D(benchmark::State& state) {
  TDouble2DArray c;
  for (auto _ : state) {
    AddArrays(D().a2, D().b2, c);
    benchmark::DoNotOptimize(c.data());
  }
  SetBytes(state, kCols * kRows, 24);
}
BENCHMARK(BM_Qel_AddArrays2D);

#ifdef QEL_HAVE_EIGEN
void BM_Eigen_AddArrays2D(benchmark::State& state) {
  Eigen::ArrayXXd c = D().ea2 + D().eb2;
  TDouble2DArray q;
  AddArrays(D().a2, D().b2, q);
  if (!Same2D(q, c, 0)) state.SkipWithError("results differ");
  for (auto _ : state) {
    c = D().ea2 + D().eb2;
    benchmark::DoNotOptimize(c.data());
  }
  SetBytes(state, kCols * kRows, 24);
}
BENCHMARK(BM_Eigen_AddArrays2D);
#endif

void BM_Qel_AddArraysInt2D(benchmark::State& state) {
  TInt2DArray c;
  for (auto _ : state) {
    AddArrays(D().i2, D().j2, c);
    benchmark::DoNotOptimize(c.data());
  }
  SetBytes(state, kCols * kRows, 12);
}
BENCHMARK(BM_Qel_AddArraysInt2D);

#ifdef QEL_HAVE_EIGEN
void BM_Eigen_AddArraysInt2D(benchmark::State& state) {
  // Inputs lie in [-1000, 1000], so no sum leaves [-2000, 2000].
  Eigen::ArrayXXi c = D().ei2 + D().ej2;
  TInt2DArray q;
  AddArrays(D().i2, D().j2, q);
  if (!Same2D(q, c)) state.SkipWithError("results differ");
  for (auto _ : state) {
    c = D().ei2 + D().ej2;
    benchmark::DoNotOptimize(c.data());
  }
  SetBytes(state, kCols * kRows, 12);
}
BENCHMARK(BM_Eigen_AddArraysInt2D);
#endif

// ---- MultiplyArraysElemw and MultiplyArrayByScalar, two dimensions -------------------------

void BM_Qel_MultiplyElemw2D(benchmark::State& state) {
  TDouble2DArray c;
  for (auto _ : state) {
    MultiplyArraysElemw(D().a2, D().b2, c);
    benchmark::DoNotOptimize(c.data());
  }
  SetBytes(state, kCols * kRows, 24);
}
BENCHMARK(BM_Qel_MultiplyElemw2D);

#ifdef QEL_HAVE_EIGEN
void BM_Eigen_MultiplyElemw2D(benchmark::State& state) {
  Eigen::ArrayXXd c = D().ea2 * D().eb2;
  TDouble2DArray q;
  MultiplyArraysElemw(D().a2, D().b2, q);
  // A product of two doubles takes one rounding, so exact equality is expected here too.
  if (!Same2D(q, c, 0)) state.SkipWithError("results differ");
  for (auto _ : state) {
    c = D().ea2 * D().eb2;
    benchmark::DoNotOptimize(c.data());
  }
  SetBytes(state, kCols * kRows, 24);
}
BENCHMARK(BM_Eigen_MultiplyElemw2D);
#endif

void BM_Qel_ScaleInPlace2D(benchmark::State& state) {
  // A private copy, since scaling in place would alter the shared data; even a million iterations
  // of the factor 1.0000001 grow the values only by about e^0.1, near 1.105.
  TDouble2DArray a = D().a2;
  for (auto _ : state) {
    MultiplyArrayByScalar(a, 1.0000001);
    benchmark::DoNotOptimize(a.data());
  }
  SetBytes(state, kCols * kRows, 16);
}
BENCHMARK(BM_Qel_ScaleInPlace2D);

#ifdef QEL_HAVE_EIGEN
void BM_Eigen_ScaleInPlace2D(benchmark::State& state) {
  Eigen::ArrayXXd e = D().ea2;
  TDouble2DArray q = D().a2;
  // The check scales fresh copies by 1.5; e is then reset so the timed loop starts from the same
  // data as ours.
  MultiplyArrayByScalar(q, 1.5);
  e *= 1.5;
  if (!Same2D(q, e, 0)) state.SkipWithError("results differ");
  e = D().ea2;
  for (auto _ : state) {
    e *= 1.0000001;
    benchmark::DoNotOptimize(e.data());
  }
  SetBytes(state, kCols * kRows, 16);
}
BENCHMARK(BM_Eigen_ScaleInPlace2D);
#endif

// ---- Statistics ----------------------------------------------------------------------------

void BM_Qel_Mean2D(benchmark::State& state) {
  double mean = 0;
  for (auto _ : state) {
    // The region runs from indices 0, 0 to kCols - 1, kRows - 1, the whole array.
    MeanArray(D().a2, 0, 0, kCols - 1, kRows - 1, mean);
    benchmark::DoNotOptimize(mean);
  }
  SetBytes(state, kCols * kRows, 8);
}
BENCHMARK(BM_Qel_Mean2D);

#ifdef QEL_HAVE_EIGEN
void BM_Eigen_Mean2D(benchmark::State& state) {
  double q = 0;
  MeanArray(D().a2, 0, 0, kCols - 1, kRows - 1, q);
  // Near, not equality, since the two sides may add the million values in different orders.
  if (!Near(q, D().ea2.mean())) state.SkipWithError("results differ");
  for (auto _ : state) {
    double mean = D().ea2.mean();
    benchmark::DoNotOptimize(mean);
  }
  SetBytes(state, kCols * kRows, 8);
}
BENCHMARK(BM_Eigen_Mean2D);
#endif

void BM_Qel_StdDev1D(benchmark::State& state) {
  double sd = 0;
  for (auto _ : state) {
    // The range ends at kLen - 1, the last index.
    StdDevArray(D().a1, 0, kLen - 1, sd);
    benchmark::DoNotOptimize(sd);
  }
  SetBytes(state, kLen, 8);
}
BENCHMARK(BM_Qel_StdDev1D);

void BM_Qel_StdDev2D(benchmark::State& state) {
  double sd = 0;
  for (auto _ : state) {
    StdDevArray(D().a2, 0, 0, kCols - 1, kRows - 1, sd);
    benchmark::DoNotOptimize(sd);
  }
  SetBytes(state, kCols * kRows, 8);
}
BENCHMARK(BM_Qel_StdDev2D);

#ifdef QEL_HAVE_EIGEN
double EigenStdDev(const Eigen::ArrayXXd& e) {
  // Sample standard deviation, dividing by size - 1: 999999 for the two-dimensional data.
  return std::sqrt((e - e.mean()).square().sum() / static_cast<double>(e.size() - 1));
}

void BM_Eigen_StdDev1D(benchmark::State& state) {
  double q = 0;
  StdDevArray(D().a1, 0, kLen - 1, q);
  const Eigen::ArrayXd& e = D().ea1;
  // The same formula inline for the one-dimensional array, dividing by kLen - 1 = 1048575.
  if (!Near(q, std::sqrt((e - e.mean()).square().sum() / (kLen - 1.0)))) state.SkipWithError("results differ");
  for (auto _ : state) {
    double sd = std::sqrt((e - e.mean()).square().sum() / (kLen - 1.0));
    benchmark::DoNotOptimize(sd);
  }
  SetBytes(state, kLen, 8);
}
BENCHMARK(BM_Eigen_StdDev1D);

void BM_Eigen_StdDev2D(benchmark::State& state) {
  double q = 0;
  StdDevArray(D().a2, 0, 0, kCols - 1, kRows - 1, q);
  if (!Near(q, EigenStdDev(D().ea2))) state.SkipWithError("results differ");
  for (auto _ : state) {
    double sd = EigenStdDev(D().ea2);
    benchmark::DoNotOptimize(sd);
  }
  SetBytes(state, kCols * kRows, 8);
}
BENCHMARK(BM_Eigen_StdDev2D);
#endif

void BM_Qel_MinMax2D(benchmark::State& state) {
  double mn = 0, mx = 0;
  for (auto _ : state) {
    MinMaxArray(D().a2, mn, mx);
    benchmark::DoNotOptimize(mn);
    benchmark::DoNotOptimize(mx);
  }
  SetBytes(state, kCols * kRows, 8);
}
BENCHMARK(BM_Qel_MinMax2D);

#ifdef QEL_HAVE_EIGEN
void BM_Eigen_MinMax2D(benchmark::State& state) {
  double mn = 0, mx = 0;
  MinMaxArray(D().a2, mn, mx);
  // Compared exactly: a minimum or maximum is one of the stored values, untouched by rounding.
  if (mn != D().ea2.minCoeff() || mx != D().ea2.maxCoeff()) state.SkipWithError("results differ");
  for (auto _ : state) {
    mn = D().ea2.minCoeff();
    mx = D().ea2.maxCoeff();
    benchmark::DoNotOptimize(mn);
    benchmark::DoNotOptimize(mx);
  }
  SetBytes(state, kCols * kRows, 8);
}
BENCHMARK(BM_Eigen_MinMax2D);
#endif

// Row sums (one per row, across the columns) and column sums.
void BM_Qel_EdgeSumRows(benchmark::State& state) {
  TDoubleArray edge;
  for (auto _ : state) {
    // orVert gives one sum per row here, kRows values, matched against Eigen's rowwise sum.
    EdgeVector(D().a2, Qel_qelbase::orVert, Qel_qelbase::eopSum, edge);
    benchmark::DoNotOptimize(edge.data());
  }
  SetBytes(state, kCols * kRows, 8);
}
BENCHMARK(BM_Qel_EdgeSumRows);

void BM_Qel_EdgeSumColumns(benchmark::State& state) {
  TDoubleArray edge;
  for (auto _ : state) {
    // orHoriz gives one sum per column, kCols values.
    EdgeVector(D().a2, Qel_qelbase::orHoriz, Qel_qelbase::eopSum, edge);
    benchmark::DoNotOptimize(edge.data());
  }
  SetBytes(state, kCols * kRows, 8);
}
BENCHMARK(BM_Qel_EdgeSumColumns);

#ifdef QEL_HAVE_EIGEN
bool SameEdge(const TDoubleArray& q, const Eigen::ArrayXd& e) {
  // Sizes first, so a result of the wrong length fails before any indexing.
  if (q.size() != static_cast<size_t>(e.size())) return false;
  for (size_t i = 0; i < q.size(); ++i)
    if (!Near(q[i], e(static_cast<Eigen::Index>(i)))) return false;
  return true;
}

void BM_Eigen_EdgeSumRows(benchmark::State& state) {
  TDoubleArray q;
  EdgeVector(D().a2, Qel_qelbase::orVert, Qel_qelbase::eopSum, q);
  Eigen::ArrayXd e = D().ea2.rowwise().sum();
  if (!SameEdge(q, e)) state.SkipWithError("results differ");
  for (auto _ : state) {
    e = D().ea2.rowwise().sum();
    benchmark::DoNotOptimize(e.data());
  }
  SetBytes(state, kCols * kRows, 8);
}
BENCHMARK(BM_Eigen_EdgeSumRows);

void BM_Eigen_EdgeSumColumns(benchmark::State& state) {
  TDoubleArray q;
  EdgeVector(D().a2, Qel_qelbase::orHoriz, Qel_qelbase::eopSum, q);
  // colwise().sum() yields a row vector; transposing makes it the column array SameEdge takes.
  Eigen::ArrayXd e = D().ea2.colwise().sum().transpose();
  if (!SameEdge(q, e)) state.SkipWithError("results differ");
  for (auto _ : state) {
    e = D().ea2.colwise().sum().transpose();
    benchmark::DoNotOptimize(e.data());
  }
  SetBytes(state, kCols * kRows, 8);
}
BENCHMARK(BM_Eigen_EdgeSumColumns);
#endif

}  // namespace

int main(int argc, char** argv) {
  namespace tiles = qelnumerics_internal::tiles;
  const auto& names = qel_bench::isa_detail::Names;
  // Compacts argv in place: every argument but --isa= is shifted down to index kept, so the
  // benchmark library never sees --isa.
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--isa=", 6) != 0) {
      argv[kept++] = argv[i];
      continue;
    }
    int held = 0;
    while (held < 3 && std::strcmp(argv[i] + 6, names[held]) != 0) ++held;
    // Ends the run with status 1 on an unknown name or a set ForceIsa refuses, before any
    // benchmark starts.
    if (held == 3 || !tiles::ForceIsa(static_cast<tiles::TIsa>(held))) {
      std::fprintf(stderr, "this processor cannot hold our loops to %s\n", argv[i] + 6);
      return 1;
    }
  }
  argc = kept;
  // Keeps argv terminated after the compaction, as argv[argc] must be a null pointer.
  argv[argc] = nullptr;
  // Printed after any --isa, so it names the set the loops will run.
  std::printf("Our loops: %s\n", names[tiles::ActiveIsa()]);
  D();  // build the data before anything is timed
  benchmark::Initialize(&argc, argv);
  // Any option left that the library does not know ends the run with status 1.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
