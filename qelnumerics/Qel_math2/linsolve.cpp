// Qel_math2: least squares and the pseudo-inverse by singular value decomposition, the
// Mahalanobis distance and ranks with ties.
#include <algorithm>
#include <cmath>
#include <vector>

#include "qelnumerics/Qel_math2.h"
#include "qelnumerics/Qel_math2/internal/leastsq.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_vector.h"
#include "qelnumerics/internal/ranks.h"

namespace Qel_math2 {

using Qel_matrix::TMatrix;
using Qel_vector::TVector;

// ---- Least squares --------------------------------------------------------------------

bool SingValBackSubst(const TMatrix* U, const TMatrix* V, const TVector* W, const TVector* b, TVector* x, TVector* s) {
  const int32_t m = U->NrOfRows(), n = U->NrOfColumns();
  std::vector<double> t(static_cast<size_t>(n) + 1, 0.0);
  for (int32_t j = 1; j <= n; ++j) {
    const double wj = W->GetVal(j);
    if (wj == 0) continue;
    double sum = 0;
    for (int32_t i = 1; i <= m; ++i) sum += U->GetVal(j, i) * b->GetVal(i);
    t[static_cast<size_t>(j)] = sum / wj;
  }
  for (int32_t i = 1; i <= n; ++i) {
    double sum = 0;
    for (int32_t j = 1; j <= n; ++j) sum += V->GetVal(j, i) * t[static_cast<size_t>(j)];
    x->SetVal(i, sum);
  }
  if (s != nullptr) {
    for (int32_t j = 1; j <= n; ++j) {
      const double wj = W->GetVal(j);
      t[static_cast<size_t>(j)] = wj != 0 ? 1 / (wj * wj) : 0;
    }
    for (int32_t i = 1; i <= n; ++i) {
      double sum = 0;
      for (int32_t j = 1; j <= n; ++j) sum += V->GetVal(j, i) * V->GetVal(j, i) * t[static_cast<size_t>(j)];
      s->SetVal(i, std::sqrt(sum));
    }
  }
  return true;
}

bool SingValLeastSquares(TMatrix* A, const TVector* b, TVector* x, TVector* s, bool& NearSingular) {
  NearSingular = false;
  if (A == nullptr || b == nullptr || x == nullptr) return false;
  const int32_t n = A->NrOfColumns();
  TMatrix V;
  TVector W;
  V.Resize(n, n);
  W.Resize(n);
  if (!Qel_matrix::SingValDecomp(A, &V, &W)) return false;
  double wmax = 0;
  for (int32_t j = 1; j <= n; ++j) wmax = std::max(wmax, W.GetVal(j));
  // Singular values this far below the largest carry only rounding: dropping them keeps
  // the solution from blowing up along directions the data do not determine.
  const double bound = 1e-14 * wmax;
  for (int32_t j = 1; j <= n; ++j)
    if (W.GetVal(j) < bound) {
      W.SetVal(j, 0);
      NearSingular = true;
    }
  return SingValBackSubst(A, &V, &W, b, x, s);
}

// ---- Pseudo-inverse -------------------------------------------------------------------

bool PseudoInverse(const TMatrix* A, TMatrix* Target, double Threshold) {
  if (A == nullptr || Target == nullptr) return false;
  const int32_t m = A->NrOfRows(), n = A->NrOfColumns();
  TMatrix B, V;
  TVector W;
  B.Clone(A);
  V.Resize(n, n);
  W.Resize(n);
  Target->Resize(m, n);
  const bool ok = Qel_matrix::SingValDecomp(&B, &V, &W);
  if (ok) {
    if (Threshold == 0) {
      double wmax = 0;
      for (int32_t j = 1; j <= n; ++j) wmax = std::max(wmax, W.GetVal(j));
      Threshold = std::max(n, m) * wmax * 1.2e-16;
    }
    for (int32_t j = 1; j <= n; ++j) {
      const double wj = W.GetVal(j);
      const bool keep = std::fabs(wj) > Threshold;
      for (int32_t r = 1; r <= n; ++r) V.SetVal(j, r, keep ? V.GetVal(j, r) / wj : 0.0);
    }
    B.Transpose();
  }
  // Formed also after a failed decomposition, as the result's shape promises; its values
  // then mean nothing.
  V.Multiply(&B, Target);
  return ok;
}

// ---- Mahalanobis distance -------------------------------------------------------------

double MahalanobisDistance(const TVector* x, const TVector* y, const TMatrix* InvCovar) {
  using Qel_vector::EQELVectorError;
  if (x == nullptr || y == nullptr || InvCovar == nullptr)
    throw EQELVectorError("MahalanobisDistance: missing argument");
  const int32_t n = x->NrOfElem();
  if (y->NrOfElem() != n) throw EQELVectorError("MahalanobisDistance: dimensions of vectors do not match");
  if (InvCovar->NrOfColumns() != InvCovar->NrOfRows())
    throw EQELVectorError("MahalanobisDistance: inverse covariance matrix is not quadratric");
  if (InvCovar->NrOfColumns() != n)
    throw EQELVectorError("MahalanobisDistance: dimension of vectors and inverse covariance matrix do not match");
  std::vector<double> d(static_cast<size_t>(n));
  for (int32_t i = 1; i <= n; ++i) d[static_cast<size_t>(i - 1)] = x->GetVal(i) - y->GetVal(i);
  double q = 0;
  for (int32_t i = 1; i <= n; ++i) {
    double inner = 0;
    for (int32_t j = 1; j <= n; ++j) inner += InvCovar->GetVal(j, i) * d[static_cast<size_t>(j - 1)];
    q += d[static_cast<size_t>(i - 1)] * inner;
  }
  if (q < 0)
    throw EQELVectorError("MahalanobisDistance: the inverse covariance matrix must be symmetric and positive definite");
  return std::sqrt(q);
}

// ---- Ranks ----------------------------------------------------------------------------

double CalcRanks(const TVector* Data, TVector* Ranks) {
  if (Data == nullptr || Ranks == nullptr) throw EQELMath2Error("CalcRanks: missing argument");
  const int32_t n = Data->NrOfElem();
  // Column 1 the values, column 2 their positions, column 3 the ranks.
  TMatrix work;
  work.Resize(3, n);
  for (int32_t i = 1; i <= n; ++i) {
    work.SetVal(1, i, Data->GetVal(i));
    work.SetVal(2, i, i);
  }
  work.SortRows(1, true, 1, 1, 3, n);
  std::vector<double> ranks(static_cast<size_t>(n));
  const double ties = qelnumerics_internal::ranks::MeanRanksOfRuns(work.ColumnData(1).first(ranks.size()), ranks);
  for (int32_t i = 1; i <= n; ++i) work.SetVal(3, i, ranks[static_cast<size_t>(i - 1)]);
  work.SortRows(2, true, 1, 1, 3, n);
  Ranks->Resize(n);
  for (int32_t i = 1; i <= n; ++i) Ranks->SetVal(i, work.GetVal(3, i));
  return ties;
}

}  // namespace Qel_math2
