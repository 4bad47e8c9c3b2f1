// The read-only members of a connection table and of the structure drawing called on
// const objects: the substructure search finds the same match as ever and leaves the
// table as it was.
#include <gtest/gtest.h>

#include <vector>

#include "qelmolecules/Qel_cform.h"
#include "qelmolecules/Qel_chemgrph.h"
#include "qelmolecules/Qel_cstruct.h"
#include "tests/qelmolecules/cstruct_helpers.h"

using Qel_cstruct::AtFlagType;
using Qel_cstruct::AtListType;
using Qel_cstruct::TCTab;

namespace {

std::vector<int> MarkedAtoms(const AtFlagType& m) {
  std::vector<int> atoms;
  for (size_t i = 0; i < m.size(); ++i)
    if (m[i] != 0) atoms.push_back(static_cast<int>(i) + 1);
  return atoms;
}

}  // namespace

// Ethanol C1-C2-O3 with an N4 on C2; patterns C-O, C=O and C-N-O.
TEST(ConstInterface, SubstructureSearchOnConstTables) {
  TCTab mol0, pat0;
  cstruct_helpers::Build(mol0, {"C", "C", "O", "N"}, {{1, 2}, {2, 3}, {2, 4}});
  TCTab copy;
  copy.CopyFrom(&mol0);
  const TCTab& mol = mol0;
  const TCTab& pat = pat0;
  AtFlagType matched{};

  cstruct_helpers::Build(pat0, {"C", "O"}, {{1, 2}});
  EXPECT_TRUE(mol.SearchSubStruc(&pat, matched, true));
  EXPECT_EQ(MarkedAtoms(matched), (std::vector<int>{2, 3}));

  cstruct_helpers::Build(pat0, {"C", "O"}, {{1, 2, 2}});
  EXPECT_FALSE(mol.SearchSubStruc(&pat, matched, true));
  EXPECT_TRUE(mol.SearchSubStruc(&pat, matched, false));  // orders not compared

  cstruct_helpers::Build(pat0, {"C", "N", "O"}, {{1, 2}, {2, 3}});
  EXPECT_FALSE(mol.SearchSubStruc(&pat, matched, true));
  EXPECT_FALSE(mol.SearchSubStruc(nullptr, matched, true));

  // The read members of the same const table.
  EXPECT_EQ(mol.CompareWith(&copy), 0);
  EXPECT_EQ(mol.NAtoms(), 4);
  EXPECT_EQ(mol.RingsInMolecule(), 0);
  EXPECT_EQ(mol.CheckConnect(2, 4), 1);
  EXPECT_EQ(mol.NrHAtoms(1), 3);
  Qel_cform::TFormulaRec formula{};
  EXPECT_TRUE(mol.CalcMolecularFormula(formula));
  EXPECT_TRUE(mol.SumForContained(&pat));
}

// A chain C1-C2-C3 laid out from left to right, looked up through a const control.
TEST(ConstInterface, ChainNextToThePointOfConstDrawing) {
  Qel_chemgrph::TChemGraph cg0;
  cg0.SetSuppressPaint(true);
  TCTab& t = *cg0.Structure();
  cstruct_helpers::Build(t, {"C", "C", "C"}, {{1, 2}, {2, 3}});
  for (int a = 1; a <= 3; ++a) {
    t.SetCoords(a, 1, static_cast<float>((a - 1) * 100));
    t.SetCoords(a, 2, 0);
  }
  const Qel_chemgrph::TChemGraph& cg = cg0;
  AtListType chain{};
  ASSERT_EQ(cg.FindChainNexttoCursor(90, 5, chain), 3);
  EXPECT_EQ(std::vector<int>(chain.AtList.begin(), chain.AtList.begin() + chain.NrAtoms), (std::vector<int>{1, 2, 3}));
}
