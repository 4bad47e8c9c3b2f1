// TCTab: coordinates, centre, extents, nearest atoms and the rotation onto principal axes.
#include <cmath>

#include "platform/plat_math.h"
#include "qelcore/Qel_qelbase.h"
#include "qelcore/Qel_univconst.h"
#include "qelmolecules/Qel_cstruct.h"
#include "qelnumerics/Qel_math2.h"
#include "qelnumerics/Qel_matrix.h"

namespace Qel_cstruct {

namespace {

// Eigenvalues and eigenvectors of a symmetric 3 x 3 matrix by cyclic Jacobi rotations,
// the same steps as Qel_math2::CalcEigVec takes, but on private storage so that the
// process-wide eigen store keeps what its owner put there. Component k of eigenvector i
// is Vec[k][i].
struct TEigen3 {
  double Val[3];
  double Vec[3][3];
};

// Only the strict lower triangle of A is read and rotated, and it ends zeroed when true is
// returned. False means 100 passes did not clear it. The eigenvalues accumulate in E.Val.
bool Jacobi3(double A[3][3], TEigen3& E) {
  constexpr int n = 3;
  double b[n], z[n] = {0, 0, 0};
  double* d = E.Val;
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < n; ++k) E.Vec[k][i] = i == k ? 1 : 0;
    d[i] = b[i] = A[i][i];
  }
  for (int pass = 1; pass <= 100; ++pass) {
    double sm = 0;
    for (int c = 1; c < n; ++c)
      for (int r = 0; r < c; ++r) sm += std::fabs(A[c][r]);
    if (sm == 0) return true;
    // In the first three passes, only entries above 0.2 times the off-diagonal sum divided by 9
    // are rotated, so the large ones go first. After that, every nonzero entry is rotated.
    const double threshold = pass < 4 ? 0.2 * sm / (n * n) : 0.0;
    for (int p = 0; p < n - 1; ++p)
      for (int q = p + 1; q < n; ++q) {
        const double apq = A[q][p];
        const double g = 200 * std::fabs(apq);
        // From the fifth pass on, an entry that would not change either diagonal value even when
        // multiplied by 200 is set to zero without a rotation.
        if (pass > 4 && std::fabs(d[p]) + g == std::fabs(d[p]) && std::fabs(d[q]) + g == std::fabs(d[q])) {
          A[q][p] = 0;
          continue;
        }
        if (!(std::fabs(apq) > threshold)) continue;
        double h = d[q] - d[p];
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
        z[p] -= h;
        z[q] += h;
        d[p] -= h;
        d[q] += h;
        A[q][p] = 0;
        auto rotate = [s, tau](double& x, double& y) {
          const double gx = x, hy = y;
          x = gx - s * (hy + gx * tau);
          y = hy + s * (gx - hy * tau);
        };
        for (int j = 0; j < p; ++j) rotate(A[p][j], A[q][j]);
        for (int j = p + 1; j < q; ++j) rotate(A[j][p], A[q][j]);
        for (int j = q + 1; j < n; ++j) rotate(A[j][p], A[j][q]);
        for (int j = 0; j < n; ++j) rotate(E.Vec[j][p], E.Vec[j][q]);
      }
    // The diagonal changes of a pass are collected in z and added to b once at its end, so d
    // restarts from the summed values.
    for (int i = 0; i < n; ++i) {
      b[i] += z[i];
      d[i] = b[i];
      z[i] = 0;
    }
  }
  return false;
}

// Descending by eigenvalue as the principal components order them: position by position
// the first largest positive value of the rest moves there; values not above 0 stay behind.
void SortDescending(TEigen3& E) {
  for (int i = 0; i < 3; ++i) {
    double largest = 0;
    int pick = i;
    for (int j = i; j < 3; ++j)
      if (E.Val[j] > largest) {
        largest = E.Val[j];
        pick = j;
      }
    if (pick == i) continue;
    std::swap(E.Val[i], E.Val[pick]);
    for (int k = 0; k < 3; ++k) std::swap(E.Vec[k][i], E.Vec[k][pick]);
  }
}

}  // namespace

// An all-zero table, with every atom at the origin, counts as having no coordinates.
bool TCTab::GetCoordsPresent() const {
  for (int32_t i = 1; i <= FNumValidAtoms; ++i)
    for (float c : FAtomEntries[i - 1].Coords)
      if (c != 0) return true;
  return false;
}

// Passing true changes nothing. Passing false zeroes the valid atoms' coordinates, so
// GetCoordsPresent then reads false.
void TCTab::SetCoordsPresent(bool Value) {
  if (Value) return;
  for (int32_t i = 1; i <= FNumValidAtoms; ++i) FAtomEntries[i - 1].Coords = {0, 0, 0};
  Changed();
}

// Takes the unweighted mean position; an empty table gives 0, 0, 0.
void TCTab::CalcMolCenter(double& spx, double& spy, double& spz) const {
  spx = spy = spz = 0;
  if (FNumValidAtoms < 1) return;
  for (int32_t i = 1; i <= FNumValidAtoms; ++i) {
    spx += FAtomEntries[i - 1].Coords[0];
    spy += FAtomEntries[i - 1].Coords[1];
    spz += FAtomEntries[i - 1].Coords[2];
  }
  spx /= FNumValidAtoms;
  spy /= FNumValidAtoms;
  spz /= FNumValidAtoms;
}

// Bounds are inclusive. When several atoms fall in the box, the highest-numbered one wins; -1
// means none.
int32_t TCTab::FindAtomInBox(double x, double y, double z, double XRange, double YRange, double ZRange) const {
  int32_t found = -1;
  for (int32_t i = 1; i <= FNumValidAtoms; ++i) {
    const auto& c = FAtomEntries[i - 1].Coords;
    if (std::fabs(c[0] - x) <= XRange && std::fabs(c[1] - y) <= YRange && std::fabs(c[2] - z) <= ZRange) found = i;
  }
  return found;
}

// With no atoms, ClosestAtom stays 0 and Dist stays the largest double. On a tie, the strict
// comparison keeps the lower atom number.
void TCTab::FindClosestAtom(double x, double y, double z, int32_t& ClosestAtom, double& Dist) const {
  Dist = static_cast<double>(Qel_univconst::uc_MaxDouble);
  ClosestAtom = 0;
  for (int32_t i = 1; i <= FNumValidAtoms; ++i) {
    const auto& c = FAtomEntries[i - 1].Coords;
    const double dx = c[0] - x, dy = c[1] - y, dz = c[2] - z;
    const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d < Dist) {
      Dist = d;
      ClosestAtom = i;
    }
  }
}

double TCTab::CalcMolExtents(double& MinX, double& MinY, double& MaxX, double& MaxY, double& CentX,
                             double& CentY) const {
  // With zero or one atom, returns a fixed box of 1 to 10000 by 1 to 7000, centred at 5000, 3500,
  // and a bond length of 0.
  if (FNumValidAtoms <= 1) {
    MinX = 1;
    MaxX = 10000;
    MinY = 1;
    MaxY = 7000;
    CentX = 5000;
    CentY = 3500;
    return 0;
  }
  // The box grows from the first atom, so that coordinates of any sign give true extents.
  MinX = MaxX = FAtomEntries[0].Coords[0];
  MinY = MaxY = FAtomEntries[0].Coords[1];
  float sumX = 0, sumY = 0;
  double bondSum = 0;
  int32_t bondCount = 0;
  for (int32_t i = 1; i <= FNumValidAtoms; ++i) {
    const CTElem& atom = FAtomEntries[i - 1];
    const double x = atom.Coords[0], y = atom.Coords[1];
    MinX = std::fmin(MinX, x);
    MaxX = std::fmax(MaxX, x);
    MinY = std::fmin(MinY, y);
    MaxY = std::fmax(MaxY, y);
    sumX += atom.Coords[0];
    sumY += atom.Coords[1];
    // Each bond is counted from both ends, which leaves the returned mean two-dimensional bond
    // length unchanged.
    const int32_t n = GetNBonds(i);
    for (int32_t k = 0; k < n; ++k) {
      const int32_t other = atom.ConnTo[k];
      const double dx = GetCoords(other, 1) - x, dy = GetCoords(other, 2) - y;
      bondSum += std::sqrt(dx * dx + dy * dy);
      ++bondCount;
    }
  }
  CentX = static_cast<double>(sumX) / FNumValidAtoms;
  CentY = static_cast<double>(sumY) / FNumValidAtoms;
  return bondCount > 0 ? bondSum / bondCount : 0;
}

// Rotates the drawing so that its largest principal axis lies along x. z is fed in as 0, so the
// old z values are dropped. The raw coordinates are projected without being centred first, so the
// rotation turns about the origin.
void TCTab::RotateWithPCA() {
  if (FNumValidAtoms < 1) return;
  Qel_matrix::TMatrix data;
  data.Resize(3, FNumValidAtoms);
  for (int32_t j = 1; j <= FNumValidAtoms; ++j) {
    data.SetVal(1, j, FAtomEntries[j - 1].Coords[0]);
    data.SetVal(2, j, FAtomEntries[j - 1].Coords[1]);
    data.SetVal(3, j, 0);
  }
  Qel_matrix::TMatrix covar;
  covar.Resize(3, 3);
  // If the covariance or the eigen decomposition fails, the coordinates stay as they were.
  if (!Qel_math2::CalcCovar(&data, &covar, 1, 3, 1, FNumValidAtoms, 1)) return;
  double a[3][3];
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) a[c][r] = covar.GetVal(c + 1, r + 1);
  TEigen3 eigen;
  if (!Jacobi3(a, eigen)) return;
  SortDescending(eigen);
  for (int32_t j = 1; j <= FNumValidAtoms; ++j) {
    double projected[3];
    for (int i = 0; i < 3; ++i) {
      double sum = 0;
      for (int k = 0; k < 3; ++k) sum += data.GetVal(k + 1, j) * eigen.Vec[k][i];
      // Each new component is the dot product of the atom's x, y, 0 with one eigenvector column,
      // rounded to a whole number.
      projected[i] = static_cast<double>(plat::Round(sum));
    }
    for (int i = 0; i < 3; ++i) FAtomEntries[j - 1].Coords[i] = static_cast<float>(projected[i]);
  }
}

}  // namespace Qel_cstruct
