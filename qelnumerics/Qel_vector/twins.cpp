// The members that TVector and TIntVector share: storage, element access, events, ranges,
// arithmetic, statistics, search and sorting.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>
#include <type_traits>

#include "platform/plat_random.h"
#include "qelnumerics/internal/moments.h"
#include "qelnumerics/internal/scaled.h"
#include "qelnumerics/Qel_math1.h"
#include "qelnumerics/Qel_vector.h"
#include "qelnumerics/internal/crc.h"

namespace Qel_vector {

using namespace plat;
using Qel_qelbase::ComponentMessage;

namespace {

namespace scaled = qelnumerics_internal::scaled;

// ---- Doubles far from 1 ----
// Sums of squares and products of Doubles overflow from about 1e154 and lose digits below
// about 1e-146, though the mean, deviation or correlation they give is an ordinary number.
// Where the plain sums show that, the sums are made again over the values moved by the
// power of two that brings the largest to [1, 2), and the result is moved back: exact, so
// data moved by 2^e give the plain result of the unmoved data moved by 2^e. Integers never
// need it (their squares are at most 2^64).

// A plain sum of squares that no square left the range of, so far as its last place shows.
bool SquaresFit(double s) { return s >= scaled::TinySum && s <= scaled::Largest; }

// Takes the plain shifted sums first. The moved sums are made only when the sum overflowed or the
// squares left the range, and with fewer than three values the variance is not checked.
void MeanVarOfDoubles(std::span<const double> x, double& Mean, double& Variance) {
  qelnumerics_internal::TShiftedSums sums;
  sums.AddRun(x.data(), x.size());
  Mean = sums.Mean();
  Variance = sums.Variance();
  const bool meanFits = std::isfinite(sums.Sum);
  const bool varianceFits = sums.n < 3 || (SquaresFit(sums.Q) && std::isfinite(sums.S * sums.S));
  if (meanFits && varianceFits) return;
  const int e = scaled::Exponent(x.data(), x.size());
  if (e == 0) return;  // nothing to move, or values that are not finite
  qelnumerics_internal::TShiftedSums moved;
  for (const double v : x) moved.Add(std::ldexp(v, -e));
  // The mean is moved back by 2^e and the variance by 2^(2e). Values near 1e200, for instance, are
  // first moved into [1, 2).
  if (!meanFits) Mean = std::ldexp(moved.Mean(), e);
  if (!varianceFits) Variance = std::ldexp(moved.Variance(), 2 * e);
}

// Whether PearsonFromSums can be taken from the plain sums: the squares fit and so does
// the product of the two sums of squared deviations.
bool PairSumsFit(const qelnumerics_internal::TShiftedPairSums& p) {
  if (!SquaresFit(p.Sxx) || !SquaresFit(p.Syy) || !std::isfinite(p.Qxy())) return false;
  const double qx = p.Qxx(), qy = p.Qyy();
  // A zero sum of squared deviations needs no product. A nonzero product must be normal and below
  // the limit, so that PearsonFromSums neither overflows nor loses digits.
  if (qx == 0 || qy == 0) return true;
  const double product = std::fabs(qx * qy);
  return product >= DBL_MIN && product <= scaled::Largest;
}

// The sums of TShiftedPairSums::Add over the pairs (x[i] Fx, y[i] Fy), n >= 1, taken in
// registers: Fx and Fy are 1 or powers of two that move every value exactly.
qelnumerics_internal::TShiftedPairSums PairSums(const double* x, const double* y, size_t n, double Fx, double Fy) {
  // Every value is taken relative to the first pair, so deviations stay small for data far from
  // zero. n must be at least 1, since x[0] and y[0] are read.
  const double shiftX = x[0] * Fx, shiftY = y[0] * Fy;
  double sumX = 0, sumY = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  for (size_t i = 0; i < n; ++i) {
    const double a = x[i] * Fx, b = y[i] * Fy;
    sumX += a;
    sumY += b;
    const double dx = a - shiftX, dy = b - shiftY;
    sx += dx;
    sy += dy;
    sxx += dx * dx;
    syy += dy * dy;
    sxy += dx * dy;
  }
  qelnumerics_internal::TShiftedPairSums p;
  p.n = static_cast<int64_t>(n);
  p.ShiftX = shiftX;
  p.ShiftY = shiftY;
  p.SumX = sumX;
  p.SumY = sumY;
  p.Sx = sx;
  p.Sy = sy;
  p.Sxx = sxx;
  p.Syy = syy;
  p.Sxy = sxy;
  return p;
}

double PearsonOfDoubles(std::span<const double> x, std::span<const double> y) {
  const qelnumerics_internal::TShiftedPairSums sums = PairSums(x.data(), y.data(), x.size(), 1, 1);
  if (PairSumsFit(sums)) return PearsonFromSums(sums);
  // Each vector moved on its own, by a power of two that brings its largest magnitude to
  // [1, 2): the correlation does not change with the units.
  const int ex = scaled::Exponent(x.data(), x.size()), ey = scaled::Exponent(y.data(), y.size());
  // Exponents of 0 mean nothing can be moved, and the plain sums give the result.
  if (ex == 0 && ey == 0) return PearsonFromSums(sums);
  if (ex <= -DBL_MAX_EXP || ey <= -DBL_MAX_EXP) {
    // Values all below 2^-1023, whose factor 2^-e would itself overflow.
    qelnumerics_internal::TShiftedPairSums moved;
    for (size_t i = 0; i < x.size(); ++i) moved.Add(std::ldexp(x[i], -ex), std::ldexp(y[i], -ey));
    return PearsonFromSums(moved);
  }
  // Otherwise the factors are exact powers of two and are folded into the one pass of PairSums.
  return PearsonFromSums(PairSums(x.data(), y.data(), x.size(), std::ldexp(1.0, -ex), std::ldexp(1.0, -ey)));
}

}  // namespace

// ---- Construction and copying ----------------------------------------------------------------

template <typename T>
TVectorOf<T>::TVectorOf(TComponent* AOwner) : TComponent(AOwner) {
  try {
    // A new vector starts with one zero element.
    FVec.assign(1, T{0});
  } catch (const std::bad_alloc&) {
    Error("not enough memory on heap");
  }
}

template <typename T>
void TVectorOf<T>::Assign(TPersistent* Source) {
  // Copies the storage, element count, empty flag and both event handlers. Assigning a vector to
  // itself returns at once, and any other source goes to TComponent::Assign.
  if (auto* src = dynamic_cast<TVectorOf<T>*>(Source)) {
    if (src == this) return;
    try {
      // The storage is copied first, so a failed allocation throws through Error before the count
      // or flags change.
      FVec = src->FVec;
    } catch (const std::bad_alloc&) {
      Error("not enough memory");
    }
    FNElem = src->FNElem;
    FIsEmpty = src->FIsEmpty;
    OnChange = src->OnChange;
    OnSortExchange = src->OnSortExchange;
    return;
  }
  TComponent::Assign(Source);
}

template <typename T>
void TVectorOf<T>::AssignTo(TPersistent* Dest) {
  if (auto* dst = dynamic_cast<TVectorOf<T>*>(Dest)) {
    // Hands the copy to Dest->Assign, so both directions share one path.
    dst->Assign(this);
    return;
  }
  TComponent::AssignTo(Dest);
}

template <typename T>
void TVectorOf<T>::Error(const std::string& Reason) const {
  // Always throws, so no caller continues past an Error call.
  throw EQELVectorError(ComponentMessage(this, Reason));
}

template <typename T>
void TVectorOf<T>::RequireVector(const void* Vec, const char* Routine) const {
  // Only a null pointer is refused; the vector's size is not checked here.
  if (!Vec) Error(std::string("missing vector argument in ") + Routine);
}

// ---- Size, elements, events, ranges ---------------------------------------------------------------

template <typename T>
void TVectorOf<T>::SetNrOfElem(int32_t NE) {
  // A count of zero or below is ignored without notice.
  if (NE > 0 && NE != FNElem) Resize(NE);
}

template <typename T>
bool TVectorOf<T>::Resize(int32_t NE) {
  // Resizing to the same size returns true without firing OnChange. A count of zero or below
  // returns false and changes nothing.
  if (NE == FNElem) return true;
  if (NE <= 0) return false;
  try {
    // Added elements are zero and shrinking drops the tail. FNElem is set only after the storage
    // succeeded.
    FVec.resize(static_cast<size_t>(NE), T{0});
  } catch (const std::bad_alloc&) {
    Error("not enough memory");
  }
  FNElem = NE;
  Changed();
  return true;
}

template <typename T>
void TVectorOf<T>::SetVal(int32_t Ix, T Value) {
  // Positions outside 1..FNElem are ignored without notice. Every accepted call fires OnChange, so
  // a loop over n elements fires it n times.
  if (Ix < 1 || Ix > FNElem) return;
  FVec[static_cast<size_t>(Ix - 1)] = Value;
  FIsEmpty = false;
  Changed();
}

template <typename T>
void TVectorOf<T>::Changed() {
  if (OnChange) OnChange(this);
}

template <typename T>
void TVectorOf<T>::SortExchange(uint8_t ExchgWhat, int32_t index1, int32_t index2, int32_t first, int32_t last) {
  if (OnSortExchange) OnSortExchange(this, ExchgWhat, index1, index2, first, last);
}

template <typename T>
void TVectorOf<T>::MakeValidElemRange(int32_t& LowElem, int32_t& HighElem) const {
  // The pair 0, 0 means the whole vector. Otherwise both ends are clamped and then ordered: with
  // 10 elements, (12, 3) becomes (10, 3) and then (3, 10), and (0, 5) becomes (1, 5).
  if (LowElem == 0 && HighElem == 0) {
    LowElem = 1;
    HighElem = FNElem;
    return;
  }
  LowElem = std::clamp(LowElem, 1, FNElem);
  HighElem = std::clamp(HighElem, 1, FNElem);
  if (HighElem < LowElem) std::swap(LowElem, HighElem);
}

// ---- Length, two-value test, checksum -------------------------------------------------------------

template <typename T>
double TVectorOf<T>::CalcVecLeng() const {
  double s = 0;
  // Squares are summed in Double for both element types, with no moving by powers of two.
  for (T v : FVec) s += SquareOf(v);
  return std::sqrt(s);
}

template <typename T>
bool TVectorOf<T>::IsDichotomous(T& v1, T& v2) const {
  // Returns true when the vector holds at most two distinct values; a constant vector gives v1
  // equal to v2. Fewer than two elements return false with both values zero.
  v1 = v2 = T{0};
  if (FNElem < 2) return false;
  const std::span<const T> x(FVec);
  const size_t last = x.size() - 1;
  v1 = v2 = x[0];
  size_t pos = 0;
  while (pos < last && x[pos] == v1) ++pos;
  // For example, (5, 5, 7, 5) stops at position 2 with v2 = 7, and the last value 5 then passes
  // the check, giving true.
  if (x[pos] != v1) v2 = x[pos];
  while (pos < last) {
    ++pos;
    if (x[pos] != v1 && x[pos] != v2) return false;
  }
  return true;
}

template <typename T>
std::string TVectorOf<T>::CRCofData() const {
  return qelnumerics_internal::CRCofValues(std::span<const T>(FVec));
}

// ---- Arithmetic and copies -------------------------------------------------------------------------

template <typename T>
void TVectorOf<T>::Add(const TVectorOf* OtherVec) {
  RequireVector(OtherVec, "Add");
  // Sizes must match or Error throws; elements are added pairwise with WrapAdd.
  if (OtherVec->FNElem != FNElem) Error("vectors have different dimensions");
  for (size_t i = 0; i < FVec.size(); ++i) FVec[i] = WrapAdd(FVec[i], OtherVec->FVec[i]);
  Changed();
}

template <typename T>
void TVectorOf<T>::Subtract(const TVectorOf* OtherVec) {
  RequireVector(OtherVec, "Subtract");
  if (OtherVec->FNElem != FNElem) Error("vectors have different dimensions");
  for (size_t i = 0; i < FVec.size(); ++i) FVec[i] = WrapSub(FVec[i], OtherVec->FVec[i]);
  Changed();
}

template <typename T>
void TVectorOf<T>::SMult(T scalar) {
  // Every element is multiplied by scalar with WrapMul.
  for (T& v : FVec) v = WrapMul(v, scalar);
  Changed();
}

template <typename T>
void TVectorOf<T>::AbsVal() {
  for (T& v : FVec) v = WrapAbs(v);
  Changed();
}

template <typename T>
void TVectorOf<T>::Fill(T value) {
  std::fill(FVec.begin(), FVec.end(), value);
  // Fill marks the vector as not empty, while Clear below zeros it and marks it empty.
  FIsEmpty = false;
  Changed();
}

template <typename T>
void TVectorOf<T>::Clear() {
  std::fill(FVec.begin(), FVec.end(), T{0});
  FIsEmpty = true;
  Changed();
}

template <typename T>
void TVectorOf<T>::Mirror() {
  std::reverse(FVec.begin(), FVec.end());
  Changed();
}

template <typename T>
void TVectorOf<T>::Clone(const TVectorOf* VecSource) {
  RequireVector(VecSource, "Clone");
  // Resize then SetVal for each element, so OnChange fires once per element and once more at the
  // end.
  Resize(VecSource->FNElem);
  for (int32_t i = 1; i <= FNElem; ++i) SetVal(i, VecSource->GetVal(i));
  Changed();
}

template <typename T>
void TVectorOf<T>::CopyFrom(const TVectorOf* VecSource, int32_t SourceElemLo, int32_t SourceElemHi, int32_t DestElem) {
  RequireVector(VecSource, "CopyFrom");
  const int32_t n = VecSource->FNElem;
  // The source range is clamped to the source's own size and put in order.
  int32_t lo = std::clamp(SourceElemLo, 1, n);
  int32_t hi = std::clamp(SourceElemHi, 1, n);
  if (hi < lo) std::swap(lo, hi);
  // A copy within this vector reads the source range before writing any of it.
  std::vector<T> buffer;
  std::span<const T> src = VecSource->RangeView(lo, hi);
  if (VecSource == this) {
    buffer.assign(src.begin(), src.end());
    src = buffer;
  }
  for (size_t k = 0; k < src.size(); ++k) {
    const int64_t pos = int64_t{DestElem} + static_cast<int64_t>(k);
    // Destination positions outside 1..FNElem are skipped. DestElem -1 with four source values
    // writes only positions 1 and 2.
    if (pos >= 1 && pos <= FNElem) SetVal(static_cast<int32_t>(pos), src[k]);
  }
  Changed();
}

template <typename T>
void TVectorOf<T>::CopyToArray(std::vector<T>& DestArray, int32_t LowElem, int32_t HighElem) const {
  const std::span<const T> r = ValidRange(LowElem, HighElem);
  // DestArray is replaced by the valid part of the requested range.
  DestArray.assign(r.begin(), r.end());
}

template <typename T>
void TVectorOf<T>::CopyFromArray(std::span<const T> SrcArray, int32_t Elem) {
  for (size_t i = 0; i < SrcArray.size(); ++i) {
    const int64_t pos = int64_t{Elem} + static_cast<int64_t>(i);
    // Writing starts at position Elem and stops at the vector's end. Positions below 1 are
    // skipped, as in CopyFrom.
    if (pos > FNElem) break;
    if (pos >= 1) SetVal(static_cast<int32_t>(pos), SrcArray[i]);
  }
}

template <typename T>
void TVectorOf<T>::ShuffleElems() {
  // Reseeds, then makes FNElem swaps of two random positions, used directly as 0-based indexes
  // into the storage.
  Randomize();
  for (int32_t k = 0; k < FNElem; ++k) {
    const auto i = static_cast<size_t>(Random(FNElem));
    const auto j = static_cast<size_t>(Random(FNElem));
    std::swap(FVec[i], FVec[j]);
  }
}

// ---- Statistics --------------------------------------------------------------------------------------

template <typename T>
T TVectorOf<T>::Sum(int32_t LowElem, int32_t HighElem) const {
  return SumOf(ValidRange(LowElem, HighElem));
}

template <typename T>
void TVectorOf<T>::MeanVar(int32_t LowElem, int32_t HighElem, double& Mean, double& Variance) const {
  // Double data go through the moved-sum path for values far from 1; Integers use the plain sums.
  if constexpr (std::is_same_v<T, double>)
    MeanVarOfDoubles(ValidRange(LowElem, HighElem), Mean, Variance);
  else
    MeanVarOf(ValidRange(LowElem, HighElem), Mean, Variance);
}

template <typename T>
void TVectorOf<T>::MinMax(int32_t LowElem, int32_t HighElem, T& Minimum, T& Maximum) const {
  int32_t minIx, maxIx;
  MinMax(LowElem, HighElem, Minimum, Maximum, minIx, maxIx);
}

template <typename T>
void TVectorOf<T>::MinMax(int32_t LowElem, int32_t HighElem, T& Minimum, T& Maximum, int32_t& MinIx,
                          int32_t& MaxIx) const {
  MakeValidElemRange(LowElem, HighElem);
  // Extremes start from the first element (not from a large sentinel), so every value can be one.
  size_t minAt, maxAt;
  MinMaxOf(RangeView(LowElem, HighElem), Minimum, Maximum, minAt, maxAt);
  // MinMaxOf gives offsets into the range, and adding LowElem turns them into 1-based positions.
  MinIx = LowElem + static_cast<int32_t>(minAt);
  MaxIx = LowElem + static_cast<int32_t>(maxAt);
}

template <typename T>
std::vector<T> TVectorOf<T>::SortedRange(int32_t LowElem, int32_t HighElem) const {
  const std::span<const T> r = ValidRange(LowElem, HighElem);
  std::vector<T> s;
  try {
    s.assign(r.begin(), r.end());
  } catch (const std::bad_alloc&) {
    Error("not enough memory on heap");
  }
  Qel_math1::SortArray(std::span<T>(s), true);
  return s;
}

template <typename T>
T TVectorOf<T>::Mode(int32_t LowElem, int32_t HighElem) const {
  const std::vector<T> s = SortedRange(LowElem, HighElem);
  return ModeOfSorted(std::span<const T>(s));
}

template <typename T>
double TVectorOf<T>::Percentile(double prob, int32_t LowElem, int32_t HighElem) const {
  // Each call sorts its own copy, so several percentiles cost several sorts.
  const std::vector<T> s = SortedRange(LowElem, HighElem);
  return PercentileOfSorted(std::span<const T>(s), prob);
}

template <typename T>
bool TVectorOf<T>::Quartiles(int32_t LowElem, int32_t HighElem, double& Q1, double& Q2, double& Q3) const {
  // Always returns true.
  Q1 = Q2 = Q3 = 0;
  const std::vector<T> s = SortedRange(LowElem, HighElem);
  QuartilesOfSorted(std::span<const T>(s), Q1, Q2, Q3);
  return true;
}

template <typename T>
double TVectorOf<T>::GeometricMean(int32_t LowElem, int32_t HighElem) const {
  const std::span<const T> r = ValidRange(LowElem, HighElem);
  // Any negative value throws, even after a zero has been seen. A zero makes the result 0, and
  // otherwise the exponential of the mean logarithm is returned: 2 and 8 give ln 16 / 2 = ln 4, so
  // 4.
  bool zero = false;
  double s = 0;
  for (T v : r) {
    if (v < 0) Error("negative argument passed to GeometricMean");
    if (v == 0)
      zero = true;
    else
      s += std::log(static_cast<double>(v));
  }
  return zero ? 0 : std::exp(s / static_cast<double>(r.size()));
}

template <typename T>
double TVectorOf<T>::HarmonicMean(int32_t LowElem, int32_t HighElem) const {
  const std::span<const T> r = ValidRange(LowElem, HighElem);
  double s = 0;
  for (T v : r) {
    // Any value of zero or below throws. For example, 1 and 3 give 2 / (1 + 1/3) = 1.5.
    if (v <= 0) Error("negative or zero argument passed to HarmonicMean");
    s += 1 / static_cast<double>(v);
  }
  return static_cast<double>(r.size()) / s;
}

template <typename T>
void TVectorOf<T>::SkewKurtIntern(int32_t LowElem, int32_t HighElem, double& Skewness, double& Kurtosis,
                                  int32_t& NumData) const {
  const std::span<const T> r = ValidRange(LowElem, HighElem);
  NumData = static_cast<int32_t>(r.size());
  SkewKurtOf(r, Skewness, Kurtosis);
}

template <typename T>
void TVectorOf<T>::SkewKurt(int32_t LowElem, int32_t HighElem, double& Skewness, double& Kurtosis) const {
  int32_t n;
  SkewKurtIntern(LowElem, HighElem, Skewness, Kurtosis, n);
}

template <typename T>
void TVectorOf<T>::SkewKurtSample(int32_t LowElem, int32_t HighElem, double& Skewness, double& Kurtosis) const {
  int32_t n;
  double g1, g2;
  SkewKurtIntern(LowElem, HighElem, g1, g2, n);
  // Fewer than four values give zero skewness and kurtosis.
  if (n < 4) {
    Skewness = Kurtosis = 0;
    return;
  }
  SampleSkewKurt(g1, g2, n, Skewness, Kurtosis);
}

// ---- Two vectors ------------------------------------------------------------------------------------

template <typename T>
T TVectorOf<T>::DotProduct(const TVectorOf* OtherVec) const {
  RequireVector(OtherVec, "DotProduct");
  if (OtherVec->FNElem != FNElem) Error("vectors have different dimensions");
  T s = 0;
  // Sizes must match or Error throws; products and the sum wrap as in Add.
  for (size_t i = 0; i < FVec.size(); ++i) s = WrapAdd(s, WrapMul(FVec[i], OtherVec->FVec[i]));
  return s;
}

template <typename T>
double TVectorOf<T>::EuclideanDistance(const TVectorOf* OtherVec) const {
  RequireVector(OtherVec, "EuclideanDistance");
  if (OtherVec->FNElem != FNElem) throw EQELVectorError("EuclideanDistance: dimensions of vectors do not match");
  double s = 0;
  // Squared differences are summed in Double.
  for (size_t i = 0; i < FVec.size(); ++i) s += SquaredDiff(FVec[i], OtherVec->FVec[i]);
  if constexpr (std::is_same_v<T, double>) {
    // Squares that left the range: the sum again, over the differences moved by a power of two.
    if (!SquaresFit(s) && !std::isnan(s)) return scaled::Distance(FVec.data(), OtherVec->FVec.data(), FVec.size());
  }
  return std::sqrt(s);
}

template <typename T>
double TVectorOf<T>::PearsonCorrCoeff(const TVectorOf* OtherVec) const {
  RequireVector(OtherVec, "PearsonCorrCoeff");
  // Mismatched sizes or fewer than two elements return 0 rather than throwing.
  if (OtherVec->FNElem != FNElem || FNElem < 2) return 0;
  if constexpr (std::is_same_v<T, double>) {
    return PearsonOfDoubles(FVec, OtherVec->FVec);
  } else {
    qelnumerics_internal::TShiftedPairSums sums;
    // Integers are converted to Double and need no moving, since their squares fit.
    for (size_t i = 0; i < FVec.size(); ++i)
      sums.Add(static_cast<double>(FVec[i]), static_cast<double>(OtherVec->FVec[i]));
    return PearsonFromSums(sums);
  }
}

// ---- Search and sorting --------------------------------------------------------------------------

template <typename T>
int32_t TVectorOf<T>::Find(int32_t LowElem, int32_t HighElem, T value) const {
  MakeValidElemRange(LowElem, HighElem);
  const int64_t at = FindNearest(RangeView(LowElem, HighElem), value);
  // FindNearest gives an offset into the range or a negative value; the offset becomes a 1-based
  // position, and a negative value gives 0.
  return at < 0 ? 0 : LowElem + static_cast<int32_t>(at);
}

template <typename T>
int32_t TVectorOf<T>::FindInSortedVector(bool Ascending, T Value) const {
  // The 0-based result of FindInSorted over the whole vector becomes 1-based.
  return static_cast<int32_t>(FindInSorted(std::span<const T>(FVec), Ascending, Value)) + 1;
}

template <typename T>
void TVectorOf<T>::SortElems(bool Ascending, int32_t RangeFirst, int32_t RangeLast) {
  // Unlike MakeValidElemRange, the ends are ordered before they are clamped. A range of one
  // element returns without firing OnChange.
  if (RangeFirst == 0 && RangeLast == 0) {
    RangeFirst = 1;
    RangeLast = FNElem;
  } else {
    if (RangeLast < RangeFirst) std::swap(RangeFirst, RangeLast);
    RangeFirst = std::clamp(RangeFirst, 1, FNElem);
    RangeLast = std::clamp(RangeLast, 1, FNElem);
  }
  if (RangeLast <= RangeFirst) return;
  const std::span<T> r =
      std::span<T>(FVec).subspan(static_cast<size_t>(RangeFirst - 1), static_cast<size_t>(RangeLast - RangeFirst + 1));
  // With a handler set, each exchange is reported with its two 1-based positions and ExchgWhat 0.
  if (OnSortExchange)
    CombSort(r, Ascending, [this, RangeFirst](size_t i, size_t j) {
      SortExchange(0, RangeFirst + static_cast<int32_t>(i), RangeFirst + static_cast<int32_t>(j), 0, 0);
    });
  else
    CombSort(r, Ascending);
  Changed();
}

// Only Double and int32_t elements get definitions of these members.
template class TVectorOf<double>;
template class TVectorOf<int32_t>;

}  // namespace Qel_vector
