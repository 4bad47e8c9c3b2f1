// Vectors, matrices and a data table: statistics, a linear system and a checksum.
#include <cstdio>

#include "qelcore/qelcore.h"
#include "qelnumerics/Qel_datatable.h"
#include "qelnumerics/qelnumerics.h"

int main() {
  using Qel_stringl::FormatData;

  Qel_vector::TVector v;
  v.SetName("Heights");
  v.Resize(9);
  const double heights[] = {1.62, 1.75, 1.80, 1.68, 1.91, 1.73, 1.59, 1.84, 1.77};
  for (int i = 1; i <= 9; ++i) v.SetVal(i, heights[i - 1]);
  double mean = 0, variance = 0, q1 = 0, q2 = 0, q3 = 0;
  v.MeanVar(0, 0, mean, variance);
  v.Quartiles(0, 0, q1, q2, q3);
  std::printf("%s: mean %s, variance %s, quartiles %s %s %s\n", v.Name().c_str(), FormatData(mean, 6, 3).c_str(),
              FormatData(variance, 8, 5).c_str(), FormatData(q1, 5, 2).c_str(), FormatData(q2, 5, 2).c_str(),
              FormatData(q3, 5, 2).c_str());
  std::printf("checksum of the data: %s\n", v.CRCofData().c_str());

  Qel_matrix::TMatrix a;
  a.Resize(3, 3);
  const double cells[3][3] = {{4, 1, 2}, {1, 5, 3}, {2, 3, 6}};
  for (int c = 1; c <= 3; ++c)
    for (int r = 1; r <= 3; ++r) a.SetVal(c, r, cells[c - 1][r - 1]);
  std::printf("determinant %s\n", FormatData(a.Determinant(), 8, 3).c_str());
  // Each column's mean, variance and extremes, and the sums along the rows.
  for (int c = 1; c <= 3; ++c) {
    double cm = 0, cv = 0, lo = 0, hi = 0;
    a.MeanVar(c, 1, c, 3, cm, cv);
    a.MinMax(c, 1, c, 3, lo, hi);
    std::printf("column %d: mean %s, variance %s, from %s to %s\n", c, FormatData(cm, 6, 3).c_str(),
                FormatData(cv, 6, 3).c_str(), FormatData(lo, 3, 0).c_str(), FormatData(hi, 3, 0).c_str());
  }
  Qel_vector::TVector rowSums;
  a.EdgeVector(Qel_qelbase::orHoriz, Qel_qelbase::eopSum, &rowSums);
  std::printf("row sums:");
  for (int r = 1; r <= rowSums.NrOfElem(); ++r) std::printf(" %s", FormatData(rowSums.GetVal(r), 3, 0).c_str());
  std::printf("\n");
  // Prints the 3 x 3 matrix M (its lower triangle only when Lower) under Title.
  auto show = [](const char* Title, const Qel_matrix::TMatrix& M, int Decimals, bool Lower) {
    std::printf("%s:\n", Title);
    for (int r = 1; r <= 3; ++r) {
      for (int c = 1; c <= (Lower ? r : 3); ++c)
        std::printf(" %s", Qel_stringl::strff(M.GetVal(c, r), 7, Decimals).c_str());
      std::printf("\n");
    }
  };
  Qel_matrix::TMatrix inverse;
  inverse.Assign(&a);
  if (inverse.Invert()) {
    Qel_matrix::TMatrix product;
    a.Multiply(&inverse, &product);
    show("A * inverse(A)", product, 3, false);
  }
  // A is symmetric and positive definite: its Cholesky factor L (L times L transposed is A),
  // and the cross products of its columns, AᵀA, on two threads.
  Qel_matrix::TMatrix work, factor, cross;
  work.Assign(&a);
  if (work.CholeskyDecomp(&factor)) show("Cholesky factor L", factor, 3, true);
  if (a.Square(&cross, 1, 2)) show("A transposed * A", cross, 1, false);

  Qel_datatable::TDataTable table;
  table.SetNrCols(2);
  table.SetNrRows(5);
  table.SetColName(1, "dose");
  table.SetColName(2, "response");
  const double data[5][2] = {{1, 2.1}, {2, 3.9}, {3, 6.2}, {4, 7.8}, {5, 10.1}};
  for (int r = 1; r <= 5; ++r)
    for (int c = 1; c <= 2; ++c) table.SetElem(c, r, data[r - 1][c - 1]);
  for (int c = 1; c <= 2; ++c) {
    double m = 0, var = 0;
    const int32_t n = table.MeanVarOfNumCells(c, 1, c, 5, m, var);
    std::printf("%-9s n = %d, mean %s, variance %s\n", table.GetColName(c).c_str(), n, FormatData(m, 6, 2).c_str(),
                FormatData(var, 6, 2).c_str());
  }
}
