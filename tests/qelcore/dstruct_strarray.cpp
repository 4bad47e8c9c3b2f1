#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "qelcore/Qel_dstruct.h"

using namespace Qel_dstruct;

namespace {

// Texts of column c in display order.
std::vector<std::string> Column(const TStringArray& t, int c) {
  std::vector<std::string> v;
  for (int r = 1; r <= t.NrOfRows(); ++r) v.push_back(t.GetString(c, r));
  return v;
}

// One column of texts, attributes 10, 20, ... by row.
void FillRows(TStringArray& t, const std::vector<std::string>& texts) {
  t.Resize(1, static_cast<int>(texts.size()));
  for (size_t i = 0; i < texts.size(); ++i) {
    t.SetString(1, static_cast<int>(i) + 1, texts[i]);
    t.SetRowAttrib(static_cast<int>(i) + 1, static_cast<uint8_t>(10 * (i + 1)));
  }
}

std::vector<int> Attribs(const TStringArray& t) {
  std::vector<int> v;
  for (int r = 1; r <= t.NrOfRows(); ++r) v.push_back(t.GetRowAttrib(r));
  return v;
}

// First free position of pool 1 of a one-pool table, measured on a copy: an empty text
// stored into an empty cell takes one byte, so the number of such stores that fit before
// a second pool appears tells how much room is left.
int FirstFreeOfPool1(const TStringArray& t) {
  TStringArray probe;
  probe.Assign(const_cast<TStringArray*>(&t));
  probe.OnChange = nullptr;
  EXPECT_EQ(probe.NumBuffers(), 1);
  const int first = probe.NrOfRows() + 1;
  probe.Resize(probe.NrOfColumns(), probe.NrOfRows() + 32768);
  int fitted = 0;
  for (int r = first; probe.NumBuffers() == 1; ++r, ++fitted) probe.SetString(0, r, "");
  return 32768 - (fitted - 1);
}

}  // namespace

TEST(TStringArray, NewTableAndBounds) {
  TStringArray t;
  EXPECT_EQ(t.NrOfColumns(), 1);
  EXPECT_EQ(t.NrOfRows(), 1);
  EXPECT_EQ(t.NumBuffers(), 1);
  EXPECT_EQ(t.AllocRowsBy(), 10);
  EXPECT_EQ(t.GetSortOrder(1), 1);
  EXPECT_EQ(t.GetSortOrder(2), -1);
  EXPECT_EQ(t.GetSortOrder(0), -1);

  int events = 0;
  t.OnChange = [&](plat::TObject*) { ++events; };
  // Writes outside are ignored without an event; reads outside are empty.
  t.SetString(2, 1, "x");
  t.SetString(1, 2, "x");
  t.SetString(-1, 1, "x");
  t.SetColAttrib(0, 5);
  t.SetRowAttrib(2, 5);
  EXPECT_EQ(events, 0);
  EXPECT_EQ(t.GetString(2, 1), "");
  EXPECT_EQ(t.GetColAttrib(0), 0);
  EXPECT_EQ(t.GetRowAttrib(0), 0);

  t.SetString(0, 1, "zero");
  t.SetColAttrib(1, 7);
  EXPECT_EQ(events, 2);
  EXPECT_EQ(t.GetString(0, 1), "zero");
  EXPECT_EQ(t.GetColAttrib(1), 7);

  // Texts are short strings.
  t.SetString(1, 1, std::string(300, 'q'));
  EXPECT_EQ(t.GetString(1, 1), std::string(255, 'q'));
}

TEST(TStringArray, StringsReuseTheirPlaceAndGarbageCollectionCompacts) {
  TStringArray t;
  EXPECT_EQ(FirstFreeOfPool1(t), 1);
  t.SetString(1, 1, "abc");
  EXPECT_EQ(FirstFreeOfPool1(t), 5);
  t.SetString(1, 1, "x");  // shorter: in place
  EXPECT_EQ(FirstFreeOfPool1(t), 5);
  EXPECT_EQ(t.GetString(1, 1), "x");
  t.SetString(1, 1, "abcd");  // longer than the place: moves, the old place is abandoned
  EXPECT_EQ(FirstFreeOfPool1(t), 10);
  t.SetString(0, 1, "zz");
  EXPECT_EQ(FirstFreeOfPool1(t), 13);

  t.GarbageCollection();
  EXPECT_EQ(FirstFreeOfPool1(t), 1 + 5 + 3);  // column 0 counts too
  EXPECT_EQ(t.GetString(1, 1), "abcd");
  EXPECT_EQ(t.GetString(0, 1), "zz");
}

TEST(TStringArray, ManyPoolsKeepEveryText) {
  TStringArray t;
  const int rows = 2000, cols = 4;
  ASSERT_TRUE(t.Resize(cols, rows));
  auto text = [](int c, int r, int round) {
    return std::string(static_cast<size_t>((r * 7 + c * 13 + round) % 200 + 20),
                       static_cast<char>('a' + (c + r + round) % 26)) +
           std::to_string(r);
  };
  // Two rounds of overwriting leave much abandoned space behind.
  for (int round = 0; round < 2; ++round)
    for (int c = 0; c <= cols; ++c)
      for (int r = 1; r <= rows; ++r) t.SetString(c, r, text(c, r, round));
  const int pools = t.NumBuffers();
  EXPECT_GT(pools, 30);
  for (int c = 0; c <= cols; ++c)
    for (int r = 1; r <= rows; ++r) ASSERT_EQ(t.GetString(c, r), text(c, r, 1)) << c << "," << r;

  t.GarbageCollection();
  EXPECT_EQ(t.NumBuffers(), pools);  // pools are compacted, never released
  for (int c = 0; c <= cols; ++c)
    for (int r = 1; r <= rows; ++r) ASSERT_EQ(t.GetString(c, r), text(c, r, 1)) << c << "," << r;
  // The reclaimed room is used first: new texts go into existing pools.
  for (int r = 1; r <= rows; ++r) t.SetString(0, r, text(0, r, 1) + "longer");
  EXPECT_EQ(t.NumBuffers(), pools);

  t.Clear();
  EXPECT_EQ(t.NumBuffers(), 1);
  EXPECT_EQ(FirstFreeOfPool1(t), 1);
  EXPECT_EQ(t.NrOfRows(), rows);
  EXPECT_EQ(t.GetString(2, 5), "");
}

TEST(TStringArray, ResizeKeepsCellsAndEmptiesRowsComingBack) {
  TStringArray t;
  int events = 0;
  t.OnChange = [&](plat::TObject*) { ++events; };
  EXPECT_FALSE(t.Resize(0, 5));
  EXPECT_FALSE(t.Resize(3, -1));
  EXPECT_TRUE(t.Resize(1, 1));
  EXPECT_EQ(events, 0);

  ASSERT_TRUE(t.Resize(2, 5));
  EXPECT_EQ(events, 1);
  for (int r = 1; r <= 5; ++r) t.SetString(2, r, "r" + std::to_string(r));
  t.SetRowAttrib(5, 9);
  t.SetColAttrib(2, 4);

  // Shrinking within the allocation, then growing again: the rows come back empty.
  t.SetNrRows(3);
  t.SetNrRows(5);
  EXPECT_EQ(Column(t, 2), (std::vector<std::string>{"r1", "r2", "r3", "", ""}));
  EXPECT_EQ(t.GetRowAttrib(5), 0);

  // A column change reallocates; columns and rows that remain keep their cells.
  t.SetNrCols(1);
  t.SetNrCols(3);
  EXPECT_EQ(t.GetString(2, 1), "");
  EXPECT_EQ(t.GetColAttrib(2), 0);
  t.SetString(3, 2, "c3");
  ASSERT_TRUE(t.Resize(4, 25));
  EXPECT_EQ(t.GetString(3, 2), "c3");
  EXPECT_EQ(t.GetString(4, 25), "");
  EXPECT_EQ(t.AddRow(), 26);
  EXPECT_EQ(t.NrOfRows(), 26);
}

TEST(TStringArray, GrowthStepBelowOneCountsAsOne) {
  for (int step : {0, -7}) {
    TStringArray t;
    t.SetAllocRowsBy(step);
    EXPECT_EQ(t.AllocRowsBy(), 1);
    ASSERT_TRUE(t.Resize(3, 40));
    for (int r = 1; r <= 40; ++r) t.SetString(3, r, std::to_string(r));
    ASSERT_TRUE(t.Resize(2, 41));
    EXPECT_EQ(t.GetString(2, 41), "");
    EXPECT_EQ(t.GetString(3, 1), "");
  }
}

TEST(TStringArray, NumbersFromCells) {
  struct Case {
    const char* text;
    double number;
    int integer;
  };
  const Case cases[] = {
      {" 1,5 ", 1.5, 2}, {"2,5", 2.5, 2},        {"3.5", 3.5, 4},          {"", 0, 0},
      {"   ", 0, 0},     {"-1e3", -1000, -1000}, {"3e9", 3e9, 2147483647}, {"-3e9", -3e9, -2147483647},
      {"+.5", 0.5, 0},
  };
  TStringArray t;
  for (const Case& c : cases) {
    t.SetString(1, 1, c.text);
    EXPECT_DOUBLE_EQ(t.GetAsNumber(1, 1), c.number) << '"' << c.text << '"';
    EXPECT_EQ(t.GetAsInteger(1, 1), c.integer) << '"' << c.text << '"';
  }
  EXPECT_EQ(t.GetAsNumber(5, 5), 0);  // outside

  t.Resize(2, 3);
  for (const char* bad : {"abc", "1.5x", "1 2", "$10", "inf", "nan", "1e", "1e999"}) {
    t.SetString(2, 3, bad);
    try {
      t.GetAsNumber(2, 3);
      ADD_FAILURE() << bad << " read as a number";
    } catch (const EQELDStructError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Class TStringArray: invalid numeric string: [2,3]: ") + bad);
    }
    EXPECT_THROW(t.GetAsInteger(2, 3), EQELDStructError);
  }
}

TEST(TStringArray, SortShowsAnOrderWithoutMovingCells) {
  TStringArray t;
  FillRows(t, {"b", "A", "a"});
  int events = 0;
  t.OnChange = [&](plat::TObject*) { ++events; };
  t.Sort(1, 0, true);
  EXPECT_EQ(events, 1);
  // 'A' and 'a' are equal keys and never exchanged with each other; 'b' comes last.
  EXPECT_EQ(t.GetString(1, 3), "b");
  EXPECT_EQ(t.GetRowAttrib(3), 10);
  EXPECT_EQ(Column(t, 1), (std::vector<std::string>{"a", "A", "b"}));
  EXPECT_EQ(t.GetSortOrder(1), 3);

  // Writes while a sort is pending go to the stored row shown there and stay with it.
  t.SetString(1, 1, "a!");
  t.UnSort();
  EXPECT_EQ(Column(t, 1), (std::vector<std::string>{"b", "A", "a!"}));

  t.Sort(1, 0, false);
  EXPECT_EQ(t.GetString(1, 1), "b");
  t.CommitSorting();
  EXPECT_EQ(t.GetSortOrder(1), 1);
  EXPECT_EQ(t.GetSortOrder(3), 3);
  EXPECT_EQ(Column(t, 1)[0], "b");
}

TEST(TStringArray, SortOrdersByPrimaryThenSecondaryKey) {
  std::mt19937 gen(7);
  const int rows = 3000;
  TStringArray t;
  ASSERT_TRUE(t.Resize(2, rows));
  for (int r = 1; r <= rows; ++r) {
    // Short keys, and long ones that differ only after their first eight characters.
    std::string key(1 + gen() % 3, 'a');
    for (char& ch : key) ch = static_cast<char>((gen() % 2 ? 'A' : 'a') + gen() % 4);
    t.SetString(1, r, (gen() % 2 ? "Common-Prefix" : "") + key);
    t.SetString(2, r, std::to_string(gen() % 50));
    t.SetString(0, r, std::to_string(r));
  }
  auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  for (bool ascending : {true, false}) {
    t.Sort(1, 2, ascending);
    for (int r = 1; r < rows; ++r) {
      const auto a = std::make_pair(lower(t.GetString(1, r)), t.GetString(2, r));
      const auto b = std::make_pair(lower(t.GetString(1, r + 1)), t.GetString(2, r + 1));
      ASSERT_TRUE(ascending ? a <= b : a >= b) << r;
    }
  }
  // Every stored row is shown once, and rows keep their cells together.
  std::vector<int> shown;
  for (int r = 1; r <= rows; ++r) {
    shown.push_back(t.GetSortOrder(r));
    ASSERT_EQ(t.GetString(0, r), std::to_string(t.GetSortOrder(r)));
  }
  std::sort(shown.begin(), shown.end());
  for (int r = 1; r <= rows; ++r) ASSERT_EQ(shown[static_cast<size_t>(r - 1)], r);
}

TEST(TStringArray, SortProgressAndKeyHandler) {
  TStringArray t;
  std::vector<int> percent;
  t.OnPercentDone = [&](plat::TObject*, int32_t p) { percent.push_back(p); };
  FillRows(t, {"a", "b"});
  t.Sort(1, 0, true);
  EXPECT_EQ(percent, (std::vector<int>{0, 33, 100}));
  percent.clear();
  t.Sort(1, 0, false);
  EXPECT_EQ(percent, (std::vector<int>{0, 33, 67, 100}));
  percent.clear();
  FillRows(t, {"only"});
  t.Sort(1, 0, true);
  EXPECT_EQ(percent, (std::vector<int>{0, 100}));

  // The handler sees every key compared (primary, then secondary for equal primaries)
  // and the sort compares what it returns: numbers padded to sort numerically.
  TStringArray u;
  ASSERT_TRUE(u.Resize(2, 4));
  const char* nums[] = {"10", "9", "100", "9"};
  const char* sec[] = {"x", "b", "y", "a"};
  for (int r = 1; r <= 4; ++r) {
    u.SetString(1, r, nums[r - 1]);
    u.SetString(2, r, sec[r - 1]);
  }
  int calls = 0;
  u.OnBeforeSortExchange = [&](plat::TObject* sender, const std::string& in, std::string& out) {
    EXPECT_EQ(sender, &u);
    EXPECT_EQ(out, in);
    ++calls;
    out = std::string(5 - std::min<size_t>(in.size(), 5), '0') + in;
  };
  u.Sort(1, 2, true);
  EXPECT_EQ(Column(u, 1), (std::vector<std::string>{"9", "9", "10", "100"}));
  EXPECT_EQ(Column(u, 2), (std::vector<std::string>{"a", "b", "x", "y"}));
  EXPECT_GT(calls, 0);
  EXPECT_EQ(calls % 2, 0);
}

TEST(TStringArray, CommitSortingMovesTheShownRows) {
  TStringArray t;
  FillRows(t, {"d", "b", "e", "a", "c"});
  t.SetNrCols(2);
  for (int r = 1; r <= 5; ++r) t.SetString(2, r, "x" + t.GetString(1, r));
  t.Sort(1, 0, true);
  t.CommitSorting();
  EXPECT_EQ(Column(t, 1), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  EXPECT_EQ(Column(t, 2), (std::vector<std::string>{"xa", "xb", "xc", "xd", "xe"}));
  EXPECT_EQ(Attribs(t), (std::vector<int>{40, 20, 50, 10, 30}));
  for (int r = 1; r <= 5; ++r) EXPECT_EQ(t.GetSortOrder(r), r);
}

TEST(TStringArray, CommitSortingOfAnIndexThatIsNoPermutation) {
  TStringArray t;
  FillRows(t, {"one", "two", "three"});
  t.SetSortOrder(1, 2);
  t.SetSortOrder(3, 2);  // stored row 2 shown three times, rows 1 and 3 nowhere
  t.CommitSorting();
  EXPECT_EQ(Column(t, 1), (std::vector<std::string>{"two", "two", "two"}));
  // Each row has its own copy: a write in place to one leaves the others.
  t.SetString(1, 2, "ZZ");
  EXPECT_EQ(Column(t, 1), (std::vector<std::string>{"two", "ZZ", "two"}));
}

TEST(TStringArray, RemoveRowWhileSorted) {
  TStringArray t;
  FillRows(t, {"c", "a", "d", "b"});
  t.Sort(1, 0, true);  // shows a b c d (stored 2 4 1 3)
  t.RemoveRow(2);      // display row 2 is 'b', stored row 4
  EXPECT_EQ(Column(t, 1), (std::vector<std::string>{"c", "a", "d"}));
  EXPECT_EQ(Attribs(t), (std::vector<int>{10, 20, 30}));

  t.Sort(1, 0, false);  // shows d c a
  t.RemoveRow(1);       // 'd', stored row 3
  EXPECT_EQ(Column(t, 1), (std::vector<std::string>{"c", "a"}));
  EXPECT_EQ(Attribs(t), (std::vector<int>{10, 20}));

  t.RemoveRow(3);  // outside
  EXPECT_EQ(t.NrOfRows(), 2);
  t.RemoveRow(1);
  t.RemoveRow(1);  // the last row is emptied, not removed
  EXPECT_EQ(t.NrOfRows(), 1);
  EXPECT_EQ(t.GetString(1, 1), "");
  EXPECT_EQ(t.GetRowAttrib(1), 0);
}

TEST(TStringArray, InsertRow) {
  TStringArray t;
  FillRows(t, {"a", "b", "c"});
  t.SetString(0, 2, "zero");
  t.InsertRow(2);
  EXPECT_EQ(Column(t, 1), (std::vector<std::string>{"a", "", "b", "c"}));
  EXPECT_EQ(Column(t, 0), (std::vector<std::string>{"", "", "zero", ""}));
  EXPECT_EQ(Attribs(t), (std::vector<int>{10, 0, 20, 30}));

  // While sorted: the new row takes the stored place of the row shown at r, and is shown
  // at r; the other rows appear in stored order.
  FillRows(t, {"c", "a", "b"});
  t.Sort(1, 0, true);  // a b c = stored 2 3 1
  t.InsertRow(3);      // 'c' is stored row 1
  EXPECT_EQ(t.NrOfRows(), 4);
  EXPECT_EQ(Column(t, 1), (std::vector<std::string>{"c", "a", "", "b"}));
  t.UnSort();
  EXPECT_EQ(Column(t, 1), (std::vector<std::string>{"", "c", "a", "b"}));
}

TEST(TStringArray, CopyRowAndColumns) {
  TStringArray t;
  ASSERT_TRUE(t.Resize(3, 2));
  for (int c = 0; c <= 3; ++c) t.SetString(c, 1, "c" + std::to_string(c));
  for (int c = 1; c <= 3; ++c) t.SetColAttrib(c, static_cast<uint8_t>(c));
  t.SetRowAttrib(1, 8);
  t.CopyRow(1, 2);
  EXPECT_EQ(t.GetString(3, 2), "c3");
  EXPECT_EQ(t.GetString(0, 2), "c0");
  EXPECT_EQ(t.GetRowAttrib(2), 8);

  t.InsertColumn(2);
  ASSERT_EQ(t.NrOfColumns(), 4);
  const std::vector<std::string> afterInsert{"c0", "c1", "", "c2", "c3"};
  for (int c = 0; c <= 4; ++c) EXPECT_EQ(t.GetString(c, 1), afterInsert[static_cast<size_t>(c)]);
  EXPECT_EQ(t.GetColAttrib(2), 0);
  EXPECT_EQ(t.GetColAttrib(4), 3);

  t.RemoveColumn(1);
  const std::vector<std::string> afterRemove{"c0", "", "c2", "c3"};
  for (int c = 0; c <= 3; ++c) EXPECT_EQ(t.GetString(c, 2), afterRemove[static_cast<size_t>(c)]);
  EXPECT_EQ(t.GetColAttrib(2), 2);

  TStringArray one;
  one.SetString(0, 1, "keep");
  one.SetString(1, 1, "drop");
  one.SetColAttrib(1, 3);
  one.RemoveColumn(1);
  EXPECT_EQ(one.NrOfColumns(), 1);
  EXPECT_EQ(one.GetString(0, 1), "keep");
  EXPECT_EQ(one.GetString(1, 1), "");
  EXPECT_EQ(one.GetColAttrib(1), 0);
}

TEST(TStringArray, EmptinessFillAndClear) {
  TStringArray t;
  ASSERT_TRUE(t.Resize(2, 3));
  t.SetString(0, 2, "column zero");
  t.SetString(2, 3, "   ");
  EXPECT_TRUE(t.RowEmpty(2));  // column 0 is not looked at
  EXPECT_TRUE(t.RowEmpty(3));
  EXPECT_FALSE(t.ColumnEmpty(0));
  EXPECT_TRUE(t.ColumnEmpty(2));
  EXPECT_TRUE(t.ColumnEmpty(9));
  EXPECT_TRUE(t.RowEmpty(0));
  t.SetString(1, 3, " x ");
  EXPECT_FALSE(t.RowEmpty(3));
  EXPECT_FALSE(t.ColumnEmpty(1));

  int events = 0;
  t.OnChange = [&](plat::TObject*) { ++events; };
  t.Fill("f");
  EXPECT_EQ(events, 9);  // one per cell, column 0 included
  EXPECT_EQ(t.GetString(0, 1), "f");
  t.SetRowAttrib(1, 1);
  t.SetColAttrib(1, 1);
  t.Sort(1, 0, true);
  events = 0;
  t.Fill("");
  EXPECT_EQ(events, 0);
  EXPECT_EQ(t.GetString(1, 2), "");
  EXPECT_EQ(t.GetRowAttrib(1), 0);
  EXPECT_EQ(t.GetColAttrib(1), 0);
  EXPECT_EQ(t.NrOfColumns(), 2);
}

TEST(TStringArray, FindCell) {
  TStringArray t;
  ASSERT_TRUE(t.Resize(2, 3));
  t.SetString(0, 1, "Head");
  t.SetString(1, 2, "Alpha");
  t.SetString(2, 2, "beta");
  t.SetString(2, 3, "ALPHABET");
  int col = -5, row = -5;
  EXPECT_FALSE(t.FindCell("", false, -1, -1, -1, -1, col, row));
  EXPECT_EQ(col, -5);

  struct Case {
    const char* find;
    bool matchCase, exact;
    int colLow, colHigh, rowLow, rowHigh;
    bool found;
    int col, row;
  };
  const Case cases[] = {
      {"alpha", false, false, -1, -1, -1, -1, true, 1, 2}, {"alpha", true, false, -1, -1, -1, -1, false, 0, 0},
      {"ALPHA", true, false, -1, -1, -1, -1, true, 2, 3},  {"head", false, false, -1, 2, -1, -1, true, 0, 1},
      {"head", false, false, 1, 2, -1, -1, false, 0, 0},   {"alpha", false, true, -1, -1, -1, -1, true, 1, 2},
      {"alpha", false, true, 2, 1, 3, 2, true, 1, 2},    // reversed bounds
      {"alpha", false, false, 2, 9, 3, 99, true, 2, 3},  // clamped bounds
      {"", false, true, 1, 2, -1, -1, true, 1, 1},       // the first empty cell
  };
  for (const Case& c : cases) {
    col = row = 0;
    const bool found = c.exact
                           ? t.FindCellExact(c.find, c.matchCase, c.colLow, c.colHigh, c.rowLow, c.rowHigh, col, row)
                           : t.FindCell(c.find, c.matchCase, c.colLow, c.colHigh, c.rowLow, c.rowHigh, col, row);
    EXPECT_EQ(found, c.found) << c.find;
    if (c.found) {
      EXPECT_EQ(col, c.col) << c.find;
      EXPECT_EQ(row, c.row) << c.find;
    }
  }
}

TEST(TStringArray, FindCellInSortedColumn) {
  TStringArray t;
  FillRows(t, {"", "", "b", "d", "d", "d", "f", "h"});
  int row = 0;
  EXPECT_TRUE(t.FindCellInSortedColumn("h", false, 1, -1, -1, true, row));
  EXPECT_EQ(row, 8);
  EXPECT_TRUE(t.FindCellInSortedColumn("D", false, 1, -1, -1, true, row));
  EXPECT_EQ(row, 4);
  EXPECT_FALSE(t.FindCellInSortedColumn("D", true, 1, -1, -1, true, row));
  EXPECT_TRUE(t.FindCellInSortedColumn("", false, 1, -1, -1, true, row));
  EXPECT_EQ(row, 1);
  EXPECT_FALSE(t.FindCellInSortedColumn("e", false, 1, -1, -1, true, row));
  EXPECT_GE(row, 6);
  EXPECT_LE(row, 7);
  // The run of equal texts may reach above RowLow.
  EXPECT_TRUE(t.FindCellInSortedColumn("d", false, 1, 5, 8, true, row));
  EXPECT_EQ(row, 4);
  EXPECT_TRUE(t.FindCellInSortedColumn("b", false, 9, 3, 3, true, row));  // column clamped to 1
  EXPECT_EQ(row, 3);

  t.Sort(1, 0, false);
  EXPECT_TRUE(t.FindCellInSortedColumn("f", false, 1, -1, -1, false, row));
  EXPECT_EQ(t.GetString(1, row), "f");
  EXPECT_TRUE(t.FindCellInSortedColumn("", false, 1, -1, -1, false, row));
  EXPECT_EQ(row, 7);
}

TEST(TStringArray, AssignCopiesEverything) {
  TStringArray a;
  FillRows(a, {"x", "y", "z"});
  a.SetColAttrib(1, 6);
  a.Sort(1, 0, false);
  int events = 0;
  a.OnChange = [&](plat::TObject*) { ++events; };
  a.OnPercentDone = [](plat::TObject*, int32_t) {};

  TStringArray b;
  b.Assign(&a);
  EXPECT_EQ(events, 0);
  EXPECT_EQ(Column(b, 1), Column(a, 1));
  EXPECT_EQ(Attribs(b), Attribs(a));
  EXPECT_EQ(b.GetColAttrib(1), 6);
  EXPECT_EQ(b.GetSortOrder(1), 3);
  EXPECT_TRUE(static_cast<bool>(b.OnPercentDone));
  b.SetString(1, 1, "changed");  // b's handler is a's
  EXPECT_EQ(events, 1);
  EXPECT_EQ(a.GetString(1, 1), "z");

  TBitFld other;
  EXPECT_THROW(b.Assign(&other), plat::EConvertError);
}
