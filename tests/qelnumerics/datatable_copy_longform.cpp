// The data table's long form (one row per cell) and its fingerprints of headers and states.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/qelnumerics/datatable_helpers.h"
#include "qelnumerics/Qel_datatable.h"
#include "qelnumerics/Qel_matrix.h"

using namespace Qel_datatable;
using datatable_test::ExpectConsistent;
using datatable_test::TEventLog;

namespace {

// 2 columns x 3 rows: "height" (interval) and "colour" (nominal: red, blue), with an
// empty cell, an imputed cell, named and attributed rows.
std::unique_ptr<TDataTable> Survey() {
  auto t = std::make_unique<TDataTable>();
  t->Resize(2, 3);
  t->SetColName(1, "height");
  t->SetColName(2, "colour");
  // The middle height stays 0 because its cell is marked empty afterwards; the long form is
  // expected to keep that 0 together with csEmpty.
  const double heights[] = {1.7, 0, 1.62};
  for (int r = 1; r <= 3; ++r) {
    t->SetElem(1, r, heights[r - 1]);
    t->SetRowName(r, "P" + std::to_string(r));
    // Row attributes -1, -2 and -3 let each long-form row be traced back to its source row.
    t->SetRowAttrib(r, -r);
  }
  t->SetIsEmpty(1, 2, true);
  // The column turns nominal before the identifiers go in, so "red" takes ordinal 1, "blue" 2, and
  // the third "red" reuses 1.
  t->SetMScaleType(2, stNominal);
  t->SetElemNominal(2, 1, "red");
  t->SetElemNominal(2, 2, "blue");
  t->SetElemNominal(2, 3, "red");
  // Storing 0.9 over the ordinal checks that the long form carries the rounded reading of a
  // nominal cell, not the raw stored value.
  t->SetElem(2, 3, 0.9);  // reads as 1
  t->SetIsImputed(2, 3, true);
  return t;
}

}  // namespace

TEST(DataTableLongForm, AllColumnsOnATwoByThreeTable) {
  auto t = Survey();
  TEventLog log;
  log.Hook(*t);
  // The expectations below show what the flags give. With both set there are four columns (column
  // name, column index, row index, data). There are 2 x 3 = 6 rows, filled column by column.
  t->Serialize(true, true);
  ASSERT_EQ(t->NrOfColumns(), 4);
  ASSERT_EQ(t->NrOfRows(), 6);
  EXPECT_EQ(t->ColName(1), "(column)");
  EXPECT_EQ(t->ColName(2), "(col. index)");
  EXPECT_EQ(t->ColName(3), "(row index)");
  EXPECT_EQ(t->ColName(4), "(data)");
  EXPECT_EQ(t->MScaleType(1), stNominal);
  // Each identifier joins the source column's index and name with a colon.
  EXPECT_EQ(t->NominalID(1, 1), "1:height");
  EXPECT_EQ(t->NominalID(1, 2), "2:colour");
  EXPECT_EQ(t->CountNominalIDs(1), 2);
  EXPECT_EQ(t->MScaleType(4), stInterval);  // the highest scale of the table
  // The column index sits where the nominal "colour" was: plain numbers now.
  EXPECT_EQ(t->MScaleType(2), stInterval);
  EXPECT_EQ(t->CountNominalIDs(2), 0);
  // One expected long-form row: the three key values, the data, the data cell's state and the name
  // copied from the source row.
  struct TRow {
    double Column, ColIx, RowIx, Data;
    uint8_t State;
    const char* Name;
  };
  // Source column 1 gives rows 1 to 3 and column 2 gives rows 4 to 6. Colour reads as ordinals 1,
  // 2, 1. Height 0 keeps csEmpty and cell (2,3) keeps csImputed.
  const TRow rows[] = {
      {1, 1, 1, 1.7, 0, "P1"}, {1, 1, 2, 0, csEmpty, "P2"}, {1, 1, 3, 1.62, 0, "P3"},
      {2, 2, 1, 1, 0, "P1"},   {2, 2, 2, 2, 0, "P2"},       {2, 2, 3, 1, csImputed, "P3"},
  };
  for (int n = 1; n <= 6; ++n) {
    const TRow& e = rows[n - 1];
    EXPECT_EQ(t->Elem(1, n), e.Column) << n;
    EXPECT_EQ(t->Elem(2, n), e.ColIx) << n;
    EXPECT_EQ(t->Elem(3, n), e.RowIx) << n;
    EXPECT_EQ(t->Elem(4, n), e.Data) << n;
    EXPECT_EQ(t->CellState(4, n), e.State) << n;
    // Only the data column takes over the source states; the three key columns are expected to be
    // clear.
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(t->CellState(k, n), 0) << k << "," << n;
    EXPECT_EQ(t->RowName(n), e.Name) << n;
    // Row n repeats source row (n-1)%3+1; for n = 5 that is 4%3+1 = 2, so its attribute is -2, the
    // attribute of P2.
    EXPECT_EQ(t->RowAttrib(n), -((n - 1) % 3 + 1)) << n;
  }
  // Long-form row 4 is the first one from source column 2, so its key cell reads the second
  // identifier.
  EXPECT_EQ(t->ElemNominal(1, 4), "2:colour");
  // The notifications are held off and fire once each at the end, the data first.
  EXPECT_EQ(log.Count("Change"), 1);
  EXPECT_EQ(log.Count("Names"), 1);
  // The resize event carries the old size, 2 x 3, and the new one, 4 x 6.
  EXPECT_EQ(log.Count("Resize 2,3,4,6"), 1);
  EXPECT_EQ(log.Events.back(), "Attrib");
  EXPECT_FALSE(log.WrongSender);
  ExpectConsistent(*t);
}

TEST(DataTableLongForm, ValuesOnlyAndTheScaleOfAllNominalColumns) {
  auto t = Survey();
  t->SetMScaleType(1, stOrdinal);  // 1.7 now reads 2, 1.62 reads 2
  // With an ordinal and a nominal source column, the lone data column is expected to become
  // ordinal.
  t->Serialize(false, false);
  ASSERT_EQ(t->NrOfColumns(), 1);
  ASSERT_EQ(t->NrOfRows(), 6);
  EXPECT_EQ(t->ColName(1), "(data)");
  EXPECT_EQ(t->MScaleType(1), stOrdinal);
  // Ordinal readings round 1.7 and 1.62 to 2; the empty height stays 0 and colour gives 1, 2, 1.
  const double data[] = {2, 0, 2, 1, 2, 1};
  for (int n = 1; n <= 6; ++n) EXPECT_EQ(t->Elem(1, n), data[n - 1]) << n;
  // Source cell (1,2) becomes long row 2 and source cell (2,3) becomes long row 6, and each keeps
  // its flag.
  EXPECT_TRUE(t->IsEmpty(1, 2));
  EXPECT_TRUE(t->IsImputed(1, 6));

  auto u = Survey();
  u->SetColName(1, "temperature");
  // Only the first flag is set, so there are two columns: the nominal column key and the data.
  u->Serialize(true, false);
  ASSERT_EQ(u->NrOfColumns(), 2);
  EXPECT_EQ(u->NominalID(1, 1), "1:temperat");  // cut to 10 characters
  EXPECT_EQ(u->ColName(2), "(data)");
}

TEST(DataTableLongForm, ARewriteThatRaisesStillFiresOnChangeAndStaysConsistent) {
  auto t = Survey();
  TEventLog log;
  log.Hook(*t);
  // The resize handler throws partway through the rewrite.
  t->OnResize = [&](plat::TObject*, int32_t, int32_t, int32_t, int32_t) { throw std::runtime_error("handler failed"); };
  EXPECT_THROW(t->Serialize(true, false), std::runtime_error);
  // OnChange still fires once and the attribute event still comes last, so the held-back events
  // are released even though OnResize raised.
  EXPECT_EQ(log.Count("Change"), 1);
  EXPECT_EQ(log.Events.back(), "Attrib");
  // The change handler is still set after the exception.
  ASSERT_TRUE(t->OnChange);
  ExpectConsistent(*t);
  // The row count had already reached 6 before the failing handler ran, and it stays there.
  EXPECT_EQ(t->NrOfRows(), 6);
}

namespace {

// The fingerprint recomputed from the byte form the header writes down, with a plain
// bitwise CRC-32 per lane.
class TReferenceLanes {
 public:
  // Byte positions count from 1, and position p goes to lane p mod 8, so position 8 lands in lane
  // 0. The lanes are output in order 0 to 7.
  void Add(int64_t Position, uint8_t Byte) { FBytes[static_cast<size_t>(Position % 8)].push_back(Byte); }
  void AddText(const std::string& Text) {
    for (size_t i = 0; i < Text.size(); ++i) Add(static_cast<int64_t>(i) + 1, static_cast<uint8_t>(Text[i]));
  }
  // Each lane gets a CRC-32: the register starts all ones, uses the reflected polynomial and is
  // inverted at the end. An empty lane gives 00000000, and the eight 8-digit uppercase hex values
  // make 64 characters.
  std::string Text() const {
    std::string result;
    for (const auto& bytes : FBytes) {
      uint32_t crc = 0xFFFFFFFFu;
      for (uint8_t b : bytes) {
        crc ^= b;
        // The mask is all ones only when the low bit is set, so the polynomial is XORed in without
        // a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
      }
      char hex[9];
      // Nine bytes hold eight digits and the terminator.
      std::snprintf(hex, sizeof hex, "%08X", ~crc);
      result += hex;
    }
    return result;
  }

 private:
  // Lane k keeps the bytes whose position is k mod 8, in the order they were added.
  std::array<std::vector<uint8_t>, 8> FBytes;
};

std::string ReferenceNamesAndAttributes(const TDataTable& t) {
  TReferenceLanes ref;
  ref.AddText(t.Comment());
  for (int c = 1; c <= t.NrOfColumns(); ++c) ref.AddText(t.ColName(c));
  // Each attribute is cut to its low byte and placed by its index, so column c's attribute goes to
  // lane c mod 8.
  for (int c = 1; c <= t.NrOfColumns(); ++c) ref.Add(c, static_cast<uint8_t>(t.ColAttrib(c)));
  for (int r = 1; r <= t.NrOfRows(); ++r) ref.AddText(t.RowName(r));
  for (int r = 1; r <= t.NrOfRows(); ++r) ref.Add(r, static_cast<uint8_t>(t.RowAttrib(r)));
  for (int c = 1; c <= t.NrOfColumns(); ++c) ref.Add(c, static_cast<uint8_t>(t.MScaleType(c)));
  // Every slot of every column, as a nominal column shows it (the table here has no
  // identifiers out of sight).
  for (int c = 1; c <= t.NrOfColumns(); ++c)
    for (int k = 1; k <= 150; ++k) ref.AddText(t.NominalID(c, k));
  return ref.Text();
}

std::string ReferenceCellStates(const TDataTable& t) {
  TReferenceLanes ref;
  for (int c = 1; c <= t.NrOfColumns(); ++c)
    for (int r = 1; r <= t.NrOfRows(); ++r) ref.Add(r, t.CellState(c, r));
  return ref.Text();
}

}  // namespace

TEST(DataTableFingerprints, ANewTableHasFixedFingerprints) {
  TDataTable a, b;
  // Lane 1 takes C, attribute 0, R, attribute 0 and the scale 3; lanes 2 and 3 the "-" and
  // "1" of both names; the single state 0 goes to lane 1.
  EXPECT_EQ(a.CRCofNamesAndAttributes(), "000000002F407EE0242C1465D65A157700000000000000000000000000000000");
  EXPECT_EQ(a.CRCofCellStates(), "00000000D202EF8D000000000000000000000000000000000000000000000000");
  // Two fresh tables agree, so the fingerprints depend only on content.
  EXPECT_EQ(b.CRCofNamesAndAttributes(), a.CRCofNamesAndAttributes());
  EXPECT_EQ(b.CRCofCellStates(), a.CRCofCellStates());
}

TEST(DataTableFingerprints, FollowTheWrittenByteForm) {
  auto t = Survey();
  // The comment is longer than eight bytes, so it wraps over every lane. Its last two bytes lie
  // above 0x7F and must enter as unsigned bytes.
  t->SetComment("long comment of more than eight bytes \xE9\xFF");
  // The reference keeps only this attribute's low byte, so a match shows the table writes only
  // that byte too.
  t->SetColAttrib(1, 0x12345678);
  t->SetRowAttrib(2, -1);
  t->AddNominalID(2, "green");
  t->SetCellState(2, 2, 0xC1);
  const auto names = t->CRCofNamesAndAttributes();
  EXPECT_EQ(names.size(), 64u);
  // Only uppercase hex digits are allowed.
  EXPECT_EQ(names.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_EQ(names, ReferenceNamesAndAttributes(*t));
  EXPECT_EQ(t->CRCofCellStates(), ReferenceCellStates(*t));
}

TEST(DataTableFingerprints, ChangeWithOneHeaderOrStateAndStayOtherwise) {
  struct TCase {
    const char* What;
    std::function<void(TDataTable&)> Change;
    bool Names, States;
  };
  // Value writes never move a fingerprint. Header changes move only the first one, and state
  // changes only the second.
  const TCase cases[] = {
      {"nothing", [](TDataTable&) {}, false, false},
      {"a value", [](TDataTable& t) { t.SetElem(1, 1, 99); }, false, false},
      {"the same name again", [](TDataTable& t) { t.SetColName(1, "height"); }, false, false},
      {"a row name", [](TDataTable& t) { t.SetRowName(3, "P4"); }, true, false},
      {"a column name", [](TDataTable& t) { t.SetColName(2, "Colour"); }, true, false},
      {"a column attribute", [](TDataTable& t) { t.SetColAttrib(1, 1); }, true, false},
      {"a row attribute", [](TDataTable& t) { t.SetRowAttrib(1, 0); }, true, false},
      {"a scale", [](TDataTable& t) { t.SetMScaleType(1, stRatio); }, true, false},
      {"an identifier", [](TDataTable& t) { t.SetNominalID(2, 2, "Blue"); }, true, false},
      {"the comment", [](TDataTable& t) { t.SetComment("x"); }, true, false},
      {"a state", [](TDataTable& t) { t.SetCellState(2, 3, 0x21); }, false, true},
      {"a mark", [](TDataTable& t) { t.SetCellState(1, 1, 0x40); }, false, true},
  };
  for (const auto& tc : cases) {
    // A fresh table for each case keeps one change from leaking into the next.
    auto t = Survey();
    const auto names = t->CRCofNamesAndAttributes();
    const auto states = t->CRCofCellStates();
    tc.Change(*t);
    EXPECT_EQ(t->CRCofNamesAndAttributes() != names, tc.Names) << tc.What;
    EXPECT_EQ(t->CRCofCellStates() != states, tc.States) << tc.What;
  }
}
