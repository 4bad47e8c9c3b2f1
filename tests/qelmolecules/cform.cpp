// The molecular formula: reading and writing formulas, weights, comparison, the search by
// mass, the part accessors and assignment.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "qelcore/Qel_qelbase.h"
#include "qelmolecules/Qel_cdata.h"
#include "qelmolecules/Qel_cform.h"
#include "tests/shared/progress_helpers.h"

using Qel_cform::TFormulaRec;
using Qel_cform::TMolForm;

namespace {

using Part = std::tuple<int, int, int>;  // atomic number, mass number, count

std::vector<Part> Parts(const TMolForm& f) {
  std::vector<Part> p;
  for (int i = 1; i <= f.NumAtoms(); ++i) p.emplace_back(f.AtNum(i), f.AtWgt(i), f.AtCnt(i));
  return p;
}

std::vector<Part> Read(const std::string& text) {
  TMolForm f;
  f.SetMolFormula(text);
  return Parts(f);
}

TFormulaRec Rec(const std::vector<Part>& parts) {
  TFormulaRec r;
  r.FLeng = static_cast<int32_t>(parts.size());
  for (size_t k = 0; k < parts.size(); ++k) {
    r.AtNum[k] = static_cast<uint8_t>(std::get<0>(parts[k]));
    r.AtWgt[k] = static_cast<uint16_t>(std::get<1>(parts[k]));
    r.AtCnt[k] = std::get<2>(parts[k]);
  }
  return r;
}

// n parts of carbon, each with its own mass number First, First + 1, ... (the count is
// written, or the next mass number would be read as this part's count)
std::string CarbonIsotopes(int First, int n) {
  std::string s;
  for (int m = First; m < First + n; ++m) s += std::to_string(m) + "C1 ";
  return s;
}

}  // namespace

TEST(MolForm, CreateHoldsWaterAndWritesItBack) {
  TMolForm f;
  EXPECT_EQ(f.Width(), 120);
  EXPECT_EQ(f.Height(), 28);
  EXPECT_EQ(f.Alignment(), plat::taCenter);
  EXPECT_EQ(f.ColorBkg(), plat::clBtnFace);
  EXPECT_EQ(f.ColorTxt(), plat::clBlack);
  EXPECT_EQ(f.IsotopeVis(), Qel_cform::ivSpecial);
  EXPECT_TRUE(f.UseDeuterium());
  EXPECT_FALSE(f.ShowAsText());
  EXPECT_FALSE(f.Transparent());
  EXPECT_EQ(Parts(f), (std::vector<Part>{{1, 1, 2}, {8, 16, 1}}));
  EXPECT_EQ(f.MolFormula(), "1H2 16O ");
  EXPECT_EQ(f.AsString(0), "H2 O ");
}

TEST(MolForm, FormulasAreReadAsTheScannerRulesSay) {
  const std::vector<Part> water{{1, 1, 2}, {8, 16, 1}};
  const struct {
    const char* text;
    std::vector<Part> parts;
  } cases[] = {
      {"H2O", water},
      {"h2o", water},
      {"H 2 O", water},
      {"1H2 16O ", water},
      {"H2,O.", water},
      {"D2O", {{1, 2, 2}, {8, 16, 1}}},
      {"13C", {{6, 13, 1}}},
      {"2 H", {{1, 2, 1}}},  // a separator between mass and symbol
      {"Ca(O H)2", {{20, 40, 1}, {8, 16, 2}, {1, 1, 2}}},
      {"Ca(OH)2", {{20, 40, 1}}},                           // "OH" is one unknown symbol
      {"Ca(O H)", {{20, 40, 1}, {8, 16, 0}, {1, 1, 0}}},    // no number: the group counts 0 times
      {"Ca(O H)-2", {{20, 40, 1}, {8, 16, 0}, {1, 1, 0}}},  // a signed number is no count
      {"(C H3)2 C O", {{6, 12, 2}, {1, 1, 6}, {6, 12, 1}, {8, 16, 1}}},
      {"CO2", {{27, 59, 2}}},  // cobalt
      {"NaCl", {}},
      {"C6H12O6X", {{6, 12, 6}, {1, 1, 12}, {8, 16, 6}}},
      {"", {}},
      {"12 3", {}},  // a number with no symbol
      // Wider than a byte: the ruled widths.
      {"(C H2)200", {{6, 12, 200}, {1, 1, 400}}},
      {"Lr", {{103, 256, 1}}},
      {"300U", {{92, 300, 1}}},
      {"C2 H70000", {{6, 12, 2}, {1, 1, 70000}}},
      // Past the widths the reading stops, keeping what came before.
      {"C1 70000H", {{6, 12, 1}}},
      {"C H99999999999", {{6, 12, 1}}},
      {"C (H2)2000000000 O", {{6, 12, 1}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.text), c.parts) << c.text;
}

TEST(MolForm, ReadFromStringHasNoGroupsAndDropsEmptyCounts) {
  TMolForm f;
  f.ReadFromString("C2 H6 O");
  EXPECT_EQ(Parts(f), (std::vector<Part>{{6, 12, 2}, {1, 1, 6}, {8, 16, 1}}));
  f.ReadFromString("Ca(O H)2");
  EXPECT_EQ(Parts(f), (std::vector<Part>{{20, 40, 1}}));
  // Reading parts does not touch the text kept for ShowAsText.
  f.SetMolFormula("N2");
  f.ReadFromString("He");
  f.ScanMolFormula("Ne");
  f.SetShowAsText(true);
  EXPECT_EQ(f.AsString(0), "Ne ");
}

TEST(MolForm, ScanNextFormPartLeavesThePositionOnTheEndingCharacter) {
  TMolForm f;
  const struct {
    const char* text;
    int32_t from;
    bool ok;
    int32_t nr, wt, cnt, to;
  } cases[] = {
      {"H2O", 1, true, 1, 1, 2, 3},      {"H2O", 3, true, 8, 16, 1, 4},
      {"H2O", 0, true, 1, 1, 2, 3},  // below 1 counts as 1
      {"16O 2 C", 1, true, 8, 16, 2, 6}, {"C O", 1, true, 6, 12, 1, 3},
      {"C(", 1, true, 6, 12, 1, 2},      {"d", 1, true, 1, 2, 1, 2},
      {"H2O", 4, false, 0, 0, 0, 4},     {"Xx", 1, false, 0, 0, 0, 3},
      {"(C", 1, false, 0, 0, 0, 1},
  };
  for (const auto& c : cases) {
    int32_t pos = c.from, nr = -1, wt = -1, cnt = -1;
    EXPECT_EQ(f.ScanNextFormPart(c.text, pos, nr, wt, cnt), c.ok) << c.text << " from " << c.from;
    EXPECT_EQ(std::make_tuple(nr, wt, cnt, pos), std::make_tuple(c.nr, c.wt, c.cnt, c.to)) << c.text;
  }
}

TEST(MolForm, WrittenFormulasReadBackToTheSameParts) {
  for (const char* text :
       {"C6 H12 O6", "D2O", "C O2", "13C H4", "C 13C O2", "(C H2)200", "Lr F3", "Ca(O H)", "H D O", "2D2 O"}) {
    TMolForm a, b;
    a.SetMolFormula(text);
    b.SetMolFormula(a.MolFormula());
    // Parts of count 0 write nothing, so they do not come back.
    std::vector<Part> expected;
    for (const Part& p : Parts(a))
      if (std::get<2>(p) > 0) expected.push_back(p);
    EXPECT_EQ(Parts(b), expected) << text << " -> '" << a.MolFormula() << "'";
  }
  TMolForm f;
  f.SetMolFormula("Ca(O H)");
  EXPECT_EQ(f.MolFormula(), "40Ca   ");
  f.SetMolFormula("D2 13C");
  EXPECT_EQ(f.AsString(0), "D2 C ");
  EXPECT_EQ(f.AsString(1), "2D2 13C ");
  // A count of 1 is written when another part follows, whose mass number would otherwise
  // be read as that count.
  f.SetMolFormula("C O2");
  EXPECT_EQ(f.AsString(1), "12C1 16O2 ");
  EXPECT_EQ(f.AsString(0), "C O2 ");
}

TEST(MolForm, MoreThanTwentyPartsStopAtTwentyAndSaySo) {
  TMolForm f;
  EXPECT_TRUE(f.ScanMolFormula(CarbonIsotopes(1, 20)));
  EXPECT_FALSE(f.Truncated());
  EXPECT_EQ(f.NumAtoms(), 20);

  EXPECT_FALSE(f.ScanMolFormula(CarbonIsotopes(1, 25)));
  EXPECT_TRUE(f.Truncated());
  EXPECT_EQ(f.NumAtoms(), 20);
  EXPECT_EQ(f.AtWgt(20), 20);

  EXPECT_FALSE(f.ReadFromString(CarbonIsotopes(1, 21)));
  EXPECT_TRUE(f.Truncated());
  EXPECT_EQ(f.NumAtoms(), 20);

  f.SetMolFormula("H2O");
  EXPECT_FALSE(f.Truncated());
  f.SetMolFormula(CarbonIsotopes(1, 21));
  EXPECT_TRUE(f.Truncated());
  f.Clear();
  EXPECT_FALSE(f.Truncated());
}

TEST(MolForm, WeightsUseTheTabulatedWeightsAndOnlyTheNominalOneTheMassNumbers) {
  TMolForm f;
  EXPECT_EQ(f.NominalMolWgt(), 18);
  EXPECT_NEAR(f.ExactMolWgt(), 18.010565, 1e-9);
  EXPECT_NEAR(f.ChemMolWgt(), 2 * 1.00797 + 15.9994, 1e-9);

  f.SetMolFormula("D2O");
  EXPECT_EQ(f.NominalMolWgt(), 20);
  EXPECT_NEAR(f.ExactMolWgt(), 18.010565, 1e-9);
  EXPECT_NEAR(f.ChemMolWgt(), 2 * 1.00797 + 15.9994, 1e-9);

  f.SetMolFormula("Ca(O H)");  // parts of count 0 weigh nothing
  EXPECT_EQ(f.NominalMolWgt(), 40);
  EXPECT_NEAR(f.ChemMolWgt(), 40.08, 1e-9);

  f.SetMolFormula("(C H2)200");
  EXPECT_EQ(f.NominalMolWgt(), 2800);
  f.SetMolFormula("Tc");  // no standard weight in the table
  EXPECT_EQ(f.ChemMolWgt(), 0);
  EXPECT_NEAR(f.ExactMolWgt(), 96.905, 1e-9);

  f.Clear();
  EXPECT_EQ(f.NominalMolWgt(), 0);
  EXPECT_EQ(f.ChemMolWgt(), 0);
  f.SetMolFormula("65535U2000000000");
  EXPECT_EQ(f.NominalMolWgt(), INT32_MAX);
}

TEST(MolForm, CompareToTellsWhichFormulaHoldsTheOther) {
  const struct {
    const char* a;
    const char* b;
    int32_t result;
  } cases[] = {
      {"C2 H6 O", "C2 H6 O", 0},
      {"H D O", "O D H", 0},  // hydrogen and deuterium are told apart by mass number
      {"H2 O", "D2 O", -1},
      {"C2 H6 O", "C2 H6", 1},
      {"C2 H6", "C2 H6 O", 2},
      {"C2 H6", "C H4 O", -1},
      {"C H3 C H3", "C2 H6", 0},  // repeated elements add up
      {"Ca(O H)", "Ca", 0},       // parts of count 0 hold nothing
      {"", "C", -2},
      {"C", "", -2},
  };
  for (const auto& c : cases) {
    TMolForm a, b;
    a.SetMolFormula(c.a);
    b.SetMolFormula(c.b);
    EXPECT_EQ(a.CompareTo(&b), c.result) << c.a << " : " << c.b;
  }
  TMolForm a;
  EXPECT_EQ(a.CompareTo(&a), 0);
  EXPECT_EQ(a.CompareTo(nullptr), -2);
}

TEST(MolForm, CompareToCopesWithFortyDistinctParts) {
  TMolForm a, b, c, d;
  a.SetMolFormula(CarbonIsotopes(1, 20));
  b.SetMolFormula(CarbonIsotopes(21, 20));
  EXPECT_EQ(a.CompareTo(&b), -1);
  c.SetMolFormula(CarbonIsotopes(1, 20));
  d.SetMolFormula(CarbonIsotopes(21, 20));
  d.SetAtNum(20, 7);  // one element differs: still nothing in common
  EXPECT_EQ(c.CompareTo(&d), -1);
  // Same parts in another order.
  std::string reversed;
  for (int m = 20; m >= 1; --m) reversed += std::to_string(m) + "C1 ";
  d.SetMolFormula(reversed);
  EXPECT_EQ(a.CompareTo(&d), 0);
}

TEST(MolForm, NominalSearchStepsTheCountsDownwardsLastPartFastest) {
  TMolForm f;
  const TFormulaRec high = Rec({{6, 12, 2}, {1, 1, 4}, {7, 14, 2}, {8, 16, 1}});
  const TFormulaRec low = Rec({{6, 12, 0}, {1, 1, 0}, {7, 14, 0}, {8, 16, 0}});
  EXPECT_TRUE(f.InitFindFormula(28, 0, low, high));
  // Every formula of nominal mass 28 within the bounds, in the order of the enumeration.
  const std::vector<std::vector<Part>> hits{
      {{6, 12, 2}, {1, 1, 4}, {7, 14, 0}, {8, 16, 0}},  // C2H4
      {{6, 12, 1}, {1, 1, 2}, {7, 14, 1}, {8, 16, 0}},  // CH2N
      {{6, 12, 1}, {1, 1, 0}, {7, 14, 0}, {8, 16, 1}},  // CO
      {{6, 12, 0}, {1, 1, 0}, {7, 14, 2}, {8, 16, 0}},  // N2
  };
  for (const auto& hit : hits) {
    ASSERT_TRUE(f.FindFormulaNominalMass(false));
    EXPECT_EQ(Parts(f), hit);
  }
  // Exhausted: the formula stays, and the next call starts over from the upper bounds.
  EXPECT_FALSE(f.FindFormulaNominalMass(false));
  EXPECT_EQ(Parts(f), hits.back());
  ASSERT_TRUE(f.FindFormulaNominalMass(false));
  EXPECT_EQ(Parts(f), hits.front());

  // The mass is rounded, halves to even: 28.5 looks for 28, 29.5 for 30.
  f.InitFindFormula(28.5, 0, low, high);
  ASSERT_TRUE(f.FindFormulaNominalMass(false));
  EXPECT_EQ(f.NominalMolWgt(), 28);
  f.InitFindFormula(29.5, 0, low, high);
  ASSERT_TRUE(f.FindFormulaNominalMass(false));
  EXPECT_EQ(f.NominalMolWgt(), 30);

  // Lower bounds: at least one carbon leaves out N2.
  f.InitFindFormula(28, 0, Rec({{6, 12, 1}, {1, 1, 0}, {7, 14, 0}, {8, 16, 0}}), high);
  int found = 0;
  while (f.FindFormulaNominalMass(false) && found < 10) ++found;
  EXPECT_EQ(found, 3);
}

TEST(MolForm, ExactSearchAcceptsMassesWithinTheTolerance) {
  TMolForm f;
  const TFormulaRec high = Rec({{6, 12, 2}, {1, 1, 4}, {7, 14, 2}, {8, 16, 1}});
  const TFormulaRec low = Rec({});
  f.InitFindFormula(27.9949, 0.001, low, high);
  ASSERT_TRUE(f.FindFormulaExactMass(false));
  EXPECT_EQ(f.AsString(0), "C   O ");
  EXPECT_FALSE(f.FindFormulaExactMass(false));
  EXPECT_EQ(f.AsString(0), "C   O ");
  // A wider tolerance takes C2H4 (28.0313), CH2N (28.0187) and N2 (28.0061) but not CO.
  f.InitFindFormula(28.02, 0.015, low, high);
  int found = 0;
  while (f.FindFormulaExactMass(false) && found < 10) ++found;
  EXPECT_EQ(found, 3);
  // A mass that is no number fits nothing.
  for (double mass : {std::nan(""), HUGE_VAL}) {
    f.InitFindFormula(mass, 0.5, low, high);
    EXPECT_FALSE(f.FindFormulaExactMass(false));
    EXPECT_FALSE(f.FindFormulaNominalMass(false));
  }
}

namespace {

// Every hit of a search in turn, until it reports none.
std::vector<std::vector<Part>> AllHits(TMolForm& f, bool Exact) {
  std::vector<std::vector<Part>> hits;
  while (Exact ? f.FindFormulaExactMass(false) : f.FindFormulaNominalMass(false)) hits.push_back(Parts(f));
  return hits;
}

// The hits of the plain enumeration: every combination of counts from the upper bounds
// down, the last part fastest, each weighed as the search weighs it.
std::vector<std::vector<Part>> EnumeratedHits(double Mass, double Tol, const TFormulaRec& Low, const TFormulaRec& High,
                                              bool Exact) {
  std::vector<std::vector<Part>> hits;
  std::vector<int> count(High.AtCnt.begin(), High.AtCnt.begin() + High.FLeng);
  for (;;) {
    double exact = 0;
    int64_t nominal = 0;
    for (int k = 0; k < High.FLeng; ++k) {
      exact += Qel_cdata::ExactAtWeight(High.AtNum[k]) * count[k];
      nominal += int64_t{High.AtWgt[k]} * count[k];
    }
    if (Exact ? std::fabs(exact - Mass) < Tol : static_cast<double>(nominal) == std::nearbyint(Mass)) {
      std::vector<Part> hit;
      for (int k = 0; k < High.FLeng; ++k) hit.emplace_back(High.AtNum[k], High.AtWgt[k], count[k]);
      hits.push_back(hit);
    }
    int k = High.FLeng - 1;
    while (k >= 0 && --count[k] < Low.AtCnt[k]) count[k] = High.AtCnt[k], --k;
    if (k < 0) return hits;
  }
}

}  // namespace

TEST(MolForm, SearchSkipsOnlyCountsThatCannotFit) {
  // Ranges of counts too heavy or too light for the mass are skipped whole: the hits and
  // their order stay those of the plain enumeration.
  const TFormulaRec chno = Rec({{6, 12, 7}, {1, 1, 16}, {7, 14, 3}, {8, 16, 5}});
  const TFormulaRec none = Rec({});
  // A part whose lower bound is above its upper only takes the upper; a part of no
  // element weighs nothing.
  const TFormulaRec oddHigh = Rec({{6, 12, 4}, {0, 0, 2}, {1, 1, 8}, {8, 16, 3}});
  const TFormulaRec oddLow = Rec({{6, 12, 1}, {0, 0, 0}, {1, 1, 9}, {8, 16, 0}});
  struct Case {
    double mass, tol;
    const TFormulaRec &low, &high;
    bool exact;
  };
  const Case cases[] = {
      {90.0317, 0.05, none, chno, true},  {46.04, 0.1, none, chno, true},  {60, 0, none, chno, false},
      {74.2, 0.5, oddLow, oddHigh, true}, {56, 0, oddLow, oddHigh, false}, {500, 1, none, chno, true},
      {1, 0.5, chno, chno, true},
  };
  for (const Case& c : cases) {
    TMolForm f;
    f.InitFindFormula(c.mass, c.tol, c.low, c.high);
    EXPECT_EQ(AllHits(f, c.exact), EnumeratedHits(c.mass, c.tol, c.low, c.high, c.exact)) << c.mass;
  }
  // 2e10 combinations of which none fits: the search still ends, and starts over.
  TMolForm f;
  f.InitFindFormula(180.5, 0.0001, none, Rec({{6, 12, 1000}, {1, 1, 2000}, {7, 14, 100}, {8, 16, 100}}));
  EXPECT_FALSE(f.FindFormulaExactMass(false));
  EXPECT_EQ(f.MolFormula(), "1H2 16O ");
  f.InitFindFormula(180.0634, 0.0001, Rec({{6, 12, 6}}), Rec({{6, 12, 6}, {1, 1, 2000}, {7, 14, 100}, {8, 16, 100}}));
  ASSERT_TRUE(f.FindFormulaExactMass(false));
  EXPECT_EQ(Parts(f), (std::vector<Part>{{6, 12, 6}, {1, 1, 12}, {7, 14, 0}, {8, 16, 6}}));
}

TEST(MolForm, AbortMathProcStopsTheSearchWhereItStands) {
  progress_helpers::TProgressHookGuard reset;
  TMolForm f;
  f.InitFindFormula(28, 0, Rec({}), Rec({{6, 12, 2}, {1, 1, 4}, {7, 14, 2}, {8, 16, 1}}));
  Qel_qelbase::AbortMathProc = true;
  EXPECT_FALSE(f.FindFormulaNominalMass(false));
  EXPECT_FALSE(f.FindFormulaExactMass(false));
  EXPECT_EQ(f.MolFormula(), "1H2 16O ");
  // Once the application clears the flag, the search goes on from where it stood.
  Qel_qelbase::AbortMathProc = false;
  ASSERT_TRUE(f.FindFormulaNominalMass(false));
  EXPECT_EQ(Parts(f), (std::vector<Part>{{6, 12, 2}, {1, 1, 4}, {7, 14, 0}, {8, 16, 0}}));
}

TEST(MolForm, PlausibilityLimitsHydrogenAndHalogens) {
  TMolForm f;
  const TFormulaRec low = Rec({});
  // C H10 (22): ten hydrogens on one carbon are not plausible.
  f.InitFindFormula(22, 0, low, Rec({{6, 12, 1}, {1, 1, 10}}));
  EXPECT_FALSE(f.FindFormulaNominalMass(true));
  EXPECT_EQ(f.MolFormula(), "1H2 16O ");
  EXPECT_TRUE(f.FindFormulaNominalMass(false));
  EXPECT_EQ(f.AsString(0), "C H10 ");
  // C H Cl3 (118) is plausible (1 + 3 <= 2 + 2), C H2 Cl3 (119) is not.
  const TFormulaRec chloroform = Rec({{6, 12, 1}, {1, 1, 2}, {17, 35, 3}});
  f.InitFindFormula(118, 0, low, chloroform);
  ASSERT_TRUE(f.FindFormulaNominalMass(true));
  EXPECT_EQ(f.AsString(0), "C H Cl3 ");
  f.InitFindFormula(119, 0, low, chloroform);
  EXPECT_FALSE(f.FindFormulaNominalMass(true));
  EXPECT_TRUE(f.FindFormulaNominalMass(false));
  // The last part of an element counts: C0 in the second part makes H4 implausible.
  f.InitFindFormula(16, 0, low, Rec({{6, 12, 1}, {1, 1, 4}, {6, 12, 0}}));
  EXPECT_FALSE(f.FindFormulaNominalMass(true));
  EXPECT_TRUE(f.FindFormulaNominalMass(false));
}

TEST(MolForm, SearchWithoutUpperFormulaFails) {
  TMolForm f;
  EXPECT_FALSE(f.FindFormulaNominalMass(false));  // never prepared
  EXPECT_TRUE(f.InitFindFormula(18, 0.1, Rec({}), Rec({})));
  EXPECT_FALSE(f.FindFormulaNominalMass(false));
  EXPECT_FALSE(f.FindFormulaExactMass(false));
  EXPECT_EQ(f.MolFormula(), "1H2 16O ");
  // A record whose length lies outside the slots counts as empty / full.
  TFormulaRec bad = Rec({{1, 1, 2}});
  bad.FLeng = -3;
  f.InitFindFormula(2, 0, Rec({}), bad);
  EXPECT_FALSE(f.FindFormulaNominalMass(false));
  bad.FLeng = 1000;
  f.InitFindFormula(2, 0, Rec({}), bad);
  ASSERT_TRUE(f.FindFormulaNominalMass(false));
  EXPECT_EQ(f.NumAtoms(), Qel_cform::MaxFormParts);
}

TEST(MolForm, PartAccessorsKeepToTheirRanges) {
  TMolForm f;
  f.SetNumAtoms(0);
  f.SetNumAtoms(21);
  EXPECT_EQ(f.NumAtoms(), 2);
  EXPECT_EQ(f.AtNum(0), 0);
  EXPECT_EQ(f.AtNum(3), 0);
  f.SetAtNum(3, 6);  // beyond NumAtoms: ignored
  f.SetNumAtoms(3);
  EXPECT_EQ(f.AtNum(3), 0);
  f.SetAtNum(3, 6);
  f.SetAtNum(3, 104);
  f.SetAtNum(3, 0);
  f.SetAtWgt(3, 300);
  f.SetAtWgt(3, 70000);
  f.SetAtCnt(3, 400);
  f.SetAtCnt(3, -1);
  EXPECT_EQ(Parts(f)[2], Part(6, 300, 400));
  EXPECT_EQ(f.NominalMolWgt(), 18 + 300 * 400);
}

TEST(MolForm, AssignCopiesFormulaSettingsAndSearchButNotFontOrSize) {
  TMolForm a, b;
  a.SetMolFormula("C2 H6 O");
  a.SetAlignment(plat::taRightJustify);
  a.SetColorBkg(plat::clYellow);
  a.SetColorTxt(plat::clNavy);
  a.SetIsotopeVis(Qel_cform::ivAlways);
  a.SetUseDeuterium(false);
  a.SetShowAsText(true);
  a.Font()->SetSize(14);
  a.SetBounds(0, 0, 300, 40);
  a.InitFindFormula(28, 0, Rec({}), Rec({{6, 12, 2}, {1, 1, 4}, {7, 14, 2}, {8, 16, 1}}));
  ASSERT_TRUE(a.FindFormulaNominalMass(false));  // C2H4; the next would be CH2N

  const int32_t width = b.Width();
  b.Assign(&a);
  EXPECT_EQ(Parts(b), Parts(a));
  EXPECT_EQ(b.Alignment(), plat::taRightJustify);
  EXPECT_EQ(b.ColorBkg(), plat::clYellow);
  EXPECT_EQ(b.ColorTxt(), plat::clNavy);
  EXPECT_EQ(b.IsotopeVis(), Qel_cform::ivAlways);
  EXPECT_FALSE(b.UseDeuterium());
  EXPECT_TRUE(b.ShowAsText());
  EXPECT_EQ(b.Width(), width);
  EXPECT_NE(b.Font()->Size(), 14);
  ASSERT_TRUE(b.FindFormulaNominalMass(false));
  EXPECT_EQ(b.AsString(0), "C H2 N  ");

  b.Assign(&b);
  EXPECT_EQ(b.AsString(0), "C H2 N  ");
  plat::TComponent other;
  EXPECT_THROW(b.Assign(&other), plat::EConvertError);
}
