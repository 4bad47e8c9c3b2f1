// Columns and rows of two-dimensional arrays to and from one-dimensional arrays, and
// counts of TRUE cells.
#pragma once

#include "qelnumerics/Qel_openarrays/types.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_openarrays {

// Vec becomes the cells First..Last (inclusive) of column Col of Data: Vec[k] =
// Data[Col][First + k]. Returns 0; -1 for an empty Data; -2 when the window is reversed,
// negative or reaches past the rows; -3 when Col is not a column. Vec is unchanged on
// failure.
int32_t CopyArrayColumn(const TDouble2DArray& Data, int32_t Col, int32_t First, int32_t Last, TDoubleArray& Vec);
int32_t CopyArrayColumn(const TInt2DArray& Data, int32_t Col, int32_t First, int32_t Last, TIntArray& Vec);
int32_t CopyArrayColumn(const TBool2DArray& Data, int32_t Col, int32_t First, int32_t Last, TBoolArray& Vec);

// As CopyArrayColumn along row Row: Vec[k] = Data[First + k][Row]; First and Last are
// held against the columns (-2), Row against the rows (-3).
int32_t CopyArrayRow(const TDouble2DArray& Data, int32_t Row, int32_t First, int32_t Last, TDoubleArray& Vec);
int32_t CopyArrayRow(const TInt2DArray& Data, int32_t Row, int32_t First, int32_t Last, TIntArray& Vec);
int32_t CopyArrayRow(const TBool2DArray& Data, int32_t Row, int32_t First, int32_t Last, TBoolArray& Vec);

// Writes Vec[First..Last] down column Col of Data from row Row on, stopping silently at
// the last row; First = Last = 0 means the whole vector. Data keeps its size.
// Returns 0; -1 when First or Last lies outside Vec; -2 (taking precedence) when Data is
// empty or (Col, Row) is not a cell of it. Nothing is written on failure.
int32_t CopyVectorToArrayColumn(const TDoubleArray& Vec, int32_t First, int32_t Last, int32_t Col, int32_t Row,
                                TDouble2DArray& Data);
int32_t CopyVectorToArrayColumn(const TIntArray& Vec, int32_t First, int32_t Last, int32_t Col, int32_t Row,
                                TInt2DArray& Data);
int32_t CopyVectorToArrayColumn(const TBoolArray& Vec, int32_t First, int32_t Last, int32_t Col, int32_t Row,
                                TBool2DArray& Data);

// As CopyVectorToArrayColumn along row Row from column Col on, stopping at the last column.
int32_t CopyVectorToArrayRow(const TDoubleArray& Vec, int32_t First, int32_t Last, int32_t Col, int32_t Row,
                             TDouble2DArray& Data);
int32_t CopyVectorToArrayRow(const TIntArray& Vec, int32_t First, int32_t Last, int32_t Col, int32_t Row,
                             TInt2DArray& Data);
int32_t CopyVectorToArrayRow(const TBoolArray& Vec, int32_t First, int32_t Last, int32_t Col, int32_t Row,
                             TBool2DArray& Data);

// Number of TRUE cells, or -1 for an empty array.
int32_t CountTrueCellsOfArray(const TBool2DArray& Data);
int32_t CountTrueCellsOfArray(const TBoolArray& Data);

}  // namespace Qel_openarrays

QEL_API_END
