// The first program of the README, with a string routine and an element's weight: it uses
// qelcore, qelnumerics and qelmolecules only.
#include <cstdio>

#include <qelcore/Qel_stringl.h>
#include <qelmolecules/Qel_cdata.h>
#include <qelnumerics/Qel_matrix.h>

int main() {
  Qel_matrix::TMatrix m;
  m.Resize(2, 2);
  m.SetVal(1, 1, 4);
  m.SetVal(2, 1, 7);
  m.SetVal(1, 2, 2);
  m.SetVal(2, 2, 6);
  if (!m.Invert()) return 1;
  const std::string cell = Qel_stringl::strff(m.GetVal(1, 1), 8, 3);
  const std::string carbon = Qel_cdata::CElemSymb(6);
  std::printf("inverse(1,1) = %s, element 6: %s\n", cell.c_str(), carbon.c_str());
  return cell == "   0.600" && carbon == "C" ? 0 : 2;
}
