// Module Qel_vector: the vector components TVector (Doubles) and TIntVector (32-bit
// Integers), 1-based runs of numbers with statistics, arithmetic, search, sorting, streams,
// text files and the ASC data-file format, and the statistics routines over contiguous
// values that the matrix components share with them.
//
// ASC data file, as written and read here (lines end with CR LF on writing; LF, CR LF and
// CR are accepted on reading; fields separated by blanks or TABs):
//   1  a comment
//   2  the column count, TAB, ";nr. of columns"
//   3  the row count, TAB, ";nr. of rows"
//   4  the flags TRUE/FALSE for row attributes, column names, row names and (optionally)
//      nominal variables, separated by blanks, TAB, a comment naming them
//   5  when column names are present: one name per column, plain or between double quotes
//   then one line per row: the row attribute, the row name, the values ("NAN" or "###"
//   for a value that is not a number).
#pragma once

#include "qelnumerics/Qel_vector/algorithms.h"
#include "qelnumerics/Qel_vector/TVectorOf.h"
#include "qelnumerics/Qel_vector/TVector.h"
#include "qelnumerics/Qel_vector/TIntVector.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

QEL_API_END
