// TMatSq1ColThread: the worker of TMatrix::Square, computing one row and column of the
// cross-product matrix. Included by qelnumerics/Qel_matrix.h.
#pragma once

#include <cstdint>

#include "platform/plat_threads.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_matrix {

class TMatrix;

// For j = Column..n (n = SrcMat's column count) the worker sets ResMat's cells (Column, j)
// and (j, Column) to the sum over the rows of SrcMat's columns Column and j, divided by
// Norm, writing ResMat's storage directly (no events; no two workers of one call write the
// same cell). It checks its arguments first (both matrices given, Column inside SrcMat,
// ResMat n x n) and, when they do not fit or the work fails, writes nothing and reports
// Failed. Either way it ends by setting its own Terminated flag, so that a waiting thread
// never waits for it in vain. It is started with Start and read after WaitFor. (Square
// itself runs its work on worker threads kept for the process.)
class TMatSq1ColThread : public plat::TThread {
 public:
  TMatSq1ColThread() { SetStackSize(plat::ShortWorkerStackSize); }

  int32_t Column = 0;
  double Norm = 1;
  const TMatrix* SrcMat = nullptr;
  TMatrix* ResMat = nullptr;

  // True when the worker could not compute its column; read it after WaitFor.
  bool Failed() const { return FFailed; }

 protected:
  void Execute() override;

 private:
  bool FFailed = false;
};

}  // namespace Qel_matrix

QEL_API_END
