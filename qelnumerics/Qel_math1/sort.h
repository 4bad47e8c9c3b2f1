// Sorting, selection and exchange routines of module Qel_math1, over caller-owned
// storage. Included by qelnumerics/Qel_math1.h.
//
// Typed overloads take an open array and count positions from 0 (result -1 for "not
// inserted"); the untyped overloads take a raw buffer, an element count and the element
// kind, and count positions from 1 (result 0 for "not inserted"). Kinds: rnum and dnum
// are Doubles, snum Singles, inum and lnum 32-bit Integers; Bool and strg are not handled
// (nothing changes).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "platform/plat_types.h"
#include "qelcore/Qel_qelbase.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_math1 {

// Sorts the whole array in place by comb sort (gap divided by 1.3 before each pass, until
// a pass with gap 1 exchanges nothing); equal elements are never exchanged. Each pass adds
// 1 to Qel_qelbase::ProcStat and reports it to MathFeedBackProc; fewer than two elements
// return at once.
void SortArray(std::span<double> Data, bool Ascending);
void SortArray(std::span<int32_t> Data, bool Ascending);
void SortArray(std::span<float> Data, bool Ascending);
void SortArray(void* Data, int32_t NumData, Qel_qelbase::TVarKind DataType, bool Ascending);

// Inserts Value at its place in an array kept in order, shifting the following elements
// towards the end (the last one drops out). Returns the position, or the "not inserted"
// value when Value lies beyond every element, when it equals the element at its place and
// AllowDuplicates is false, or when the array is empty.
int32_t SortIntoArray(std::span<double> Data, double Value, bool Ascending, bool AllowDuplicates);
int32_t SortIntoArray(std::span<float> Data, float Value, bool Ascending, bool AllowDuplicates);
int32_t SortIntoArray(std::span<int32_t> Data, int32_t Value, bool Ascending, bool AllowDuplicates);
int32_t SortIntoArray(void* Data, int32_t NumData, Qel_qelbase::TVarKind DataType, const void* Value, bool Ascending,
                      bool AllowDuplicates);

// Inserts Value at Index (0-based) or Position (1-based), shifting the following elements
// towards the end (the last one drops out); a place outside the array changes nothing.
void InsertIntoArray(std::span<double> Data, double Value, int32_t Index);
void InsertIntoArray(std::span<float> Data, float Value, int32_t Index);
void InsertIntoArray(std::span<int32_t> Data, int32_t Value, int32_t Index);
void InsertIntoArray(void* Data, int32_t NumData, Qel_qelbase::TVarKind DataType, const void* Value, int32_t Position);

// The k-th smallest value (k counted from 0 like the positions) of Data[Low..High], which
// is left partly reordered; nothing outside it moves. High < Low gives 0. Low and High
// are kept inside the array and k inside Low..High.
double QuickSelect(std::span<double> Data, int32_t k, int32_t Low, int32_t High);

// Exchanges a and b unless they already stand in the requested order (ascending: a < b;
// descending: a >= b); true when it exchanged, so equal values are exchanged ascending.
bool SortSwap(double& a, double& b, bool Ascending);

// Exchanges two variables.
inline void ExChange(int32_t& a, int32_t& b) { std::swap(a, b); }
inline void ExChange(uint8_t& a, uint8_t& b) { std::swap(a, b); }
inline void ExChange(float& a, float& b) { std::swap(a, b); }
inline void ExChange(double& a, double& b) { std::swap(a, b); }
inline void ExChange(long double& a, long double& b) { std::swap(a, b); }
inline void ExChange(std::string& a, std::string& b) { a.swap(b); }
inline void ExChange(bool& a, bool& b) { std::swap(a, b); }
inline void ExChange(plat::Boolean& a, plat::Boolean& b) { std::swap(a, b); }
inline void ExChange(char& a, char& b) { std::swap(a, b); }
inline void ExChange(uint16_t& a, uint16_t& b) { std::swap(a, b); }
inline void ExChange(int8_t& a, int8_t& b) { std::swap(a, b); }
inline void ExChange(uint32_t& a, uint32_t& b) { std::swap(a, b); }
inline void ExChange(int64_t& a, int64_t& b) { std::swap(a, b); }
// Exchanges the first Size bytes of a and b (Size 0 changes nothing); the two must not overlap.
void ExChange(void* a, void* b, uint16_t Size);

}  // namespace Qel_math1

QEL_API_END
