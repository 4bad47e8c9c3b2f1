// Block copies between dynamic arrays of the same type and rank.
#pragma once

#include "qelnumerics/Qel_openarrays/types.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_openarrays {

// Copies Source, or the inclusive window Low..High of it (all lower bounds first), into
// Dest with the block's first cell at the given offsets. Dest is never resized and keeps
// every cell outside the block. Source and Dest may be the same array, also with
// overlapping blocks: the copy reads the whole block before it writes.
// Returns 0; -1 when Source or Dest is empty; -2 when an offset or bound is negative or
// outside its array, a window is reversed, or the block does not fit into Dest.
// Nothing is written on failure.
int32_t CopyArray(const TBoolArray& Source, int32_t Offset, TBoolArray& Dest);
int32_t CopyArray(const TDoubleArray& Source, int32_t Offset, TDoubleArray& Dest);
int32_t CopyArray(const TIntArray& Source, int32_t Offset, TIntArray& Dest);
int32_t CopyArray(const TBool2DArray& Source, int32_t Offset1, int32_t Offset2, TBool2DArray& Dest);
int32_t CopyArray(const TDouble2DArray& Source, int32_t Offset1, int32_t Offset2, TDouble2DArray& Dest);
int32_t CopyArray(const TInt2DArray& Source, int32_t Offset1, int32_t Offset2, TInt2DArray& Dest);
int32_t CopyArray(const TDouble3DArray& Source, int32_t Offset1, int32_t Offset2, int32_t Offset3,
                  TDouble3DArray& Dest);
int32_t CopyArray(const TInt3DArray& Source, int32_t Offset1, int32_t Offset2, int32_t Offset3, TInt3DArray& Dest);
int32_t CopyArray(const TDouble4DArray& Source, int32_t Offset1, int32_t Offset2, int32_t Offset3, int32_t Offset4,
                  TDouble4DArray& Dest);
int32_t CopyArray(const TInt4DArray& Source, int32_t Offset1, int32_t Offset2, int32_t Offset3, int32_t Offset4,
                  TInt4DArray& Dest);

int32_t CopyArray(const TDoubleArray& Source, int32_t Low, int32_t High, int32_t Offset, TDoubleArray& Dest);
int32_t CopyArray(const TIntArray& Source, int32_t Low, int32_t High, int32_t Offset, TIntArray& Dest);
int32_t CopyArray(const TDouble2DArray& Source, int32_t Low1, int32_t Low2, int32_t High1, int32_t High2,
                  int32_t Offset1, int32_t Offset2, TDouble2DArray& Dest);
int32_t CopyArray(const TInt2DArray& Source, int32_t Low1, int32_t Low2, int32_t High1, int32_t High2, int32_t Offset1,
                  int32_t Offset2, TInt2DArray& Dest);
int32_t CopyArray(const TDouble3DArray& Source, int32_t Low1, int32_t Low2, int32_t Low3, int32_t High1, int32_t High2,
                  int32_t High3, int32_t Offset1, int32_t Offset2, int32_t Offset3, TDouble3DArray& Dest);
int32_t CopyArray(const TInt3DArray& Source, int32_t Low1, int32_t Low2, int32_t Low3, int32_t High1, int32_t High2,
                  int32_t High3, int32_t Offset1, int32_t Offset2, int32_t Offset3, TInt3DArray& Dest);
int32_t CopyArray(const TDouble4DArray& Source, int32_t Low1, int32_t Low2, int32_t Low3, int32_t Low4, int32_t High1,
                  int32_t High2, int32_t High3, int32_t High4, int32_t Offset1, int32_t Offset2, int32_t Offset3,
                  int32_t Offset4, TDouble4DArray& Dest);
int32_t CopyArray(const TInt4DArray& Source, int32_t Low1, int32_t Low2, int32_t Low3, int32_t Low4, int32_t High1,
                  int32_t High2, int32_t High3, int32_t High4, int32_t Offset1, int32_t Offset2, int32_t Offset3,
                  int32_t Offset4, TInt4DArray& Dest);

}  // namespace Qel_openarrays

QEL_API_END
