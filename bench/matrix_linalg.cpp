// TMatrix linear algebra beside Eigen and OpenBLAS/LAPACK on the same data, n x n from 100
// to 1000: product, inversion, determinant, Cholesky decomposition, singular value
// decomposition, and the cross-product XᵀX of Square on 1 to N worker threads beside
// Eigen and the BLAS rank-k update (and Square's plain dot products, a column at a time).
// Each benchmark first checks that its result agrees with ours to rounding. OpenBLAS runs
// on one thread, like Eigen and our routines (Square aside), so that the kernels are
// compared and not the thread counts; the rank-k update also runs on as many threads as
// Square has workers. Eigen is built for this machine's own instruction set
// (bench/CMakeLists.txt).
//
// OpenBLAS picks its kernel for the processor at start-up, unless OPENBLAS_CORETYPE names
// one (and OPENBLAS_L2_SIZE can cut its blocking): run with both unset so that it runs its
// best kernel, and ours interleaved with it, several times, taking the minima:
//   env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE build-bench/bench/bench_matrix_linalg
//       --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
// The kernel it chose is printed first, then the core's two limits (a loop of fused
// multiply-adds and one of multiplications followed by additions); the run ends with a
// table of each kernel beside its peer and the shares of the multiply-then-add limit and of
// the fused multiply-add limit each reaches (bench/peers). The first line names the
// instruction set our kernels run; --isa=avx2 (or sse2) holds them to a lesser one than the
// processor has, and the limits to its vectors: on an AVX-512 processor, run so beside
// OPENBLAS_CORETYPE=Haswell to compare the AVX2 kernels of both. The dense kernels at
// 1000 x 1000 alone, Square on 1, 2 and 4 threads:
//   --benchmark_filter='^BM_(TMatrix|BLAS|LAPACK)_(Multiply|Invert|Determinant|Cholesky)/1000$|^BM_(TMatrix_Square|BLAS_SquareThreads)/1000/1000/[124]/'
//       --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "peers/isa.h"
#include "peers/matrices.h"
#include "peers/limits.h"
#include "peers/summary.h"
#include "platform/plat_random.h"
#include "platform/plat_threads.h"
#include "qelcore/Qel_qelbase.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_vector.h"
#include "qelnumerics/internal/tiles.h"

#ifdef QEL_HAVE_EIGEN
#include <Eigen/Dense>
#endif

#ifdef QEL_HAVE_OPENBLAS
// The Fortran interface of BLAS and LAPACK as OpenBLAS exports it (column-major, every
// argument by address, the lengths of character arguments at the end).
extern "C" {
void dgemm_(const char* ta, const char* tb, const int* m, const int* n, const int* k, const double* alpha,
            const double* a, const int* lda, const double* b, const int* ldb, const double* beta, double* c,
            const int* ldc, size_t, size_t);
void dsyrk_(const char* uplo, const char* trans, const int* n, const int* k, const double* alpha, const double* a,
            const int* lda, const double* beta, double* c, const int* ldc, size_t, size_t);
void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info);
void dgetri_(const int* n, double* a, const int* lda, const int* ipiv, double* work, const int* lwork, int* info);
void dpotrf_(const char* uplo, const int* n, double* a, const int* lda, int* info, size_t);
void dgesvd_(const char* jobu, const char* jobvt, const int* m, const int* n, double* a, const int* lda, double* s,
             double* u, const int* ldu, double* vt, const int* ldvt, double* work, const int* lwork, int* info, size_t,
             size_t);
void openblas_set_num_threads(int);
}
#endif

namespace {

using Qel_matrix::TMatrix;
using Qel_vector::TVector;

// Random n x n matrices, fixed per size and kind: general ones with entries in [-1, 1),
// and symmetric positive definite ones (XᵀX / n + I).
TMatrix& General(int n, int which = 0) {
  static std::vector<std::unique_ptr<TMatrix>> cache;
  static std::vector<std::pair<int, int>> keys;
  for (size_t i = 0; i < keys.size(); ++i)
    if (keys[i] == std::make_pair(n, which)) return *cache[i];
  auto m = std::make_unique<TMatrix>();
  m->Resize(n, n);
  plat::RandSeed = static_cast<uint32_t>(1000 * n + which);
  m->FillRandomUniform(-1, 1);
  cache.push_back(std::move(m));
  keys.emplace_back(n, which);
  return *cache.back();
}

TMatrix& PositiveDefinite(int n) {
  static std::vector<std::unique_ptr<TMatrix>> cache;
  for (auto& m : cache)
    if (m->NrOfColumns() == n) return *m;
  auto m = std::make_unique<TMatrix>();
  General(n, 1).TransposeAndMultiply(&General(n, 1), m.get());
  m->SMult(1.0 / n);
  for (int i = 1; i <= n; ++i) m->SetVal(i, i, m->GetVal(i, i) + 1);
  cache.push_back(std::move(m));
  return *cache.back();
}

// A general matrix scaled by sqrt(3 e / n), so that its determinant stays within the range
// of a Double (about sqrt(n!) (s^2 / 3)^(n / 2) in size for entries of spread s).
TMatrix& ForDeterminant(int n) {
  static std::vector<std::unique_ptr<TMatrix>> cache;
  for (auto& m : cache)
    if (m->NrOfColumns() == n) return *m;
  auto m = std::make_unique<TMatrix>();
  m->Assign(&General(n));
  m->SMult(std::sqrt(3 * std::exp(1.0) / n));
  cache.push_back(std::move(m));
  return *cache.back();
}

using qel_bench::ColumnMajor;
using qel_bench::RelDiff;

void Check(benchmark::State& state, bool ok, const char* what) {
  if (!ok) state.SkipWithError(what);
}

int N(const benchmark::State& state) { return static_cast<int>(state.range(0)); }

// ---- Ours ----

std::vector<double> OurProduct(int n) {
  TMatrix c;
  TMatrix a;
  a.Assign(&General(n));
  a.Multiply(&General(n, 2), &c);
  return ColumnMajor(c);
}

void BM_TMatrix_Multiply(benchmark::State& state) {
  const int n = N(state);
  TMatrix a, c;
  a.Assign(&General(n));
  TMatrix& b = General(n, 2);
  for (auto _ : state) {
    a.Multiply(&b, &c);
    benchmark::DoNotOptimize(c.GetVal(1, 1));
  }
  state.counters["GFlop/s"] = benchmark::Counter(2.0 * n * n * n * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_TMatrix_Invert(benchmark::State& state) {
  const int n = N(state);
  TMatrix a;
  TMatrix& src = General(n);
  for (auto _ : state) {
    a.Assign(&src);
    benchmark::DoNotOptimize(a.Invert());
  }
}

void BM_TMatrix_Determinant(benchmark::State& state) {
  const int n = N(state);
  const TMatrix& src = ForDeterminant(n);
  for (auto _ : state) benchmark::DoNotOptimize(src.Determinant());
}

void BM_TMatrix_Cholesky(benchmark::State& state) {
  const int n = N(state);
  TMatrix a, l;
  TMatrix& src = PositiveDefinite(n);
  for (auto _ : state) {
    a.Assign(&src);
    benchmark::DoNotOptimize(a.CholeskyDecomp(&l));
  }
}

std::vector<double> OurSingularValues(int n) {
  TMatrix a, v;
  TVector w;
  a.Assign(&General(n));
  v.Resize(n, n);
  w.Resize(n);
  Qel_matrix::SingValDecomp(&a, &v, &w);
  std::vector<double> s(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) s[static_cast<size_t>(i - 1)] = w.GetVal(i);
  std::sort(s.rbegin(), s.rend());
  return s;
}

void BM_TMatrix_SVD(benchmark::State& state) {
  const int n = N(state);
  TMatrix a, v;
  TVector w;
  v.Resize(n, n);
  w.Resize(n);
  TMatrix& src = General(n);
  for (auto _ : state) {
    a.Assign(&src);
    benchmark::DoNotOptimize(Qel_matrix::SingValDecomp(&a, &v, &w));
  }
}

// The matrices of Square: cols columns of rows values in [-1, 1).
TMatrix& Tall(int cols, int rows) {
  static std::vector<std::unique_ptr<TMatrix>> cache;
  for (auto& m : cache)
    if (m->NrOfColumns() == cols && m->NrOfRows() == rows) return *m;
  auto m = std::make_unique<TMatrix>();
  m->Resize(cols, rows);
  plat::RandSeed = static_cast<uint32_t>(cols + rows);
  m->FillRandomUniform(-1, 1);
  cache.push_back(std::move(m));
  return *cache.back();
}

double SquareFlops(int cols, int rows) { return 1.0 * cols * (cols + 1) * rows; }

void BM_TMatrix_Square(benchmark::State& state) {
  const int cols = N(state), rows = static_cast<int>(state.range(1)), threads = static_cast<int>(state.range(2));
  TMatrix& x = Tall(cols, rows);
  TMatrix res, serial;
  x.Square(&serial, 1, 1);
  x.Square(&res, 1, threads);
  Check(state, ColumnMajor(res) == ColumnMajor(serial), "threaded and serial cross-products differ");
  for (auto _ : state) benchmark::DoNotOptimize(x.Square(&res, 1, threads));
  state.counters["GFlop/s"] =
      benchmark::Counter(SquareFlops(cols, rows) * state.iterations(), benchmark::Counter::kIsRate);
}

// Square's plain dot products, column by column (TMatSq1ColThread, and Square where it
// cannot pack the source): the first 64 columns of a cols x rows source, one worker after the
// other, each checked against the whole call's cells.
void BM_TMatrix_SquareColumns(benchmark::State& state) {
  const int cols = N(state), rows = static_cast<int>(state.range(1));
  constexpr int Columns = 64;
  TMatrix& x = Tall(cols, rows);
  TMatrix full, res;
  x.Square(&full, 1, 1);
  res.Resize(cols, cols);
  const auto run = [&] {
    for (int c = 1; c <= Columns; ++c) {
      Qel_matrix::TMatSq1ColThread worker;
      worker.Column = c;
      worker.SrcMat = &x;
      worker.ResMat = &res;
      worker.Start();
      worker.WaitFor();
    }
  };
  run();
  bool same = true;
  for (int c = 1; c <= Columns; ++c)
    for (int j = c; j <= cols; ++j) same = same && res.GetVal(c, j) == full.GetVal(c, j);
  Check(state, same, "the columns differ from the whole call's cells");
  for (auto _ : state) run();
  double terms = 0;
  for (int c = 1; c <= Columns; ++c) terms += 2.0 * (cols - c + 1) * rows;
  state.counters["GFlop/s"] = benchmark::Counter(terms * state.iterations(), benchmark::Counter::kIsRate);
}

// The delay between a cancellation and the return of a threaded Square: the feedback
// procedure sets AbortMathProc on its second call, and the time from there to the return
// is reported (the largest over the iterations, in milliseconds).
void BM_TMatrix_SquareCancel(benchmark::State& state) {
  const int cols = N(state), rows = static_cast<int>(state.range(1)), threads = static_cast<int>(state.range(2));
  TMatrix& x = Tall(cols, rows);
  TMatrix res;
  double worst = 0;
  for (auto _ : state) {
    Qel_qelbase::AbortMathProc = false;
    int calls = 0;
    std::chrono::steady_clock::time_point cancelled;
    Qel_qelbase::MathFeedBackProc = [&](double) {
      if (++calls == 2) {
        Qel_qelbase::AbortMathProc = true;
        cancelled = std::chrono::steady_clock::now();
      }
    };
    const bool done = x.Square(&res, 1, threads);
    const auto end = std::chrono::steady_clock::now();
    if (done || calls < 2) {
      state.SkipWithError("the call was not cancelled");
      break;
    }
    worst = std::max(worst, std::chrono::duration<double, std::milli>(end - cancelled).count());
  }
  Qel_qelbase::MathFeedBackProc = nullptr;
  Qel_qelbase::AbortMathProc = false;
  state.counters["cancel_ms"] = worst;
}

// ---- Eigen ----

#ifdef QEL_HAVE_EIGEN
Eigen::MatrixXd ToEigen(const TMatrix& m) {
  const std::vector<double> v = ColumnMajor(m);
  return Eigen::Map<const Eigen::MatrixXd>(v.data(), m.NrOfRows(), m.NrOfColumns());
}

std::vector<double> FromEigen(const Eigen::MatrixXd& e) { return std::vector<double>(e.data(), e.data() + e.size()); }

void BM_Eigen_Multiply(benchmark::State& state) {
  const int n = N(state);
  const Eigen::MatrixXd a = ToEigen(General(n)), b = ToEigen(General(n, 2));
  Eigen::MatrixXd c = a * b;
  Check(state, RelDiff(OurProduct(n), FromEigen(c)) < 1e-13, "products disagree");
  for (auto _ : state) {
    c.noalias() = a * b;
    benchmark::DoNotOptimize(c.data());
  }
  state.counters["GFlop/s"] = benchmark::Counter(2.0 * n * n * n * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_Eigen_Invert(benchmark::State& state) {
  const int n = N(state);
  const Eigen::MatrixXd a = ToEigen(General(n));
  Eigen::MatrixXd inv = a.inverse();
  TMatrix ours;
  ours.Assign(&General(n));
  ours.Invert();
  Check(state, RelDiff(ColumnMajor(ours), FromEigen(inv)) < 1e-9, "inverses disagree");
  for (auto _ : state) {
    inv = a.inverse();
    benchmark::DoNotOptimize(inv.data());
  }
}

void BM_Eigen_Determinant(benchmark::State& state) {
  const int n = N(state);
  const Eigen::MatrixXd a = ToEigen(ForDeterminant(n));
  const double ours = ForDeterminant(n).Determinant(), theirs = a.determinant();
  Check(state, std::isfinite(theirs) && std::fabs(ours - theirs) <= 1e-9 * std::fabs(theirs), "determinants disagree");
  for (auto _ : state) benchmark::DoNotOptimize(a.determinant());
}

void BM_Eigen_Cholesky(benchmark::State& state) {
  const int n = N(state);
  const Eigen::MatrixXd a = ToEigen(PositiveDefinite(n));
  Eigen::MatrixXd l = a.llt().matrixL();
  TMatrix work, ours;
  work.Assign(&PositiveDefinite(n));
  work.CholeskyDecomp(&ours);
  Check(state, RelDiff(ColumnMajor(ours), FromEigen(l)) < 1e-12, "Cholesky factors disagree");
  for (auto _ : state) {
    Eigen::LLT<Eigen::MatrixXd> llt(a);
    benchmark::DoNotOptimize(llt.matrixLLT().data());
  }
}

void BM_Eigen_SVD(benchmark::State& state) {
  const int n = N(state);
  const Eigen::MatrixXd a = ToEigen(General(n));
  Eigen::BDCSVD<Eigen::MatrixXd> svd(a, Eigen::ComputeFullU | Eigen::ComputeFullV);
  const Eigen::VectorXd s = svd.singularValues();
  Check(state, RelDiff(OurSingularValues(n), std::vector<double>(s.data(), s.data() + s.size())) < 1e-12,
        "singular values disagree");
  for (auto _ : state) {
    Eigen::BDCSVD<Eigen::MatrixXd> run(a, Eigen::ComputeFullU | Eigen::ComputeFullV);
    benchmark::DoNotOptimize(run.singularValues().data());
  }
}

void BM_Eigen_Square(benchmark::State& state) {
  const int cols = N(state), rows = static_cast<int>(state.range(1));
  const Eigen::MatrixXd x = ToEigen(Tall(cols, rows));
  Eigen::MatrixXd c(cols, cols);
  c.noalias() = x.transpose() * x;
  TMatrix ours;
  Tall(cols, rows).Square(&ours, 1, 1);
  Check(state, RelDiff(ColumnMajor(ours), FromEigen(c)) < 1e-13, "cross-products disagree");
  for (auto _ : state) {
    c.noalias() = x.transpose() * x;
    benchmark::DoNotOptimize(c.data());
  }
  state.counters["GFlop/s"] =
      benchmark::Counter(SquareFlops(cols, rows) * state.iterations(), benchmark::Counter::kIsRate);
}
#endif

// ---- OpenBLAS and LAPACK ----

#ifdef QEL_HAVE_OPENBLAS
void OneThread() {
  static const bool once = (openblas_set_num_threads(1), true);
  (void)once;
}

void BM_BLAS_Multiply(benchmark::State& state) {
  OneThread();
  const int n = N(state);
  const std::vector<double> a = ColumnMajor(General(n)), b = ColumnMajor(General(n, 2));
  std::vector<double> c(a.size());
  const double one = 1, zero = 0;
  auto run = [&] { dgemm_("N", "N", &n, &n, &n, &one, a.data(), &n, b.data(), &n, &zero, c.data(), &n, 1, 1); };
  run();
  Check(state, RelDiff(OurProduct(n), c) < 1e-13, "products disagree");
  for (auto _ : state) {
    run();
    benchmark::DoNotOptimize(c.data());
  }
  state.counters["GFlop/s"] = benchmark::Counter(2.0 * n * n * n * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_LAPACK_Invert(benchmark::State& state) {
  OneThread();
  const int n = N(state);
  const std::vector<double> src = ColumnMajor(General(n));
  std::vector<double> a(src.size()), work(static_cast<size_t>(64) * n);
  std::vector<int> ipiv(static_cast<size_t>(n));
  const int lwork = static_cast<int>(work.size());
  int info = 0;
  auto run = [&] {
    a = src;
    dgetrf_(&n, &n, a.data(), &n, ipiv.data(), &info);
    dgetri_(&n, a.data(), &n, ipiv.data(), work.data(), &lwork, &info);
  };
  run();
  TMatrix ours;
  ours.Assign(&General(n));
  ours.Invert();
  Check(state, info == 0 && RelDiff(ColumnMajor(ours), a) < 1e-9, "inverses disagree");
  for (auto _ : state) {
    run();
    benchmark::DoNotOptimize(a.data());
  }
}

void BM_LAPACK_Determinant(benchmark::State& state) {
  OneThread();
  const int n = N(state);
  const std::vector<double> src = ColumnMajor(ForDeterminant(n));
  std::vector<double> a(src.size());
  std::vector<int> ipiv(static_cast<size_t>(n));
  auto run = [&] {
    a = src;
    int info = 0;
    dgetrf_(&n, &n, a.data(), &n, ipiv.data(), &info);
    double det = 1;
    for (int i = 0; i < n; ++i)
      det *= ipiv[static_cast<size_t>(i)] != i + 1 ? -a[static_cast<size_t>(i) * n + i]
                                                   : a[static_cast<size_t>(i) * n + i];
    return det;
  };
  const double ours = ForDeterminant(n).Determinant(), theirs = run();
  Check(state, std::isfinite(theirs) && std::fabs(ours - theirs) <= 1e-9 * std::fabs(theirs), "determinants disagree");
  for (auto _ : state) benchmark::DoNotOptimize(run());
}

void BM_LAPACK_Cholesky(benchmark::State& state) {
  OneThread();
  const int n = N(state);
  const std::vector<double> src = ColumnMajor(PositiveDefinite(n));
  std::vector<double> a(src.size());
  int info = 0;
  auto run = [&] {
    a = src;
    dpotrf_("L", &n, a.data(), &n, &info, 1);
  };
  run();
  TMatrix work, ours;
  work.Assign(&PositiveDefinite(n));
  work.CholeskyDecomp(&ours);
  std::vector<double> lower = a;  // dpotrf leaves the upper triangle as it was
  for (int c = 0; c < n; ++c)
    for (int r = 0; r < c; ++r) lower[static_cast<size_t>(c) * n + r] = 0;
  Check(state, info == 0 && RelDiff(ColumnMajor(ours), lower) < 1e-12, "Cholesky factors disagree");
  for (auto _ : state) {
    run();
    benchmark::DoNotOptimize(a.data());
  }
}

void BM_LAPACK_SVD(benchmark::State& state) {
  OneThread();
  const int n = N(state);
  const std::vector<double> src = ColumnMajor(General(n));
  std::vector<double> a(src.size()), s(static_cast<size_t>(n)), u(src.size()), vt(src.size());
  int info = 0, lwork = -1;
  double query = 0;
  a = src;
  dgesvd_("A", "A", &n, &n, a.data(), &n, s.data(), u.data(), &n, vt.data(), &n, &query, &lwork, &info, 1, 1);
  std::vector<double> work(static_cast<size_t>(query));
  lwork = static_cast<int>(work.size());
  auto run = [&] {
    a = src;
    dgesvd_("A", "A", &n, &n, a.data(), &n, s.data(), u.data(), &n, vt.data(), &n, work.data(), &lwork, &info, 1, 1);
  };
  run();
  Check(state, info == 0 && RelDiff(OurSingularValues(n), s) < 1e-12, "singular values disagree");
  for (auto _ : state) {
    run();
    benchmark::DoNotOptimize(s.data());
  }
}

void BM_BLAS_Square(benchmark::State& state) {
  OneThread();
  const int n = N(state), m = static_cast<int>(state.range(1));
  const std::vector<double> x = ColumnMajor(Tall(n, m));
  std::vector<double> c(static_cast<size_t>(n) * n);
  const double one = 1, zero = 0;
  auto run = [&] { dsyrk_("U", "T", &n, &m, &one, x.data(), &m, &zero, c.data(), &n, 1, 1); };
  run();
  TMatrix ours;
  Tall(n, m).Square(&ours, 1, 1);
  std::vector<double> full = c;
  for (int col = 0; col < n; ++col)
    for (int r = col + 1; r < n; ++r) full[static_cast<size_t>(col) * n + r] = c[static_cast<size_t>(r) * n + col];
  Check(state, RelDiff(ColumnMajor(ours), full) < 1e-13, "cross-products disagree");
  for (auto _ : state) {
    run();
    benchmark::DoNotOptimize(c.data());
  }
  state.counters["GFlop/s"] = benchmark::Counter(SquareFlops(n, m) * state.iterations(), benchmark::Counter::kIsRate);
}

// dsyrk on as many OpenBLAS threads as Square has workers, beside BM_TMatrix_Square.
void BM_BLAS_SquareThreads(benchmark::State& state) {
  const int n = N(state), m = static_cast<int>(state.range(1)), threads = static_cast<int>(state.range(2));
  const std::vector<double> x = ColumnMajor(Tall(n, m));
  std::vector<double> c(static_cast<size_t>(n) * n);
  const double one = 1, zero = 0;
  openblas_set_num_threads(threads);
  auto run = [&] { dsyrk_("U", "T", &n, &m, &one, x.data(), &m, &zero, c.data(), &n, 1, 1); };
  run();
  TMatrix ours;
  Tall(n, m).Square(&ours, 1, 1);
  std::vector<double> full = c;
  for (int col = 0; col < n; ++col)
    for (int r = col + 1; r < n; ++r) full[static_cast<size_t>(col) * n + r] = c[static_cast<size_t>(r) * n + col];
  Check(state, RelDiff(ColumnMajor(ours), full) < 1e-13, "cross-products disagree");
  for (auto _ : state) {
    run();
    benchmark::DoNotOptimize(c.data());
  }
  openblas_set_num_threads(1);  // the other benchmarks compare single threads
  state.counters["GFlop/s"] = benchmark::Counter(SquareFlops(n, m) * state.iterations(), benchmark::Counter::kIsRate);
}
#endif

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(100)->Arg(200)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
}

void SvdSizes(benchmark::internal::Benchmark* b) {
  b->Arg(100)->Arg(200)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);
}

// 1000 x 1000 and 2000 x 2000, 500 columns of 10000 rows (ten times the work per worker),
// and 100 columns of 200 rows, where handing the work to the workers weighs most.
void Threads(benchmark::internal::Benchmark* b) {
  const int cpus = plat::CPUCount();
  for (auto [cols, rows] : {std::pair{1000, 1000}, std::pair{2000, 2000}, std::pair{500, 10000}, std::pair{100, 200}}) {
    for (int t = 1; t <= cpus; t *= 2) b->Args({cols, rows, t});
    if ((cpus & (cpus - 1)) != 0) b->Args({cols, rows, cpus});
  }
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

void SquareShapes(benchmark::internal::Benchmark* b) {
  b->Args({1000, 1000})->Args({500, 10000})->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_TMatrix_Multiply)->Apply(Sizes);
BENCHMARK(BM_TMatrix_Invert)->Apply(Sizes);
BENCHMARK(BM_TMatrix_Determinant)->Apply(Sizes);
BENCHMARK(BM_TMatrix_Cholesky)->Apply(Sizes);
BENCHMARK(BM_TMatrix_SVD)->Apply(SvdSizes);
BENCHMARK(BM_TMatrix_Square)->Apply(Threads);
BENCHMARK(BM_TMatrix_SquareColumns)->Args({1000, 1000})->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TMatrix_SquareCancel)
    ->Args({2000, 20000, 2})
    ->Args({2000, 20000, 8})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
// The instruction set of our kernels: the processor's best, or the one --isa names.
const bool isaOption = qel_bench::IsaOption();
// The closing table: each kernel beside OpenBLAS, and against the core's limits.
double Cube(const std::vector<int64_t>& a) { return static_cast<double>(a[0]) * a[0] * a[0]; }
const bool tabled =
    qel_bench::Compare({"product", "BM_TMatrix_Multiply", "BM_BLAS_Multiply",
                        [](const std::vector<int64_t>& a) { return 2 * Cube(a); }}) &&
    qel_bench::Compare({"inversion", "BM_TMatrix_Invert", "BM_LAPACK_Invert",
                        [](const std::vector<int64_t>& a) { return 2 * Cube(a); }}) &&
    qel_bench::Compare({"determinant (LU)", "BM_TMatrix_Determinant", "BM_LAPACK_Determinant",
                        [](const std::vector<int64_t>& a) { return 2 * Cube(a) / 3; }}) &&
    qel_bench::Compare({"Cholesky", "BM_TMatrix_Cholesky", "BM_LAPACK_Cholesky",
                        [](const std::vector<int64_t>& a) { return Cube(a) / 3; }}) &&
    qel_bench::Compare({"SVD", "BM_TMatrix_SVD", "BM_LAPACK_SVD"}) &&
    qel_bench::Compare(
        {"Square", "BM_TMatrix_Square", "BM_BLAS_SquareThreads",
         [](const std::vector<int64_t>& a) { return SquareFlops(static_cast<int>(a[0]), static_cast<int>(a[1])); }, 2});

#ifdef QEL_HAVE_EIGEN
BENCHMARK(BM_Eigen_Multiply)->Apply(Sizes);
BENCHMARK(BM_Eigen_Invert)->Apply(Sizes);
BENCHMARK(BM_Eigen_Determinant)->Apply(Sizes);
BENCHMARK(BM_Eigen_Cholesky)->Apply(Sizes);
BENCHMARK(BM_Eigen_SVD)->Apply(SvdSizes);
BENCHMARK(BM_Eigen_Square)->Apply(SquareShapes);
#endif
#ifdef QEL_HAVE_OPENBLAS
BENCHMARK(BM_BLAS_Multiply)->Apply(Sizes);
BENCHMARK(BM_LAPACK_Invert)->Apply(Sizes);
BENCHMARK(BM_LAPACK_Determinant)->Apply(Sizes);
BENCHMARK(BM_LAPACK_Cholesky)->Apply(Sizes);
BENCHMARK(BM_LAPACK_SVD)->Apply(SvdSizes);
BENCHMARK(BM_BLAS_Square)->Apply(SquareShapes);
BENCHMARK(BM_BLAS_SquareThreads)->Apply(Threads);
#endif
