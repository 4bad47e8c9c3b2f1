/*
 * Tests TBitFld, a field of flags numbered 0 through Size inclusive, so it holds Size + 1 flags.
 * SetFlags gathers the indexes of the set flags through MakeListOfBits, and most checks compare
 * those lists. The tests cover indexes outside the field, clearing of flags above the old size
 * when the field grows, exact counts from RandomFill, every CombineWith operation, Clone and
 * Assign, and the largest size accepted.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <vector>

#include "platform/plat_random.h"
#include "qelcore/Qel_dstruct.h"

using namespace Qel_dstruct;

namespace {

std::vector<int> SetFlags(const TBitFld& b) {
  Qel_qelbase::TIntArray list;
  // With true, MakeListOfBits lists the indexes of set flags in ascending order.
  b.MakeListOfBits(list, true);
  return {list.begin(), list.end()};
}

}  // namespace

TEST(TBitFld, FlagsZeroToSize) {
  TBitFld b;
  // A size of 1000 means flags 0 through 1000.
  EXPECT_EQ(b.Size(), 1000);
  EXPECT_EQ(b.CountTrueBits(), 0);
  EXPECT_EQ(b.FirstTrueBit(), -1);
  // Flag 1000 is the last valid one; 1001 and -1 lie outside and are ignored by SetBit and
  // ToggleBit, and read as false.
  b.SetBit(1000, true);
  b.SetBit(1001, true);
  b.SetBit(-1, true);
  b.ToggleBit(1002);
  EXPECT_TRUE(b.GetBit(1000));
  EXPECT_FALSE(b.GetBit(1001));
  EXPECT_FALSE(b.GetBit(-1));
  EXPECT_EQ(b.CountTrueBits(), 1);
  EXPECT_EQ(b.FirstTrueBit(), 1000);
  b.ToggleBit(3);
  b.ToggleBit(1000);
  EXPECT_EQ(SetFlags(b), std::vector<int>{3});
  b.SetBit(3, false);
  EXPECT_EQ(b.CountTrueBits(), 0);

  // Sizes of 0 or less are ignored.
  b.SetSize(0);
  b.SetSize(-5);
  EXPECT_EQ(b.Size(), 1000);

  b.SetSize(10);
  b.SetBit(9, true);  // in the last, partial byte
  EXPECT_EQ(b.FirstTrueBit(), 9);

  b.SetSize(3);
  Qel_qelbase::TIntArray clear;
  b.MakeListOfBits(clear, false);
  // With false, MakeListOfBits lists the clear flags; for Size 3 that is all of 0 through 3.
  EXPECT_EQ(clear, (Qel_qelbase::TIntArray{0, 1, 2, 3}));
}

TEST(TBitFld, FlagsBeyondTheOldSizeAreClearAfterGrowing) {
  TBitFld b;
  b.SetSize(10);
  // Invert on Size 10 sets all 11 flags; after growing to 15, flags 11 through 15 are clear.
  b.Invert();
  EXPECT_EQ(b.CountTrueBits(), 11);
  b.SetSize(15);
  EXPECT_EQ(SetFlags(b), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

  b.SetSize(30);
  b.SetBit(20, true);
  // Shrinking to 12 loses flag 20, and growing again does not bring it back.
  b.SetSize(12);
  b.SetSize(30);
  EXPECT_FALSE(b.GetBit(20));

  b.SetSize(10);
  // 100 percent sets all 11 flags, and the growth that follows adds none.
  b.RandomFill(100.0);
  b.SetSize(40);
  EXPECT_EQ(b.CountTrueBits(), 11);

  TBitFld zero;
  zero.SetSize(10);
  b.SetSize(10);
  b.Clear();
  b.CombineWith(&zero, loORNot);  // every flag, and nothing above Size
  EXPECT_EQ(b.CountTrueBits(), 11);
  b.SetSize(20);
  EXPECT_EQ(b.CountTrueBits(), 11);
}

TEST(TBitFld, RandomFillSetsExactlyTheFlagsAskedFor) {
  struct Case {
    int size;
    bool percent;
    double amount;
    int expected;
  };
  // The percent applies to Size + 1 flags and is clamped to 0..100: 50% of 11 is 5.5, which gives
  // 6, and 25% of 1001 gives 250. A count is clamped to 0..Size + 1, so 99 gives 11 and -4 gives
  // 0.
  const Case cases[] = {
      {10, true, 100.0, 11},   {10, true, 0.0, 0},      {10, true, -5.0, 0},     {10, true, 250.0, 11},
      {10, true, 50.0, 6},     {10, false, 3, 3},       {10, false, 6, 6},       {10, false, 0, 0},
      {10, false, 11, 11},     {10, false, 99, 11},     {10, false, -4, 0},      {1, false, 1, 1},
      {1000, false, 700, 700}, {1000, false, 500, 500}, {1000, true, 25.0, 250}, {7, false, 4, 4},
  };
  // Setting RandSeed makes each fill repeatable.
  plat::RandSeed = 12345;
  for (const Case& c : cases) {
    TBitFld b;
    b.SetSize(c.size);
    b.SetBit(0, true);  // the fill replaces whatever was set
    if (c.percent)
      b.RandomFill(c.amount);
    else
      b.RandomFill(static_cast<int32_t>(c.amount));
    EXPECT_EQ(b.CountTrueBits(), c.expected) << c.size << " " << c.amount;
    EXPECT_EQ(static_cast<int>(SetFlags(b).size()), c.expected);
  }
  // The same seed gives the same fill.
  TBitFld a, b;
  plat::RandSeed = 99;
  a.RandomFill(int32_t{40});
  plat::RandSeed = 99;
  b.RandomFill(int32_t{40});
  EXPECT_EQ(SetFlags(a), SetFlags(b));
}

TEST(TBitFld, CombineWithAndInvert) {
  struct Case {
    TLogicOp op;
    std::vector<int> expected;
  };
  // a = {0, 1}, b = {1, 2} over flags 0..3 (Size 3).
  const Case cases[] = {
      {loAND, {1}}, {loOR, {0, 1, 2}}, {loXOR, {0, 2}}, {loANDNot, {0}}, {loORNot, {0, 1, 3}}, {loXORNot, {1, 3}},
  };
  for (const Case& c : cases) {
    TBitFld a, b;
    a.SetSize(3);
    b.SetSize(3);
    a.SetBit(0, true);
    a.SetBit(1, true);
    b.SetBit(1, true);
    b.SetBit(2, true);
    a.CombineWith(&b, c.op);
    EXPECT_EQ(SetFlags(a), c.expected) << c.op;
    EXPECT_EQ(SetFlags(b), (std::vector<int>{1, 2}));
  }
  TBitFld a, other;
  a.SetSize(3);
  a.SetBit(2, true);
  other.SetSize(4);
  // A field of another size, or nullptr, leaves a unchanged.
  a.CombineWith(&other, loAND);  // other size: nothing
  a.CombineWith(nullptr, loAND);
  EXPECT_EQ(SetFlags(a), std::vector<int>{2});
  // Invert flips all four flags, so {2} becomes {0, 1, 3}.
  a.Invert();
  EXPECT_EQ(SetFlags(a), (std::vector<int>{0, 1, 3}));
}

TEST(TBitFld, CloneAndAssign) {
  TBitFld a, b, c;
  a.SetSize(20);
  a.SetBit(17, true);
  // Clone copies both size and flags; Clone(nullptr) leaves the target as it was.
  b.Clone(&a);
  EXPECT_EQ(b.Size(), 20);
  EXPECT_EQ(SetFlags(b), std::vector<int>{17});
  b.Clone(nullptr);
  EXPECT_EQ(b.Size(), 20);
  c.Assign(&a);
  EXPECT_EQ(SetFlags(c), std::vector<int>{17});
  a.SetBit(17, false);
  // Assign copies the flags, so later changes to a do not reach c.
  EXPECT_TRUE(c.GetBit(17));
  TByteMatrix m;
  EXPECT_THROW(c.Assign(&m), plat::EConvertError);
}

// The largest field: every count and scan of 0..Size ends and counts right.
TEST(TBitFld, LargestSizeCountsAndListsItsFlags) {
  TBitFld b;
  b.SetSize(2147483647);  // Size + 1 flags would not be an Integer count
  EXPECT_EQ(b.Size(), 1000);
  // 2147483646 is the largest size accepted, since its flag count is 2147483647, the Integer
  // maximum.
  const int32_t largest = 2147483646;
  b.SetSize(largest);
  ASSERT_EQ(b.Size(), largest);
  plat::RandSeed = 7;
  b.RandomFill(int32_t{5});
  EXPECT_EQ(b.CountTrueBits(), 5);
  // The flag at Size itself is valid and comes last in the list.
  b.SetBit(largest, true);
  Qel_qelbase::TIntArray list;
  b.MakeListOfBits(list, true);
  ASSERT_EQ(list.size(), 6u);
  EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
  EXPECT_EQ(list.back(), largest);
  EXPECT_EQ(b.FirstTrueBit(), list.front());
}
