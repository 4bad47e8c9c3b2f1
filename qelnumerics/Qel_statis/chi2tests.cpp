// Qel_statis: the chi-square and F distribution functions, chi-square statistics of
// contingency tables, the two-sample median test and the chi-square comparison of two
// histograms.
#include <algorithm>
#include <cmath>
#include <memory>

#include "qelnumerics/Qel_datatable.h"
#include "qelnumerics/Qel_statis.h"
#include "qelnumerics/Qel_statis/internal/extended.h"

namespace Qel_statis {

using internal::Extended;
using Qel_qelbase::TInt2DArray;
using Qel_qelbase::TIntArray;

namespace internal {

void Chi2PQ(double x, int32_t df, Extended& P, Extended& Q) {
  if (df <= 0 || !(x > 0)) {
    P = 0;
    Q = 1;
    return;
  }
  IncompleteGammaPQ(x / 2, df / 2.0L, P, Q);
}

void FDistriPQ(double f, int32_t df1, int32_t df2, Extended& P, Extended& Q) {
  if (df1 <= 0 || df2 <= 0 || !(f > 0)) {
    P = 0;
    Q = 1;
    return;
  }
  const Extended d1 = df1, d2 = df2, d1f = d1 * f;
  // P = I_y(df1/2, df2/2) with y = df1 f/(df1 f + df2), or 1 - I_x(df2/2, df1/2) with
  // x = 1 - y = df2/(df2 + df1 f). Whichever of x and y is below ½ goes in: the other one
  // sits next to 1, where the small part of it is lost.
  const Extended y = d1f / (d1f + d2);
  if (y < 0.5L) {
    IncompleteBetaIJ(y, d1 / 2, d2 / 2, P, Q);
  } else {
    IncompleteBetaIJ(d2 / (d2 + d1f), d2 / 2, d1 / 2, Q, P);
  }
}

}  // namespace internal

double Chi2DistriIntegral(double x, int32_t df) {
  Extended P, Q;
  internal::Chi2PQ(x, df, P, Q);
  return static_cast<double>(P);
}

double FDistriIntegral(double f, int32_t df1, int32_t df2) {
  Extended P, Q;
  internal::FDistriPQ(f, df1, df2, P, Q);
  return static_cast<double>(P);
}

namespace {

// The p-value 1 - Chi2DistriIntegral(x, df), the upper tail taken directly.
double Chi2PValue(double x, int32_t df) {
  Extended P, Q;
  internal::Chi2PQ(x, df, P, Q);
  return static_cast<double>(Q);
}

bool IsRectangular(const TInt2DArray& T) {
  return !T.empty() && std::all_of(T.begin(), T.end(), [&](const TIntArray& c) { return c.size() == T[0].size(); });
}

}  // namespace

int32_t Chi2OfContTab(const TInt2DArray& Table, double& Chi2, double& p) {
  Chi2 = p = 0;
  if (!IsRectangular(Table)) return -1;
  const size_t nc = Table.size(), nr = Table[0].size();
  if (nc < 3 || nr < 3) return -1;
  const double N = Table[nc - 1][nr - 1];
  double chi2 = 0;
  for (size_t i = 0; i + 1 < nc; ++i)
    for (size_t j = 0; j + 1 < nr; ++j) {
      const double e = Table[i][nr - 1] / N * Table[nc - 1][j];
      if (e > 0) {
        const double diff = Table[i][j] - e;
        chi2 += diff * diff / e;
      }
    }
  Chi2 = chi2;
  p = Chi2PValue(chi2, static_cast<int32_t>((nc - 2) * (nr - 2)));
  return 0;
}

int32_t Chi2OfContTabYates(const TInt2DArray& Table, double& Chi2, double& p) {
  Chi2 = p = 0;
  if (Table.size() != 3 || !IsRectangular(Table) || Table[0].size() != 3) return -1;
  const double a = Table[0][0], b = Table[0][1], c = Table[1][0], d = Table[1][1], N = Table[2][2];
  const double margins = static_cast<double>(Table[0][2]) * Table[1][2] * Table[2][0] * Table[2][1];
  if (margins == 0) return -2;
  const double dev = std::fabs(a * d - b * c) - N / 2;
  Chi2 = dev * dev * N / margins;
  p = Chi2PValue(Chi2, 1);
  return 0;
}

int32_t MedianTest(const Qel_qelbase::TDoubleArray& Sample1, const Qel_qelbase::TDoubleArray& Sample2, double& Chi2,
                   double& p, double& Chi2Yates, double& PYates, double& PFisher) {
  Chi2 = p = Chi2Yates = PYates = 0;
  PFisher = -1;
  if (Sample1.empty() || Sample2.empty()) return -1;
  // The median interpolates between the middle values, where an infinity gives NaN.
  const auto finite = [](double v) { return std::isfinite(v); };
  if (!std::all_of(Sample1.begin(), Sample1.end(), finite) || !std::all_of(Sample2.begin(), Sample2.end(), finite))
    return -3;

  using namespace Qel_datatable;
  const int32_t n1 = static_cast<int32_t>(Sample1.size()), n = n1 + static_cast<int32_t>(Sample2.size());
  auto table = std::make_unique<TDataTable>();
  table->Resize(3, n);
  table->SetMScaleType(2, stOrdinal);
  table->SetMScaleType(3, stOrdinal);
  // Values go straight into the matrix: the table's change events serve no one here.
  Qel_matrix::TMatrix* cells = table->NumericData;
  for (int32_t row = 1; row <= n; ++row) {
    const bool first = row <= n1;
    cells->SetVal(1, row, first ? Sample1[static_cast<size_t>(row - 1)] : Sample2[static_cast<size_t>(row - 1 - n1)]);
    cells->SetVal(2, row, first ? 1 : 2);
  }
  double q1 = 0, median = 0, q3 = 0;
  int32_t numData = 0;
  table->QuartilesOfNumCells(1, 1, 1, n, q1, median, q3, numData);
  for (int32_t row = 1; row <= n; ++row) cells->SetVal(3, row, cells->GetVal(1, row) > median ? 1 : 2);

  TInt2DArray contTab;
  table->CreateContingencyTable(2, 3, 1, n, contTab);
  Chi2OfContTab(contTab, Chi2, p);
  int32_t result = 0;
  if (Chi2OfContTabYates(contTab, Chi2Yates, PYates) != 0) {
    Chi2Yates = PYates = 0;
    result = -2;
  }

  // Side 1 (above the median) may be missing from the cross table: the cut table is then
  // padded with zero counts.
  TInt2DArray cut{{0, 0}, {0, 0}};
  for (size_t i = 0; i < 2 && i < contTab.size(); ++i)
    for (size_t j = 0; j < 2 && j < contTab[i].size(); ++j) cut[i][j] = contTab[i][j];
  double pLow = 0, pHigh = 0, pTwo = 0;
  if (FisherExactTest(cut, pLow, pHigh, pTwo) == 0) PFisher = std::min(pLow, pHigh);
  return result;
}

int32_t PerformChi2DistComp(const TIntArray& Hist1, const TIntArray& Hist2, double& Chi2, double& p, int32_t& DegFree,
                            int32_t& Total1, int32_t& Total2) {
  const size_t common = std::min(Hist1.size(), Hist2.size());
  int64_t s1 = 0, s2 = 0;
  for (size_t i = 0; i < common; ++i) {
    s1 += Hist1[i];
    s2 += Hist2[i];
  }
  // A total beyond the Integer range cannot be reported: refused rather than wrapped.
  auto fits = [](int64_t s) { return s >= INT32_MIN && s <= INT32_MAX; };
  if (!fits(s1) || !fits(s2)) {
    Total1 = Total2 = 0;
    return -1;
  }
  Total1 = static_cast<int32_t>(s1);
  Total2 = static_cast<int32_t>(s2);
  if (s1 == 0 || s2 == 0) return -3;
  if (Hist1.size() != Hist2.size()) return -1;

  const double f1 = std::sqrt(static_cast<double>(s2) / static_cast<double>(s1));
  const double f2 = std::sqrt(static_cast<double>(s1) / static_cast<double>(s2));
  auto term = [&](int64_t c1, int64_t c2) {
    const double diff = static_cast<double>(c1) * f1 - static_cast<double>(c2) * f2;
    return diff * diff / static_cast<double>(c2);
  };
  double chi2 = 0;
  int32_t df = -1;
  int64_t c1 = 0, c2 = 0;
  // The last pool closed, so that a remainder without Hist2 counts can join it.
  int64_t last1 = 0, last2 = 0;
  double lastTerm = 0;
  bool closedAny = false;
  const size_t nBins = Hist1.size();
  for (size_t i = 0; i < nBins; ++i) {
    c1 += Hist1[i];
    c2 += Hist2[i];
    if (c2 > 5 && i + 1 < nBins && Hist2[i + 1] != 0) {
      lastTerm = term(c1, c2);
      chi2 += lastTerm;
      ++df;
      last1 = c1, last2 = c2, closedAny = true;
      c1 = c2 = 0;
    }
  }
  if (c1 + c2 > 0) {
    if (c2 != 0) {
      chi2 += term(c1, c2);
      ++df;
    } else if (closedAny && last2 + c2 != 0) {
      chi2 += term(last1 + c1, last2 + c2) - lastTerm;
    }
  }
  Chi2 = chi2;
  DegFree = df;
  p = Chi2PValue(chi2, df);
  return 0;
}

}  // namespace Qel_statis
