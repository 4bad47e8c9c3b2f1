// Qel_math2 beside Eigen on the same data, 100000 rows x 50 columns: the covariance
// matrix of CalcCovar (Mode 1) and the principal components of CalcPrincComp (covariance
// and Jacobi eigen decomposition) against Eigen's centred product and its self-adjoint
// eigen solver. Each benchmark first checks that both sides agree: the covariances to
// rounding, the eigenvalues to 1e-10 of the largest, and every eigenvector up to its sign.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/plat_random.h"
#include "qelcore/Qel_qelbase.h"
#include "qelnumerics/Qel_math2.h"
#include "qelnumerics/Qel_matrix.h"

#ifdef QEL_HAVE_EIGEN
#include <Eigen/Dense>
#endif

namespace {

using Qel_matrix::TMatrix;

constexpr int Rows = 100000;
constexpr int Cols = 50;

// Column j = j · u_j + 0.3 · u_(j-1) + 1000 with u uniform on [-1, 1): a large mean, a
// spread that grows with j, neighbours correlated, so that the eigenvalues stand apart.
const TMatrix& Data() {
  static const TMatrix* const m = [] {
    auto* d = new TMatrix;  // kept for the whole run
    d->Resize(Cols, Rows);
    plat::RandSeed = 4711;
    d->FillRandomUniform(-1, 1);
    for (int c = Cols; c >= 1; --c)
      for (int r = 1; r <= Rows; ++r)
        d->SetVal(c, r, c * d->GetVal(c, r) + (c > 1 ? 0.3 * d->GetVal(c - 1, r) : 0.0) + 1000);
    return d;
  }();
  return *m;
}

void Check(benchmark::State& state, bool ok, const char* what) {
  if (!ok) state.SkipWithError(what);
}

void BM_Qel_CalcCovar(benchmark::State& state) {
  TMatrix cov;
  cov.Resize(Cols, Cols);
  for (auto _ : state) benchmark::DoNotOptimize(Qel_math2::CalcCovar(&Data(), &cov, 0, 0, 0, 0, 1));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Rows) * Cols);
}

void BM_Qel_CalcPrincComp(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Qel_math2::CalcPrincComp(&Data(), 0, 0, 0, 0, 1, false));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Rows) * Cols);
}

#ifdef QEL_HAVE_EIGEN

const Eigen::MatrixXd& EigenData() {
  static const Eigen::MatrixXd e = [] {
    Eigen::MatrixXd x(Rows, Cols);
    for (int c = 1; c <= Cols; ++c) {
      const auto col = Data().ColumnData(c);
      for (int r = 0; r < Rows; ++r) x(r, c - 1) = col[static_cast<size_t>(r)];
    }
    return x;
  }();
  return e;
}

// Centred column by column into a work matrix kept between calls (Eigen's row-wise
// broadcast and a fresh 40 MB block each time would cost it several times the product).
Eigen::MatrixXd EigenCovariance(const Eigen::MatrixXd& x) {
  static Eigen::MatrixXd centred;
  centred.resize(x.rows(), x.cols());
  const Eigen::RowVectorXd mean = x.colwise().mean();
  for (Eigen::Index j = 0; j < x.cols(); ++j) centred.col(j) = x.col(j).array() - mean(j);
  return (centred.adjoint() * centred) / static_cast<double>(x.rows() - 1);
}

bool CovariancesAgree() {
  TMatrix cov;
  cov.Resize(Cols, Cols);
  if (!Qel_math2::CalcCovar(&Data(), &cov, 0, 0, 0, 0, 1)) return false;
  const Eigen::MatrixXd e = EigenCovariance(EigenData());
  for (int i = 0; i < Cols; ++i)
    for (int j = 0; j < Cols; ++j)
      if (std::fabs(cov.GetVal(i + 1, j + 1) - e(i, j)) > 1e-10 * std::sqrt(e(i, i) * e(j, j))) return false;
  return true;
}

bool ComponentsAgree() {
  if (!Qel_math2::CalcPrincComp(&Data(), 0, 0, 0, 0, 1, false)) return false;
  const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(EigenCovariance(EigenData()));
  const Eigen::VectorXd& values = solver.eigenvalues();  // ascending
  const double largest = values(Cols - 1);
  for (int i = 1; i <= Cols; ++i) {
    const int e = Cols - i;
    if (std::fabs(Qel_math2::GetEigenResult(i, 0) - values(e)) > 1e-10 * largest) return false;
    double dot = 0;
    for (int k = 1; k <= Cols; ++k) dot += Qel_math2::GetEigenResult(i, k) * solver.eigenvectors()(k - 1, e);
    if (std::fabs(std::fabs(dot) - 1) > 1e-8) return false;
  }
  return true;
}

void BM_Eigen_Covariance(benchmark::State& state) {
  Check(state, CovariancesAgree(), "covariances differ");
  for (auto _ : state) benchmark::DoNotOptimize(EigenCovariance(EigenData()));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Rows) * Cols);
}

void BM_Eigen_PrincComp(benchmark::State& state) {
  Check(state, ComponentsAgree(), "principal components differ");
  for (auto _ : state) {
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(EigenCovariance(EigenData()));
    benchmark::DoNotOptimize(solver.eigenvalues().data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Rows) * Cols);
}

#endif

}  // namespace

BENCHMARK(BM_Qel_CalcCovar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Qel_CalcPrincComp)->Unit(benchmark::kMillisecond);
#ifdef QEL_HAVE_EIGEN
BENCHMARK(BM_Eigen_Covariance)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Eigen_PrincComp)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK_MAIN();
