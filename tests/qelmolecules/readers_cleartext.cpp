#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/plat_files.h"
#include "qelmolecules/Qel_cstruct.h"
#include "tests/qelmolecules/cstruct_helpers.h"

using namespace Qel_cstruct;
using cstruct_helpers::ExpectConsistent;

namespace {

enum TFormat { fmContab, fmCtabG, fmBody };

// Reads the text with the reader of the format; the file stays open in F for checks.
bool Read(TCTab& t, const std::string& text, TFormat format) {
  const std::string path = std::string(QEL_TEST_OUT_DIR) + "/cleartext.txt";
  std::ofstream(path, std::ios::binary) << text;
  plat::TextFile f;
  plat::AssignFile(f, path);
  plat::Reset(f);
  switch (format) {
    case fmContab:
      return t.ReadFromClearTextFile(f);
    case fmCtabG:
      return t.ReadFromClearTextFileCTABG(f);
    default:
      return t.ReadConnTabBody(f);
  }
}

// Methanol: two name lines, then C and O, each listing the bond.
const std::string Methanol =
    "some text before / not this one\n"
    "/CONTAB 6 2\n"
    " Metha\n"
    "Xnol\n"
    "1 6 12 0 0 10.5 20 0.5 1\n 2 1\n"
    "2 8 16 3 -1 11 21 1.5 1\n 1 1\n";

}  // namespace

TEST(ClearText, Contab) {
  TCTab t;
  int events = 0;
  t.OnChange = [&](plat::TObject*) { ++events; };
  ASSERT_TRUE(Read(t, Methanol, fmContab));
  EXPECT_EQ(events, 3);  // Clear, end of the body, end of the reader
  EXPECT_EQ(t.StrucName(), "Methanol");
  ASSERT_EQ(t.NAtoms(), 2);
  EXPECT_EQ(t.GetAtNum(2), 8);
  EXPECT_EQ(t.GetAtWeight(2), 16);
  EXPECT_EQ(t.GetAttrib(2), 3);
  EXPECT_EQ(t.GetCharge(2), -1);
  EXPECT_EQ(t.GetCoords(1, 1), 10.5f);  // not rescaled
  EXPECT_EQ(t.GetCoords(2, 3), 1.5f);
  EXPECT_EQ(t.CheckConnect(1, 2), 1);
  EXPECT_EQ(t.CheckConnect(2, 1), 1);
  // A keyword inside a longer word is found; an empty name line takes no other line.
  TCTab u;
  ASSERT_TRUE(Read(u, "/XCONTAB 3 1\n\n1 6 12 0 0 0 0 0 0\n", fmContab));
  EXPECT_EQ(u.NAtoms(), 1);
  EXPECT_EQ(u.StrucName(), "");
  // The body alone.
  ASSERT_TRUE(Read(u, "3 1\n-Ne\n1 10 20 0 0 0 0 0 0\n", fmBody));
  EXPECT_EQ(u.StrucName(), "Ne");
}

TEST(ClearText, CtabG) {
  TCTab t;
  const std::string text =
      "/CTABG 3 2\n"
      "#Ethene\n"
      "6 12 0 0 1 2 2 0 0 0 0 0 0 0 2 0 0 0 0 0 0 0\n"
      "6 13 0 0 3 4 0 0 1 0 0 0 0 0 0 0 2 0 0 0 0 0\n";
  int events = 0;
  t.OnChange = [&](plat::TObject*) { ++events; };
  ASSERT_TRUE(Read(t, text, fmCtabG));
  EXPECT_EQ(events, 2);
  EXPECT_EQ(t.StrucName(), "Ethene");
  ASSERT_EQ(t.NAtoms(), 2);
  EXPECT_EQ(t.GetAtWeight(2), 13);
  EXPECT_EQ(t.GetCoords(2, 2), 4.0f);
  EXPECT_EQ(t.GetCoords(2, 3), 0.0f);
  EXPECT_EQ(t.CheckConnect(1, 2), 2);
  EXPECT_EQ(t.GetConnTo(2, 1), 1);  // the bond from the third slot moves to the first
  EXPECT_EQ(t.CheckConnect(2, 1), 2);
  // The CONTAB reader does not take a CTABG keyword.
  TCTab u;
  EXPECT_FALSE(Read(u, text, fmContab));
  EXPECT_EQ(u.NAtoms(), 0);
}

TEST(ClearText, BondListedOnOneSideIsCompleted) {
  TCTab t;
  // Atom 1 names its double bond to atom 2; atom 2 lists no bond.
  ASSERT_TRUE(Read(t, "/CONTAB 4 2\n1 6 12 0 0 0 0 0 1 2 2\n2 8 16 0 0 0 0 0 0\n", fmContab));
  EXPECT_EQ(t.NBonds(2), 1);
  EXPECT_EQ(t.GetConnTo(2, 1), 1);
  EXPECT_EQ(t.CheckConnect(2, 1), 2);
}

TEST(ClearText, Failures) {
  struct Case {
    const char* what;
    std::string text;
    int atoms;  // atoms left in the table (consistent in every case)
  };
  const Case cases[] = {
      {"no keyword", "CONTAB 3 1\n", 0},
      {"keyword without a blank", "/CONTAB\n3 1\n", 0},
      {"L = 0", "/CONTAB 0 0\n", 0},
      {"more than 63 atoms", "/CONTAB 128 64\n", 0},
      {"negative count of name lines", "/CONTAB 1 2\n", 0},
      {"file ends in the name lines", "/CONTAB 9 1\n name\n", 0},
      {"file ends in a record", "/CONTAB 4 2\n1 6 12 0 0 0 0 0 1 2 1\n2 6 12 0 0 0 0", 1},
      {"eleven bonds", "/CONTAB 2 1\n1 6 12 0 0 0 0 0 11 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n", 0},
      {"bond to a missing atom", "/CONTAB 4 2\n1 6 12 0 0 0 0 0 1 2 1\n2 6 12 0 0 0 0 0 1 3 1\n", 1},
      {"element 104", "/CONTAB 2 1\n1 104 12 0 0 0 0 0 0\n", 0},
      {"charge out of range", "/CONTAB 2 1\n1 6 12 0 200 0 0 0 0\n", 0},
      {"attribute out of range", "/CONTAB 2 1\n1 6 12 256 0 0 0 0 0\n", 0},
      {"CTABG neighbour missing",
       "/CTABG 2 2\n6 12 0 0 0 0 2 0 0 0 0 0 0 0 1 0 0 0 0 0 0 0\n"
       "6 12 0 0 0 0 3 0 0 0 0 0 0 0 1 0 0 0 0 0 0 0\n",
       1},
      {"CONTAB bond to itself", "/CONTAB 4 2\n1 6 12 0 0 0 0 0 1 1 1\n", 0},
      {"CTABG bond to itself",
       "/CTABG 3 2\n#x\n6 12 0 0 1 2 2 0 0 0 1 0 0 0 2 0 0 0 0 0 0 0\n"
       "6 13 0 0 3 4 0 0 1 0 0 0 0 0 0 0 2 0 0 0 0 0\n",
       0},
  };
  for (const Case& c : cases) {
    TCTab t;
    const bool isG = std::string(c.text).find("CTABG") != std::string::npos;
    EXPECT_FALSE(Read(t, c.text, isG ? fmCtabG : fmContab)) << c.what;
    EXPECT_EQ(t.NAtoms(), c.atoms) << c.what;
    ExpectConsistent(t);
  }
}

TEST(ClearText, NumberThatIsNoNumberRaises) {
  TCTab t;
  try {
    Read(t, "/CONTAB 4 2\n1 6 12 0 0 0 0 0 1 2 1\n2 6 x 0 0 0 0 0 1 1 1\n", fmContab);
    FAIL() << "no exception";
  } catch (const plat::EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, 106);
  }
  // What was read stays, without its bond to the atom that never came.
  EXPECT_EQ(t.NAtoms(), 1);
  EXPECT_EQ(t.NBonds(1), 0);
}
