/*
 * Tests the element data lookups by atomic number and by symbol, the X-ray line energies, the CAS
 * number check, format and parse, and the packing of chemical names into fragment bytes. Each test
 * calls the lookups directly with known values and checks the result. The tests also probe the
 * edges of each table: out-of-range atomic numbers, empty cells, malformed text and bytes that
 * cannot be coded.
 */
#include <gtest/gtest.h>

#include "qelmolecules/Qel_cdata.h"

using namespace Qel_cdata;

TEST(ElementTable, LookupsAndBounds) {
  EXPECT_EQ(CElemSymb(1), "H");
  EXPECT_EQ(CElemSymb(103), "Lr");
  EXPECT_EQ(CElemName(9), "flourine");
  EXPECT_EQ(CElemName(74), "tungsten");
  EXPECT_EQ(CElemName(59), "praseodymium");
  // 0, -1 and 104 lie outside the table of elements 1 to 103, so every lookup gives an empty
  // string or 0.
  for (int z : {0, -1, 104}) {
    EXPECT_EQ(CElemSymb(z), "");
    EXPECT_EQ(CElemName(z), "");
    EXPECT_EQ(IntAtWeight(z), 0);
    EXPECT_EQ(ExactAtWeight(z), 0);
    EXPECT_EQ(ShortElectronConfig(z), "");
    EXPECT_EQ(FullElectronConfig(z), "");
  }
  EXPECT_EQ(AtomicNumber("Cl"), 17);
  // Symbol lookup is case-sensitive; a miss returns 0, the same value as an out-of-range atomic
  // number.
  EXPECT_EQ(AtomicNumber("CL"), 0);
  EXPECT_EQ(AtomicNumber("cl"), 0);
  EXPECT_EQ(AtomicNumber(""), 0);
  // Every symbol finds its own element back.
  for (int z = 1; z <= 103; ++z) EXPECT_EQ(AtomicNumber(CElemSymb(z)), z);
}

TEST(ElementTable, MassesAndWeights) {
  // Mass numbers above 255 stay whole.
  EXPECT_EQ(IntAtWeight(103), 256);
  // 257 for element 100 is above 256 for element 103, so mass numbers do not rise with atomic
  // number.
  EXPECT_EQ(IntAtWeight(100), 257);
  EXPECT_EQ(IntAtWeight(6), 12);
  // A chemical weight of 0 marks an element with no standard weight, while its exact weight is
  // still tabulated.
  EXPECT_EQ(ChemAtWeight(43), 0);
  EXPECT_EQ(ChemAtWeight(61), 0);
  EXPECT_DOUBLE_EQ(ExactAtWeight(43), 96.905);
  EXPECT_DOUBLE_EQ(ChemAtWeight(8), 15.9994);
  EXPECT_DOUBLE_EQ(VDWRadius(1), 1.20);
  EXPECT_DOUBLE_EQ(VDWRadius(53), 2.15);
  // A radius of 0 means no van der Waals radius is listed for that element.
  EXPECT_EQ(VDWRadius(54), 0);
  EXPECT_EQ(VDWRadius(12), 0);
  EXPECT_EQ(NumOuterElectrons(46), 0);
  EXPECT_EQ(NumOuterElectrons(17), 7);
}

TEST(ElementTable, ElectronConfigurations) {
  EXPECT_EQ(FullElectronConfig(26), "1s2 2s2 2p6 3s2 3p6 3d6 4s2");
  EXPECT_EQ(FullElectronConfig(3), "1s2 2s1");
  EXPECT_EQ(FullElectronConfig(1), "1s1");
  EXPECT_EQ(FullElectronConfig(2), "1s2");
  // The short form replaces the argon core by "[Ar]" and keeps the rest of the full form.
  EXPECT_EQ(ShortElectronConfig(35), "[Ar] 3d10 4s2 4p5");
  EXPECT_EQ(FullElectronConfig(103), "1s2 2s2 2p6 3s2 3p6 3d10 4s2 4p6 4d10 5s2 5p6 4f14 5d10 6s2 6p6 5f14 6d1 7s2");
}

TEST(ElementTable, PeriodicGrid) {
  struct Case {
    int z, x, y;
  };
  // Hydrogen sits at (0, 0), and element 0 also yields (0, 0), so the loop below starts at 2.
  for (const Case& c : {Case{1, 0, 0}, Case{2, 17, 0}, Case{58, 4, 7}, Case{0, 0, 0}, Case{5, 12, 1}, Case{72, 3, 5},
                        Case{89, 2, 6}, Case{103, 17, 8}}) {
    int x = -1, y = -1;
    PerSysCoord(c.z, x, y);
    EXPECT_EQ(x, c.x) << c.z;
    EXPECT_EQ(y, c.y) << c.z;
  }
  // Every element has exactly one cell.
  for (int z = 2; z <= 103; ++z) {
    int x = 0, y = 0;
    PerSysCoord(z, x, y);
    EXPECT_TRUE(x != 0 || y != 0) << z;
  }
}

TEST(XRayLines, OneElement) {
  double k = 9, l = 9, m = 9;
  // An element without lines returns -1 and sets all three outputs to 0; iron has K and L lines
  // but no M line.
  EXPECT_EQ(GetEDXLines(3, k, l, m), -1);
  EXPECT_EQ(k + l + m, 0);
  EXPECT_EQ(GetEDXLines(26, k, l, m), 2);
  EXPECT_DOUBLE_EQ(k, 6.398);
  EXPECT_DOUBLE_EQ(l, 0.705);
  EXPECT_EQ(m, 0);
  EXPECT_EQ(GetEDXLines(92, k, l, m), 2);
  EXPECT_EQ(GetEDXLines(93, k, l, m), -1);
  int total = 0;
  for (int z = 4; z <= 92; ++z) total += GetEDXLines(z, k, l, m);
  EXPECT_EQ(total, 147);
}

TEST(XRayLines, EnergyWindow) {
  Qel_qelbase::TDoubleArray e;
  Qel_qelbase::TIntArray z;
  // The window overload fills two parallel arrays, energies and atomic numbers, in ascending
  // energy.
  ASSERT_EQ(GetEDXLines(0.5, 0.6, e, z), 3);
  EXPECT_EQ(e, (Qel_qelbase::TDoubleArray{0.511, 0.525, 0.573}));
  EXPECT_EQ(z, (Qel_qelbase::TIntArray{23, 8, 24}));
  // Bounds are included; an empty window leaves empty arrays.
  EXPECT_EQ(GetEDXLines(6.398, 6.398, e, z), 1);
  EXPECT_EQ(z, (Qel_qelbase::TIntArray{26}));
  EXPECT_EQ(GetEDXLines(50, 60, e, z), 0);
  EXPECT_TRUE(e.empty() && z.empty());
  // Every positive line, and a window down to 0 that also takes the empty cells: the
  // arrays hold every match and never run past their storage.
  EXPECT_EQ(GetEDXLines(1e-9, 100, e, z), 147);
  EXPECT_TRUE(std::is_sorted(e.begin(), e.end()));
  // 267 is three cells for each of the 89 elements from 4 to 92, zero-energy cells included.
  EXPECT_EQ(GetEDXLines(-1, 100, e, z), 267);
  EXPECT_EQ(z.size(), 267u);
}

TEST(CASNumbers, CheckAndFormat) {
  // Check digit: the digits 773218 are weighted 1, 2, 3 and so on from the right, giving
  // 8+2+6+12+35+42 = 105, and 105 mod 10 = 5. So 0 passes with sum 0 and check 0, and 5 fails.
  EXPECT_TRUE(CheckCASNr(7732185));
  EXPECT_FALSE(CheckCASNr(7732184));
  EXPECT_TRUE(CheckCASNr(0));
  EXPECT_FALSE(CheckCASNr(5));
  EXPECT_TRUE(CheckCASNr(64175));
  EXPECT_FALSE(CheckCASNr(-7732185));
  EXPECT_EQ(FormatCASNr(7732185), "7732-18-5");
  EXPECT_EQ(FormatCASNr(64175), "64-17-5");
  // The number is padded so the middle group has two digits and the first group at least one.
  EXPECT_EQ(FormatCASNr(5), "0-00-5");
  EXPECT_EQ(FormatCASNr(0), "0-00-0");
}

TEST(CASNumbers, Parse) {
  struct Case {
    const char* text;
    bool ok;
    int32_t stored;  // -1: left untouched
  };
  const Case cases[] = {
      {" 7732-18-5 ", true, 7732185},
      {"7732-18-4", false, 7732184},  // well-formed, wrong check digit: stored
      {"7732-185", false, -1},
      {"773-2185-", false, -1},
      {"7732-18-55", false, -1},
      {"77-32-18-5", false, -1},
      {"", false, -1},
      {"  ", false, -1},
      // Decimal digits only.
      {"$1F-18-5", false, -1},
      {"+732-18-5", false, -1},
      {"7 32-18-5", false, -1},
      {"77a2-18-5", false, -1},
      {"99999999999-18-5", false, -1},  // does not fit
      {"64-17-5", true, 64175},
      {"\t7732-18-5", false, -1},  // only blanks are trimmed
  };
  for (const Case& c : cases) {
    int32_t cas = -1;
    // A well-formed number is stored even when its check digit fails; malformed text leaves cas
    // untouched.
    EXPECT_EQ(ConvertStrToCASNr(c.text, cas), c.ok) << c.text;
    EXPECT_EQ(cas, c.stored) << c.text;
  }
}

TEST(ChemNames, CompressAndExpand) {
  const std::string packed = CompressChemName("Methylbenzoyl");
  // Each output byte of 128 or above codes one fragment, and decompression yields lower case.
  ASSERT_EQ(packed.size(), 2u);
  EXPECT_EQ(static_cast<unsigned char>(packed[0]), 139);
  EXPECT_EQ(static_cast<unsigned char>(packed[1]), 128);
  EXPECT_EQ(DeCompressChemName(packed), "methylbenzoyl");
  for (const char* name : {"2,4,6-trinitrotoluene", "acetylsalicylic acid", "ethanol", "", "x", "1,2-dichloroethane",
                           "p-hydroxybenzoic acid methyl ester"}) {
    const std::string c = CompressChemName(name);
    EXPECT_LE(c.size(), std::string(name).size());
    EXPECT_EQ(DeCompressChemName(c), name);
  }
  // Every occurrence of a fragment is coded.
  EXPECT_EQ(CompressChemName("methylmethyl"), std::string(2, static_cast<char>(139)));
}

TEST(ChemNames, NameThatCannotBeCoded) {
  // A byte of 128 or above would read back as a fragment: such a name is refused.
  for (const char* name : {"\xCE\xB1-Methylstyrol",
                           "methyl\x80"
                           "benzoyl",
                           "\xC4thanol", "\xC3\x84thylalkohol", "ethanol\xFF"}) {
    // Names holding any byte of 128 or above throw EQELError rather than pack ambiguously.
    EXPECT_THROW(CompressChemName(name), Qel_qelbase::EQELError) << name;
  }
  EXPECT_EQ(DeCompressChemName(std::string(1, static_cast<char>(255))), "in");
}
