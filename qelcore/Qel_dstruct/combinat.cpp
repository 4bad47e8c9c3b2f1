/*
 * Steps fixed arrays through all k-element combinations of 1..n and all orderings of 1..k, and
 * finds the closest entry in a list of numbers. Element 0 of a TCombination holds k and elements
 * 1..k hold the values. Each Next function checks its input, changes it in place to the following
 * arrangement, and gives false with nothing changed for invalid input or after the last
 * arrangement.
 */
#include <cmath>
#include <cstdlib>
#include <utility>

#include "qelcore/Qel_dstruct/Qel_dstruct_combinat.h"
#include "qelcore/Qel_univconst.h"

namespace Qel_dstruct {

namespace {

// Valid means 1 <= k <= n <= 255 with values strictly rising within 1..n.
bool IsCombination(const TCombination& C, int32_t n) {
  const int32_t k = C[0];
  if (k < 1 || n > 255 || k > n) return false;
  for (int32_t p = 1; p <= k; ++p)
    if (C[p] < 1 || C[p] > n || (p > 1 && C[p] <= C[p - 1])) return false;
  return true;
}

bool IsPermutation(const TCombination& P) {
  const int32_t k = P[0];
  if (k < 1) return false;
  std::array<bool, 256> seen{};
  for (int32_t p = 1; p <= k; ++p) {
    if (P[p] < 1 || P[p] > k || seen[P[p]]) return false;
    seen[P[p]] = true;
  }
  return true;
}

// The step on level a: positions 1..a hold the values v..k with v = k - a + 1. Changes
// nothing when it gives False.
bool PermutationStep(TCombination& P, int32_t a) {
  if (a <= 1) return false;
  const int32_t k = P[0];
  const auto v = static_cast<uint8_t>(k - a + 1);
  int32_t q = 1;
  while (P[q] != v) ++q;
  if (q != a) {
    std::swap(P[q], P[q + 1]);
    return true;
  }
  // Here v already sits at position a, so the rest advances first and v returns to position 1;
  // e.g. k=3: {2,3,1} becomes {3,2,1} by the inner step, then {1,3,2}.
  if (!PermutationStep(P, a - 1)) return false;
  for (int32_t p = a; p > 1; --p) P[p] = P[p - 1];
  P[1] = v;
  return true;
}

// Gives the first index with the smallest difference, or -1 for empty Data.
template <typename T, typename Diff>
int32_t NearestIndex(std::span<const T> Data, Diff difference) {
  double best = static_cast<double>(Qel_univconst::uc_MaxDouble);
  int32_t index = -1;
  for (size_t i = 0; i < Data.size(); ++i) {
    const double d = difference(Data[i]);
    if (d < best) {
      best = d;
      index = static_cast<int32_t>(i);
    }
  }
  return index;
}

}  // namespace

bool NextCombination(TCombination& C, int32_t n) {
  if (!IsCombination(C, n)) return false;
  const int32_t k = C[0];
  int32_t p = k;
  // Finds the rightmost value below its maximum n-k+p; e.g. n=5, {1,4,5} stops at p=1 and becomes
  // {2,3,4}.
  while (C[p] == n - k + p) {
    if (p == 1) return false;
    --p;
  }
  ++C[p];
  for (int32_t j = p + 1; j <= k; ++j) C[j] = static_cast<uint8_t>(C[j - 1] + 1);
  return true;
}

bool NextPermutation(TCombination& P) { return IsPermutation(P) && PermutationStep(P, P[0]); }

int32_t IndexOfNearestArrayValue(double x, std::span<const double> Data) {
  return NearestIndex(Data, [x](double v) { return std::fabs(v - x); });
}

int32_t IndexOfNearestArrayValue(int32_t x, std::span<const int32_t> Data) {
  return NearestIndex(Data, [x](int32_t v) { return static_cast<double>(std::llabs(int64_t{v} - int64_t{x})); });
}

}  // namespace Qel_dstruct
