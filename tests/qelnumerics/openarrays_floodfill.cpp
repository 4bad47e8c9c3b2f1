#include <gtest/gtest.h>

#include <cmath>
#include <deque>

#include "platform/plat_random.h"
#include "qelnumerics/Qel_openarrays.h"

using namespace Qel_openarrays;

namespace {

struct Box {
  int32_t highRow = -9, lowRow = -9, lowCol = -9, highCol = -9;
  bool operator==(const Box&) const = default;
};

int32_t Fill(TInt2DArray& d, int32_t col, int32_t row, int32_t value, Box& b) {
  return FloodFillArray(col, row, value, d, b.highRow, b.lowRow, b.lowCol, b.highCol);
}
int32_t Fill(TDouble2DArray& d, int32_t col, int32_t row, double tol, double value, Box& b) {
  return FloodFillArray(col, row, tol, value, d, b.highRow, b.lowRow, b.lowCol, b.highCol);
}

}  // namespace

TEST(FloodFillArray, FillsUpToAWall) {
  TInt2DArray d(5, TIntArray(5, 0));
  d[2].assign(5, 1);  // column 2 is a wall
  d[3][1] = 7;
  Box b;
  EXPECT_EQ(Fill(d, 0, 0, 7, b), 10);
  EXPECT_EQ(b, (Box{4, 0, 0, 1}));
  for (size_t c = 0; c < 2; ++c) EXPECT_EQ(d[c], TIntArray(5, 7));
  EXPECT_EQ(d[2], TIntArray(5, 1));
  EXPECT_EQ(d[3], (TIntArray{0, 7, 0, 0, 0}));
  EXPECT_EQ(d[4], TIntArray(5, 0));

  // Seeded in the middle of the right part, which wraps around the 7 in column 3.
  EXPECT_EQ(Fill(d, 4, 2, 3, b), 9);
  EXPECT_EQ(b, (Box{4, 0, 3, 4}));
}

TEST(FloodFillArray, RefusedSeedsWriteNothing) {
  const TInt2DArray orig = {{1, 2}, {3, 4}};
  struct Case {
    int32_t col, row, value, status;
  };
  const Case cases[] = {
      {0, 1, 2, -2}, {-1, 0, 5, -1}, {-1, 0, 0, -2},  // outside with 0: the outside counts as holding 0
      {2, 0, 5, -1}, {0, 2, 5, -1},  {0, -1, 5, -1},
  };
  for (const Case& c : cases) {
    TInt2DArray d = orig;
    Box b;
    EXPECT_EQ(Fill(d, c.col, c.row, c.value, b), c.status) << c.col << " " << c.row << " " << c.value;
    EXPECT_EQ(d, orig);
    EXPECT_EQ(b, Box{});
  }
  TInt2DArray none = {{}};
  Box b;
  EXPECT_EQ(Fill(none, 0, 0, 5, b), -1);
}

TEST(FloodFillArray, FourConnectedOnly) {
  TInt2DArray d = {{1, 0, 1}, {0, 1, 0}, {1, 0, 1}};
  Box b;
  EXPECT_EQ(Fill(d, 1, 1, 5, b), 1);  // isolated: the diagonals do not join
  EXPECT_EQ(b, (Box{1, 1, 1, 1}));
  EXPECT_EQ(d, (TInt2DArray{{1, 0, 1}, {0, 5, 0}, {1, 0, 1}}));
  EXPECT_EQ(Fill(d, 0, 1, 5, b), 1);
}

TEST(FloodFillArray, SameRegionAsBreadthFirstSearch) {
  plat::RandSeed = 31;
  for (int trial = 0; trial < 40; ++trial) {
    const size_t cols = 1 + static_cast<size_t>(plat::Random(40)), rows = 1 + static_cast<size_t>(plat::Random(40));
    TInt2DArray d(cols, TIntArray(rows));
    for (auto& col : d)
      for (int32_t& v : col) v = plat::Random(100) < 60 ? 0 : 1;
    const int32_t sc = plat::Random(static_cast<int32_t>(cols)), sr = plat::Random(static_cast<int32_t>(rows));
    const int32_t target = d[sc][sr];

    // Reference: breadth-first search over the four neighbours.
    TInt2DArray want = d;
    Box wantBox{sr, sr, sc, sc};
    int32_t wantCount = 0;
    std::deque<std::pair<int32_t, int32_t>> q{{sc, sr}};
    want[sc][sr] = 9;
    while (!q.empty()) {
      const auto [x, y] = q.front();
      q.pop_front();
      ++wantCount;
      wantBox = {std::max(wantBox.highRow, y), std::min(wantBox.lowRow, y), std::min(wantBox.lowCol, x),
                 std::max(wantBox.highCol, x)};
      const int32_t nb[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
      for (const auto& n : nb)
        if (n[0] >= 0 && n[1] >= 0 && n[0] < int32_t(cols) && n[1] < int32_t(rows) && want[n[0]][n[1]] == target) {
          want[n[0]][n[1]] = 9;
          q.emplace_back(n[0], n[1]);
        }
    }
    Box b;
    ASSERT_EQ(Fill(d, sc, sr, 9, b), wantCount) << trial;
    EXPECT_EQ(d, want) << trial;
    EXPECT_EQ(b, wantBox) << trial;
  }
}

TEST(FloodFillArray, LongWindingRegionNeedsNoDeepRecursion) {
  // A one-cell-wide path up and down every other column of a 1000 x 1000 array: every
  // span is a single cell, so a recursive fill would nest half a million calls deep.
  const int32_t n = 1000;
  TInt2DArray d(n, TIntArray(n, 1));
  int32_t cells = 0;
  for (int32_t x = 0; x < n; x += 2) {
    d[x].assign(n, 0);
    cells += n;
    if (x + 1 < n) {
      d[x + 1][(x / 2) % 2 == 0 ? n - 1 : 0] = 0;
      ++cells;
    }
  }
  Box b;
  EXPECT_EQ(Fill(d, 0, 0, 2, b), cells);
  EXPECT_EQ(b, (Box{n - 1, 0, 0, n - 1}));  // the last odd column holds one cell of the path
}

TEST(FloodFillArray, DoublesWithinTheTolerance) {
  TDouble2DArray d = {{0.5}, {1.0}, {1.5}, {1.6}, {1.0}};  // one row
  Box b;
  EXPECT_EQ(Fill(d, 1, 0, -0.5, 9.0, b), 3);  // a negative tolerance counts as its size
  EXPECT_EQ(d, (TDouble2DArray{{9}, {9}, {9}, {1.6}, {1.0}}));
  EXPECT_EQ(b, (Box{0, 0, 0, 2}));
  EXPECT_EQ(Fill(d, 5, 0, 0.5, 9.0, b), -1);
  EXPECT_EQ(Fill(d, 3, 0, 0, 1.6, b), 1);  // the seed already holds the value: no refusal for Doubles

  // The new value lies inside the band: every cell is still set once.
  TDouble2DArray e(30, TDoubleArray(20, 1.0));
  e[10].assign(20, 5.0);
  EXPECT_EQ(Fill(e, 0, 0, 0.5, 1.2, b), 200);
  EXPECT_EQ(b, (Box{19, 0, 0, 9}));
  EXPECT_EQ(e[9], TDoubleArray(20, 1.2));
  EXPECT_EQ(e[11], TDoubleArray(20, 1.0));

  TDouble2DArray f = {{NAN, 1}};
  EXPECT_EQ(Fill(f, 0, 0, 1, 3, b), 0);  // a NaN seed matches nothing
  EXPECT_EQ(b, (Box{0, 0, 0, 0}));
  EXPECT_TRUE(std::isnan(f[0][0]));
}
