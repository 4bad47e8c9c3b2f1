// TMatrix storage and statistics beside Eigen on the same data: transposition, column
// statistics (mean, variance, extremes), sorting the rows by a key column, and the
// Euclidean distance matrix of the rows. Each benchmark first checks that both sides give
// the same result.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

#include "platform/plat_random.h"
#include "qelnumerics/Qel_matrix.h"

#ifdef QEL_HAVE_EIGEN
#include <Eigen/Dense>
#endif

namespace {

using Qel_matrix::TMatrix;

// A rows x cols matrix of uniform values in [-1, 1), fixed per shape.
TMatrix& Data(int cols, int rows) {
  // Holds one matrix per shape for the whole run; the matrices sit behind unique_ptr, so a
  // reference handed out earlier stays valid when push_back later grows the vector.
  static std::vector<std::unique_ptr<TMatrix>> cache;
  for (auto& m : cache)
    if (m->NrOfColumns() == cols && m->NrOfRows() == rows) return *m;
  auto m = std::make_unique<TMatrix>();
  m->Resize(cols, rows);
  // The seed is set from the shape alone before the fill: for 10 columns and 10000 rows it is 10 *
  // 7919 + 10000 = 89190.
  plat::RandSeed = static_cast<uint32_t>(cols * 7919 + rows);
  m->FillRandomUniform(-1, 1);
  cache.push_back(std::move(m));
  return *cache.back();
}

// Relative tolerance against b, with a floor of rel itself when |b| is below 1: with rel = 1e-10,
// b = 0.5 allows a gap of 1e-10 and b = 200 allows 2e-8.
bool Close(double a, double b, double rel) { return std::fabs(a - b) <= rel * std::max(1.0, std::fabs(b)); }

void Check(benchmark::State& state, bool ok, const char* what) {
  // A benchmark skipped here, before its loop, runs no timed iterations and reports the message
  // instead of a time.
  if (!ok) state.SkipWithError(what);
}

#ifdef QEL_HAVE_EIGEN
// Copies cell by cell into a column-major Eigen matrix, turning TMatrix's one-based (column, row)
// access into Eigen's zero-based (row, column).
Eigen::MatrixXd ToEigen(const TMatrix& m) {
  Eigen::MatrixXd e(m.NrOfRows(), m.NrOfColumns());
  for (int c = 1; c <= m.NrOfColumns(); ++c)
    for (int r = 1; r <= m.NrOfRows(); ++r) e(r - 1, c - 1) = m.GetVal(c, r);
  return e;
}
#endif

// ---- Transposition (rows x columns as the arguments) ----

void BM_TMatrix_Transpose(benchmark::State& state) {
  // The first argument is the row count and the second the column count, while Data takes columns
  // first.
  const int rows = static_cast<int>(state.range(0)), cols = static_cast<int>(state.range(1));
  TMatrix work;
  work.Assign(&Data(cols, rows));
  // One transpose before the check: afterwards work has rows columns, and the source cell in
  // column 2, row rows must sit in column rows, row 2.
  work.Transpose();
  Check(state, work.NrOfColumns() == rows && work.GetVal(rows, 2) == Data(cols, rows).GetVal(2, rows),
        "transposed cells misplaced");
  for (auto _ : state) {
    // Each iteration transposes the previous result, so work alternates between the two shapes;
    // either way every pass moves all rows * cols cells.
    work.Transpose();
    benchmark::DoNotOptimize(work.GetVal(1, 1));
  }
  state.SetItemsProcessed(state.iterations() * rows * cols);
}

#ifdef QEL_HAVE_EIGEN
void BM_Eigen_Transpose(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0)), cols = static_cast<int>(state.range(1));
  const Eigen::MatrixXd src = ToEigen(Data(cols, rows));
  Eigen::MatrixXd t = src.transpose();
  // Zero-based t(1, rows - 1) is row 2, column rows, the transposed place of the source's column
  // 2, row rows.
  Check(state, t(1, rows - 1) == Data(cols, rows).GetVal(2, rows), "transposed cells misplaced");
  for (auto _ : state) {
    t = src.transpose();
    benchmark::DoNotOptimize(t.data());
  }
  state.SetItemsProcessed(state.iterations() * rows * cols);
}
#endif

// ---- Column statistics: mean, variance, minimum and maximum of every column ----

void OurColumnStats(const TMatrix& m, std::vector<double>& out) {
  // Four values per column, in the order mean, variance, minimum, maximum; column c starts at
  // index 4 * (c - 1).
  out.resize(4 * static_cast<size_t>(m.NrOfColumns()));
  for (int c = 1; c <= m.NrOfColumns(); ++c) {
    double* o = out.data() + 4 * (c - 1);
    // The range runs from row 1 to the last row of the single column c.
    m.MeanVar(c, 1, c, m.NrOfRows(), o[0], o[1]);
    m.MinMax(c, 1, c, m.NrOfRows(), o[2], o[3]);
  }
}

void BM_TMatrix_ColumnStats(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0)), cols = static_cast<int>(state.range(1));
  const TMatrix& m = Data(cols, rows);
  std::vector<double> out;
  for (auto _ : state) {
    OurColumnStats(m, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * rows * cols);
}

#ifdef QEL_HAVE_EIGEN
void BM_Eigen_ColumnStats(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0)), cols = static_cast<int>(state.range(1));
  const Eigen::MatrixXd e = ToEigen(Data(cols, rows));
  auto theirs = [&](std::vector<double>& out) {
    out.resize(4 * static_cast<size_t>(cols));
    const Eigen::RowVectorXd mean = e.colwise().mean();
    // Divides by rows - 1, the sample variance; the check below passes only if MeanVar agrees with
    // this to a relative 1e-10.
    const Eigen::RowVectorXd var = (e.rowwise() - mean).colwise().squaredNorm() / (rows - 1);
    const Eigen::RowVectorXd lo = e.colwise().minCoeff(), hi = e.colwise().maxCoeff();
    for (int c = 0; c < cols; ++c) {
      out[4 * c] = mean(c);
      out[4 * c + 1] = var(c);
      out[4 * c + 2] = lo(c);
      out[4 * c + 3] = hi(c);
    }
  };
  std::vector<double> ours, out;
  OurColumnStats(Data(cols, rows), ours);
  theirs(out);
  bool same = true;
  for (size_t i = 0; i < out.size(); ++i) same = same && Close(ours[i], out[i], 1e-10);
  Check(state, same, "column statistics disagree");
  for (auto _ : state) {
    theirs(out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * rows * cols);
}
#endif

// ---- Sorting the rows by column 1 ----

void BM_TMatrix_SortRows(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0)), cols = static_cast<int>(state.range(1));
  TMatrix& src = Data(cols, rows);
  TMatrix work;
  work.Assign(&src);
  // Sorted once outside the loop only to verify that column 1 comes out non-decreasing.
  work.SortRows(1, true, 0, 0, 0, 0);
  bool sorted = true;
  for (int r = 2; r <= rows; ++r) sorted = sorted && work.GetVal(1, r - 1) <= work.GetVal(1, r);
  Check(state, sorted, "rows not sorted");
  for (auto _ : state) {
    // Each iteration restores the unsorted data first, so every sort starts from the same order;
    // that restore is part of the timed work.
    work.Assign(&src);
    work.SortRows(1, true, 0, 0, 0, 0);
    benchmark::DoNotOptimize(work.GetVal(1, 1));
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

#ifdef QEL_HAVE_EIGEN
// The usual way with Eigen: sort an index by the key column, then gather the rows.
void BM_Eigen_SortRows(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0)), cols = static_cast<int>(state.range(1));
  const Eigen::MatrixXd src = ToEigen(Data(cols, rows));
  Eigen::MatrixXd out(rows, cols);
  std::vector<int> order(static_cast<size_t>(rows));
  auto theirs = [&] {
    std::iota(order.begin(), order.end(), 0);
    // Ascending by the first column, the same key the TMatrix side sorts on; the comparison below
    // demands the exact same row order.
    std::sort(order.begin(), order.end(), [&](int a, int b) { return src(a, 0) < src(b, 0); });
    // Gathers whole rows of src, in the order of the sorted index, into out.
    out = src(order, Eigen::all);
  };
  theirs();
  TMatrix ours;
  ours.Assign(&Data(cols, rows));
  ours.SortRows(1, true, 0, 0, 0, 0);
  bool same = true;
  for (int r = 0; r < rows && same; ++r)
    for (int c = 0; c < cols && same; ++c) same = out(r, c) == ours.GetVal(c + 1, r + 1);
  Check(state, same, "sorted rows disagree");
  for (auto _ : state) {
    theirs();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * rows);
}
#endif

// ---- Euclidean distance matrix of the rows ----

void BM_TMatrix_DistMat(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0)), cols = static_cast<int>(state.range(1));
  const TMatrix& m = Data(cols, rows);
  TMatrix d;
  // The result is a rows x rows matrix, sized once outside the loop.
  d.Resize(rows, rows);
  for (auto _ : state) {
    m.CalcDistMat(Qel_qelbase::dmEuclid, &d);
    benchmark::DoNotOptimize(d.GetVal(1, 2));
  }
  // Counts each unordered pair of rows once: 1000 rows give 1000 * 999 / 2 = 499500 distances.
  state.SetItemsProcessed(state.iterations() * rows * (rows - 1) / 2);
}

#ifdef QEL_HAVE_EIGEN
void BM_Eigen_DistMat(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0)), cols = static_cast<int>(state.range(1));
  // Row by row in memory, as a table of objects is usually held for this.
  const Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor> x = ToEigen(Data(cols, rows));
  Eigen::MatrixXd d(rows, rows);
  auto theirs = [&] {
    for (int i = 0; i < rows; ++i) {
      // One norm per pair fills both triangles; the diagonal is set to zero separately.
      d(i, i) = 0;
      for (int j = i + 1; j < rows; ++j) d(i, j) = d(j, i) = (x.row(i) - x.row(j)).norm();
    }
  };
  theirs();
  TMatrix ours;
  ours.Resize(rows, rows);
  Data(cols, rows).CalcDistMat(Qel_qelbase::dmEuclid, &ours);
  bool same = true;
  for (int i = 0; i < rows && same; ++i)
    for (int j = 0; j < rows && same; ++j) same = Close(ours.GetVal(j + 1, i + 1), d(i, j), 1e-13);
  Check(state, same, "distances disagree");
  for (auto _ : state) {
    theirs();
    benchmark::DoNotOptimize(d.data());
  }
  state.SetItemsProcessed(state.iterations() * rows * (rows - 1) / 2);
}
#endif

void Shapes(benchmark::internal::Benchmark* b) {
  // A square shape of a million cells and a tall and a wide one of two million cells each, given
  // as rows then columns.
  b->Args({1000, 1000})->Args({100000, 20})->Args({20, 100000})->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_TMatrix_Transpose)->Apply(Shapes);
BENCHMARK(BM_TMatrix_ColumnStats)->Apply(Shapes);
// Sorting and distances get their own shapes; distances grow with the square of the row count, so
// their row counts stay in the thousands.
BENCHMARK(BM_TMatrix_SortRows)->Args({10000, 10})->Args({100000, 10})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TMatrix_DistMat)->Args({1000, 10})->Args({2000, 50})->Unit(benchmark::kMillisecond);
#ifdef QEL_HAVE_EIGEN
BENCHMARK(BM_Eigen_Transpose)->Apply(Shapes);
BENCHMARK(BM_Eigen_ColumnStats)->Apply(Shapes);
BENCHMARK(BM_Eigen_SortRows)->Args({10000, 10})->Args({100000, 10})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Eigen_DistMat)->Args({1000, 10})->Args({2000, 50})->Unit(benchmark::kMillisecond);
#endif

BENCHMARK_MAIN();
