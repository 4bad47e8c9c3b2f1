/*
 * Checks a connection table's implicit hydrogen counts, its molecular formula records and weights,
 * and its coordinate geometry. Most tests build a small molecule with the shared helpers and
 * compare the results with values worked out by hand. Parts flattens a formula record into ordered
 * (atomic number, mass, count) triples, so a whole record is checked in one expectation. One test
 * compares element and ring counts of the SD reference molecules with the reference text file. The
 * geometry tests count OnChange calls to check which setters report a change, and the PCA test
 * checks that an eigen result stored before the rotation is still there afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "tests/qelmolecules/cstruct_helpers.h"
#include "qelcore/Qel_univconst.h"
#include "qelmolecules/Qel_cdata.h"
#include "qelmolecules/Qel_cform.h"
#include "qelnumerics/Qel_math2.h"
#include "qelnumerics/Qel_matrix.h"

using namespace Qel_cstruct;
using namespace cstruct_helpers;
using Qel_cform::TFormulaRec;

namespace {

// One formula entry; the defaulted == lets whole vectors compare, and operator<< lets gtest print
// them when they differ.
struct Part {
  int z, mass, count;
  bool operator==(const Part&) const = default;
};

// Prints an entry as, for example, 6/12x2 for two carbon-12 atoms.
std::ostream& operator<<(std::ostream& os, const Part& p) { return os << p.z << "/" << p.mass << "x" << p.count; }

// Reads only the first FLeng slots, in record order, so every comparison also checks the order of
// the parts.
std::vector<Part> Parts(const TFormulaRec& f) {
  std::vector<Part> parts;
  for (int i = 0; i < f.FLeng; ++i) parts.push_back({f.AtNum[i], f.AtWgt[i], f.AtCnt[i]});
  return parts;
}

// z defaults to 0, so flat layouts leave the third coordinate at zero.
void PlaceAt(TCTab& t, int atom, float x, float y, float z = 0) {
  t.SetCoords(atom, 1, x);
  t.SetCoords(atom, 2, y);
  t.SetCoords(atom, 3, z);
}

}  // namespace

TEST(CTabHydrogens, EthanolFormulaAndWeight) {
  TCTab t;
  Build(t, {"C", "C", "O"}, {{1, 2}, {2, 3}});
  EXPECT_EQ(t.NrHAtoms(1), 3);
  EXPECT_EQ(t.NrHAtoms(2), 2);
  EXPECT_EQ(t.NrHAtoms(3), 1);
  // The table-wide count is the sum of the per-atom counts: 3 + 2 + 1 = 6.
  EXPECT_EQ(t.CalcMissingH(), 6);
  TFormulaRec f;
  ASSERT_TRUE(t.CalcMolecularFormula(f));
  EXPECT_EQ(Parts(f), (std::vector<Part>{{6, 12, 2}, {1, 1, 6}, {8, 16, 1}}));
  // The weight uses average atomic weights, not the integer masses stored in the formula.
  EXPECT_DOUBLE_EQ(t.CalcChemMolWeight(), 6 * 1.00797 + 2 * 12.01115 + 15.9994);
  // Atom 0, atom 4 past the last atom, and 64 beyond the 63 slots the helper checks all give 0.
  EXPECT_EQ(t.NrHAtoms(0), 0);
  EXPECT_EQ(t.NrHAtoms(4), 0);
  EXPECT_EQ(t.NrHAtoms(64), 0);
}

TEST(CTabHydrogens, AromaticChargedExplicitAndPhosphorus) {
  TCTab t;
  // Order 4 marks aromatic bonds; each ring carbon has two of them and gets one hydrogen.
  Ring(t, 6, 4);  // benzene with aromatic bonds
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(t.NrHAtoms(i), 1);
  t.SetAtNum(1, 7);  // pyridine
  // The ring nitrogen gets none, so the missing hydrogens drop from 6 to 5.
  EXPECT_EQ(t.NrHAtoms(1), 0);
  EXPECT_EQ(t.CalcMissingH(), 5);

  Build(t, {"N"}, {});
  t.SetCharge(1, 1);  // ammonium
  EXPECT_EQ(t.NrHAtoms(1), 4);

  // A hydrogen atom counts at its heavy neighbour, and only there.
  Build(t, {"C", "H"}, {{1, 2}});
  // The explicit hydrogen counts among carbon's four, and the formula holds a single hydrogen part
  // of 4, so it is not counted twice.
  EXPECT_EQ(t.NrHAtoms(1), 4);
  EXPECT_EQ(t.NrHAtoms(2), 0);
  TFormulaRec f;
  ASSERT_TRUE(t.CalcMolecularFormula(f));
  EXPECT_EQ(Parts(f), (std::vector<Part>{{6, 12, 1}, {1, 1, 4}}));

  // Phosphorus with four bond orders takes one hydrogen more than it carries as atoms.
  Build(t, {"P", "O", "O", "O"}, {{1, 2, 2}, {1, 3}, {1, 4}});
  // Bond orders 2+1+1 = 4 leave one hydrogen on phosphorus; with 2+1+1+1 = 5 it gets none.
  EXPECT_EQ(t.NrHAtoms(1), 1);
  Build(t, {"P", "O", "O", "O", "O"}, {{1, 2, 2}, {1, 3}, {1, 4}, {1, 5}});
  EXPECT_EQ(t.NrHAtoms(1), 0);
}

TEST(CTabHydrogens, CyanideKeepsItsHydrogenIsocyanideLosesOne) {
  TCTab t;
  Build(t, {"C", "N"}, {{1, 2, 3}});  // H-C#N
  EXPECT_EQ(t.NrHAtoms(1), 1);
  EXPECT_EQ(t.NrHAtoms(2), 0);
  EXPECT_EQ(t.CalcMissingH(), 1);
  Build(t, {"C", "N", "C"}, {{1, 2}, {2, 3, 3}});  // H3C-N#C
  // The isocyanide nitrogen's count goes negative instead of being clamped at zero.
  EXPECT_EQ(t.NrHAtoms(2), -1);
  EXPECT_EQ(t.CalcMissingH(), 3);
}

TEST(CTabFormula, IsotopesOrderAndCapacity) {
  TCTab t;
  Build(t, {"C", "C", "C"}, {{1, 2}, {2, 3}});
  t.SetAtWeight(2, 13);
  TFormulaRec f;
  ASSERT_TRUE(t.CalcMolecularFormula(f));
  // Carbon-13 is a separate part placed right after carbon-12 and before hydrogen.
  EXPECT_EQ(Parts(f), (std::vector<Part>{{6, 12, 2}, {6, 13, 1}, {1, 1, 8}}));

  // C, H, N, O, S, P, F, Cl, Br, I first; the others as they come.
  Build(t, {"K", "Na", "Cl", "C", "O", "K"}, {});
  ASSERT_TRUE(t.CalcMolecularFormula(f));
  // C, H, O and Cl follow the fixed order, then K and Na in order of first appearance; the two K
  // atoms merge into one part of 2.
  EXPECT_EQ(Parts(f), (std::vector<Part>{{6, 12, 1}, {1, 1, 7}, {8, 16, 1}, {17, 35, 1}, {19, 39, 2}, {11, 23, 1}}));

  // Twenty parts fit, the 21st (hydrogen counted) does not and leaves the record alone.
  const char* metals[] = {"Li", "Na", "Mg", "Al", "K",  "Ca", "Sc", "Ti", "V",  "Cr",
                          "Mn", "Fe", "Co", "Ni", "Cu", "Zn", "Ga", "Rb", "Sr", "Y"};
  t.Clear();
  Qel_cstruct::CTElem e;
  e.AtNum = 6;
  e.AtWeight = 12;
  t.AddAtom(e);
  // One carbon plus 18 metals makes 19 element parts, and carbon's hydrogens make the 20th.
  for (int i = 0; i < 18; ++i) {
    e.AtNum = static_cast<uint8_t>(Qel_cdata::AtomicNumber(metals[i]));
    e.AtWeight = static_cast<uint16_t>(Qel_cdata::IntAtWeight(e.AtNum));
    t.AddAtom(e);
  }
  ASSERT_TRUE(t.CalcMolecularFormula(f));
  EXPECT_EQ(f.FLeng, 20);
  e.AtNum = static_cast<uint8_t>(Qel_cdata::AtomicNumber(metals[18]));
  t.AddAtom(e);
  TFormulaRec before = f;
  // A 21st part makes the call fail without touching the record.
  EXPECT_FALSE(t.CalcMolecularFormula(f));
  EXPECT_EQ(Parts(f), Parts(before));

  t.Clear();
  f.FLeng = 3;
  // An empty table succeeds and resets the stale length to 0.
  EXPECT_TRUE(t.CalcMolecularFormula(f));
  EXPECT_EQ(f.FLeng, 0);
  EXPECT_EQ(t.CalcChemMolWeight(), 0);
}

// Hydrogen atoms of mass 2 or 3 are parts of their own, after ordinary hydrogen, and are not
// counted again at their neighbour; ordinary hydrogen atoms (mass 1, or none given) and
// other isotopes stay as they were.
TEST(CTabFormula, HeavyHydrogenIsAPartOfItsOwn) {
  struct Case {
    const char* what;
    std::vector<const char*> atoms;
    std::vector<Bond> bonds;
    std::vector<std::pair<int, int>> masses;  // atom, mass number
    std::vector<Part> formula;
  };
  const Case cases[] = {
      {"heavy water", {"O", "H", "H"}, {{1, 2}, {1, 3}}, {{2, 2}, {3, 2}}, {{1, 2, 2}, {8, 16, 1}}},
      {"HDO", {"O", "H", "H"}, {{1, 2}, {1, 3}}, {{3, 2}}, {{1, 1, 1}, {1, 2, 1}, {8, 16, 1}}},
      {"CDCl3",
       {"C", "H", "Cl", "Cl", "Cl"},
       {{1, 2}, {1, 3}, {1, 4}, {1, 5}},
       {{2, 2}},
       {{6, 12, 1}, {1, 2, 1}, {17, 35, 3}}},
      {"CH3D", {"C", "H"}, {{1, 2}}, {{2, 2}}, {{6, 12, 1}, {1, 1, 3}, {1, 2, 1}}},
      {"CH3T", {"C", "H"}, {{1, 2}}, {{2, 3}}, {{6, 12, 1}, {1, 1, 3}, {1, 3, 1}}},
      {"CD4 with 13C",
       {"C", "H", "H", "H", "H"},
       {{1, 2}, {1, 3}, {1, 4}, {1, 5}},
       {{1, 13}, {2, 2}, {3, 2}, {4, 2}, {5, 2}},
       {{6, 13, 1}, {1, 2, 4}}},
      {"a lone deuterium atom", {"H"}, {}, {{1, 2}}, {{1, 2, 1}}},
      {"CH4 from an ordinary hydrogen atom", {"C", "H"}, {{1, 2}}, {}, {{6, 12, 1}, {1, 1, 4}}},
      {"a hydrogen atom without mass number", {"C", "H"}, {{1, 2}}, {{2, 0}}, {{6, 12, 1}, {1, 1, 4}}},
  };
  // The atoms are added directly rather than through Build so that masses can be set after the
  // bonds.
  for (const Case& c : cases) {
    TCTab t;
    for (const char* symbol : c.atoms) {
      CTElem e;
      e.AtNum = static_cast<uint8_t>(Qel_cdata::AtomicNumber(symbol));
      e.AtWeight = static_cast<uint16_t>(Qel_cdata::IntAtWeight(e.AtNum));
      t.AddAtom(e);
    }
    for (const Bond& b : c.bonds) t.MakeConnection(b.a, b.b, static_cast<uint8_t>(b.order));
    // A mass of 0 must behave like ordinary hydrogen, as the last case checks.
    for (const auto& [atom, mass] : c.masses) t.SetAtWeight(atom, static_cast<uint16_t>(mass));
    TFormulaRec f;
    ASSERT_TRUE(t.CalcMolecularFormula(f)) << c.what;
    EXPECT_EQ(Parts(f), c.formula) << c.what;
  }
}

// Formulas and ring counts of the reference molecules agree with an independent toolkit.
TEST(CTabFormula, AgreesWithReferenceToolkit) {
  const TRecords mols = ReadSD("cstruct_molecules.sdf");
  const auto reference = ReadReference();
  ASSERT_GT(reference.size(), 50u);
  // Every reference line must have a matching SD record.
  ASSERT_EQ(mols.Names.size(), reference.size());
  for (const TReference& ref : reference) {
    const TCTab& t = mols[ref.Name];
    TFormulaRec f;
    ASSERT_TRUE(t.CalcMolecularFormula(f)) << ref.Name;
    std::map<std::string, int> counts;
    // Isotope parts are summed by element symbol; the map sorts the symbols, so ethanol reads "C2
    // H6 O1".
    for (int i = 0; i < f.FLeng; ++i) counts[Qel_cdata::CElemSymb(f.AtNum[i])] += f.AtCnt[i];
    std::string text;
    for (const auto& [symbol, n] : counts) text += (text.empty() ? "" : " ") + symbol + std::to_string(n);
    EXPECT_EQ(text, ref.Counts) << ref.Name;
    EXPECT_EQ(t.RingsInMolecule(), ref.Rings) << ref.Name;
  }
}

TEST(CTabGeometry, CoordinatesPresentCentreBoxAndClosest) {
  TCTab t;
  Build(t, {"C", "C", "O"}, {{1, 2}, {2, 3}});
  // Build sets no coordinates, so the flag starts off.
  EXPECT_FALSE(t.CoordinatesPresent());
  int events = 0;
  t.OnChange = [&](plat::TObject*) { ++events; };
  PlaceAt(t, 1, 1, 2, 3);
  PlaceAt(t, 2, 1, 2, 3);
  PlaceAt(t, 3, 4, 8, -3);
  EXPECT_TRUE(t.CoordinatesPresent());
  events = 0;
  t.SetCoordinatesPresent(true);
  // Setting the flag to a value it already has raises no change event.
  EXPECT_EQ(events, 0);

  double x, y, z;
  // The centre is the mean of the atoms: x = (1+1+4)/3 = 2, y = (2+2+8)/3 = 4, z = (3+3-3)/3 = 1.
  t.CalcMolCenter(x, y, z);
  EXPECT_DOUBLE_EQ(x, 2);
  EXPECT_DOUBLE_EQ(y, 4);
  EXPECT_DOUBLE_EQ(z, 1);
  EXPECT_EQ(t.FindAtomInBox(1, 2, 3, 0.5, 0.5, 0.5), 2);  // the higher of two at one place
  // Atom 3 lies at z = -3, exactly 3 from the query, so a half-width of 3 includes it and 2.9 does
  // not.
  EXPECT_EQ(t.FindAtomInBox(4, 8, 0, 0.5, 0.5, 3), 3);
  EXPECT_EQ(t.FindAtomInBox(4, 8, 0, 0.5, 0.5, 2.9), -1);
  int closest;
  double dist;
  t.FindClosestAtom(1, 2, 4, closest, dist);
  EXPECT_EQ(closest, 1);  // the lower of two equally near
  // Atoms 1 and 2 both lie 1 from (1,2,4).
  EXPECT_DOUBLE_EQ(dist, 1);

  t.SetCoordinatesPresent(false);
  // Switching the flag off is a real change and raises exactly one event.
  EXPECT_EQ(events, 1);
  EXPECT_FALSE(t.CoordinatesPresent());

  // An empty table gives a zero centre, no atom in any box, and atom 0 at the largest double
  // distance.
  TCTab empty;
  empty.CalcMolCenter(x, y, z);
  EXPECT_EQ(x + y + z, 0);
  EXPECT_EQ(empty.FindAtomInBox(0, 0, 0, 1, 1, 1), -1);
  empty.FindClosestAtom(0, 0, 0, closest, dist);
  EXPECT_EQ(closest, 0);
  EXPECT_EQ(dist, static_cast<double>(Qel_univconst::uc_MaxDouble));
}

TEST(CTabGeometry, Extents) {
  TCTab t;
  double minX, minY, maxX, maxY, cx, cy;
  Build(t, {"C"}, {});
  PlaceAt(t, 1, -50, 20000);
  // A lone unbonded atom returns 0 and its own coordinates are ignored: the extents are a fixed
  // 1..10000 by 1..7000 box with centre (5000, 3500).
  EXPECT_EQ(t.CalcMolExtents(minX, minY, maxX, maxY, cx, cy), 0);
  EXPECT_EQ(std::vector<double>({minX, maxX, minY, maxY, cx, cy}),
            std::vector<double>({1, 10000, 1, 7000, 5000, 3500}));

  // Wholly negative coordinates (and wholly beyond the old start box) give true extents.
  Build(t, {"C", "C", "C"}, {{1, 2}, {2, 3}});
  PlaceAt(t, 1, -10, -20);
  PlaceAt(t, 2, -13, -24);
  PlaceAt(t, 3, -13, -30);
  // The return value is the mean bond length: 1-2 is sqrt(9+16) = 5 and 2-3 is 6, so 5.5.
  const double mean = t.CalcMolExtents(minX, minY, maxX, maxY, cx, cy);
  EXPECT_EQ(std::vector<double>({minX, maxX, minY, maxY}), std::vector<double>({-13, -10, -30, -20}));
  // The centre is the mean of the atoms, not the middle of the box: cx = (-10-13-13)/3 = -12 and
  // cy = -74/3.
  EXPECT_DOUBLE_EQ(cx, -12);
  EXPECT_NEAR(cy, -74.0 / 3, 1e-5);
  EXPECT_DOUBLE_EQ(mean, (5.0 + 6.0) / 2);
  Build(t, {"C", "C"}, {});
  PlaceAt(t, 1, 12000, 9000);
  PlaceAt(t, 2, 15000, 8000);
  // Two unbonded atoms also return 0, but here the extents are their real coordinates.
  EXPECT_EQ(t.CalcMolExtents(minX, minY, maxX, maxY, cx, cy), 0);  // no bond
  EXPECT_EQ(std::vector<double>({minX, maxX, minY, maxY}), std::vector<double>({12000, 15000, 8000, 9000}));
}

TEST(CTabGeometry, RotateWithPCALeavesTheEigenStoreAlone) {
  TCTab t;
  Build(t, {"C", "C", "C", "C", "O"}, {{1, 2}, {2, 3}, {3, 4}, {4, 5}});
  const float xy[5][2] = {{0, 0}, {100, 90}, {210, 200}, {290, 310}, {400, 395}};
  for (int i = 0; i < 5; ++i) PlaceAt(t, i + 1, xy[i][0], xy[i][1], 7);

  // What the principal components of the library give for the same points.
  Qel_matrix::TMatrix data;
  // One column per atom and rows for x, y and z; only x and y are filled.
  data.Resize(3, 5);
  for (int i = 0; i < 5; ++i) {
    data.SetVal(1, i + 1, xy[i][0]);
    data.SetVal(2, i + 1, xy[i][1]);
  }
  ASSERT_TRUE(Qel_math2::CalcPrincComp(&data, 1, 3, 1, 5, 1));
  double expected[5][3];
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 3; ++i) {
      double sum = 0;
      // Each point is projected onto the eigenvectors and rounded, because the rotated coordinates
      // are compared exactly.
      for (int k = 1; k <= 3; ++k) sum += data.GetVal(k, j + 1) * Qel_math2::GetEigenResult(i + 1, k);
      expected[j][i] = std::nearbyint(sum);
    }

  // Another owner's result in the store must survive the rotation.
  Qel_matrix::TMatrix other;
  // A diagonal 2x2 matrix puts eigenvalues 2 and 5 into the shared eigen store before the
  // rotation.
  other.Resize(2, 2);
  other.SetVal(1, 1, 2);
  other.SetVal(2, 2, 5);
  ASSERT_TRUE(Qel_math2::CalcEigVec(&other));
  int events = 0;
  t.OnChange = [&](plat::TObject*) { ++events; };
  t.RotateWithPCA();
  // The rotation raises no change event and afterwards the store still holds the 2x2 result.
  EXPECT_EQ(events, 0);
  EXPECT_EQ(Qel_math2::GetEigenSize(), 2);
  EXPECT_EQ(Qel_math2::GetEigenResult(1, 0), 2);
  EXPECT_EQ(Qel_math2::GetEigenResult(2, 0), 5);
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 3; ++i) EXPECT_EQ(t.GetCoords(j + 1, i + 1), expected[j][i]) << j << "," << i;
  // The first axis runs along the chain: its spread is the largest.
  EXPECT_GT(std::fabs(t.GetCoords(5, 1) - t.GetCoords(1, 1)), 500);
  EXPECT_LT(std::fabs(t.GetCoords(5, 2) - t.GetCoords(1, 2)), 30);
  // The z offset of 7 is gone after the rotation.
  EXPECT_EQ(t.GetCoords(3, 3), 0);

  TCTab empty;
  // An empty table must survive the rotation and stay empty.
  empty.RotateWithPCA();
  EXPECT_EQ(empty.NAtoms(), 0);
}
