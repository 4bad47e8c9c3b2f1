// TMatrix: distances between rows and the distance matrix.
#include <algorithm>
#include <cmath>
#include <vector>

#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/internal/elemw.h"
#include "qelnumerics/internal/pair_sums.h"
#include "qelnumerics/internal/scaled.h"

namespace Qel_matrix {

using Qel_qelbase::TDistMode;

namespace {

namespace pair_sums = qelnumerics_internal::pair_sums;

// The sum that a built-in measure accumulates over the columns of two rows, in column
// order: |x - y| (Manhattan), (x - y)² (the Euclidean pair), x y (Jaccard and Dice), each
// square or product fused with Fused (pair_sums::Fused()), as the distance matrix's kernel
// (elemw::DistanceSums) forms them.
double PairSum(bool Fused, TDistMode Mode, const double* x, const double* y, size_t p) {
  switch (Mode) {
    case Qel_qelbase::dmManhattan: {
      double s = 0;
      for (size_t c = 0; c < p; ++c) s += std::fabs(x[c] - y[c]);
      return s;
    }
    case Qel_qelbase::dmEuclid:
    case Qel_qelbase::dmEuclidSqr:
      return pair_sums::SquaredDiffs(x, y, p, Fused);
    default:
      return pair_sums::Products(x, y, p, Fused);
  }
}

// Sum of the squares of a row, in column order, each square added as the products of the
// pair's sum are.
double SelfSum(bool Fused, const double* x, size_t p) { return pair_sums::Products(x, x, p, Fused); }

// The measure from a pair's sum and, for Jaccard and Dice, the rows' sums of squares.
double Finish(TDistMode Mode, double s, double sxx, double syy) {
  switch (Mode) {
    case Qel_qelbase::dmEuclid:
      return std::sqrt(s);
    case Qel_qelbase::dmJaccard:
    case Qel_qelbase::dmDice: {
      // Two rows of zeros have nothing in common to measure: 0 rather than 0 / 0.
      const double denominator = Mode == Qel_qelbase::dmJaccard ? sxx + syy - s : sxx + syy;
      if (denominator == 0) return 0;
      return Mode == Qel_qelbase::dmJaccard ? s / denominator : 2 * s / denominator;
    }
    default:
      return s;
  }
}

bool NeedsSelfSums(TDistMode Mode) { return Mode == Qel_qelbase::dmJaccard || Mode == Qel_qelbase::dmDice; }

// Where the plain sums can be kept: Euclid's sum of squares, or Jaccard's and Dice's sums
// of products (with the rows' own sums of squares).
bool PlainFits(TDistMode Mode, double s, double sxx, double syy) {
  namespace scaled = qelnumerics_internal::scaled;
  if (Mode == Qel_qelbase::dmEuclid) return scaled::Fits(s);
  if (!NeedsSelfSums(Mode)) return true;
  return scaled::Fits(scaled::TCrossSums{s, sxx, syy, 0});
}

// The measure of the rows x and y (p values each, x[c * sx], y[c * sy]) for a pair whose
// plain sums may have left the range: the Euclidean distance from the differences moved by
// a power of two, the coefficients from both rows moved by one power of two (which leaves
// a ratio of like sums as it is), their terms formed as the plain sums' are. Where the
// plain sums stay in range, the bits are theirs.
[[gnu::noinline]] double Rescaled(bool Fused, TDistMode Mode, const double* x, size_t sx, const double* y, size_t sy,
                                  size_t p) {
  namespace scaled = qelnumerics_internal::scaled;
  if (Mode == Qel_qelbase::dmEuclid) return scaled::Distance(x, y, p, sx, sy, Fused);
  const scaled::TCrossSums c = scaled::CrossSums(
      p, [=](size_t i) { return x[i * sx]; }, [=](size_t i) { return y[i * sy]; }, Fused);
  return Finish(Mode, c.Sxy, c.Sxx, c.Syy);
}

}  // namespace

double TMatrix::DistanceOfObjects(TDistMode Mode, int32_t obj1, int32_t obj2) const {
  if (Mode == Qel_qelbase::dmUserDef) {
    double distance = 0;
    if (OnCalcDistance) OnCalcDistance(const_cast<TMatrix*>(this), obj1, obj2, distance);
    return distance;
  }
  if (Mode > Qel_qelbase::dmUserDef) return 0;
  const size_t p = static_cast<size_t>(FNCol);
  std::vector<double> x(p), y(p);
  for (int32_t c = 1; c <= FNCol; ++c) {
    x[static_cast<size_t>(c - 1)] = GetVal(c, obj1);
    y[static_cast<size_t>(c - 1)] = GetVal(c, obj2);
  }
  const bool fused = pair_sums::Fused();
  const double s = PairSum(fused, Mode, x.data(), y.data(), p);
  const double sxx = NeedsSelfSums(Mode) ? SelfSum(fused, x.data(), p) : 0,
               syy = NeedsSelfSums(Mode) ? SelfSum(fused, y.data(), p) : 0;
  if (!PlainFits(Mode, s, sxx, syy)) return Rescaled(fused, Mode, x.data(), 1, y.data(), 1, p);
  return Finish(Mode, s, sxx, syy);
}

int32_t TMatrix::CalcDistMat(TDistMode Mode, TMatrix* DMat) const {
  RequireArg(DMat, "CalcDistMat");
  const int32_t n = FNRow;
  if (DMat->NrOfColumns() != n) return -2;
  if (DMat->NrOfRows() != DMat->NrOfColumns()) return -1;
  const bool builtIn = Mode < Qel_qelbase::dmUserDef && HasStorage();

  // The built-in measures read a copy of the columns (a snapshot that stays valid when
  // DMat is this matrix) and take the rows after each row side by side in vector lanes,
  // each pair's sum still over the columns in order.
  const size_t p = static_cast<size_t>(FNCol), un = static_cast<size_t>(n);
  const bool fused = pair_sums::Fused();  // the kernel's kind of term, for the sums made beside it
  std::vector<double> cols, self, x, sums;
  if (builtIn) {
    cols.resize(un * p);
    for (int32_t c = 1; c <= FNCol; ++c) std::copy_n(Col(c), un, cols.data() + static_cast<size_t>(c - 1) * un);
    x.resize(p);
    sums.resize(un);
    if (NeedsSelfSums(Mode)) {
      self.resize(un);
      for (size_t r = 0; r < un; ++r) {
        for (size_t c = 0; c < p; ++c) x[c] = cols[c * un + r];
        self[r] = SelfSum(fused, x.data(), p);
      }
    }
  }
  const qelnumerics_internal::elemw::TDistTerm term =
      Mode == Qel_qelbase::dmManhattan                                    ? qelnumerics_internal::elemw::dtAbs
      : Mode == Qel_qelbase::dmEuclid || Mode == Qel_qelbase::dmEuclidSqr ? qelnumerics_internal::elemw::dtSquare
                                                                          : qelnumerics_internal::elemw::dtProduct;
  // A pair whose plain sums left the range is measured again, rescaled.
  auto finish = [&](int32_t i, int32_t j, double s) {
    if (Mode == Qel_qelbase::dmEuclid) return s;  // rooted already (and rescaled where needed)
    if (self.empty()) return Finish(Mode, s, 0, 0);
    const double sxx = self[static_cast<size_t>(i - 1)], syy = self[static_cast<size_t>(j - 1)];
    if (!PlainFits(Mode, s, sxx, syy))
      return Rescaled(fused, Mode, cols.data() + (i - 1), un, cols.data() + (j - 1), un, p);
    return Finish(Mode, s, sxx, syy);
  };
  std::vector<size_t> odd;  // Euclid's sums out of range in the current row
  // Data of moderate size have no such sums, and their rows need no test.
  const bool moderate =
      Mode == Qel_qelbase::dmEuclid && qelnumerics_internal::scaled::Moderate(cols.data(), cols.size());

  // Every user-defined pair first when DMat is this matrix: a handler measuring this
  // matrix while it is being overwritten would see half-written results.
  std::vector<double> early;
  if (!builtIn && DMat == this) {
    early.reserve(static_cast<size_t>(n) * static_cast<size_t>(n - 1) / 2);
    for (int32_t i = 1; i < n; ++i)
      for (int32_t j = i + 1; j <= n; ++j) early.push_back(DistanceOfObjects(Mode, i, j));
  }

  // Through SetVal when DMat has a handler to tell; straight into its cells otherwise.
  const bool direct = !DMat->OnChange;
  auto put = [&](int32_t c, int32_t r, double v) {
    if (direct)
      DMat->Cell(c, r) = v;
    else
      DMat->SetVal(c, r, v);
  };
  size_t k = 0;
  for (int32_t i = 1; i < n; ++i) {
    put(i, i, 0);
    if (builtIn) {
      const size_t row = static_cast<size_t>(i - 1);
      for (size_t c = 0; c < p; ++c) x[c] = cols[c * un + row];
      qelnumerics_internal::elemw::DistanceSums(term, x.data(), p, cols.data(), un, row + 1, un - row - 1, sums.data());
      // The Euclidean distances' roots a vector at a time (Finish then leaves them as they
      // are); the few sums whose squares may have left the range are made again, scaled.
      if (Mode == Qel_qelbase::dmEuclid) {
        const size_t len = un - row - 1;
        const bool fit = moderate || qelnumerics_internal::scaled::AllFit(sums.data(), len);
        odd.clear();
        for (size_t q = 0; !fit && q < len; ++q)
          if (!qelnumerics_internal::scaled::Fits(sums[q])) odd.push_back(q);
        qelnumerics_internal::elemw::Sqrt(sums.data(), sums.data(), len);
        for (size_t q : odd) sums[q] = Rescaled(fused, Mode, cols.data() + row, un, cols.data() + row + 1 + q, un, p);
      }
    }
    for (int32_t j = i + 1; j <= n; ++j) {
      const double v = builtIn         ? finish(i, j, sums[static_cast<size_t>(j - i - 1)])
                       : early.empty() ? DistanceOfObjects(Mode, i, j)
                                       : early[k++];
      put(i, j, v);
      put(j, i, v);
    }
  }
  if (n > 0) put(n, n, 0);
  return 0;
}

}  // namespace Qel_matrix
