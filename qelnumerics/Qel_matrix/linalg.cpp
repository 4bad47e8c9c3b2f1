// TMatrix: scalar and element-wise arithmetic, products, norms, hat matrix, differences,
// balancing, and the module's singular value decomposition (the LU decomposition and the
// determinant are in lu.cpp, the inversion in inverse.cpp, the Cholesky decomposition in
// cholesky.cpp). Works on the cells through the storage interface of TMatrix (columns of
// contiguous cells) and its element access.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "qelcore/Qel_qelbase.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_matrix/internal/kernels.h"
#include "qelnumerics/Qel_vector.h"
#include "qelnumerics/Qel_matrix/internal/svd.h"
#include "qelnumerics/internal/tiles.h"

namespace Qel_matrix {

using Qel_vector::TVector;
namespace tiles = qelnumerics_internal::tiles;

namespace {

// ---- Matrix product kernel --------------------------------------------------------------------
// C (m x p, column by column, leading dimension ldc) := op(A) · op(B), op(A) m x k and
// op(B) k x p, op either the matrix or its transpose. Every cell is summed over k in index
// order from 0, as the plain triple loop would; the register tiles of the processor's
// instruction set do the work (qelnumerics/internal/tiles.h).
void Gemm(bool TransA, bool TransB, int32_t m, int32_t p, int32_t k, const double* A, size_t lda, const double* B,
          size_t ldb, double* C, size_t ldc) {
  qelnumerics_internal::tiles::Gemm(m, p, k, A, TransA ? lda : 1, TransA ? 1 : lda, B, TransB ? ldb : 1,
                                    TransB ? 1 : ldb, C, ldc);
}

}  // namespace

// ---- Scalar and element-wise arithmetic ---------------------------------------------------------

void TMatrix::SMult(double Scalar) {
  double* x = Cells();
  for (size_t i = 0, n = CellCount(); i < n; ++i) x[i] *= Scalar;
  Changed();
}

void TMatrix::SAdd(double Scalar) {
  double* x = Cells();
  for (size_t i = 0, n = CellCount(); i < n; ++i) x[i] += Scalar;
  Changed();
}

bool TMatrix::Add(const TMatrix* MatB) {
  if (MatB == nullptr || MatB->NrOfColumns() != FNCol || MatB->NrOfRows() != FNRow) return false;
  double* x = Cells();
  const double* y = MatB->Cells();
  for (size_t i = 0, n = CellCount(); i < n; ++i) x[i] += y[i];
  Changed();
  return true;
}

bool TMatrix::Subtract(const TMatrix* MatB) {
  if (MatB == nullptr || MatB->NrOfColumns() != FNCol || MatB->NrOfRows() != FNRow) return false;
  double* x = Cells();
  const double* y = MatB->Cells();
  for (size_t i = 0, n = CellCount(); i < n; ++i) x[i] -= y[i];
  Changed();
  return true;
}

// ---- Products ------------------------------------------------------------------------------------
// The products read this matrix only, yet fire its OnChange at the end as they always have:
// the handler receives the matrix as its Sender.

void TMatrix::StoreProduct(TMatrix* MatRes, bool Aliased, int32_t NCols, int32_t NRows,
                           const std::function<void(double*)>& Kernel) const {
  try {
    if (!Aliased && !MatRes->OnChange) {
      MatRes->Resize(NCols, NRows);
      if (MatRes->CellCount() > 0) Kernel(MatRes->Cells());
    } else {
      std::vector<double> work(static_cast<size_t>(NCols) * static_cast<size_t>(NRows));
      if (!work.empty()) Kernel(work.data());
      MatRes->StoreResult(work.data(), NCols, NRows);
    }
  } catch (const std::bad_alloc&) {
    Error("not enough memory on heap");
  }
}

bool TMatrix::Multiply(const TMatrix* MatB, TMatrix* MatRes) const {
  if (MatB == nullptr || MatRes == nullptr || FNCol != MatB->NrOfRows()) return false;
  const int32_t m = FNRow, k = FNCol, p = MatB->NrOfColumns();
  StoreProduct(MatRes, MatRes == this || MatRes == MatB, p, m, [&](double* C) {
    Gemm(false, false, m, p, k, Cells(), static_cast<size_t>(m), MatB->Cells(), static_cast<size_t>(k), C,
         static_cast<size_t>(m));
  });
  const_cast<TMatrix*>(this)->Changed();
  return true;
}

bool TMatrix::MultiplyTransposed(const TMatrix* MatB, TMatrix* MatRes) const {
  if (MatB == nullptr || MatRes == nullptr || FNCol != MatB->NrOfColumns()) return false;
  const int32_t m = FNRow, k = FNCol, p = MatB->NrOfRows();
  StoreProduct(MatRes, MatRes == this || MatRes == MatB, p, m, [&](double* C) {
    Gemm(false, true, m, p, k, Cells(), static_cast<size_t>(m), MatB->Cells(), static_cast<size_t>(p), C,
         static_cast<size_t>(m));
  });
  const_cast<TMatrix*>(this)->Changed();
  return true;
}

bool TMatrix::TransposeAndMultiply(const TMatrix* MatB, TMatrix* MatRes) const {
  if (MatB == nullptr || MatRes == nullptr || FNRow != MatB->NrOfRows()) return false;
  const int32_t n = FNCol, k = FNRow, p = MatB->NrOfColumns();
  StoreProduct(MatRes, MatRes == this || MatRes == MatB, p, n, [&](double* C) {
    Gemm(true, false, n, p, k, Cells(), static_cast<size_t>(k), MatB->Cells(), static_cast<size_t>(k), C,
         static_cast<size_t>(n));
  });
  const_cast<TMatrix*>(this)->Changed();
  return true;
}

bool TMatrix::EMult(const TMatrix* MatB, TMatrix* MatRes) const {
  if (MatB == nullptr || MatRes == nullptr || MatB->NrOfColumns() != FNCol || MatB->NrOfRows() != FNRow) return false;
  StoreProduct(MatRes, MatRes == this || MatRes == MatB, FNCol, FNRow, [&](double* C) {
    const double* x = Cells();
    const double* y = MatB->Cells();
    for (size_t i = 0, n = CellCount(); i < n; ++i) C[i] = x[i] * y[i];
  });
  const_cast<TMatrix*>(this)->Changed();
  return true;
}

bool TMatrix::Multiply(const TVector* VecB, TVector* VecRes) const {
  if (VecB == nullptr || VecRes == nullptr || FNCol != VecB->NrOfElem()) return false;
  std::vector<double> b(static_cast<size_t>(FNCol)), res(static_cast<size_t>(FNRow), 0.0);
  for (int32_t c = 1; c <= FNCol; ++c) b[static_cast<size_t>(c - 1)] = VecB->GetVal(c);
  if (HasStorage())
    for (int32_t c = 1; c <= FNCol; ++c) {
      const double* col = Col(c);
      const double bc = b[static_cast<size_t>(c - 1)];
      for (int32_t r = 0; r < FNRow; ++r) res[static_cast<size_t>(r)] += col[r] * bc;
    }
  VecRes->SetNrOfElem(FNRow);
  for (int32_t r = 1; r <= FNRow; ++r) VecRes->SetVal(r, res[static_cast<size_t>(r - 1)]);
  const_cast<TMatrix*>(this)->Changed();
  return true;
}

bool TMatrix::TransposeAndMultiply(const TVector* VecB, TVector* VecRes) const {
  if (VecB == nullptr || VecRes == nullptr || FNRow != VecB->NrOfElem()) return false;
  std::vector<double> b(static_cast<size_t>(FNRow)), res(static_cast<size_t>(FNCol), 0.0);
  for (int32_t r = 1; r <= FNRow; ++r) b[static_cast<size_t>(r - 1)] = VecB->GetVal(r);
  if (CellCount() > 0)
    internal::CrossDots(b.data(), Cells(), static_cast<size_t>(FNRow), static_cast<size_t>(FNCol),
                        static_cast<size_t>(FNRow), res.data());
  VecRes->SetNrOfElem(FNCol);
  for (int32_t c = 1; c <= FNCol; ++c) VecRes->SetVal(c, res[static_cast<size_t>(c - 1)]);
  const_cast<TMatrix*>(this)->Changed();
  return true;
}

// ---- Norms ---------------------------------------------------------------------------------------

double TMatrix::Norm(TNormType nt) const {
  switch (nt) {
    case ntColwise: {
      double best = 0;
      for (int32_t c = 1; c <= FNCol && CellCount() > 0; ++c) {
        double s = 0;
        for (int32_t r = 0; r < FNRow; ++r) s += std::fabs(Col(c)[r]);
        best = std::max(best, s);
      }
      return best;
    }
    case ntRowwise: {
      std::vector<double> sums(static_cast<size_t>(FNRow), 0.0);
      for (int32_t c = 1; c <= FNCol && CellCount() > 0; ++c)
        for (int32_t r = 0; r < FNRow; ++r) sums[static_cast<size_t>(r)] += std::fabs(Col(c)[r]);
      double best = 0;
      for (double s : sums) best = std::max(best, s);
      return best;
    }
    case ntFrobenius: {
      double s = 0;
      const double* x = Cells();
      for (size_t i = 0, n = CellCount(); i < n; ++i) s += x[i] * x[i];
      return std::sqrt(s);
    }
    case ntSpectral: {
      TMatrix copy, v;
      copy.Resize(FNCol, FNRow);
      if (CellCount() > 0) std::copy_n(Cells(), CellCount(), copy.Cells());
      v.Resize(FNCol, FNCol);
      TVector w;
      w.SetNrOfElem(FNCol);
      if (!SingValDecomp(&copy, &v, &w)) throw EQELMatrixError("near singular covariance matrix");
      double best = 0;
      for (int32_t i = 1; i <= w.NrOfElem(); ++i) best = std::max(best, w.GetVal(i));
      return best;
    }
  }
  return 0;
}

// ---- Hat matrix ---------------------------------------------------------------------------------

bool TMatrix::CalcHatMatrix(TMatrix* HatMat) const {
  RequireArg(HatMat, "CalcHatMatrix");
  TMatrix b, r1, r2;
  b.Clone(this);
  b.Transpose();
  b.Multiply(this, &r1);
  if (!r1.Invert()) return false;
  Multiply(&r1, &r2);
  r2.Multiply(&b, HatMat);
  return true;
}

// ---- Differences and balancing ---------------------------------------------------------------

void TMatrix::Diff(int32_t Order) {
  if (Order < 1 || Order > 10 || Order >= FNRow) return;
  const int32_t m = FNRow;
  for (int32_t pass = 0; pass < Order; ++pass)
    for (int32_t c = 1; c <= FNCol; ++c) {
      double* col = Col(c);
      for (int32_t r = 0; r + 1 < m; ++r) col[r] = col[r + 1] - col[r];
    }
  Resize(FNCol, m - Order);
}

bool TMatrix::Balance() {
  if (FNCol != FNRow) return false;
  const int32_t n = FNCol;
  const size_t ld = static_cast<size_t>(n);
  // Scaled on a copy: a degenerate index found late leaves the matrix as it was.
  std::vector<double> a(Cells(), Cells() + CellCount());
  double factor;
  do {
    factor = 0;
    for (size_t i = 0; i < ld; ++i) {
      double rsum = 0, csum = 0;
      for (size_t j = 0; j < ld; ++j)
        if (j != i) {
          rsum += std::fabs(a[j * ld + i]);
          csum += std::fabs(a[i * ld + j]);
        }
      if (csum == 0) continue;
      const double f = std::sqrt(rsum / csum);
      // A factor of 0 (a row without off-diagonal weight) or one that is not finite
      // cannot scale: the matrix is refused rather than divided by 0.
      if (!(f > 0) || !std::isfinite(f)) return false;
      if (f > factor) factor = f;
      for (size_t j = 0; j < ld; ++j)
        if (j != i) {
          a[j * ld + i] /= f;
          a[i * ld + j] *= f;
        }
    }
  } while (factor >= 1.05);
  std::copy(a.begin(), a.end(), Cells());
  return true;
}

// ---- Singular value decomposition ---------------------------------------------------------------

// The decomposition itself is private to this module (svd.cpp); this routine gives it the
// storage of both matrices when no handler listens to their writes.
bool SingValDecomp(TMatrix* A, TMatrix* V, TVector* W) {
  if (A == nullptr || V == nullptr) return internal::SingValDecomp(A, V, W, nullptr, nullptr);
  const bool plain = !A->OnChange && !V->OnChange && A != V;
  return internal::SingValDecomp(A, V, W, plain ? A->Cells() : nullptr, plain ? V->Cells() : nullptr);
}

}  // namespace Qel_matrix
