// TMatrix: the inversion, by the shared inversion of internal/inverse.h.
#include <new>

#include "qelcore/Qel_qelbase.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/internal/inverse.h"

namespace Qel_matrix {

using namespace qelnumerics_internal;

// ---- Inversion ---------------------------------------------------------------------------------

bool TMatrix::Invert() {
  if (FNCol != FNRow || CellCount() == 0) return false;
  const size_t n = static_cast<size_t>(FNCol);
  TInverseWorkPtr work;
  try {
    work = ReserveInverseWork(n);
  } catch (const std::bad_alloc&) {
    Error("not enough memory on heap");
  }
  // The work runs on a copy; the cells change only when the inverse is complete.
  const bool result =
      !Qel_qelbase::AbortMathProc && InvertCells(Cells(), n, static_cast<size_t>(FStoreRows), *work, true) == irDone;
  Changed();
  return result;
}

}  // namespace Qel_matrix
