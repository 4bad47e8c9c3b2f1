// Crout's LU decomposition (crout.cpp), which the inversion (inverse.cpp) shares with the
// matrix module's LU decomposition and determinant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qelnumerics_internal {

enum TCroutResult { crDone, crSingular, crCancelled };

// Called before each column of a decomposition; false cancels the work.
using TCroutStep = bool (*)();

// The work block of Crout for n columns.
size_t CroutWork(int32_t n);

// Crout's decomposition of the n x n cells a (column by column) in place. Scale is 1 / the
// largest magnitude of each row (changed as rows are exchanged); Perm[j] receives the row
// exchanged with row j; Parity flips with every exchange; Work holds CroutWork(n) doubles.
// Without Whole only U's diagonal and the parity come out right (see crout.cpp).
TCroutResult Crout(double* a, int32_t n, double* Scale, int32_t* Perm, int32_t& Parity, bool Whole, double* Work,
                   TCroutStep Step);

// 1 / the largest magnitude of each row of the n x n cells a; false when a row is all 0
// or a cell is not finite. With Copy the cells are copied there on the way (in part when
// the result is false).
bool RowScales(const double* a, int32_t n, std::vector<double>& Scale, double* Copy = nullptr);

// Whether U's diagonal in the combined factors a (n x n, column by column) is finite.
bool DiagonalFinite(const double* a, size_t n);

// The row of the matrix that ends in each row of the factors after the exchanges Perm.
std::vector<int32_t> RowOrder(const int32_t* Perm, size_t n);

// The decomposition of the n x n cells src with each row i scaled by 2^-Exponent[i], for
// an elimination that leaves the range of a double (see crout.cpp).
TCroutResult CroutOfScaledRows(const double* src, int32_t n, double* a, std::vector<double>& Scale, int32_t* Perm,
                               int32_t& Parity, bool Whole, double* Work, TCroutStep Step, std::vector<int>& Exponent);

}  // namespace qelnumerics_internal
