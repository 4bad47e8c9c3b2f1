// Qel_math2: eigenvalues and eigenvectors of a symmetric matrix by cyclic Jacobi
// rotations, the process-wide eigen store, and principal components.
//
// A decomposition runs on work arrays of its own and is published to the store in one
// step under the store's lock, so a reader never sees half of one result and half of
// another, and two decompositions at once cannot interleave their writes.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include "platform/plat_threads.h"
#include "qelcore/Qel_qelbase.h"
#include "qelnumerics/Qel_math2.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/internal/modules.h"

namespace Qel_math2 {

using Qel_matrix::TMatrix;

namespace {

constexpr int32_t MaxOrder = 10000;
constexpr int32_t MaxPasses = 100;

// Eigenvalue i at Values[i - 1]; component k of eigenvector i at Vectors[(k - 1) n + i - 1].
struct TEigenResult {
  int32_t Size = 0;
  std::vector<double> Values;
  std::vector<double> Vectors;
};

plat::TProcessLock StoreLock;
TEigenResult Store;

void Publish(TEigenResult&& Result) {
  const std::lock_guard<plat::TProcessLock> lock(StoreLock);
  Store = std::move(Result);
}

// The cells of the matrix being decomposed, (column, row) from 1. Through the element
// access when a handler listens to the writes or the matrix has fewer rows than columns
// (cells outside it read 0 and ignore writes); otherwise on a copy of the n x n cells,
// written back at the end, which takes the same steps.
class TJacobiCells {
 public:
  explicit TJacobiCells(TMatrix* A) : FA(A), FN(A->NrOfColumns()) {
    if (A->OnChange || A->NrOfRows() < FN) return;
    FCopy.resize(static_cast<size_t>(FN) * static_cast<size_t>(FN));
    for (int32_t c = 1; c <= FN; ++c) {
      const std::span<const double> col = A->ColumnData(c);
      std::copy_n(col.data(), FN, FCopy.data() + static_cast<size_t>(c - 1) * static_cast<size_t>(FN));
    }
    // Cells near the ends of the range are rotated moved by the power of two that brings the
    // largest to [1, 2): the rotations' products of cells no longer fall below the normal
    // range (or overflow), and moving by a power of two is exact, so that the eigenvectors
    // are those of the unmoved cells and the eigenvalues move with the cells.
    double top = 0;
    for (double x : FCopy) top = std::max(top, std::fabs(x));
    if (top != 0 && std::isfinite(top) && (top < 0x1p-900 || top > 0x1p900)) {
      FExp = std::ilogb(top);
      for (double& x : FCopy) x = std::ldexp(x, -FExp);
    }
  }
  // The power the cells were moved by (2^-Exp).
  int Exp() const { return FExp; }
  double Get(int32_t c, int32_t r) const { return FCopy.empty() ? FA->GetVal(c, r) : FCopy[Index(c, r)]; }
  void Set(int32_t c, int32_t r, double x) {
    if (FCopy.empty())
      FA->SetVal(c, r, x);
    else
      FCopy[Index(c, r)] = x;
  }
  // Stores the cells above the diagonal, the only ones the rotations change.
  void WriteBack() {
    if (FCopy.empty()) return;
    for (int32_t c = 2; c <= FN; ++c)
      for (int32_t r = 1; r < c; ++r) FA->SetVal(c, r, std::ldexp(FCopy[Index(c, r)], FExp));
  }

 private:
  size_t Index(int32_t c, int32_t r) const {
    return static_cast<size_t>(c - 1) * static_cast<size_t>(FN) + static_cast<size_t>(r - 1);
  }
  TMatrix* FA;
  int32_t FN;
  std::vector<double> FCopy;
  int FExp = 0;
};

// The Jacobi iteration on the cells of A into Result (sized n, eigenvectors the identity
// at entry). True when a pass within the limit finds no weight above the diagonal.
bool Jacobi(TJacobiCells& A, TEigenResult& Result) {
  const int32_t n = Result.Size;
  const size_t nn = static_cast<size_t>(n);
  std::vector<double>& d = Result.Values;
  std::vector<double>& v = Result.Vectors;
  std::vector<double> b(nn), z(nn, 0.0);  // accumulated diagonal, corrections of the sweep
  for (int32_t i = 1; i <= n; ++i) d[static_cast<size_t>(i - 1)] = b[static_cast<size_t>(i - 1)] = A.Get(i, i);
  auto comp = [&](int32_t k, int32_t i) -> double& {  // component k of eigenvector i
    return v[static_cast<size_t>(k - 1) * nn + static_cast<size_t>(i - 1)];
  };

  bool converged = false;
  for (int32_t pass = 1; !converged && !Qel_qelbase::AbortMathProc; ++pass) {
    if (pass > MaxPasses) break;
    Qel_qelbase::AddProcStat(1);
    double sm = 0;
    for (int32_t c = 2; c <= n; ++c)
      for (int32_t r = 1; r < c; ++r) sm += std::fabs(A.Get(c, r));
    if (sm == 0) {
      converged = true;
      break;
    }
    const double threshold = pass < 4 ? 0.2 * sm / (static_cast<double>(n) * n) : 0.0;
    for (int32_t p = 1; p < n && !Qel_qelbase::AbortMathProc; ++p)
      for (int32_t q = p + 1; q <= n && !Qel_qelbase::AbortMathProc; ++q) {
        Qel_qelbase::AddProcStat(1);
        double& dp = d[static_cast<size_t>(p - 1)];
        double& dq = d[static_cast<size_t>(q - 1)];
        const double apq = A.Get(q, p);
        const double g = 200 * std::fabs(apq);
        // After four passes an element too small to change either diagonal entry is
        // dropped outright.
        if (pass > 4 && std::fabs(dp) + g == std::fabs(dp) && std::fabs(dq) + g == std::fabs(dq)) {
          A.Set(q, p, 0);
          continue;
        }
        if (!(std::fabs(apq) > threshold)) continue;
        double h = dq - dp;
        double t;
        if (std::fabs(h) + g == std::fabs(h)) {
          t = apq / h;
        } else {
          const double theta = h / apq / 2;
          t = 1 / (std::fabs(theta) + std::sqrt(1 + theta * theta));
          if (theta < 0) t = -t;
        }
        const double c = 1 / std::sqrt(1 + t * t), s = t * c, tau = s / (1 + c);
        h = t * apq;
        z[static_cast<size_t>(p - 1)] -= h;
        z[static_cast<size_t>(q - 1)] += h;
        dp -= h;
        dq += h;
        A.Set(q, p, 0);
        auto rotate = [s, tau](double& x, double& y) {
          const double gx = x, hy = y;
          x = gx - s * (hy + gx * tau);
          y = hy + s * (gx - hy * tau);
        };
        auto rotateCells = [&](int32_t c1, int32_t r1, int32_t c2, int32_t r2) {
          double x = A.Get(c1, r1), y = A.Get(c2, r2);
          rotate(x, y);
          A.Set(c1, r1, x);
          A.Set(c2, r2, y);
        };
        for (int32_t j = 1; j < p; ++j) rotateCells(p, j, q, j);
        for (int32_t j = p + 1; j < q; ++j) rotateCells(j, p, q, j);
        for (int32_t j = q + 1; j <= n; ++j) rotateCells(j, p, j, q);
        for (int32_t j = 1; j <= n; ++j) rotate(comp(j, p), comp(j, q));
      }
    // Also after a sweep cut short: the corrections so far join the diagonal.
    for (size_t i = 0; i < nn; ++i) {
      b[i] += z[i];
      d[i] = b[i];
      z[i] = 0;
    }
  }
  return converged && !Qel_qelbase::AbortMathProc;
}

enum TDecomposition { dcRefused, dcFailed, dcDone };

// Decomposes A into Result; publishes nothing. On an exception the store receives the
// state reached (or an empty store of order n when the work space could not be had) and
// EQELMath2Error follows.
TDecomposition Decompose(TMatrix* A, TEigenResult& Result) {
  if (A == nullptr) return dcRefused;
  const int32_t n = A->NrOfColumns();
  if (n > MaxOrder) return dcRefused;
  Result.Size = n;
  try {
    const size_t nn = static_cast<size_t>(n);
    Result.Values.assign(nn, 0.0);
    Result.Vectors.assign(nn * nn, 0.0);
    for (size_t i = 0; i < nn; ++i) Result.Vectors[i * nn + i] = 1;
    Qel_qelbase::AbortMathProc = false;
    TJacobiCells cells(A);
    const bool ok = Jacobi(cells, Result);
    for (double& x : Result.Values) x = std::ldexp(x, cells.Exp());
    cells.WriteBack();
    return ok ? dcDone : dcFailed;
  } catch (...) {
    const size_t nn = static_cast<size_t>(n);
    if (Result.Values.size() != nn || Result.Vectors.size() != nn * nn) {
      Result.Values.clear();
      Result.Vectors.clear();
    }
    Publish(std::move(Result));
    throw EQELMath2Error("CalcEigVec: not enough memory");
  }
}

}  // namespace

void StartUp() { Qel_qelbase::AbortMathProc = false; }

bool CalcEigVec(TMatrix* A) {
  TEigenResult result;
  const TDecomposition outcome = Decompose(A, result);
  if (outcome == dcRefused) return false;
  Publish(std::move(result));
  return outcome == dcDone;
}

double GetEigenResult(int32_t i, int32_t k) {
  const std::lock_guard<plat::TProcessLock> lock(StoreLock);
  const int32_t n = Store.Size;
  if (Store.Values.empty() || Store.Vectors.empty() || k < 0 || k > n || i < 1 || i > n) return 0;
  if (k == 0) return Store.Values[static_cast<size_t>(i - 1)];
  return Store.Vectors[static_cast<size_t>(k - 1) * static_cast<size_t>(n) + static_cast<size_t>(i - 1)];
}

int32_t GetEigenSize() {
  const std::lock_guard<plat::TProcessLock> lock(StoreLock);
  return Store.Size;
}

void RemoveEigenMatrix() {
  const std::lock_guard<plat::TProcessLock> lock(StoreLock);
  std::vector<double>().swap(Store.Values);
  std::vector<double>().swap(Store.Vectors);
}

bool CalcPrincComp(const TMatrix* Data, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t Mode,
                   bool Normalise) {
  if (Data == nullptr) return false;
  if (LowCol == 0 && HighCol == 0) {
    LowCol = 1;
    HighCol = Data->NrOfColumns();
  }
  const int64_t w64 = static_cast<int64_t>(HighCol) - LowCol + 1;
  const int32_t w = static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(w64, INT32_MAX)));
  // Data beyond 2^+-240 have cross products and covariances that leave the range: they are
  // taken of a copy moved by the power of two that brings the window's largest value to
  // [1, 2), and the eigenvalues of the modes of degree 2 (0, 1 and 4) moved back by twice
  // it. Moving by a power of two is exact, so that the components are those of the unmoved
  // data.
  const int32_t firstRow = LowRow == 0 && HighRow == 0 ? 1 : std::max(LowRow, 1);
  const int32_t lastRow = LowRow == 0 && HighRow == 0 ? Data->NrOfRows() : std::min(HighRow, Data->NrOfRows());
  double top = 0;
  for (int32_t c = std::max(LowCol, 1); c <= std::min(HighCol, Data->NrOfColumns()); ++c)
    for (int32_t r = firstRow; r <= lastRow; ++r) top = std::max(top, std::fabs(Data->GetVal(c, r)));
  const int e = top != 0 && std::isfinite(top) && (top < 0x1p-240 || top > 0x1p240) ? std::ilogb(top) : 0;
  TMatrix moved;
  if (e != 0) {
    moved.Resize(Data->NrOfColumns(), Data->NrOfRows());
    for (int32_t c = 1; c <= Data->NrOfColumns(); ++c)
      for (int32_t r = 1; r <= Data->NrOfRows(); ++r) moved.SetVal(c, r, std::ldexp(Data->GetVal(c, r), -e));
  }
  TMatrix covar;
  covar.Resize(w, w);
  if (!CalcCovar(e != 0 ? &moved : Data, &covar, LowCol, HighCol, LowRow, HighRow, Mode)) return false;
  TEigenResult result;
  const TDecomposition outcome = Decompose(&covar, result);
  if (!Normalise && (Mode == 0 || Mode == 1 || Mode == 4))
    for (double& x : result.Values) x = std::ldexp(x, 2 * e);
  if (outcome == dcRefused) return false;
  if (outcome == dcFailed) {
    Publish(std::move(result));
    return false;
  }
  const int32_t n = result.Size;
  const size_t nn = static_cast<size_t>(n);
  std::vector<double>& values = result.Values;
  if (Normalise) {
    double sum = 0;
    for (double x : values) sum += std::fabs(x);
    if (sum != 0)
      for (double& x : values) x /= sum;
  }
  // Selection by descending eigenvalue; values not above 0 are never picked and end up
  // behind the positive ones.
  for (size_t i = 0; i < nn; ++i) {
    double largest = 0;
    size_t pick = i;
    for (size_t j = i; j < nn; ++j)
      if (values[j] > largest) {
        largest = values[j];
        pick = j;
      }
    if (pick == i) continue;
    std::swap(values[i], values[pick]);
    for (size_t k = 0; k < nn; ++k) std::swap(result.Vectors[k * nn + i], result.Vectors[k * nn + pick]);
  }
  Publish(std::move(result));
  return true;
}

bool CalcPrincComp(const TMatrix* Data, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,
                   int32_t Mode) {
  return CalcPrincComp(Data, LowCol, HighCol, LowRow, HighRow, Mode, true);
}

}  // namespace Qel_math2
