// Sorting, selection and exchange routines of module Qel_math1.
#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "qelnumerics/Qel_math1.h"
#include "qelnumerics/internal/combpass.h"

using Qel_qelbase::TVarKind;

namespace Qel_math1 {

namespace {

// One comb-sort pass; true when it exchanged anything. Long gaps go in blocks of gap pairs
// through the shared kernel, which gives the result of the pair-by-pair pass.
template <class T, bool Ascending>
bool CombPass(T* d, size_t n, size_t gap) {
  constexpr size_t kMinBlock = 16;
  if (gap < kMinBlock) {
    bool swapped = false;
    // Blocks this short cost more than they save; by these last passes few pairs exchange.
    for (size_t i = 0; i + gap < n; ++i) {
      const T a = d[i];
      const T b = d[i + gap];
      if (Ascending ? (a > b) : (a < b)) {
        d[i] = b;
        d[i + gap] = a;
        swapped = true;
      }
    }
    return swapped;
  }
  return qelnumerics_internal::CombPassBlocks<T, Ascending>(d, n, gap);
}

template <class T>
void CombSort(T* d, size_t n, bool ascending) {
  if (n <= 1) return;
  size_t gap = n;
  bool swapped;
  do {
    // gap / 1.3 truncated, in exact arithmetic (13 / 1.3 is 10, not 9.999...).
    gap = gap * 10 / 13;
    if (gap < 1) gap = 1;
    swapped = ascending ? CombPass<T, true>(d, n, gap) : CombPass<T, false>(d, n, gap);
    Qel_qelbase::AddProcStat(1);
  } while (gap > 1 || swapped);
}

// Position (0-based) at which Value goes into the ordered array d[0..n-1], or -1.
template <class T>
int64_t SortInto(T* d, size_t n, T Value, bool Ascending, bool AllowDuplicates) {
  if (n == 0) return -1;
  const size_t high = n - 1;
  size_t i = 0;
  if (Ascending) {
    while (d[i] < Value && i < high) ++i;
    if (d[i] == Value && !AllowDuplicates) return -1;
    if (d[i] < Value) return -1;
  } else {
    while (d[i] > Value && i < high) ++i;
    if (d[i] == Value && !AllowDuplicates) return -1;
    if (d[i] > Value) return -1;
  }
  std::memmove(d + i + 1, d + i, (high - i) * sizeof(T));
  d[i] = Value;
  return static_cast<int64_t>(i);
}

template <class T>
void InsertAt(T* d, size_t n, T Value, int64_t Index) {
  if (Index < 0 || static_cast<uint64_t>(Index) >= n) return;
  const size_t i = static_cast<size_t>(Index);
  std::memmove(d + i + 1, d + i, (n - 1 - i) * sizeof(T));
  d[i] = Value;
}

template <class T>
T Load(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The positions j of Block[0..63] whose value lies below P, as the bits of the result
// (NaN is never below).
uint64_t BelowMask64(const double* Block, double P) {
#if !defined(__SSE2__)
  uint64_t m = 0;
  for (int j = 0; j < 64; ++j) m |= uint64_t{Block[j] < P} << j;
  return m;
#else
  const __m128d p = _mm_set1_pd(P);
  uint64_t m = 0;
  for (int t = 0; t < 64; t += 8) {
    const unsigned a = static_cast<unsigned>(_mm_movemask_pd(_mm_cmplt_pd(_mm_loadu_pd(Block + t), p)));
    const unsigned b = static_cast<unsigned>(_mm_movemask_pd(_mm_cmplt_pd(_mm_loadu_pd(Block + t + 2), p)));
    const unsigned c = static_cast<unsigned>(_mm_movemask_pd(_mm_cmplt_pd(_mm_loadu_pd(Block + t + 4), p)));
    const unsigned e = static_cast<unsigned>(_mm_movemask_pd(_mm_cmplt_pd(_mm_loadu_pd(Block + t + 6), p)));
    m |= uint64_t{a | b << 2 | c << 4 | e << 6} << t;
  }
  return m;
#endif
}

// Partition of d[L..R] around the value at m: afterwards everything left of the returned
// position is below the pivot and everything right of it at least the pivot.
//
// Each value below the pivot changes places with the first value not below it (a value in
// the leading run below the pivot changes places with itself). The comparisons are made a
// block of 64 values at a time, before any of the block moves: an exchange writes only
// the block's values already passed and the one it stands on, so the bits still tell
// which values go. Then only the values below the pivot are visited, without a branch on
// a comparison.
size_t Partition(double* d, size_t L, size_t R, size_t m) {
  std::swap(d[m], d[L]);
  const double P = d[L];
  double* first = d + L + 1;
  double* block = first;
  double* const end = d + R + 1;
  auto exchange = [&](uint64_t bits) {
    while (bits != 0) {
      double* const x = block + __builtin_ctzll(bits);
      const double v = *x;
      *x = *first;
      *first++ = v;
      bits &= bits - 1;
    }
  };
  for (; end - block >= 64; block += 64) exchange(BelowMask64(block, P));
  // The last values, fewer than a block, by branches: faster than their bits here.
  for (; block < end; ++block) {
    if (*block < P) {
      const double v = *block;
      *block = *first;
      *first++ = v;
    }
  }
  const size_t i = static_cast<size_t>(first - d);
  std::swap(d[L], d[i - 1]);
  return i - 1;
}

}  // namespace

void SortArray(std::span<double> Data, bool Ascending) { CombSort(Data.data(), Data.size(), Ascending); }

void SortArray(std::span<int32_t> Data, bool Ascending) { CombSort(Data.data(), Data.size(), Ascending); }

void SortArray(std::span<float> Data, bool Ascending) { CombSort(Data.data(), Data.size(), Ascending); }

void SortArray(void* Data, int32_t NumData, TVarKind DataType, bool Ascending) {
  if (Data == nullptr || NumData <= 1) return;
  const size_t n = static_cast<size_t>(NumData);
  switch (DataType) {
    case Qel_qelbase::rnum:
    case Qel_qelbase::dnum:
      CombSort(static_cast<double*>(Data), n, Ascending);
      break;
    case Qel_qelbase::snum:
      CombSort(static_cast<float*>(Data), n, Ascending);
      break;
    case Qel_qelbase::inum:
    case Qel_qelbase::lnum:
      CombSort(static_cast<int32_t*>(Data), n, Ascending);
      break;
    case Qel_qelbase::Bool:
    case Qel_qelbase::strg:
      break;
  }
}

int32_t SortIntoArray(std::span<double> Data, double Value, bool Ascending, bool AllowDuplicates) {
  return static_cast<int32_t>(SortInto(Data.data(), Data.size(), Value, Ascending, AllowDuplicates));
}

int32_t SortIntoArray(std::span<float> Data, float Value, bool Ascending, bool AllowDuplicates) {
  return static_cast<int32_t>(SortInto(Data.data(), Data.size(), Value, Ascending, AllowDuplicates));
}

int32_t SortIntoArray(std::span<int32_t> Data, int32_t Value, bool Ascending, bool AllowDuplicates) {
  return static_cast<int32_t>(SortInto(Data.data(), Data.size(), Value, Ascending, AllowDuplicates));
}

int32_t SortIntoArray(void* Data, int32_t NumData, TVarKind DataType, const void* Value, bool Ascending,
                      bool AllowDuplicates) {
  if (Data == nullptr || Value == nullptr || NumData <= 0) return 0;
  const size_t n = static_cast<size_t>(NumData);
  int64_t i = -1;
  switch (DataType) {
    case Qel_qelbase::rnum:
    case Qel_qelbase::dnum:
      i = SortInto(static_cast<double*>(Data), n, Load<double>(Value), Ascending, AllowDuplicates);
      break;
    case Qel_qelbase::snum:
      i = SortInto(static_cast<float*>(Data), n, Load<float>(Value), Ascending, AllowDuplicates);
      break;
    case Qel_qelbase::inum:
    case Qel_qelbase::lnum:
      i = SortInto(static_cast<int32_t*>(Data), n, Load<int32_t>(Value), Ascending, AllowDuplicates);
      break;
    case Qel_qelbase::Bool:
    case Qel_qelbase::strg:
      break;
  }
  return static_cast<int32_t>(i + 1);
}

void InsertIntoArray(std::span<double> Data, double Value, int32_t Index) {
  InsertAt(Data.data(), Data.size(), Value, Index);
}

void InsertIntoArray(std::span<float> Data, float Value, int32_t Index) {
  InsertAt(Data.data(), Data.size(), Value, Index);
}

void InsertIntoArray(std::span<int32_t> Data, int32_t Value, int32_t Index) {
  InsertAt(Data.data(), Data.size(), Value, Index);
}

void InsertIntoArray(void* Data, int32_t NumData, TVarKind DataType, const void* Value, int32_t Position) {
  if (Data == nullptr || Value == nullptr || NumData <= 0) return;
  const size_t n = static_cast<size_t>(NumData);
  const int64_t index = static_cast<int64_t>(Position) - 1;
  switch (DataType) {
    case Qel_qelbase::rnum:
    case Qel_qelbase::dnum:
      InsertAt(static_cast<double*>(Data), n, Load<double>(Value), index);
      break;
    case Qel_qelbase::snum:
      InsertAt(static_cast<float*>(Data), n, Load<float>(Value), index);
      break;
    case Qel_qelbase::inum:
    case Qel_qelbase::lnum:
      InsertAt(static_cast<int32_t*>(Data), n, Load<int32_t>(Value), index);
      break;
    case Qel_qelbase::Bool:
    case Qel_qelbase::strg:
      break;
  }
}

double QuickSelect(std::span<double> Data, int32_t k, int32_t Low, int32_t High) {
  if (High < Low || Data.empty()) return 0;
  const int64_t last = static_cast<int64_t>(Data.size()) - 1;
  const int64_t lo0 = std::max<int64_t>(Low, 0);
  const int64_t hi0 = std::min<int64_t>(High, last);
  if (hi0 < lo0) return 0;
  size_t lo = static_cast<size_t>(lo0);
  size_t hi = static_cast<size_t>(hi0);
  const size_t kk = static_cast<size_t>(std::clamp<int64_t>(k, lo0, hi0));
  double* d = Data.data();

  const double first = d[lo];
  bool allEqual = true;
  for (size_t i = lo + 1; i <= hi && allEqual; ++i) allEqual = d[i] == first;
  if (allEqual) return first;

  // hi becomes the pivot's own position (not one less): the range still shrinks, because a
  // pivot that ends at hi was strictly above every other element, and the next pivot is not.
  for (;;) {
    const size_t p = Partition(d, lo, hi, lo + (hi - lo) / 2);
    if (p > kk)
      hi = p;
    else if (p < kk)
      lo = p + 1;
    else
      return d[kk];
  }
}

bool SortSwap(double& a, double& b, bool Ascending) {
  if (Ascending ? (a < b) : (a >= b)) return false;
  std::swap(a, b);
  return true;
}

void ExChange(void* a, void* b, uint16_t Size) {
  if (a == nullptr || b == nullptr || a == b) return;
  auto* pa = static_cast<unsigned char*>(a);
  auto* pb = static_cast<unsigned char*>(b);
  std::swap_ranges(pa, pa + Size, pb);
}

}  // namespace Qel_math1
