// Vector components: storage, element access, size changes, ranges, copying, length,
// the two-value test and the data checksum.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "qelcore/Qel_dstruct/Qel_dstruct_checksums.h"
#include "qelnumerics/Qel_math1.h"
#include "qelnumerics/Qel_vector.h"
#include "qelnumerics/internal/crc.h"
#include "tests/qelnumerics/vector_helpers.h"

using namespace Qel_vector;
using namespace vector_test;

TEST(VectorStorage, NewVectorHoldsOneZeroAndIsEmpty) {
  TVector v;
  TIntVector iv;
  // A default vector, real or integer, already holds one element of zero and is flagged empty.
  EXPECT_EQ(v.NrOfElem(), 1);
  EXPECT_EQ(v.Elem(1), 0.0);
  EXPECT_TRUE(v.IsEmpty());
  EXPECT_EQ(iv.NrOfElem(), 1);
  EXPECT_EQ(iv.Elem(1), 0);
  EXPECT_TRUE(iv.IsEmpty());
  EXPECT_EQ(v.ClassName(), "TVector");
  EXPECT_EQ(iv.ClassName(), "TIntVector");
}

TEST(VectorStorage, AccessOutsideReadsZeroAndWritesNothing) {
  TVector v;
  Load(v, std::vector<double>{1, 2, 3});
  v.SetIsEmpty(true);
  // The counter is attached after the empty flag is set, so it counts only the calls below.
  // Positions 0 and 4 lie outside 1..3, so reads there give 0 and writes are dropped: no event
  // fires and the flag stays set.
  ChangeCounter changes(v);
  EXPECT_EQ(v.GetVal(0), 0.0);
  EXPECT_EQ(v.GetVal(4), 0.0);
  v.SetVal(0, 9);
  v.SetVal(4, 9);
  EXPECT_EQ(changes.count, 0);
  EXPECT_TRUE(v.IsEmpty());
  EXPECT_EQ(Elems(v), (std::vector<double>{1, 2, 3}));

  // A write inside the range fires one change and clears the empty flag.
  v.SetElem(2, 7);
  EXPECT_EQ(changes.count, 1);
  EXPECT_FALSE(v.IsEmpty());
  EXPECT_EQ(v.Elem(2), 7.0);
}

TEST(VectorStorage, ResizeKeepsLeadingElementsAndRefusesNonPositive) {
  TIntVector v;
  Load(v, std::vector<int32_t>{1, 2, 3});
  v.SetIsEmpty(true);
  ChangeCounter changes(v);

  // A size of zero or below returns false, and resizing to the current size returns true. None of
  // these calls, nor SetIntVecSize(0) or SetNrOfElem(3), fires an event.
  EXPECT_FALSE(v.Resize(0));
  EXPECT_FALSE(v.Resize(-4));
  EXPECT_TRUE(v.Resize(3));
  v.SetIntVecSize(0);
  v.SetNrOfElem(3);
  EXPECT_EQ(changes.count, 0);

  // Growing pads the tail with zeros and shrinking drops the tail, with one event each.
  EXPECT_TRUE(v.Resize(5));
  EXPECT_EQ(changes.count, 1);
  EXPECT_EQ(Elems(v), (std::vector<int32_t>{1, 2, 3, 0, 0}));
  v.SetIntVecSize(2);
  EXPECT_EQ(changes.count, 2);
  EXPECT_EQ(Elems(v), (std::vector<int32_t>{1, 2}));
  EXPECT_TRUE(v.IsEmpty());  // size changes enter no data
}

TEST(VectorStorage, MakeValidElemRange) {
  TVector v;
  v.Resize(10);
  struct Case {
    int32_t lo, hi, wantLo, wantHi;
  };
  // Reversed bounds are swapped, so 7,3 gives 3,7, and 5,0 gives 0,5, whose zero low bound then
  // becomes 1. Two zero bounds select the whole vector 1..10. Bounds outside are clamped, so 20,30
  // gives 10,10.
  for (const Case& c : {Case{0, 0, 1, 10}, Case{7, 3, 3, 7}, Case{0, 5, 1, 5}, Case{5, 0, 1, 5}, Case{-5, 100, 1, 10},
                        Case{20, 30, 10, 10}, Case{4, 4, 4, 4}}) {
    int32_t lo = c.lo, hi = c.hi;
    v.MakeValidElemRange(lo, hi);
    EXPECT_EQ(lo, c.wantLo) << c.lo << "," << c.hi;
    EXPECT_EQ(hi, c.wantHi) << c.lo << "," << c.hi;
  }
}

TEST(VectorCopying, AssignCopiesDataStateAndHandlers) {
  TVector a, b;
  Load(a, std::vector<double>{1.5, -2});
  int calls = 0;
  a.OnChange = [&calls](plat::TObject*) { ++calls; };
  int exchanges = 0;
  a.OnSortExchange = [&exchanges](plat::TObject*, uint8_t, int32_t, int32_t, int32_t, int32_t) { ++exchanges; };

  // Assign copies the elements, the empty flag and both handlers without firing OnChange. From
  // then on, a and b report to the same counters.
  b.Assign(&a);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(Elems(b), (std::vector<double>{1.5, -2}));
  EXPECT_FALSE(b.IsEmpty());
  b.SetVal(1, 3);
  a.SetVal(1, 3);
  EXPECT_EQ(calls, 2);  // both vectors call the same handler
  // Here b is {3, -2}, and sorting it makes one exchange, counted through the handler copied from
  // a.
  b.SortElems(true, 0, 0);
  EXPECT_EQ(exchanges, 1);

  TVector fresh;
  // Assigning a fresh vector brings back the single zero element and the empty flag.
  b.Assign(&fresh);
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_EQ(b.NrOfElem(), 1);
}

TEST(VectorCopying, AssignRefusesOtherClasses) {
  TVector v;
  TIntVector iv;
  plat::TComponent other;
  // Assign throws EConvertError in either direction between the two vector classes, or with a
  // plain component.
  EXPECT_THROW(v.Assign(&iv), plat::EConvertError);
  EXPECT_THROW(iv.Assign(&v), plat::EConvertError);
  EXPECT_THROW(v.Assign(&other), plat::EConvertError);
  EXPECT_THROW(other.Assign(&v), plat::EConvertError);
}

TEST(VectorLength, LengAndSetVecLeng) {
  TVector v;
  Load(v, std::vector<double>{3, 4});
  EXPECT_DOUBLE_EQ(v.Leng(), 5);
  v.SetIsEmpty(true);
  ChangeCounter changes(v);
  // The length of {3, 4} is 5, so SetVecLeng(2) scales each element by 2/5: 3 becomes 1.2 and 4
  // becomes 1.6. This fires one event and keeps the empty flag.
  v.SetVecLeng(2);
  EXPECT_NEAR(v.Elem(1), 1.2, 1e-15);
  EXPECT_NEAR(v.Elem(2), 1.6, 1e-15);
  EXPECT_EQ(changes.count, 1);
  EXPECT_TRUE(v.IsEmpty());

  TVector zero;
  zero.Resize(2);
  ChangeCounter zeroChanges(zero);
  // A zero vector has no direction to scale, so SetLeng leaves it at zero and fires nothing.
  zero.SetLeng(2);
  EXPECT_EQ(Elems(zero), (std::vector<double>{0, 0}));
  EXPECT_EQ(zeroChanges.count, 0);
}

TEST(VectorLength, IntegerLengthBeyondTheSquareRangeOfInteger) {
  TIntVector v;
  Load(v, std::vector<int32_t>{50000, -50000, 2147483647});
  // 50000 squared is 2.5e9, already past the largest 32-bit integer, and 2147483647 squared is
  // about 4.6e18. The expected value is summed in double, so CalcVecLeng must reach it without the
  // squares overflowing.
  const double want = std::sqrt(2 * 2.5e9 + 2147483647.0 * 2147483647.0);
  EXPECT_DOUBLE_EQ(v.CalcVecLeng(), want);
}

TEST(VectorTests, IsDichotomous) {
  struct Case {
    std::vector<double> x;
    bool want;
    double v1, v2;
  };
  // One element gives false with both outputs 0, and equal values give true with both outputs set
  // to that value. Otherwise the outputs are the first two distinct values in order of appearance,
  // and a third distinct value makes the result false.
  for (const Case& c : {Case{{7}, false, 0, 0}, Case{{5, 5, 5}, true, 5, 5}, Case{{1, 2, 1, 2}, true, 1, 2},
                        Case{{2, 2, 1, 1}, true, 2, 1}, Case{{1, 2, 3}, false, 1, 2}, Case{{1, 1, 1, 3}, true, 1, 3}}) {
    TVector v;
    Load(v, c.x);
    double v1 = -1, v2 = -1;
    EXPECT_EQ(v.IsDichotomous(v1, v2), c.want) << ::testing::PrintToString(c.x);
    EXPECT_EQ(v1, c.v1) << ::testing::PrintToString(c.x);
    EXPECT_EQ(v2, c.v2) << ::testing::PrintToString(c.x);
  }
  TIntVector iv;
  Load(iv, std::vector<int32_t>{0, 1, 1, 0});
  int32_t a, b;
  EXPECT_TRUE(iv.IsDichotomous(a, b));
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
}

// ---- Checksums ----

TEST(DataChecksum, NewVectorsGiveTheCrcOfZeroBytes) {
  TVector v;
  TIntVector iv;
  std::string eight, four;
  // CRCofData joins one eight-digit CRC-32 per byte position of the element type: eight for
  // doubles, four for 32-bit integers. A new vector holds one zero, so each lane is the CRC of a
  // single zero byte.
  for (int i = 0; i < 8; ++i) eight += "D202EF8D";
  for (int i = 0; i < 4; ++i) four += "D202EF8D";
  EXPECT_EQ(v.CRCofData(), eight);
  EXPECT_EQ(iv.CRCofData(), four);
}

// Lane k must be the standard CRC-32 of byte k of every value, in order.
TEST(DataChecksum, EachLaneIsTheCrcOfOneBytePosition) {
  const std::vector<double> values{1.5, -2.25e100, 3, std::numeric_limits<double>::denorm_min()};
  TVector v;
  Load(v, values);
  std::string want;
  for (int k = 0; k < 8; ++k) {
    Qel_qelbase::TBytes lane;
    // Shifting by 8k takes byte k counting from the least significant end, so each lane gathers
    // the same byte of every value in element order.
    for (double x : values) lane.push_back(static_cast<uint8_t>(std::bit_cast<uint64_t>(x) >> (8 * k)));
    want += Qel_math1::Hex(Qel_dstruct::CRC32ofBuffer(lane, static_cast<int32_t>(lane.size())), 8);
  }
  EXPECT_EQ(v.CRCofData(), want);

  const std::vector<int32_t> ints{-1, 0x12345678, 7};
  TIntVector iv;
  Load(iv, ints);
  want.clear();
  for (int k = 0; k < 4; ++k) {
    Qel_qelbase::TBytes lane;
    // The value -1 puts 0xFF in every lane, while 0x12345678 puts a different byte in each.
    for (int32_t x : ints) lane.push_back(static_cast<uint8_t>(static_cast<uint32_t>(x) >> (8 * k)));
    want += Qel_math1::Hex(Qel_dstruct::CRC32ofBuffer(lane, static_cast<int32_t>(lane.size())), 8);
  }
  EXPECT_EQ(iv.CRCofData(), want);
}

TEST(DataChecksum, FollowsContentsAndOrderButNotEvents) {
  TVector a, b;
  Load(a, std::vector<double>{1, 2, 3});
  Load(b, std::vector<double>{1, 2, 3});
  EXPECT_EQ(a.CRCofData(), b.CRCofData());
  ChangeCounter changes(b);
  // Swapping the first two values keeps the same values but changes their order, and the checksum
  // follows that order.
  b.SetVal(1, 2);
  b.SetVal(2, 1);
  EXPECT_NE(a.CRCofData(), b.CRCofData());
  changes.count = 0;
  (void)b.CRCofData();
  EXPECT_EQ(changes.count, 0);
}

TEST(DataChecksum, VisitingFormMatchesTheContiguousForm) {
  // The matrix classes feed their cells through a visiting function.
  const std::vector<double> cells{4, 5, 6, 7};
  // CRCofValues accepts either a callback that feeds each value in turn or a contiguous span. Both
  // forms, and TVector's own checksum, must agree.
  const std::string visited = qelnumerics_internal::CRCofValues<double>([&](auto&& feed) {
    for (double c : cells) feed(c);
  });
  EXPECT_EQ(visited, qelnumerics_internal::CRCofValues(std::span<const double>(cells)));
  TVector v;
  Load(v, cells);
  EXPECT_EQ(v.CRCofData(), visited);
}
