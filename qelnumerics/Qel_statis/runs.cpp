// Qel_statis: the exact and the asymptotic runs tests and the runs test about the median.
#include <algorithm>
#include <cmath>
#include <memory>

#include "qelcore/Qel_dstruct.h"
#include "qelnumerics/Qel_statis.h"
#include "qelnumerics/Qel_vector.h"

namespace Qel_statis {

namespace {

// ln of n over k; the coefficient is 0 (no ln) for k < 0 or k > n.
bool LnBinom(int64_t n, int64_t k, long double& ln) {
  if (k < 0 || k > n) return false;
  ln = std::lgamma(static_cast<long double>(n) + 1) - std::lgamma(static_cast<long double>(k) + 1) -
       std::lgamma(static_cast<long double>(n - k) + 1);
  return true;
}

// C(n1, k1) C(n2, k2) / exp(lnTotal), 0 where a coefficient is 0.
long double BinomRatio(int64_t n1, int64_t k1, int64_t n2, int64_t k2, long double lnTotal) {
  long double l1 = 0, l2 = 0;
  if (!LnBinom(n1, k1, l1) || !LnBinom(n2, k2, l2)) return 0;
  return std::exp(l1 + l2 - lnTotal);
}

}  // namespace

double ExactRunsTest(int32_t n1, int32_t n2, int32_t Runs) {
  int64_t a = n1, b = n2;
  if (a > b) std::swap(a, b);
  long double lnTotal = 0;
  if (Runs < 2 || !LnBinom(a + b, a, lnTotal)) return 0;
  // No sequence has more runs than items.
  const int64_t last = std::min<int64_t>(Runs, a + b);
  long double sum = 0;
  for (int64_t r = 2; r <= last; ++r) {
    const int64_t k = r / 2;
    if (r % 2 == 0)
      sum += 2 * BinomRatio(a - 1, k - 1, b - 1, k - 1, lnTotal);
    else
      sum += BinomRatio(a - 1, k, b - 1, k - 1, lnTotal) + BinomRatio(a - 1, k - 1, b - 1, k, lnTotal);
  }
  return static_cast<double>(sum);
}

bool RunsTest(const Qel_dstruct::TBitFld* Bits, double& p) {
  if (Bits == nullptr) {
    p = -1;
    return false;
  }
  const int32_t size = Bits->Size();
  int64_t n1 = 0, runs = 1;
  for (int32_t i = 0; i <= size; ++i) {
    if (Bits->GetBit(i)) ++n1;
    if (i > 0 && Bits->GetBit(i) != Bits->GetBit(i - 1)) ++runs;
  }
  const int64_t n0 = int64_t{size} + 1 - n1;
  if (n1 > 25 || n0 > 25) {
    const double a = static_cast<double>(n1), b = static_cast<double>(n0), n = a + b;
    const double mu = 2 * a * b / n + 1;
    const double sigma = std::sqrt(2 * a * b * (2 * a * b - a - b) / (n * n * (n - 1)));
    if (sigma == 0) {
      p = 0;
      return true;
    }
    const double z = (static_cast<double>(runs) - mu) / sigma;
    // The smaller tail, taken directly: Φ(-z) rather than 1 - Φ(z).
    p = nDistriIntegral(-std::fabs(z));
  } else {
    p = ExactRunsTest(static_cast<int32_t>(n1), static_cast<int32_t>(n0), static_cast<int32_t>(runs));
  }
  return p < 0.05;
}

bool RunsTestSerial(const Qel_vector::TVector* Data, double& p) {
  p = -1;
  // A bit field holds at least two flags: a single value makes no sequence.
  if (Data == nullptr || Data->NrOfElem() < 2) return false;
  const int32_t n = Data->NrOfElem();
  // The median interpolates between the middle values, where an infinity gives NaN.
  for (int32_t i = 1; i <= n; ++i)
    if (!std::isfinite(Data->GetVal(i))) return false;
  double q1 = 0, median = 0, q3 = 0;
  if (!Data->Quartiles(1, n, q1, median, q3)) return false;
  auto bits = std::make_unique<Qel_dstruct::TBitFld>();
  bits->SetSize(n - 1);
  bits->Clear();
  for (int32_t i = 1; i <= n; ++i) bits->SetBit(i - 1, Data->GetVal(i) > median);
  return RunsTest(bits.get(), p);
}

}  // namespace Qel_statis
