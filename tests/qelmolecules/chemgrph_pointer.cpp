// The structure drawing control and the pointer: the nearest atom reported on mouse
// moves, the ring and the chain next to a point, and the random layout search.
#include "tests/qelmolecules/chemgrph_helpers.h"
#include "platform/plat_random.h"
#include "qelcore/Qel_univconst.h"

using namespace plat;
using namespace chemgrph_helpers;
using Qel_cstruct::AtListType;
using Qel_cstruct::RingType;

namespace {

const cstruct_helpers::TRecords& Molecules() {
  static const cstruct_helpers::TRecords records = cstruct_helpers::ReadSD("cstruct_molecules.sdf");
  return records;
}

struct Report {
  int atom = -1;
  double dist = 0, x = 0, y = 0;
  TShiftState shift;
};

std::vector<int> Sorted(const RingType& r) {
  std::vector<int> v(r.AtList.begin(), r.AtList.begin() + r.RingSize);
  std::sort(v.begin(), v.end());
  return v;
}

std::vector<int> ChainOf(const AtListType& c) { return {c.AtList.begin(), c.AtList.begin() + c.NrAtoms}; }

void SetXY(TCTab& t, int atom, double x, double y) {
  t.SetCoords(atom, 1, static_cast<float>(x));
  t.SetCoords(atom, 2, static_cast<float>(y));
}

// The layout score the search is meant to raise, worked out independently.
double Score(const TCTab& t, double ideal) {
  auto dist = [&](int a, int b) {
    double s = 0;
    for (int d = 1; d <= 3; ++d) s += std::pow(t.GetCoords(a, d) - static_cast<double>(t.GetCoords(b, d)), 2);
    return std::sqrt(s);
  };
  auto sq = [](double v) { return v * v / 2; };
  double score = 0;
  for (int a = 1; a <= t.NAtoms(); ++a)
    for (int b = a + 1; b <= t.NAtoms(); ++b) {
      if (t.CheckConnect(a, b) == 0) {
        score += dist(a, b);
        continue;
      }
      score -= sq(dist(a, b) - ideal);
      for (int k = 1; k <= t.NBonds(a); ++k)
        if (t.GetConnTo(a, k) != b) score -= sq(dist(b, t.GetConnTo(a, k)) - 1.732 * ideal);
      for (int k = 1; k <= t.NBonds(b); ++k)
        if (t.GetConnTo(b, k) != a) score -= sq(dist(a, t.GetConnTo(b, k)) - 1.732 * ideal);
    }
  return score;
}

}  // namespace

TEST(ChemGraphPointer, MouseOverAtomsReportsTheNearestAtom) {
  GraphForm f;
  THostDriver d(&f.form);
  f.cg->Structure()->CopyFrom(&Molecules()["caffeine"]);
  d.Paint();
  std::vector<std::string> order;
  Report r;
  f.cg->OnMouseMove = [&](TObject*, TShiftState, Integer, Integer) { order.push_back("mouse"); };
  f.cg->OnMoveOverStruct = [&](TObject* Sender, int32_t atom, double dist, TShiftState shift, double x, double y) {
    EXPECT_EQ(Sender, f.cg);
    order.push_back("struct");
    r = {atom, dist, x, y, shift};
  };
  const TCTab& t = *f.cg->Structure();
  const Mapping m = FitControl(f.cg);
  for (int a = 1; a <= t.NAtoms(); ++a) {
    const TPoint p = m.At(t, a);
    d.MouseMove(f.cg->Left() + p.X, f.cg->Top() + p.Y);
    EXPECT_EQ(r.atom, a);
    EXPECT_LE(r.dist, 0.75 / m.s);
    EXPECT_NEAR(r.x, (p.X - m.xo) / m.s, 1e-6);
    EXPECT_NEAR(r.y, (p.Y - m.yo) / m.s, 1e-6);
  }
  ASSERT_GE(order.size(), 2u);
  EXPECT_EQ(order[0], "mouse");
  EXPECT_EQ(order[1], "struct");
  EXPECT_FALSE(r.shift.Contains(ssShift));
  d.KeyDown(VK_SHIFT);
  d.MouseMove(f.cg->Left() + 5, f.cg->Top() + 5);
  EXPECT_TRUE(r.shift.Contains(ssShift));
  d.KeyUp(VK_SHIFT);
}

TEST(ChemGraphPointer, EmptyStructureReportsNoAtom) {
  GraphForm f;
  THostDriver d(&f.form);
  d.Paint();
  Report r;
  f.cg->OnMoveOverStruct = [&](TObject*, int32_t atom, double dist, TShiftState, double, double) {
    r.atom = atom;
    r.dist = dist;
  };
  d.MouseMove(100, 100);
  EXPECT_EQ(r.atom, 0);
  EXPECT_EQ(r.dist, static_cast<double>(Qel_univconst::uc_MaxDouble));
}

TEST(ChemGraphPointer, RingNextToThePoint) {
  TChemGraph cg;
  cg.SetSuppressPaint(true);
  TCTab& t = *cg.Structure();
  RingType ring;
  // No atoms, no rings.
  cg.FindRingNextToCursor(0, 0, ring);
  EXPECT_EQ(ring.RingSize, 0);

  // Naphthalene: the point at the middle of either ring gives that ring.
  t.CopyFrom(&Molecules()["naphthalene"]);
  Qel_cstruct::RingListType sssr;
  ASSERT_EQ(t.FindSSSR(sssr), 2);
  for (int k = 0; k < 2; ++k) {
    const RingType& want = sssr.RList[k];
    double cx = 0, cy = 0;
    for (int a = 0; a < want.RingSize; ++a) {
      cx += t.GetCoords(want.AtList[a], 1) / want.RingSize;
      cy += t.GetCoords(want.AtList[a], 2) / want.RingSize;
    }
    for (int a = 1; a <= t.NAtoms(); ++a) t.SetAtFlag(a, static_cast<uint8_t>(a));
    cg.FindRingNextToCursor(static_cast<float>(cx), static_cast<float>(cy), ring);
    EXPECT_EQ(Sorted(ring), Sorted(want)) << "ring " << k;
    for (int a = 1; a <= t.NAtoms(); ++a) EXPECT_EQ(t.GetAtFlag(a), 0);
  }

  // One ring through the nearest atom settles it; a chain has none.
  t.CopyFrom(&Molecules()["toluene"]);
  int ringAtom = 0;
  for (int a = 1; a <= t.NAtoms(); ++a)
    if (t.NBonds(a) == 3) ringAtom = a;
  cg.FindRingNextToCursor(t.GetCoords(ringAtom, 1), t.GetCoords(ringAtom, 2), ring);
  EXPECT_EQ(ring.RingSize, 6);
  t.CopyFrom(&Molecules()["ethanol"]);
  cg.FindRingNextToCursor(t.GetCoords(1, 1), t.GetCoords(1, 2), ring);
  EXPECT_EQ(ring.RingSize, 0);
}

TEST(ChemGraphPointer, ChainNextToThePoint) {
  TChemGraph cg;
  cg.SetSuppressPaint(true);
  TCTab& t = *cg.Structure();
  AtListType chain;

  // No atoms: no start atom.
  EXPECT_EQ(cg.FindChainNexttoCursor(0, 0, chain), 0);
  EXPECT_EQ(chain.NrAtoms, 0);

  // A single atom without bonds.
  cstruct_helpers::Build(t, {"O"}, {});
  EXPECT_EQ(cg.FindChainNexttoCursor(5, 5, chain), 1);
  EXPECT_EQ(ChainOf(chain), std::vector<int>{1});

  // C1-C2-C3-C4 drawn from left to right, numbered either way: a point near the second
  // atom from the left lists all four from left to right.
  for (bool reversed : {false, true}) {
    cstruct_helpers::Build(t, {"C", "C", "C", "C"}, {{1, 2}, {2, 3}, {3, 4}});
    for (int a = 1; a <= 4; ++a) SetXY(t, a, reversed ? (4 - a) * 100 : (a - 1) * 100, a % 2 ? 0 : 50);
    const std::vector<int> want = reversed ? std::vector<int>{4, 3, 2, 1} : std::vector<int>{1, 2, 3, 4};
    EXPECT_EQ(cg.FindChainNexttoCursor(110, 40, chain), 4);
    EXPECT_EQ(ChainOf(chain), want) << reversed;
    EXPECT_EQ(cg.FindChainNexttoCursor(-10, 0, chain), 4);
    EXPECT_EQ(ChainOf(chain), want) << reversed;
  }

  // A branch atom ends the chain and belongs to it: isobutane from one methyl.
  cstruct_helpers::Build(t, {"C", "C", "C", "C"}, {{1, 2}, {2, 3}, {2, 4}});
  SetXY(t, 1, 0, 0);
  SetXY(t, 2, 100, 0);
  SetXY(t, 3, 150, 80);
  SetXY(t, 4, 150, -80);
  EXPECT_EQ(cg.FindChainNexttoCursor(0, 0, chain), 2);
  EXPECT_EQ(ChainOf(chain), (std::vector<int>{1, 2}));

  // A ring of two-bonded atoms: the walk ends when it comes back, each atom once.
  t.CopyFrom(&Molecules()["cyclohexane"]);
  EXPECT_EQ(cg.FindChainNexttoCursor(t.GetCoords(3, 1), t.GetCoords(3, 2), chain), 6);
  std::vector<int> atoms = ChainOf(chain);
  std::sort(atoms.begin(), atoms.end());
  EXPECT_EQ(atoms, (std::vector<int>{1, 2, 3, 4, 5, 6}));

  // Toluene from a ring atom: both ways end at the branch atom, listed once.
  t.CopyFrom(&Molecules()["toluene"]);
  int branch = 0;
  for (int a = 1; a <= t.NAtoms(); ++a)
    if (t.NBonds(a) == 3) branch = a;
  ASSERT_GT(branch, 0);
  int opposite = 0;
  double far = -1;
  for (int a = 1; a <= t.NAtoms(); ++a) {
    const double dd =
        std::hypot(t.GetCoords(a, 1) - t.GetCoords(branch, 1), t.GetCoords(a, 2) - t.GetCoords(branch, 2));
    if (t.NBonds(a) == 2 && dd > far) {
      far = dd;
      opposite = a;
    }
  }
  EXPECT_EQ(cg.FindChainNexttoCursor(t.GetCoords(opposite, 1), t.GetCoords(opposite, 2), chain), 6);
  atoms = ChainOf(chain);
  EXPECT_EQ(std::count(atoms.begin(), atoms.end(), branch), 1);

  // Cubane: every atom has three bonds, so there is no candidate.
  t.CopyFrom(&Molecules()["cubane"]);
  ASSERT_EQ(t.NAtoms(), 8);
  EXPECT_EQ(cg.FindChainNexttoCursor(0, 0, chain), 0);
  EXPECT_EQ(chain.NrAtoms, 0);
}

TEST(ChemGraphPointer, OptimizeMolShapeNeverLowersTheScore) {
  GraphForm f;
  THostDriver d(&f.form);
  TCTab& t = *f.cg->Structure();
  t.CopyFrom(&Molecules()["aspirin"]);
  const int n = t.NAtoms();
  // Crowd the atoms, so that there is something to improve.
  for (int a = 1; a <= n; ++a) SetXY(t, a, t.GetCoords(a, 1) / 4, t.GetCoords(a, 2) / 4);

  TCTab before;
  before.CopyFrom(&t);
  int events = 0;
  t.OnChange = [&](TObject*) { ++events; };
  for (int ideal : {0, -5}) {
    f.cg->OptimizeMolShape(ideal);
    EXPECT_EQ(events, 0);
    EXPECT_EQ(t.CompareWith(&before), 0);
  }

  const double ideal = 60;
  const double start = Score(t, ideal);
  RandSeed = 4711;
  f.cg->OptimizeMolShape(60);
  // 100 n steps, every second one moving two atoms: one event per coordinate written
  // and one per step whose move is taken back.
  EXPECT_GT(events, 300 * n);
  EXPECT_LE(events, 400 * n);
  const double end = Score(t, ideal);
  EXPECT_GE(end, start);
  EXPECT_GT(end, start + 1);  // the crowded start is improved on

  // The same seed gives the same layout.
  TCTab first;
  first.CopyFrom(&t);
  t.CopyFrom(&before);
  RandSeed = 4711;
  f.cg->OptimizeMolShape(60);
  EXPECT_EQ(t.CompareWith(&first), 0);

  // A repaint shows the new layout.
  f.cg->SetMaxBondLeng(0);
  d.SaveToPng(OutPath("chemgrph_optimized_aspirin.png"));
}
