// Sorting with an index vector, removal of duplicates, shuffling and search of
// one-dimensional dynamic arrays.
#pragma once

#include <string>

#include "qelnumerics/Qel_openarrays/types.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_openarrays {

// Sorts Data in place by comb sort (the gap starts at n - 1 and is divided by 1.3 before
// each pass; equal elements are never exchanged, so the sort is not stable). IndexVector
// is resized to n and numbered 1..n first, also when nothing is sorted, then follows
// every exchange: afterwards IndexVector[i] is the 1-based position that the element now
// at i had before. Returns 0, or -1 when Data has fewer than two elements (Data
// unchanged). Reports no progress and cannot be cancelled.
int32_t SortArray(bool Ascending, TDoubleArray& Data, TIntArray& IndexVector);
int32_t SortArray(bool Ascending, TIntArray& Data, TIntArray& IndexVector);

// Sorts Data with Qel_math1::SortArray (which adds 1 to ProcStat per pass) and keeps one
// element of every run of equal values. Returns the number of elements removed, or -1
// when Data has fewer than two elements (nothing changes).
int32_t SortAndRemoveDuplicates(TIntArray& Data, bool Ascending);

// Puts the elements in a uniformly random order (every permutation equally likely, so
// an element may stay where it is), drawing from the platform's generator as it stands.
// Returns 0, or -1 when Data has fewer than two elements.
int32_t ShuffleArray(TIntArray& Data);
int32_t ShuffleArray(TDoubleArray& Data);

// The 0-based index of the first element equal to Key; -1 when Data is empty; -2 when
// there is none.
int32_t FindInArray(int32_t Key, const TIntArray& Data);
// The 0-based index of the first element that equals Text, or, with PartOfElement, that
// contains it (an empty Text is contained nowhere). IgnoreCase folds only A-Z. -1 when
// Data is empty; -2 when nothing matches.
int32_t FindInArray(const std::string& Text, const TStrArray& Data, bool IgnoreCase, bool PartOfElement);

// The 0-based index of the element nearest to Value in Data, sorted ascending or
// descending as Ascending says (not checked), by bisection; an exact hit is returned as
// soon as the bisection meets it, and a tie between two neighbours goes to the later one.
// -1 when Data is empty; -2 when Value lies outside the range of the data or is NaN.
int32_t FindInSortedArray(double Value, const TDoubleArray& Data, bool Ascending);

}  // namespace Qel_openarrays

QEL_API_END
