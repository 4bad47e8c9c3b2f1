// Combinations and permutations stepped in place, and the nearest value of an array.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_dstruct {

// Byte 0 holds the number k of elements (1 to 255), bytes 1..k the elements: k distinct
// values of 1..n in ascending order for a combination, the values 1..k for a permutation.
using TCombination = std::array<uint8_t, 256>;

// Advances C to the next combination of k out of 1..n in lexicographic order (for k = 2,
// n = 4: 12, 13, 14, 23, 24, 34). False, C unchanged, when C is the last one, and when C
// is no combination of 1..n (k of 0 or above n, n above 255, values not ascending in 1..n).
bool NextCombination(TCombination& C, int32_t n);

// Advances P to the next permutation of 1..k (for k = 3: 123, 213, 231, 132, 312, 321):
// value 1 walks right one place per step; when it reaches the end, the values 2..k in
// front of it take their next arrangement and 1 starts again at the front. False, P
// unchanged, after the last one and when P holds no permutation of 1..k (k of 0 included).
bool NextPermutation(TCombination& P);

// 0-based index of the element nearest to x (the first one on ties); -1 for an empty
// array. Differences of uc_MaxDouble or more (infinities) are never chosen, nor NaN
// elements; a NaN x chooses nothing.
int32_t IndexOfNearestArrayValue(double x, std::span<const double> Data);
// The same over integers, each difference taken exactly (64 bits, no overflow).
int32_t IndexOfNearestArrayValue(int32_t x, std::span<const int32_t> Data);

}  // namespace Qel_dstruct

QEL_API_END
