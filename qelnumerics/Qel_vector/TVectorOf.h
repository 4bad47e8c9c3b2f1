// TVectorOf<T>: what TVector (T = double) and TIntVector (T = int32_t) have in common,
// written once. Included by qelnumerics/Qel_vector.h; use the two classes, not this one.
//
// A vector holds NrOfElem >= 1 elements, 1-based, contiguous. Reads outside 1..NrOfElem
// give 0 and writes there are ignored. Ranges (LowElem, HighElem) follow
// MakeValidElemRange unless a routine says otherwise. "Fires" means OnChange is called
// once at the end; SetVal fires once per element written.
//
// Vector arguments must be given: a null one raises EQELVectorError with the component
// message "missing vector argument in <routine>".
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/plat_classes.h"
#include "qelcore/Qel_qelbase.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_vector {

// The module's exception; its messages are component messages.
class EQELVectorError : public Qel_qelbase::EQELError {
 public:
  using Qel_qelbase::EQELError::EQELError;
};

template <typename T>
class TVectorOf : public plat::TComponent {
 public:
  using TElem = T;

  // One element of value 0, IsEmpty true. Raises EQELVectorError "not enough memory on
  // heap" when the storage cannot be had.
  explicit TVectorOf(plat::TComponent* AOwner = nullptr);

  // From a vector of the same element type: size, IsEmpty, elements and both event
  // handlers; fires nothing. Other sources go to the platform's Assign (EConvertError).
  void Assign(plat::TPersistent* Source) override;

  // ---- Size and elements ----

  int32_t NrOfElem() const { return FNElem; }
  // Ignored for NE <= 0 or NE = NrOfElem; otherwise Resize(NE).
  void SetNrOfElem(int32_t NE);
  // NE elements: existing ones kept, added ones 0. NE = NrOfElem: true, no event; NE <= 0:
  // false, nothing changes; otherwise fires and gives true. IsEmpty is left alone. Raises
  // EQELVectorError "not enough memory" (the vector unchanged) when memory runs out.
  bool Resize(int32_t NE);

  // The element at Ix (1-based); 0 outside 1..NrOfElem.
  T GetVal(int32_t Ix) const { return Ix >= 1 && Ix <= FNElem ? FVec[static_cast<size_t>(Ix - 1)] : T{0}; }
  // Stores Value at Ix, clears IsEmpty and fires; ignored outside 1..NrOfElem.
  void SetVal(int32_t Ix, T Value);
  T Elem(int32_t Ix) const { return GetVal(Ix); }
  void SetElem(int32_t Ix, T Value) { SetVal(Ix, Value); }

  // Whether data was entered: true after construction and Clear, false after element
  // writes, fills and loads; the application may set it.
  bool IsEmpty() const { return FIsEmpty; }
  void SetIsEmpty(bool Value) { FIsEmpty = Value; }

  // ---- Events ----

  // Calls OnChange(this) when assigned.
  void Changed();
  // Calls OnSortExchange(this, ...) when assigned; the sorts pass ExchgWhat 0, the two
  // exchanged positions, and 0 as first and last.
  void SortExchange(uint8_t ExchgWhat, int32_t index1, int32_t index2, int32_t first, int32_t last);

  // ---- Ranges ----

  // (0, 0) becomes (1, NrOfElem); otherwise each bound is clamped into 1..NrOfElem and a
  // reversed pair exchanged: (7, 3) gives (3, 7), (5, 0) gives (1, 5).
  void MakeValidElemRange(int32_t& LowElem, int32_t& HighElem) const;

  // ---- Length, two-value test, checksum ----

  // Euclidean length (Integer squares formed in 64 bits).
  double CalcVecLeng() const;
  double Leng() const { return CalcVecLeng(); }
  // True when the elements take at most two distinct values, returned in v1 (that of
  // element 1) and v2 (v1 again when all are equal); false for a single element, with
  // v1 = v2 = 0.
  bool IsDichotomous(T& v1, T& v2) const;
  // The checksum text of elements 1..NrOfElem (internal/crc.h): 64 hexadecimal digits
  // for TVector, 32 for TIntVector.
  std::string CRCofData() const;

  // ---- Arithmetic and copies ----

  // Element-wise Self := Self + OtherVec (Self - OtherVec); fires. Raises EQELVectorError
  // "vectors have different dimensions" when the sizes differ.
  void Add(const TVectorOf* OtherVec);
  void Subtract(const TVectorOf* OtherVec);
  // Every element times scalar; fires.
  void SMult(T scalar);
  // Every element made non-negative; fires.
  void AbsVal();
  // Every element := value, IsEmpty false; fires.
  void Fill(T value);
  // Every element := 0, IsEmpty true; fires.
  void Clear();
  // Reverses the order of the elements; fires.
  void Mirror();
  // Resizes to the source's size and copies it element by element with SetVal, then fires
  // once more.
  void Clone(const TVectorOf* VecSource);
  // Copies source elements SourceElemLo..SourceElemHi (each clamped into the source, then
  // exchanged when reversed; (0, 0) is element 1) with SetVal to DestElem onwards; positions
  // outside this vector are skipped; fires at the end. The source may be this vector.
  void CopyFrom(const TVectorOf* VecSource, int32_t SourceElemLo, int32_t SourceElemHi, int32_t DestElem);
  // DestArray becomes the elements of the range, from index 0. No event.
  void CopyToArray(std::vector<T>& DestArray, int32_t LowElem, int32_t HighElem) const;
  // SrcArray[i] written with SetVal to position Elem + i; positions outside are skipped.
  void CopyFromArray(std::span<const T> SrcArray, int32_t Elem);
  // Reseeds the platform's generator from the clock, then NrOfElem times exchanges two
  // positions drawn uniformly. No event.
  void ShuffleElems();

  // ---- Statistics of a range ----

  // Sum in the element type (Integers wrap at 32 bits).
  T Sum(int32_t LowElem, int32_t HighElem) const;
  // Mean and variance; the variance is 1 for fewer than 3 elements (see VarianceFromSums).
  // Doubles of any magnitude: where a sum would leave the range of Double, the sums are
  // taken over the values moved by a power of two and the results moved back (a variance
  // beyond the range is infinity; one below it is rounded).
  void MeanVar(int32_t LowElem, int32_t HighElem, double& Mean, double& Variance) const;
  // Smallest and largest element and their positions (first occurrence on ties).
  void MinMax(int32_t LowElem, int32_t HighElem, T& Minimum, T& Maximum) const;
  void MinMax(int32_t LowElem, int32_t HighElem, T& Minimum, T& Maximum, int32_t& MinIx, int32_t& MaxIx) const;
  // The value of the longest run of equal values, the smallest on ties, the smallest
  // value when all differ. The order statistics (Mode, Percentile, Quartiles) sort a copy
  // with Qel_math1::SortArray, which adds to ProcStat; a copy that cannot be had raises
  // EQELVectorError "not enough memory on heap".
  T Mode(int32_t LowElem, int32_t HighElem) const;
  // The prob-th percentile (prob in percent, clamped into 0..100), interpolated linearly.
  double Percentile(double prob, int32_t LowElem, int32_t HighElem) const;
  // Quartiles at (n + 1) p, interpolated; always true (the vector always has data).
  bool Quartiles(int32_t LowElem, int32_t HighElem, double& Q1, double& Q2, double& Q3) const;
  // exp(mean of ln x); 0 when an element is 0. A negative element raises EQELVectorError
  // "negative argument passed to GeometricMean".
  double GeometricMean(int32_t LowElem, int32_t HighElem) const;
  // n / (sum of 1/x). An element of 0 or less raises EQELVectorError "negative or zero
  // argument passed to HarmonicMean".
  double HarmonicMean(int32_t LowElem, int32_t HighElem) const;
  // Moment skewness and excess kurtosis; both 0 for fewer than 4 elements or no spread.
  void SkewKurt(int32_t LowElem, int32_t HighElem, double& Skewness, double& Kurtosis) const;
  // The same corrected for sample size.
  void SkewKurtSample(int32_t LowElem, int32_t HighElem, double& Skewness, double& Kurtosis) const;
  // The worker of both; NumData gets the range length.
  void SkewKurtIntern(int32_t LowElem, int32_t HighElem, double& Skewness, double& Kurtosis, int32_t& NumData) const;

  // ---- Two vectors ----

  // Sum of the products (Integers wrap). Raises EQELVectorError "vectors have different
  // dimensions" when the sizes differ.
  T DotProduct(const TVectorOf* OtherVec) const;
  // Euclidean distance. Raises EQELVectorError "EuclideanDistance: dimensions of vectors
  // do not match" (no component prefix) when the sizes differ. Like MeanVar and
  // PearsonCorrCoeff, right for Doubles whose squares leave the range of Double.
  double EuclideanDistance(const TVectorOf* OtherVec) const;
  // Pearson correlation coefficient; 0 for different sizes, fewer than 2 elements or a
  // vector without spread.
  double PearsonCorrCoeff(const TVectorOf* OtherVec) const;

  // ---- Search and sorting ----

  // Position of the element nearest to value (first on ties); 0 when no distance is below
  // 1.7e308.
  int32_t Find(int32_t LowElem, int32_t HighElem, T value) const;
  // Binary search in a vector sorted ascending (or descending): the position of an equal
  // element met on the way, else of the nearer neighbour (the upper one on ties).
  int32_t FindInSortedVector(bool Ascending, T Value) const;
  // Comb sort of the range in place. (0, 0) is the whole vector; otherwise the bounds are
  // exchanged when reversed, then clamped. Fires OnSortExchange for each exchange and
  // OnChange once, unless the range holds a single element (nothing fires).
  void SortElems(bool Ascending, int32_t RangeFirst, int32_t RangeLast);

  plat::TNotifyEvent OnChange;
  Qel_qelbase::TSortExchgEvent OnSortExchange;

 protected:
  void AssignTo(plat::TPersistent* Dest) override;

  // The elements of a valid range (1-based bounds).
  std::span<const T> RangeView(int32_t LowElem, int32_t HighElem) const {
    return std::span<const T>(FVec).subspan(static_cast<size_t>(LowElem - 1),
                                            static_cast<size_t>(HighElem - LowElem + 1));
  }
  // The valid range of (LowElem, HighElem).
  std::span<const T> ValidRange(int32_t LowElem, int32_t HighElem) const {
    MakeValidElemRange(LowElem, HighElem);
    return RangeView(LowElem, HighElem);
  }
  // An ascending copy of the valid range, sorted with Qel_math1::SortArray.
  std::vector<T> SortedRange(int32_t LowElem, int32_t HighElem) const;
  // Raises EQELVectorError with the component message of Reason.
  [[noreturn]] void Error(const std::string& Reason) const;
  // Raises the error of a missing vector argument unless Vec is given.
  void RequireVector(const void* Vec, const char* Routine) const;

  int32_t FNElem = 1;
  bool FIsEmpty = true;
  std::vector<T> FVec;
};

extern template class TVectorOf<double>;
extern template class TVectorOf<int32_t>;

}  // namespace Qel_vector

QEL_API_END
