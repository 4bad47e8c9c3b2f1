/*
 * Sorts with an index vector, shuffles and searches dynamic arrays. SortArray runs a comb sort
 * whose passes carry each element's 1-based original position along with it. ShuffleArray draws
 * positions from plat::Random. FindInArray scans linearly, optionally folding ASCII letters to
 * lower case. FindInSortedArray bisects Doubles that the caller keeps sorted and returns the
 * nearer of the two bracketing elements.
 */
#include "qelnumerics/Qel_openarrays/sort.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/plat_random.h"
#include "qelnumerics/Qel_math1.h"

namespace Qel_openarrays {

namespace {

// One comb-sort pass over the pairs (i, i + gap); the index vector follows every
// exchange. Written without a branch on the comparison, which random data would
// mispredict half of the time.
template <bool Ascending, class T>
bool IndexedCombPass(T* d, int32_t* ix, size_t n, size_t gap) {
  bool swapped = false;
  for (size_t i = 0; i + gap < n; ++i) {
    const T a = d[i], b = d[i + gap];
    const int32_t ia = ix[i], ib = ix[i + gap];
    const bool exchange = Ascending ? (a > b) : (a < b);
    d[i] = exchange ? b : a;
    d[i + gap] = exchange ? a : b;
    ix[i] = exchange ? ib : ia;
    ix[i + gap] = exchange ? ia : ib;
    swapped |= exchange;
  }
  return swapped;
}

template <class T>
int32_t IndexedCombSort(bool Ascending, std::vector<T>& Data, TIntArray& IndexVector) {
  const size_t n = Data.size();
  IndexVector.resize(n);
  // The positions are filled before the size test, so an array of one element still gets {1} while
  // the call returns -1.
  for (size_t i = 0; i < n; ++i) IndexVector[i] = static_cast<int32_t>(i + 1);
  if (n < 2) return -1;
  size_t gap = n - 1;
  for (;;) {
    // The gap shrinks by a factor of 1.3, truncated, and never goes below 1. For n = 10 the passes
    // use gaps 6, 4, 3, 2 and then 1, because the starting 9 is divided before its first use.
    gap = std::max<size_t>(static_cast<size_t>(static_cast<double>(gap) / 1.3), 1);
    const bool swapped = Ascending ? IndexedCombPass<true>(Data.data(), IndexVector.data(), n, gap)
                                   : IndexedCombPass<false>(Data.data(), IndexVector.data(), n, gap);
    // Sorting ends only when a gap-1 pass exchanges nothing, which proves every neighbouring pair
    // is in order.
    if (gap == 1 && !swapped) return 0;
  }
}

// Fisher-Yates: position k takes one of the k + 1 elements not yet placed.
template <class T>
int32_t Shuffle(std::vector<T>& Data) {
  if (Data.size() < 2) return -1;
  for (size_t k = Data.size() - 1; k > 0; --k) {
    const size_t j = static_cast<size_t>(plat::Random(static_cast<plat::Integer>(k + 1)));
    std::swap(Data[k], Data[j]);
  }
  return 0;
}

// Only A to Z are folded; every other byte, non-ASCII included, compares unchanged.
char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameFolded(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

bool ContainsFolded(std::string_view Hay, std::string_view Needle) {
  return std::search(Hay.begin(), Hay.end(), Needle.begin(), Needle.end(),
                     [](char x, char y) { return FoldAscii(x) == FoldAscii(y); }) != Hay.end();
}

}  // namespace

int32_t SortArray(bool Ascending, TDoubleArray& Data, TIntArray& IndexVector) {
  return IndexedCombSort(Ascending, Data, IndexVector);
}
int32_t SortArray(bool Ascending, TIntArray& Data, TIntArray& IndexVector) {
  return IndexedCombSort(Ascending, Data, IndexVector);
}

int32_t SortAndRemoveDuplicates(TIntArray& Data, bool Ascending) {
  if (Data.size() < 2) return -1;
  // std::unique drops only adjacent repeats, so the sort comes first to bring every duplicate
  // together. For example, {3,1,3,2,1} becomes {1,2,3} and the call returns 2.
  Qel_math1::SortArray(std::span<int32_t>(Data), Ascending);
  const size_t kept = static_cast<size_t>(std::unique(Data.begin(), Data.end()) - Data.begin());
  const int32_t removed = static_cast<int32_t>(Data.size() - kept);
  Data.resize(kept);
  return removed;
}

int32_t ShuffleArray(TIntArray& Data) { return Shuffle(Data); }
int32_t ShuffleArray(TDoubleArray& Data) { return Shuffle(Data); }

int32_t FindInArray(int32_t Key, const TIntArray& Data) {
  if (Data.empty()) return -1;
  const auto it = std::find(Data.begin(), Data.end(), Key);
  // Gives the 0-based index of the first match.
  return it == Data.end() ? -2 : static_cast<int32_t>(it - Data.begin());
}

int32_t FindInArray(const std::string& Text, const TStrArray& Data, bool IgnoreCase, bool PartOfElement) {
  if (Data.empty()) return -1;
  for (size_t i = 0; i < Data.size(); ++i) {
    const std::string& e = Data[i];
    bool match;
    if (PartOfElement)
      match = !Text.empty() && (IgnoreCase ? ContainsFolded(e, Text) : e.find(Text) != std::string::npos);
    else
      match = IgnoreCase ? SameFolded(e, Text) : e == Text;
    if (match) return static_cast<int32_t>(i);
  }
  return -2;
}

int32_t FindInSortedArray(double Value, const TDoubleArray& Data, bool Ascending) {
  const size_t n = Data.size();
  if (n == 0) return -1;
  // A NaN is in no range; let through, it would stall the bisection below.
  if (std::isnan(Value)) return -2;
  const double first = Data[0], last = Data[n - 1];
  // The ends are taken as the minimum and maximum, which holds only for sorted data.
  if (Ascending ? (Value < first || Value > last) : (Value > first || Value < last)) return -2;
  // 1-based positions lo < hi bracket the value.
  size_t lo = 1, hi = n;
  while (hi - lo > 1) {
    const size_t mid = (lo + hi) / 2;
    const double d = Data[mid - 1];
    if (d == Value) return static_cast<int32_t>(mid - 1);
    // "Not above" stands for "below", so that a NaN in unsorted data cannot stall the search.
    if (Ascending ? (Value > d) : (Value < d))
      lo = mid;
    else
      hi = mid;
  }
  // The result is the 0-based index of the closer bracketing element, and a tie goes to the higher
  // one. For Data {1,3,7} and Value 4, bisection stops with lo = 2 and hi = 3; since |3-4| <
  // |7-4|, the result is 1.
  return std::fabs(Data[lo - 1] - Value) < std::fabs(Data[hi - 1] - Value) ? static_cast<int32_t>(lo - 1)
                                                                           : static_cast<int32_t>(hi - 1);
}

}  // namespace Qel_openarrays
