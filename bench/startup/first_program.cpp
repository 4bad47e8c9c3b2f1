// The README's first program: inverts a 2 x 2 matrix and prints a cell of the inverse.
#include <cstdio>

#include <qelnumerics/Qel_matrix.h>

int main() {
  Qel_matrix::TMatrix m;
  m.Resize(2, 2);
  m.SetVal(1, 1, 4);
  m.SetVal(2, 1, 7);
  m.SetVal(1, 2, 2);
  m.SetVal(2, 2, 6);
  if (!m.Invert()) return 1;
  std::printf("%g\n", m.GetVal(1, 1));
}
