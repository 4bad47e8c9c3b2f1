// Qel_math2: least squares and the pseudo-inverse by singular value decomposition, the
// Mahalanobis distance and ranks with ties.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "qelnumerics/Qel_math2.h"
#include "qelnumerics/Qel_math2/internal/leastsq.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_vector.h"
#include "qelnumerics/internal/ranks.h"
#include "qelnumerics/internal/scaled.h"

namespace Qel_math2 {

using Qel_matrix::TMatrix;
using Qel_vector::TVector;

namespace {

// Data whose largest magnitude lies within 2^-Reach .. 2^Reach are taken as they are: the
// squares and reciprocals of the steps below stay in the normal range.
constexpr int Reach = 256;

// The power of two that brings Top (the largest magnitude of some data) to [1, 2) when it
// lies beyond 2^+-Reach, else 0 (also for 0 and values that are not finite).
int FarExponent(double Top) {
  if (Top == 0 || !std::isfinite(Top)) return 0;
  const int e = std::ilogb(Top);
  return e < -Reach || e > Reach ? e : 0;
}

// Every cell of M times 2^e, written with SetVal.
void ScaleCells(TMatrix& M, int e) {
  for (int32_t c = 1; c <= M.NrOfColumns(); ++c)
    for (int32_t r = 1; r <= M.NrOfRows(); ++r) M.SetVal(c, r, std::ldexp(M.GetVal(c, r), e));
}

}  // namespace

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
    // Singular values far from 1 have squares or reciprocal squares beyond the range: the
    // errors are taken over the singular values moved near 1 and moved back by the same
    // power, which gives the plain formula's bits wherever that stays in the range.
    double wmax = 0;
    for (int32_t j = 1; j <= n; ++j) wmax = std::max(wmax, std::fabs(W->GetVal(j)));
    const int p = FarExponent(wmax);
    for (int32_t j = 1; j <= n; ++j) {
      const double wj = std::ldexp(W->GetVal(j), -p);
      t[static_cast<size_t>(j)] = wj != 0 ? 1 / (wj * wj) : 0;
    }
    for (int32_t i = 1; i <= n; ++i) {
      double sum = 0;
      for (int32_t j = 1; j <= n; ++j) sum += V->GetVal(j, i) * V->GetVal(j, i) * t[static_cast<size_t>(j)];
      s->SetVal(i, std::ldexp(std::sqrt(sum), -p));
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
  // A matrix far from 1 is inverted as 2^-p A, whose pseudo-inverse is 2^p A⁺: the
  // singular values and their reciprocals then keep every digit (near 1e-160 their squares
  // would vanish), and the result is moved back once.
  double top = 0;
  for (int32_t c = 1; c <= n; ++c)
    for (int32_t r = 1; r <= m; ++r) top = std::max(top, std::fabs(B.GetVal(c, r)));
  const int p = FarExponent(top);
  if (p != 0) ScaleCells(B, -p);
  V.Resize(n, n);
  W.Resize(n);
  Target->Resize(m, n);
  bool ok = Qel_matrix::SingValDecomp(&B, &V, &W);
  if (ok) {
    double wmax = 0;
    for (int32_t j = 1; j <= n; ++j) wmax = std::max(wmax, W.GetVal(j));
    const double bound = Threshold == 0 ? std::max(n, m) * wmax * 1.2e-16 : Threshold;
    for (int32_t j = 1; j <= n; ++j) {
      const double wj = W.GetVal(j);
      // The default bound moves with the data; one of the caller's is a bound on A's own
      // singular values.
      const bool keep = std::fabs(Threshold == 0 ? wj : std::ldexp(wj, p)) > bound;
      for (int32_t r = 1; r <= n; ++r) V.SetVal(j, r, keep ? V.GetVal(j, r) / wj : 0.0);
    }
    B.Transpose();
  }
  // Formed also after a failed decomposition, as the result's shape promises; its values
  // then mean nothing.
  V.Multiply(&B, Target);
  if (p != 0) ScaleCells(*Target, -p);
  // A pseudo-inverse beyond the largest Double cannot be given: moved back from near 1, or
  // through the reciprocal of a singular value below the normal range that the caller's
  // threshold keeps.
  for (int32_t c = 1; c <= m; ++c)
    for (int32_t r = 1; r <= n; ++r) ok = ok && std::isfinite(Target->GetVal(c, r));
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
  const size_t count = static_cast<size_t>(n);
  std::vector<double> d(count), M(count * count);
  bool finite = true;
  for (int32_t i = 1; i <= n; ++i) {
    const double xi = x->GetVal(i), yi = y->GetVal(i);
    d[static_cast<size_t>(i - 1)] = xi - yi;
    finite = finite && std::isfinite(xi) && std::isfinite(yi);
  }
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j <= n; ++j) {
      const double mji = InvCovar->GetVal(j, i);
      M[static_cast<size_t>(i - 1) * count + static_cast<size_t>(j - 1)] = mji;
      finite = finite && std::isfinite(mji);
    }
  // (x - y)ᵀ M (x - y), row i of M at M[(i - 1) n ..].
  const auto form = [&] {
    double q = 0;
    for (size_t i = 0; i < count; ++i) {
      double inner = 0;
      for (size_t j = 0; j < count; ++j) inner += M[i * count + j] * d[j];
      q += d[i] * inner;
    }
    return q;
  };
  const auto refuse = [] {
    throw EQELVectorError("MahalanobisDistance: the inverse covariance matrix must be symmetric and positive definite");
  };
  double q = form();
  if (!finite || (std::fabs(q) >= qelnumerics_internal::scaled::TinySum && std::fabs(q) <= DBL_MAX)) {
    if (q < 0) refuse();
    return std::sqrt(q);
  }
  // The form left the range (differences near 1e-170 square to 0, near 1e160 to infinity)
  // though its root may be an ordinary number: it is taken again over the differences
  // moved by 2^-e and M by an even power 2^-2f, both bringing the largest near 1, and its
  // root moved back by 2^(e + f), which gives the bits of the same data nearer to 1.
  // Differences that overflow come from the halved values.
  int e = 0;
  if (std::any_of(d.begin(), d.end(), [](double v) { return std::isinf(v); })) {
    for (int32_t i = 1; i <= n; ++i) d[static_cast<size_t>(i - 1)] = x->GetVal(i) * 0.5 - y->GetVal(i) * 0.5;
    e = 1;
  }
  const int ed = qelnumerics_internal::scaled::Exponent(d.data(), count);
  const int f = qelnumerics_internal::scaled::Exponent(M.data(), M.size()) >> 1;
  for (double& v : d) v = std::ldexp(v, -ed);
  for (double& v : M) v = std::ldexp(v, -2 * f);
  q = form();
  if (q < 0) refuse();
  return std::ldexp(std::sqrt(q), e + ed + f);
}

// ---- Ranks ----------------------------------------------------------------------------

double CalcRanks(const TVector* Data, TVector* Ranks) {
  if (Data == nullptr || Ranks == nullptr) throw EQELMath2Error("CalcRanks: missing argument");
  const int32_t n = Data->NrOfElem();
  std::vector<double> values(static_cast<size_t>(n)), ranks(static_cast<size_t>(n));
  for (int32_t i = 1; i <= n; ++i) values[static_cast<size_t>(i - 1)] = Data->GetVal(i);
  const double ties = qelnumerics_internal::ranks::MeanRanks(values, ranks);
  Ranks->Resize(n);
  for (int32_t i = 1; i <= n; ++i) Ranks->SetVal(i, ranks[static_cast<size_t>(i - 1)]);
  return ties;
}

}  // namespace Qel_math2
