#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "tests/qelmolecules/cstruct_helpers.h"

using namespace Qel_cstruct;
using namespace cstruct_helpers;

namespace {

// Naphthalene: 1-2-3-4-5-10-1 and 5-6-7-8-9-10-5, fusion atoms 5 and 10.
void Naphthalene(TCTab& t, int order = 1) {
  Build(t, {"C", "C", "C", "C", "C", "C", "C", "C", "C", "C"},
        {{1, 2, order},
         {2, 3, order},
         {3, 4, order},
         {4, 5, order},
         {5, 10, order},
         {10, 1, order},
         {5, 6, order},
         {6, 7, order},
         {7, 8, order},
         {8, 9, order},
         {9, 10, order}});
}

std::set<int> Atoms(const RingType& r) { return std::set<int>(r.AtList.begin(), r.AtList.begin() + r.RingSize); }

// C60, the truncated icosahedron: one atom for each end of each edge of an icosahedron.
// Atom (u, v) sits on edge u-v next to corner u; it is bonded to (v, u) and to the atoms
// (u, w) of the corner's other edges whose far ends w are neighbours of v.
void Fullerene(TCTab& t) {
  const double phi = (1 + std::sqrt(5.0)) / 2;
  std::vector<std::array<double, 3>> corners;
  for (double a : {-1.0, 1.0}) {
    for (double b : {-phi, phi}) {
      corners.push_back({0, a, b});
      corners.push_back({a, b, 0});
      corners.push_back({b, 0, a});
    }
  }
  auto edge = [&](int u, int v) {
    double d = 0;
    for (int k = 0; k < 3; ++k) d += (corners[u][k] - corners[v][k]) * (corners[u][k] - corners[v][k]);
    return u != v && std::fabs(d - 4) < 1e-9;
  };
  std::map<std::pair<int, int>, int> atom;
  for (int u = 0; u < 12; ++u) {
    for (int v = 0; v < 12; ++v) {
      if (edge(u, v)) atom[{u, v}] = static_cast<int>(atom.size()) + 1;
    }
  }
  t.Clear();
  CTElem e;
  e.AtNum = 6;
  for (size_t i = 0; i < atom.size(); ++i) t.AddAtom(e);
  for (const auto& [uv, a] : atom) {
    const auto [u, v] = uv;
    t.MakeConnection(a, atom[{v, u}], 1);
    for (int w = 0; w < 12; ++w) {
      if (edge(u, w) && edge(v, w)) t.MakeConnection(a, atom[{u, w}], 1);
    }
  }
}

void ExpectNoFlags(const TCTab& t) {
  for (int i = 1; i <= t.NAtoms(); ++i) EXPECT_EQ(t.GetAtFlag(i), 0) << i;
}

}  // namespace

TEST(CTabRings, Naphthalene) {
  TCTab t;
  Naphthalene(t);
  t.SetAtFlag(3, 9);
  EXPECT_EQ(t.RingsInMolecule(), 2);
  RingListType rings;
  ASSERT_EQ(t.FindShortestRings(5, rings), 2);
  EXPECT_EQ(rings.NrOfRings, 2);
  EXPECT_EQ(rings.RList[0].RingSize, 6);
  EXPECT_EQ(rings.RList[1].RingSize, 6);
  EXPECT_NE(Atoms(rings.RList[0]), Atoms(rings.RList[1]));
  ExpectNoFlags(t);
  ASSERT_EQ(t.FindShortestRings(2, rings), 1);
  EXPECT_EQ(Atoms(rings.RList[0]), (std::set<int>{1, 2, 3, 4, 5, 10}));
  EXPECT_EQ(rings.RList[0].AtList[0], 2);  // path order from the start atom
  ASSERT_EQ(t.FindSSSR(rings), 2);
  EXPECT_TRUE(RingInRingList(rings.RList[1], rings));
  EXPECT_EQ(t.CalcAttributes(), 2);
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(t.GetAttrib(i), (i == 5 || i == 10) ? 0xB8 : 0x28) << i;
}

TEST(CTabRings, AttributesOfSmallRingsChainsAndBranches) {
  TCTab t;
  Ring(t, 3);
  EXPECT_EQ(t.CalcAttributes(), 1);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(t.GetAttrib(i), 0x22);
  Ring(t, 5);
  t.CalcAttributes();
  EXPECT_EQ(t.GetAttrib(1), 0x24);
  Ring(t, 8);
  t.CalcAttributes();
  EXPECT_EQ(t.GetAttrib(1), 0x22);
  // Methylcyclohexane.
  Build(t, {"C", "C", "C", "C", "C", "C", "C"}, {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 1}, {1, 7}});
  EXPECT_EQ(t.CalcAttributes(), 1);
  EXPECT_EQ(t.GetAttrib(7), 0x41);
  EXPECT_EQ(t.GetAttrib(1), 0x38);
  EXPECT_EQ(t.GetAttrib(2), 0x28);
  RingListType rings;
  rings.NrOfRings = 5;
  EXPECT_EQ(t.FindShortestRings(7, rings), 0);
  EXPECT_EQ(rings.NrOfRings, 0);
  EXPECT_EQ(t.FindShortestRings(0, rings), 0);
  EXPECT_EQ(t.FindShortestRings(8, rings), 0);
  // Isobutane: a chain branch.
  Build(t, {"C", "C", "C", "C"}, {{1, 2}, {1, 3}, {1, 4}});
  EXPECT_EQ(t.CalcAttributes(), 0);
  EXPECT_EQ(t.GetAttrib(1), 0x11);
  EXPECT_EQ(t.GetAttrib(2), 0x41);
}

TEST(CTabRings, RingCountCountsConnectedParts) {
  TCTab t;
  Build(t, {"Na", "Cl"}, {});
  EXPECT_EQ(t.RingsInMolecule(), 0);
  Build(t, {"C", "C", "O", "O"}, {{1, 2}, {2, 3}});  // ethanol and water
  EXPECT_EQ(t.RingsInMolecule(), 0);
  Build(t, {"C", "C", "C", "C", "C", "C"}, {{1, 2}, {2, 3}, {3, 1}, {4, 5}, {5, 6}, {6, 4}});
  EXPECT_EQ(t.RingsInMolecule(), 2);
  RingListType rings;
  EXPECT_EQ(t.FindSSSR(rings), 2);
  TCTab empty;
  EXPECT_EQ(empty.RingsInMolecule(), 0);
}

TEST(CTabRings, CagesKeepEveryFaceTheirAtomsGive) {
  // Each atom's shortest rings already span these cages, and by symmetry more of them
  // than there are independent rings: the ring set keeps them all.
  struct Case {
    const char* name;
    int atoms;
    std::vector<Bond> bonds;
    int independent, listed, size;
  };
  const Case cases[] = {
      {"cubane",
       8,
       {{1, 2}, {2, 3}, {3, 4}, {4, 1}, {5, 6}, {6, 7}, {7, 8}, {8, 5}, {1, 5}, {2, 6}, {3, 7}, {4, 8}},
       5,
       6,
       4},
      // Bridgeheads 1, 3, 5, 7; bridges 2, 4, 6 (ring 1-2-3-4-5-6) and 8, 9, 10.
      {"adamantane",
       10,
       {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 1}, {1, 8}, {8, 7}, {3, 9}, {9, 7}, {5, 10}, {10, 7}},
       3,
       4,
       6},
      // Bridgeheads 1 and 2, three bridges of two atoms.
      {"bicyclo[2.2.2]octane", 8, {{1, 3}, {3, 4}, {4, 2}, {1, 5}, {5, 6}, {6, 2}, {1, 7}, {7, 8}, {8, 2}}, 2, 3, 6},
  };
  for (const Case& c : cases) {
    TCTab t;
    CTElem e;
    e.AtNum = 6;
    for (int i = 0; i < c.atoms; ++i) t.AddAtom(e);
    for (const Bond& b : c.bonds) t.MakeConnection(b.a, b.b, 1);
    EXPECT_EQ(t.RingsInMolecule(), c.independent) << c.name;
    RingListType rings;
    EXPECT_EQ(t.FindShortestRings(1, rings), 3) << c.name;
    ASSERT_EQ(t.FindSSSR(rings), c.listed) << c.name;
    for (int r = 0; r < c.listed; ++r) EXPECT_EQ(rings.RList[r].RingSize, c.size) << c.name;
  }
}

TEST(CTabRings, C60GetsItsSixMemberedFaces) {
  // Each atom's shortest ring is a pentagon, so the twelve pentagons come first; they
  // leave 19 of the 31 independent rings to the hexagons.
  TCTab t;
  Fullerene(t);
  ASSERT_EQ(t.NAtoms(), 60);
  EXPECT_EQ(t.RingsInMolecule(), 31);
  RingListType rings;
  ASSERT_EQ(t.FindSSSR(rings), 31);
  std::set<std::set<int>> distinct;
  for (int r = 0; r < 31; ++r) {
    EXPECT_EQ(rings.RList[r].RingSize, r < 12 ? 5 : 6) << r;
    const RingType& ring = rings.RList[r];
    for (int k = 0; k < ring.RingSize; ++k) {
      EXPECT_NE(t.CheckConnect(ring.AtList[k], ring.AtList[(k + 1) % ring.RingSize]), 0) << r;
    }
    distinct.insert(Atoms(ring));
  }
  EXPECT_EQ(distinct.size(), 31u);
  ExpectNoFlags(t);
  // Every atom: in a five- and a six-membered ring, in more than one ring, a branch.
  EXPECT_EQ(t.CalcAttributes(), 31);
  for (int i = 1; i <= 60; ++i) EXPECT_EQ(t.GetAttrib(i), 0xBC) << i;
}

TEST(CTabRings, Spiro) {
  TCTab t;
  RingListType rings;
  // Spiro[2.2]pentane: atom 1 in two rings of three.
  Build(t, {"C", "C", "C", "C", "C"}, {{1, 2}, {2, 3}, {3, 1}, {1, 4}, {4, 5}, {5, 1}});
  EXPECT_EQ(t.FindShortestRings(1, rings), 2);
  t.CalcAttributes();
  EXPECT_EQ(t.GetAttrib(1), 0xB2);
  EXPECT_EQ(t.GetAttrib(2), 0x22);
}

TEST(CTabRings, RingListsStopAtTheirCapacity) {
  // Atom 1 bonded to ten atoms, each of which is bonded to nine more atoms: 405 rings of
  // four through atom 1, more than a ring list holds.
  TCTab t;
  t.Clear();
  CTElem e;
  e.AtNum = 6;
  for (int i = 0; i < 20; ++i) t.AddAtom(e);
  for (int m = 2; m <= 11; ++m) {
    t.MakeConnection(1, m, 1);
    for (int b = 12; b <= 20; ++b) t.MakeConnection(m, b, 1);
  }
  RingListType rings;
  EXPECT_EQ(t.FindShortestRings(1, rings), MaxRings);
  for (int r = 0; r < MaxRings; ++r) EXPECT_EQ(rings.RList[r].RingSize, 4);
  EXPECT_EQ(t.FindSSSR(rings), MaxRings);
  EXPECT_EQ(t.CalcAttributes(), MaxRings);
  ExpectNoFlags(t);
}

TEST(CTabRings, RingInRingList) {
  RingListType list;
  list.NrOfRings = 1;
  list.RList[0].RingSize = 4;
  list.RList[0].AtList = {1, 2, 3, 4};
  RingType ring;
  ring.RingSize = 4;
  ring.AtList = {3, 4, 1, 2};
  EXPECT_TRUE(RingInRingList(ring, list));
  ring.AtList = {3, 4, 1, 5};
  EXPECT_FALSE(RingInRingList(ring, list));
  list.NrOfRings = 0;
  ring.AtList = {3, 4, 1, 2};
  EXPECT_FALSE(RingInRingList(ring, list));
}

TEST(CTabFragments, CodesAndTheirText) {
  TCTab t;
  Build(t, {"C", "C", "O", "C"}, {{1, 2}, {2, 3, 2}, {2, 4}});  // acetone
  int outer = -1;
  const int code = t.FragmentCode(2, outer);
  EXPECT_EQ(code, 3 + (22 << 4) + (13 << 10) + (13 << 16));
  EXPECT_EQ(FragmentStr(code), "C2O1C1C");
  EXPECT_EQ(outer, 0);
  EXPECT_EQ(FragmentStr(t.FragmentCode(1, outer)), "C1C");
  EXPECT_EQ(outer, 2);
  EXPECT_EQ(FragmentStr(-5), "ERROR");
  EXPECT_EQ(FragmentStr(15), "RR");
  EXPECT_EQ(FragmentStr(0), "");

  Ring(t, 6, 4);
  EXPECT_EQ(FragmentStr(t.FragmentCode(1, outer)), "C4C4C");

  // Five bonds, and more bonds than the code has places for.
  Build(t, {"C", "C", "C", "C", "C", "C", "C", "C", "C", "C", "Na"}, {});
  for (int k = 2; k <= 6; ++k) t.MakeConnection(1, k, 1);
  EXPECT_EQ(t.FragmentCode(1, outer), -2);
  for (int k = 7; k <= 11; ++k) t.MakeConnection(1, k, 1);
  EXPECT_EQ(t.GetNBonds(1), 10);
  EXPECT_EQ(t.FragmentCode(1, outer), -1);  // the sodium neighbour
  t.MakeConnection(1, 11, 0);
  EXPECT_EQ(t.FragmentCode(1, outer), -2);
  EXPECT_EQ(outer, 0);
  EXPECT_EQ(t.FragmentCode(11, outer), -1);
  EXPECT_EQ(t.FragmentCode(12, outer), -1);
}

TEST(CTabFragments, GroupCounts) {
  TCTab t;
  Build(t, {"C", "C", "O", "O"}, {{1, 2}, {2, 3, 2}, {2, 4}});  // acetic acid
  const std::pair<FrgType, int> acetic[] = {{COOH, 1},    {COO, 0},    {AnyCO, 1},  {AnyOH, 1},   {NDblBnd, 1},
                                            {NSglBnd, 2}, {NCCSgl, 1}, {NCCDbl, 0}, {NBranch, 1}, {CHO, 0}};
  for (auto [group, n] : acetic) EXPECT_EQ(t.FragmentCount(group), n) << group;

  // Nitro groups: both double, and charge-separated with +1 on the nitrogen as stored.
  Build(t, {"C", "N", "O", "O"}, {{1, 2}, {2, 3, 2}, {2, 4, 2}});
  EXPECT_EQ(t.FragmentCount(NO2), 1);
  Build(t, {"C", "N", "O", "O"}, {{1, 2}, {2, 3, 2}, {2, 4}});
  EXPECT_EQ(t.FragmentCount(NO2), 0);
  t.SetCharge(2, 1);
  t.SetCharge(4, -1);
  EXPECT_EQ(t.FragmentCount(NO2), 1);
  t.SetCharge(2, 3);  // a raw charge code is no charge
  EXPECT_EQ(t.FragmentCount(NO2), 0);

  // Aromatic rings with substituents: chlorobenzene, phenol, anisole.
  Ring(t, 6, 4);
  CTElem e;
  e.AtNum = 17;
  t.AddAtom(e);
  t.MakeConnection(1, 7, 1);
  EXPECT_EQ(t.FragmentCount(AroCl), 1);
  EXPECT_EQ(t.FragmentCount(XCnt), 1);
  EXPECT_EQ(t.FragmentCount(NAroBnd), 6);
  t.SetAtNum(7, 8);
  EXPECT_EQ(t.FragmentCount(PhOH), 1);
  EXPECT_EQ(t.FragmentCount(AnyOH), 1);
  e.AtNum = 6;
  t.AddAtom(e);
  t.MakeConnection(7, 8, 1);
  EXPECT_EQ(t.FragmentCount(PhOH), 0);
  EXPECT_EQ(t.FragmentCount(OCH3), 1);
}

// Group counts on molecules of the reference file (bonds in Kekule form).
TEST(CTabFragments, GroupCountsOnReferenceMolecules) {
  const TRecords m = ReadSD("cstruct_molecules.sdf");
  struct Case {
    const char* name;
    FrgType group;
    int count;
  } cases[] = {
      {"acetamide", CONR2, 1},
      {"acetamide", NH2, 0},
      {"urea", NCON, 1},
      {"urea", CONR2, 0},
      {"acetonitrile", CN, 1},
      {"acetaldehyde", CHO, 1},
      {"acetone", CHO, 0},
      {"acetyl chloride", COX, 1},
      {"acetyl chloride", AnyCO, 1},
      {"dimethyl sulfoxide", AnySO, 1},
      {"dimethyl sulfone", AnySO, 0},
      {"methyl acetate", COO, 1},
      {"methyl acetate", COOH, 0},
      {"methyl acetate", OCH3, 1},
      {"triethylamine", NR2, 1},
      {"diethylamine", NHR, 1},
      {"glycine", NH2, 1},
      {"glycine", COOH, 1},
      {"hydrazine monomethyl", NNH2, 1},
      {"hydrazine monomethyl", NHR, 0},
      {"bromoethane", XCnt, 1},
      {"chloroform", XCnt, 3},
      {"acetylene", NTrplBnd, 1},
      {"acetylene", NCCTrpl, 1},
      {"ethylene", NCCDbl, 1},
      {"nitrobenzene", NO2, 1},
      {"benzene", NDblBnd, 3},
      {"aspirin", COOH, 1},
      {"aspirin", COO, 1},
      {"paracetamol", CONR2, 1},
      {"ibuprofen", NBranch, 5},
  };
  for (const Case& c : cases) EXPECT_EQ(m[c.name].FragmentCount(c.group), c.count) << c.name << " " << c.group;
}

TEST(CTabTemplates, MatchAtomTemplate) {
  TCTab t;
  Build(t, {"C", "C", "O", "O"}, {{1, 2}, {2, 3, 2}, {2, 4}});  // acetic acid
  AtListType matched;
  auto list = [&](int8_t an, int8_t nb, BondListType typ) {
    t.MatchAtomTemplate(an, nb, typ, matched);
    return std::vector<int>(matched.AtList.begin(), matched.AtList.begin() + matched.NrAtoms);
  };
  EXPECT_EQ(list(8, 0, {}), (std::vector<int>{3, 4}));
  EXPECT_EQ(list(-8, 0, {}), (std::vector<int>{1, 2}));
  EXPECT_EQ(list(6, 3, {}), (std::vector<int>{2}));
  EXPECT_EQ(list(0, -1, {}), (std::vector<int>{2}));
  EXPECT_EQ(list(8, 0, {2}), (std::vector<int>{3}));
  EXPECT_EQ(list(0, 0, {1, 1}), (std::vector<int>{2}));  // two single bonds, each its own
  EXPECT_EQ(list(0, 0, {1, 1, 1}), (std::vector<int>{}));
  EXPECT_EQ(list(0, 0, {0, 2, 0}), (std::vector<int>{2, 3}));
}
