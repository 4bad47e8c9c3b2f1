#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/plat_files.h"
#include "platform/plat_streams.h"
#include "qelmolecules/Qel_cform.h"
#include "qelmolecules/Qel_cstruct.h"
#include "tests/qelmolecules/cstruct_helpers.h"

using namespace Qel_cstruct;
using cstruct_helpers::ExpectConsistent;

namespace {

std::string AtomLine(double x, double y, double z, const char* sym, int massDiff = 0, int charge = 0) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%10.4f%10.4f%10.4f %-3s%2d%3d  0  0  0  0\n", x, y, z, sym, massDiff, charge);
  return buf;
}

std::string BondLine(int a, int b, int order) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%3d%3d%3d  0\n", a, b, order);
  return buf;
}

std::string Counts(int atoms, int bonds) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%3d%3d  0  0  0  0  0  0  0  0999 V2000\n", atoms, bonds);
  return buf;
}

const std::string Header = "water\n  hand-made\n\n";

std::string WriteFile(const std::string& name, const std::string& text) {
  const std::string path = std::string(QEL_TEST_OUT_DIR) + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Reads the text as a molfile through a text file.
bool ReadMol(TCTab& t, const std::string& text) {
  plat::TextFile f;
  plat::AssignFile(f, WriteFile("mdl_mol.mol", text));
  plat::Reset(f);
  const bool ok = t.ReadFromMDLMolFile(f);
  plat::CloseFile(f);
  return ok;
}

bool ReadMolStream(TCTab& t, const std::string& text) {
  plat::TMemoryStream s;
  s.Write(text.data(), static_cast<int64_t>(text.size()));
  s.SetPosition(0);
  return t.ReadFromMDLMolStream(&s);
}

}  // namespace

TEST(MDLReaders, WaterMolfile) {
  const std::string text = Header + Counts(1, 0) + AtomLine(1.5, -2, 3, "O") + "M  END\n";
  TCTab t;
  int events = 0;
  t.OnChange = [&](plat::TObject*) { ++events; };
  ASSERT_TRUE(ReadMol(t, text));
  EXPECT_EQ(events, 1);  // the Clear
  EXPECT_EQ(t.NAtoms(), 1);
  EXPECT_EQ(t.GetAtNum(1), 8);
  EXPECT_EQ(t.GetAtWeight(1), 16);
  EXPECT_EQ(t.StrucName(), "water");
  for (int d = 1; d <= 3; ++d) EXPECT_EQ(t.GetCoords(1, d), 0.0f);
  // The same through a stream, with CR LF line ends and no line end at the last line.
  TCTab s;
  std::string crlf;
  for (char c : Header + Counts(1, 0) + AtomLine(0, 0, 0, "O")) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  crlf.resize(crlf.size() - 2);
  ASSERT_TRUE(ReadMolStream(s, crlf));
  EXPECT_EQ(s.GetAtNum(1), 8);
  EXPECT_EQ(s.StrucName(), "water");
}

TEST(MDLReaders, ChargeAndMassFields) {
  struct Case {
    const char* sym;
    int massDiff, code;
    int atNum, mass, charge;
    bool ok;
  };
  const Case cases[] = {
      {"C", 0, 3, 6, 12, 1, true},    {"C", 0, 5, 6, 12, -1, true},    {"C", 0, 4, 6, 12, 0, true},
      {"C", 0, 0, 6, 12, 0, true},    {"N", 0, 1, 7, 14, 3, true},     {"O", 0, 7, 8, 16, -3, true},
      {"C", 1, 0, 6, 13, 0, true},    {"Lr", 1, 0, 103, 257, 0, true},  // a mass above 255 stays whole
      {"Cl", -2, 0, 17, 33, 0, true}, {"Xx", 0, 0, 0, 0, 0, true},     {"C", 0, 200, 6, 12, 0, false},
  };
  for (const Case& c : cases) {
    TCTab t;
    const bool ok = ReadMol(t, Header + Counts(1, 0) + AtomLine(0, 0, 0, c.sym, c.massDiff, c.code));
    EXPECT_EQ(ok, c.ok) << c.sym << " " << c.code;
    EXPECT_EQ(t.GetAtNum(1), c.atNum) << c.sym;
    EXPECT_EQ(t.GetAtWeight(1), c.mass) << c.sym;
    EXPECT_EQ(t.GetCharge(1), c.charge) << c.sym << " " << c.code;
  }
}

TEST(MDLReaders, PropertyLinesSupersedeTheAtomBlock) {
  // Ammonium as current writers put it: charge 0 in the atom block, +1 in "M  CHG".
  TCTab t;
  ASSERT_TRUE(ReadMol(t, Header + Counts(1, 0) + AtomLine(0, 0, 0, "N") + "M  CHG  1   1   1\nM  END\n"));
  EXPECT_EQ(t.GetCharge(1), 1);
  EXPECT_EQ(t.NrHAtoms(1), 4);
  ASSERT_TRUE(ReadMolStream(t, Header + Counts(1, 0) + AtomLine(0, 0, 0, "C") + "M  ISO  1   1  13\nM  END\n"));
  EXPECT_EQ(t.GetAtWeight(1), 13);
  // The first line of a kind replaces the atom block's values of every atom, listed or
  // not; "M  RAD" (the table keeps no radicals) and everything after "M  END" change nothing.
  const std::string atoms =
      Counts(3, 0) + AtomLine(0, 0, 0, "C", 1, 3) + AtomLine(1, 0, 0, "O", 1, 5) + AtomLine(2, 0, 0, "N", 0, 3);
  ASSERT_TRUE(ReadMol(t, Header + atoms + "M  RAD  1   1   2\nM  CHG  2   2   1   3  -2\nM  CHG  1   1  -1\n" +
                             "M  ISO  1   3  15\nM  END\nM  ISO  1   1  14\n"));
  EXPECT_EQ(t.GetCharge(1), -1);
  EXPECT_EQ(t.GetCharge(2), 1);
  EXPECT_EQ(t.GetCharge(3), -2);
  EXPECT_EQ(t.GetAtWeight(1), 12);
  EXPECT_EQ(t.GetAtWeight(2), 16);
  EXPECT_EQ(t.GetAtWeight(3), 15);
  // Without property lines the atom block holds.
  ASSERT_TRUE(ReadMol(t, Header + atoms + "M  END\n"));
  EXPECT_EQ(t.GetCharge(1), 1);
  EXPECT_EQ(t.GetAtWeight(2), 17);
  // The connection-table readers stop after the bonds.
  plat::TMemoryStream s;
  const std::string ctab = Counts(1, 0) + AtomLine(0, 0, 0, "N") + "M  CHG  1   1   1\nM  END\n";
  s.Write(ctab.data(), static_cast<int64_t>(ctab.size()));
  s.SetPosition(0);
  ASSERT_TRUE(t.ReadFromMDLCTabStream(&s));
  EXPECT_EQ(t.GetCharge(1), 0);
}

// Deuterium read from a molfile, by the atom block's mass difference or by "M  ISO", stays
// deuterium in the formula.
TEST(MDLReaders, DeuteriumReachesTheFormula) {
  const std::string water = Header + Counts(3, 2) + AtomLine(0, 0, 0, "O") + AtomLine(1, 0, 0, "H", 1) +
                            AtomLine(-1, 0, 0, "H", 1) + BondLine(1, 2, 1) + BondLine(1, 3, 1) + "M  END\n";
  const std::string chloroform = Header + Counts(5, 4) + AtomLine(0, 0, 0, "C") + AtomLine(1, 0, 0, "H") +
                                 AtomLine(-1, 0, 0, "Cl") + AtomLine(0, 1, 0, "Cl") + AtomLine(0, -1, 0, "Cl") +
                                 BondLine(1, 2, 1) + BondLine(1, 3, 1) + BondLine(1, 4, 1) + BondLine(1, 5, 1) +
                                 "M  ISO  1   2   2\nM  END\n";
  struct Case {
    const char* what;
    const std::string* text;
    std::vector<std::array<int, 3>> formula;  // atomic number, mass number, count
  } cases[] = {
      {"D2O", &water, {{1, 2, 2}, {8, 16, 1}}},
      {"CDCl3", &chloroform, {{6, 12, 1}, {1, 2, 1}, {17, 35, 3}}},
  };
  for (const Case& c : cases) {
    TCTab t;
    ASSERT_TRUE(ReadMol(t, *c.text));
    Qel_cform::TFormulaRec f;
    ASSERT_TRUE(t.CalcMolecularFormula(f));
    std::vector<std::array<int, 3>> parts;
    for (int i = 0; i < f.FLeng; ++i) parts.push_back({f.AtNum[i], f.AtWgt[i], f.AtCnt[i]});
    EXPECT_EQ(parts, c.formula) << c.what;
  }
}

TEST(MDLReaders, MalformedPropertyLinesFailAndAreLeftOut) {
  const char* lines[] = {
      "M  CHG",                      // no count
      "M  CHG  0",                   // nothing listed
      "M  CHG  2   1   1",           // a pair missing
      "M  CHG  1   1   1   2",       // more than the count
      "M  CHG  1   3   1",           // no such atom
      "M  CHG  1   0   1",           // no such atom
      "M  CHG  1   1   x",           // no number
      "M  CHG  1   1  16",           // beyond the charges a record gives
      "M  CHG 99999999999   1   1",  // beyond Integer
      "M  ISO  1   1   0",           // no mass
      "M  ISO  1   1 70000",         // a mass the table cannot hold
      "M  ISO  1  -1  13",           // no such atom
  };
  for (const char* line : lines) {
    TCTab t;
    EXPECT_FALSE(ReadMol(t, Header + Counts(2, 1) + AtomLine(0, 0, 0, "C", 1, 3) + AtomLine(1, 0, 0, "O") +
                                BondLine(1, 2, 1) + line + "\nM  CHG  1   2  -1\nM  END\n"))
        << line;
    ASSERT_EQ(t.NAtoms(), 2) << line;
    EXPECT_EQ(t.CheckConnect(2, 1), 1) << line;
    // The malformed line is ignored whole; the good one after it still counts.
    EXPECT_EQ(t.GetCharge(1), 0) << line;
    EXPECT_EQ(t.GetCharge(2), -1) << line;
    EXPECT_EQ(t.GetAtWeight(1), 13) << line;
  }
}

TEST(MDLReaders, EthaneRescaledAndBondsBothWays) {
  TCTab t;
  const std::string text =
      Header + Counts(2, 1) + AtomLine(0, 1, 0, "C") + AtomLine(1.54, 1, 0, "C") + BondLine(1, 2, 1);
  ASSERT_TRUE(ReadMol(t, text));
  EXPECT_EQ(t.GetCoords(1, 1), 0.0f);
  EXPECT_EQ(t.GetCoords(2, 1), 800.0f);
  EXPECT_EQ(t.GetCoords(2, 2), 0.0f);
  EXPECT_EQ(t.CheckConnect(1, 2), 1);
  EXPECT_EQ(t.CheckConnect(2, 1), 1);
  // The larger factor wins, and no coordinate exceeds 32767.
  TCTab w;
  ASSERT_TRUE(
      ReadMol(w, Header + Counts(3, 0) + AtomLine(0, 0, 0, "C") + AtomLine(2, 1, 0, "C") + AtomLine(0, 0, 0.5, "C")));
  EXPECT_EQ(w.GetCoords(2, 1), 1200.0f);  // 600 / 1 beats 800 / 2
  EXPECT_EQ(w.GetCoords(2, 2), 600.0f);
  EXPECT_EQ(w.GetCoords(3, 3), 300.0f);
  ASSERT_TRUE(
      ReadMol(w, Header + Counts(3, 0) + AtomLine(0, 0, 0, "C") + AtomLine(2, 1, 0, "C") + AtomLine(0, 0, 100, "C")));
  EXPECT_EQ(w.GetCoords(3, 3), 32767.0f);  // the factor shrinks to 327.67
  EXPECT_EQ(w.GetCoords(2, 1), 655.0f);
  EXPECT_EQ(w.GetCoords(2, 2), 328.0f);
}

TEST(MDLReaders, BadBondOrderStoresSingleBond) {
  TCTab t;
  EXPECT_FALSE(ReadMol(t, Header + Counts(2, 1) + AtomLine(0, 0, 0, "C") + AtomLine(1, 0, 0, "C") + BondLine(1, 2, 8)));
  EXPECT_EQ(t.NAtoms(), 2);
  EXPECT_EQ(t.CheckConnect(1, 2), 1);
  EXPECT_EQ(t.CheckConnect(2, 1), 1);
}

TEST(MDLReaders, SourceEndingInsideTheTableFails) {
  // After the atom lines: the atoms stay, without coordinates.
  TCTab t;
  EXPECT_FALSE(ReadMol(t, Header + Counts(2, 1) + AtomLine(0, 0, 0, "C") + AtomLine(1.5, 1, 0, "O")));
  EXPECT_EQ(t.NAtoms(), 2);
  EXPECT_EQ(t.GetAtNum(2), 8);
  EXPECT_EQ(t.GetCoords(2, 1), 0.0f);
  // Inside the atom lines: only the atoms read make up the molecule.
  TCTab u;
  EXPECT_FALSE(ReadMolStream(u, Header + Counts(3, 0) + AtomLine(0, 0, 0, "N")));
  EXPECT_EQ(u.NAtoms(), 1);
  EXPECT_EQ(u.GetAtomEntries(2).AtNum, 0);
  // Inside the header or before the counts line.
  TCTab v;
  EXPECT_FALSE(ReadMol(v, "name\n"));
  EXPECT_FALSE(ReadMolStream(v, Header));
  EXPECT_EQ(v.NAtoms(), 0);
}

TEST(MDLReaders, CountsOutsideTheTableChangeNothing) {
  for (const std::string& counts :
       {Counts(0, 0), Counts(64, 0), std::string("abc\n"), std::string("\n"), std::string("  2 -1\n")}) {
    TCTab t;
    ASSERT_TRUE(ReadMol(t, Header + Counts(1, 0) + AtomLine(0, 0, 0, "O")));
    int events = 0;
    t.OnChange = [&](plat::TObject*) { ++events; };
    EXPECT_FALSE(ReadMol(t, "other\n\n\n" + counts + AtomLine(0, 0, 0, "C") + AtomLine(0, 0, 0, "C")));
    EXPECT_EQ(events, 0) << counts;
    EXPECT_EQ(t.NAtoms(), 1);
    EXPECT_EQ(t.GetAtNum(1), 8);
  }
}

TEST(MDLReaders, BondsBreakingTheTableAreLeftOut) {
  // Bonds to missing atoms, to the atom itself, and an eleventh bond at atom 1.
  std::string text = Header + Counts(12, 14);
  for (int i = 0; i < 12; ++i) text += AtomLine(i, 0, 0, "C");
  text += BondLine(1, 13, 1) + BondLine(0, 2, 1) + BondLine(2, 2, 1);
  for (int n = 2; n <= 12; ++n) text += BondLine(1, n, 1);
  TCTab t;
  EXPECT_FALSE(ReadMol(t, text));
  EXPECT_EQ(t.NAtoms(), 12);
  EXPECT_EQ(t.NBonds(1), 10);
  EXPECT_EQ(t.NBonds(12), 0);
  ExpectConsistent(t);
  // A field that is no number.
  TCTab u;
  EXPECT_FALSE(ReadMol(u, Header + Counts(2, 1) + AtomLine(0, 0, 0, "C") + AtomLine(1, 0, 0, "C") + "  1  x  1\n"));
  EXPECT_EQ(u.NBonds(1), 0);
  EXPECT_FALSE(ReadMol(u, Header + Counts(1, 0) + "    abcdef    0.0000    0.0000 C   0  0\n"));
  EXPECT_EQ(u.GetAtNum(1), 6);
}

TEST(MDLReaders, ConnectionTableFile) {
  plat::TextFile f;
  plat::AssignFile(
      f, WriteFile("mdl_ctab.txt", Counts(2, 1) + AtomLine(0, 0, 0, "C") + AtomLine(1, 0, 0, "O") + BondLine(2, 1, 2)));
  plat::Reset(f);
  TCTab t;
  t.SetStrucName("kept?");
  EXPECT_TRUE(t.ReadFromMDLCTabFile(f));
  plat::CloseFile(f);
  EXPECT_EQ(t.StrucName(), "");  // the table is cleared
  EXPECT_EQ(t.CheckConnect(1, 2), 2);
  plat::TMemoryStream s;
  EXPECT_FALSE(t.ReadFromMDLCTabStream(&s));
  EXPECT_FALSE(t.ReadFromMDLCTabStream(nullptr));
}

// ---- SD files ----

namespace {

std::string SDRecord(const std::string& name, int atoms, const std::string& data) {
  std::string r = name + "\n  hand-made\n\n" + Counts(atoms, atoms > 1 ? 1 : 0);
  for (int i = 0; i < atoms; ++i) r += AtomLine(i * 1.5, 0, 0, i == 0 ? "C" : "O", 0, i == 0 ? 3 : 0);
  if (atoms > 1) r += BondLine(1, 2, 2);
  return r + "M  END\n" + data + "$$$$\n";
}

}  // namespace

TEST(SDReader, RecordsOneAfterAnother) {
  const std::string file = SDRecord("first", 2, "> <MELTP>\n123.5\n\n> <cas_rn>\n7732-18-5\n\n> <UNKNOWN>\n5\n\n") +
                           SDRecord("too big", 64, "> <BOILP>\n99\n\n") +
                           SDRecord("third", 1, "> <DENSI>\nn/a\n\n> <REFRX>\n  1.33 extra\n\n");
  plat::TextFile f;
  plat::AssignFile(f, WriteFile("records.sdf", file));
  plat::Reset(f);
  TCTab t;
  TProps props;
  props[0].Par = 42;
  int events = 0;
  t.OnChange = [&](plat::TObject*) { ++events; };
  ASSERT_TRUE(t.ReadFromMDLSDFile(f, props));
  EXPECT_EQ(events, 3);  // Clear, SetCASNr, and the closing one
  EXPECT_EQ(t.StrucName(), "first");
  EXPECT_EQ(t.NAtoms(), 2);
  EXPECT_EQ(t.GetCharge(1), 1);
  EXPECT_EQ(t.CheckConnect(2, 1), 2);
  EXPECT_EQ(t.GetCoords(2, 1), 800.0f);
  EXPECT_EQ(t.BinCASNr(), 7732185);
  EXPECT_EQ(props[0].ID, "MELTP");
  EXPECT_DOUBLE_EQ(props[0].Par, 123.5);
  EXPECT_EQ(props[1].ID, "");
  // A record too big for the table is skipped up to its end; its data items are read.
  EXPECT_FALSE(t.ReadFromMDLSDFile(f, props));
  EXPECT_EQ(t.StrucName(), "first");
  EXPECT_EQ(props[0].ID, "BOILP");
  EXPECT_DOUBLE_EQ(props[0].Par, 99);
  // A value that is no number drops its item; the reader stays in step.
  ASSERT_TRUE(t.ReadFromMDLSDFile(f, props));
  EXPECT_EQ(t.StrucName(), "third");
  EXPECT_EQ(props[0].ID, "REFRX");
  EXPECT_DOUBLE_EQ(props[0].Par, 1.33);
  EXPECT_TRUE(plat::Eof(f));
  EXPECT_FALSE(t.ReadFromMDLSDFile(f, props));
  plat::CloseFile(f);
}

TEST(SDReader, PropertyLinesBeforeTheDataItems) {
  const std::string atoms = Counts(2, 1) + AtomLine(0, 0, 0, "C") + AtomLine(1.5, 0, 0, "O", 0, 3) + BondLine(1, 2, 1);
  const std::string file =
      "labelled\n\n\n" + atoms + "M  CHG  1   1  -1\nM  ISO  1   1  13\nM  END\n> <MELTP>\n12\n\n$$$$\n" +
      // No "M  END": the first data item ends the property block and is still read.
      "no end\n\n\n" + atoms + "M  ISO  1   2  18\n> <BOILP>\n34\n\n$$$$\n" +
      // A malformed property line fails the record; the next one is read in step.
      "broken\n\n\n" + atoms + "M  CHG  1   9   1\nM  END\n$$$$\n" + "after\n\n\n" + atoms + "M  END\n$$$$\n";
  plat::TextFile f;
  plat::AssignFile(f, WriteFile("properties.sdf", file));
  plat::Reset(f);
  TCTab t;
  TProps props;
  ASSERT_TRUE(t.ReadFromMDLSDFile(f, props));
  EXPECT_EQ(t.GetCharge(1), -1);
  EXPECT_EQ(t.GetCharge(2), 0);
  EXPECT_EQ(t.GetAtWeight(1), 13);
  EXPECT_EQ(props[0].ID, "MELTP");
  ASSERT_TRUE(t.ReadFromMDLSDFile(f, props));
  EXPECT_EQ(t.StrucName(), "no end");
  EXPECT_EQ(t.GetCharge(2), 1);
  EXPECT_EQ(t.GetAtWeight(2), 18);
  EXPECT_EQ(props[0].ID, "BOILP");
  EXPECT_DOUBLE_EQ(props[0].Par, 34);
  EXPECT_FALSE(t.ReadFromMDLSDFile(f, props));
  EXPECT_EQ(t.StrucName(), "broken");
  EXPECT_EQ(t.GetCharge(2), 1);
  ASSERT_TRUE(t.ReadFromMDLSDFile(f, props));
  EXPECT_EQ(t.StrucName(), "after");
  EXPECT_TRUE(plat::Eof(f));
  plat::CloseFile(f);
}

TEST(SDReader, BrokenRecordsStayInStep) {
  std::string full;
  for (int k = 0; k < 21; ++k) full += "> <POLAR>\n" + std::to_string(k) + "\n\n";
  const std::string file =
      // Ends inside its atom lines ("$$$$" comes too early).
      "short\n\n\n" + Counts(3, 0) + AtomLine(0, 0, 0, "C") + "$$$$\n" +
      // A bond to an atom that does not exist, and an atom line that is no number.
      "bad\n\n\n" + Counts(2, 1) + AtomLine(0, 0, 0, "C") + "  x  y  z C   0  0\n" + BondLine(1, 5, 1) +
      "> <MELTP>\n$$$$\n" +
      // Twenty-one items: the last has no room.
      SDRecord("many", 1, full) +
      // Ends inside the header.
      "last\n";
  plat::TextFile f;
  plat::AssignFile(f, WriteFile("broken.sdf", file));
  plat::Reset(f);
  TCTab t;
  TProps props;
  EXPECT_FALSE(t.ReadFromMDLSDFile(f, props));
  EXPECT_EQ(t.NAtoms(), 1);
  EXPECT_FALSE(t.ReadFromMDLSDFile(f, props));
  EXPECT_EQ(t.StrucName(), "bad");
  EXPECT_EQ(t.NBonds(1), 0);
  EXPECT_EQ(props[0].ID, "");
  ASSERT_TRUE(t.ReadFromMDLSDFile(f, props));
  EXPECT_EQ(t.StrucName(), "many");
  EXPECT_EQ(props[19].ID, "POLAR");
  EXPECT_DOUBLE_EQ(props[19].Par, 19);
  EXPECT_FALSE(t.ReadFromMDLSDFile(f, props));
  EXPECT_TRUE(plat::Eof(f));
  plat::CloseFile(f);
}
