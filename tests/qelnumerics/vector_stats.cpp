// Vector components: arithmetic, copies, statistics, two-vector measures, search, sorting,
// histogram and integration.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "qelnumerics/Qel_vector.h"
#include "tests/qelnumerics/vector_helpers.h"

using namespace Qel_vector;
using namespace vector_test;

namespace {

// Extreme 32-bit values that check whether integer sums, products and distances wrap or widen as
// each test expects.
constexpr int32_t IntMin = std::numeric_limits<int32_t>::min();
constexpr int32_t IntMax = std::numeric_limits<int32_t>::max();

// Runs f and returns the message of an EQELVectorError it throws; any other exception passes
// through. If f returns normally, a fixed text comes back, so a missing throw shows up as a string
// mismatch instead of ending the test.
template <typename F>
std::string ErrorText(F&& f) {
  try {
    f();
  } catch (const EQELVectorError& e) {
    return e.what();
  }
  return "(no EQELVectorError)";
}

}  // namespace

// ---- Arithmetic and copies ----

TEST(VectorArithmetic, ElementWiseOperationsFireOnceAndKeepIsEmpty) {
  TVector a, b;
  Load(a, std::vector<double>{1, -2, 3});
  Load(b, std::vector<double>{10, 20, 30});
  a.SetIsEmpty(true);
  // The counter is attached after SetIsEmpty, so only the five calls below are counted. The
  // expected five means each whole-vector operation fires OnChange once, not once per element.
  ChangeCounter changes(a);
  a.Add(&b);
  EXPECT_EQ(Elems(a), (std::vector<double>{11, 18, 33}));
  // Subtract restores {1, -2, 3}, which SMult(-2) turns into {-2, 4, -6}.
  a.Subtract(&b);
  a.SMult(-2);
  EXPECT_EQ(Elems(a), (std::vector<double>{-2, 4, -6}));
  a.AbsVal();
  EXPECT_EQ(Elems(a), (std::vector<double>{2, 4, 6}));
  a.Mirror();
  EXPECT_EQ(Elems(a), (std::vector<double>{6, 4, 2}));
  EXPECT_EQ(changes.count, 5);
  // The IsEmpty flag set before the arithmetic survives it. Fill clears the flag, and Clear sets
  // it again while keeping the three elements as zeros.
  EXPECT_TRUE(a.IsEmpty());

  a.Fill(7);
  EXPECT_FALSE(a.IsEmpty());
  EXPECT_EQ(Elems(a), (std::vector<double>{7, 7, 7}));
  a.Clear();
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_EQ(Elems(a), (std::vector<double>{0, 0, 0}));
}

TEST(VectorArithmetic, IntegerResultsWrapAt32Bits) {
  // Each result is taken modulo 2^32: IntMax + 1 gives IntMin, and IntMin + (-1) gives IntMax.
  TIntVector a, b;
  Load(a, std::vector<int32_t>{IntMax, IntMin, 65536});
  Load(b, std::vector<int32_t>{1, -1, 65536});
  // Elements 1 and 2 give IntMax + IntMin = -1.
  EXPECT_EQ(a.Sum(1, 2), -1);
  EXPECT_EQ(a.DotProduct(&b), -1);  // IntMax + IntMin + 2^32
  a.Add(&b);
  EXPECT_EQ(Elems(a), (std::vector<int32_t>{IntMin, IntMax, 131072}));
  // After Add the elements are {IntMin, IntMax, 131072}. The absolute value of IntMin does not fit
  // in 32 bits, so it stays IntMin.
  a.AbsVal();
  EXPECT_EQ(a.Elem(1), IntMin);
  // 131072 * 16384 = 2^31, one past IntMax, so element 3 wraps to IntMin.
  a.SMult(16384);
  EXPECT_EQ(a.Elem(3), IntMin);
}

TEST(VectorArithmetic, SizeMismatchAndMissingVectors) {
  TVector a, b;
  a.SetName("V");
  a.Resize(3);
  b.Resize(2);
  // Dimension errors name the component, here "V", while EuclideanDistance reports its own message
  // without the name.
  EXPECT_EQ(ErrorText([&] { a.Add(&b); }), "Component \"V\": vectors have different dimensions");
  EXPECT_EQ(ErrorText([&] { a.Subtract(&b); }), "Component \"V\": vectors have different dimensions");
  EXPECT_EQ(ErrorText([&] { (void)a.DotProduct(&b); }), "Component \"V\": vectors have different dimensions");
  EXPECT_EQ(ErrorText([&] { (void)a.EuclideanDistance(&b); }), "EuclideanDistance: dimensions of vectors do not match");

  TIntVector iv;
  iv.SetName("I");
  int32_t u, o, m;
  // Every call gets a null vector, and both TVector and TIntVector overloads are covered. u, o and
  // m are only outputs of Histogram, so they need no initial value.
  const std::vector<std::function<void()>> nullCalls{
      [&] { a.Add(nullptr); },
      [&] { a.Subtract(nullptr); },
      [&] { a.Clone(nullptr); },
      [&] { a.CopyFrom(nullptr, 0, 0, 1); },
      [&] { (void)a.DotProduct(nullptr); },
      [&] { (void)a.EuclideanDistance(nullptr); },
      [&] { (void)a.PearsonCorrCoeff(nullptr); },
      [&] { (void)a.Correlate(nullptr, 0); },
      [&] { a.Histogram(1, 3, 0, 1, 1, nullptr, u, o, m); },
      [&] { iv.Histogram(1, 1, 0, 1, 1, nullptr, u, o, m); },
      [&] { (void)iv.Correlate(nullptr, 0); },
  };
  for (size_t i = 0; i < nullCalls.size(); ++i) {
    const std::string text = ErrorText(nullCalls[i]);
    // rfind at position 0 is a prefix test: the message must start with the component prefix and
    // mention the missing argument. The call index in the failure text tells which lambda
    // misbehaved.
    EXPECT_TRUE(text.rfind("Component \"", 0) == 0 && text.find("missing vector argument") != std::string::npos)
        << "call " << i << ": " << text;
  }
  // None of the refused calls, Clone(nullptr) included, resized a.
  EXPECT_EQ(a.NrOfElem(), 3);
}

TEST(VectorCopies, CloneResizesAndFiresPerElementPlusOnce) {
  TVector src, dst;
  Load(src, std::vector<double>{4, 5, 6});
  // The counter is attached before Clone so that the resize to the source length is counted too.
  ChangeCounter changes(dst);
  dst.Clone(&src);
  EXPECT_EQ(Elems(dst), (std::vector<double>{4, 5, 6}));
  EXPECT_EQ(changes.count, 1 + 3 + 1);  // resize, three writes, end
  EXPECT_FALSE(dst.IsEmpty());
}

TEST(VectorCopies, CopyFromClampsTheSourceAndSkipsOutsidePositions) {
  TVector src;
  Load(src, std::vector<double>{1, 2, 3, 4, 5});
  struct Case {
    int32_t lo, hi, dest;
    std::vector<double> want;
  };
  // The source is {1..5} and the destination has length 4. (2,4) at 1 gives {2, 3, 4, 0}. (4,2) is
  // swapped and copies elements 2..4 to positions 2..4. (0,0) copies element 1 alone to position
  // 2. (-3,99) copies all five starting at position 0, where 1 is dropped and 2..5 land at 1..4.
  // (1,2) at 4 writes 1 to position 4 and drops 2 at position 5.
  for (const Case& c : {Case{2, 4, 1, {2, 3, 4, 0}}, Case{4, 2, 2, {0, 2, 3, 4}}, Case{0, 0, 2, {0, 1, 0, 0}},
                        Case{-3, 99, 0, {2, 3, 4, 5}}, Case{1, 2, 4, {0, 0, 0, 1}}}) {
    TVector dst;
    dst.Resize(4);
    dst.CopyFrom(&src, c.lo, c.hi, c.dest);
    EXPECT_EQ(Elems(dst), c.want) << c.lo << "," << c.hi << " -> " << c.dest;
  }
  // Overlapping copy within one vector reads the source before writing.
  src.CopyFrom(&src, 1, 4, 2);
  // An element-by-element forward copy in place would give {1, 1, 1, 1, 1}; the expected {1, 1, 2,
  // 3, 4} needs the original values.
  EXPECT_EQ(Elems(src), (std::vector<double>{1, 1, 2, 3, 4}));
}

TEST(VectorCopies, ArraysInAndOut) {
  TIntVector v;
  v.Resize(4);
  ChangeCounter changes(v);
  const std::vector<int32_t> src{7, 8, 9};
  // Starting at position 3 of a length-4 vector, 7 and 8 fit and 9 is dropped.
  v.CopyFromArray(std::span<const int32_t>(src), 3);
  EXPECT_EQ(Elems(v), (std::vector<int32_t>{0, 0, 7, 8}));
  EXPECT_EQ(changes.count, 2);  // one per element written, none at the end
  // Start -1 puts 7 and 8 at positions -1 and 0, which are skipped. Only 9 reaches element 1,
  // leaving {9, 0, 7, 8}.
  v.CopyFromArray(std::span<const int32_t>(src), -1);
  EXPECT_EQ(v.Elem(1), 9);

  std::vector<int32_t> out{1, 2, 3, 4, 5, 6};
  // Bounds 4, 2 are swapped to 2..4. out is replaced by those three elements rather than having
  // its first three overwritten, so its old length 6 does not survive.
  v.CopyToArray(out, 4, 2);
  EXPECT_EQ(out, (std::vector<int32_t>{0, 7, 8}));
  // Bounds 0, 0 take the whole vector.
  v.CopyToArray(out, 0, 0);
  EXPECT_EQ(out.size(), 4u);
}

TEST(VectorCopies, ShuffleKeepsTheElementsAndFiresNothing) {
  TVector v;
  std::vector<double> values(200);
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(i);
  Load(v, values);
  ChangeCounter changes(v);
  v.ShuffleElems();
  std::vector<double> after = Elems(v);
  // The chance that 200 elements come back in their original order is 1 in 200 factorial.
  EXPECT_NE(after, values);
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, values);
  // ShuffleElems fires no OnChange, unlike the arithmetic above.
  EXPECT_EQ(changes.count, 0);
}

TEST(VectorCopies, RandomFills) {
  TVector v;
  v.Resize(1000);
  v.FillRandomUniform(-2, 3);
  double lo, hi;
  // MinMax with bounds 0, 0 scans the whole vector; the uniform fill is expected to stay within
  // [-2, 3).
  v.MinMax(0, 0, lo, hi);
  EXPECT_GE(lo, -2);
  EXPECT_LT(hi, 3);
  EXPECT_FALSE(v.IsEmpty());
  v.Clear();
  v.FillRandomGauss(10, 0.5);
  double mean, var;
  v.MeanVar(0, 0, mean, var);
  // With 1000 draws the standard error of the mean is about 0.5 / sqrt(1000) ≈ 0.016, so the 0.1
  // tolerance leaves a wide margin.
  EXPECT_NEAR(mean, 10, 0.1);
  EXPECT_NEAR(std::sqrt(var), 0.5, 0.1);
  EXPECT_FALSE(v.IsEmpty());
}

// ---- Statistics ----

TEST(VectorStatistics, MeanVarUsesVarianceOneBelowThreeElements) {
  struct Case {
    std::vector<double> x;
    double mean, var;
  };
  // Variance divides by n - 1. For {1,2,3,4}, with mean 2.5, the squared deviations are 2.25 +
  // 0.25 + 0.25 + 2.25 = 5, giving 5 / 3. With fewer than three elements the variance is 1
  // whatever the values, so {2, 4} gives 1 rather than 2.
  for (const Case& c : {Case{{2, 4}, 3, 1}, Case{{1, 2, 3}, 2, 1}, Case{{5}, 5, 1}, Case{{1, 2, 3, 4}, 2.5, 5.0 / 3},
                        Case{{7, 7, 7, 7}, 7, 0}}) {
    TVector v;
    Load(v, c.x);
    double mean = -1, var = -1;
    v.MeanVar(0, 0, mean, var);
    EXPECT_DOUBLE_EQ(mean, c.mean) << ::testing::PrintToString(c.x);
    EXPECT_DOUBLE_EQ(var, c.var) << ::testing::PrintToString(c.x);
  }
  TVector v;
  Load(v, std::vector<double>{100, 1, 2, 3, 100});
  double mean, var;
  // Bounds 4, 2 are swapped, so the mean is over {1, 2, 3} and the 100s at both ends are excluded.
  v.MeanVar(4, 2, mean, var);
  EXPECT_DOUBLE_EQ(mean, 2);
}

TEST(VectorStatistics, IntegerMomentsDoNotOverflow) {
  TIntVector v;
  Load(v, std::vector<int32_t>{100000, 100002, 100004});
  double mean, var;
  // Squares of values near 100000 exceed the 32-bit range, yet the expected results show no wrap.
  // Deviations -2, 0, 2 give (4 + 0 + 4) / 2 = 4.
  v.MeanVar(0, 0, mean, var);
  EXPECT_DOUBLE_EQ(mean, 100002);
  EXPECT_DOUBLE_EQ(var, 4);

  TIntVector w;
  Load(w, std::vector<int32_t>{200000, 100000, 300000});
  // Deviations of v are -2, 0, 2 and of w are 0, -100000, 100000. The cross sum 200000 over sqrt(8
  // * 2e10) = 400000 gives 0.5.
  EXPECT_NEAR(v.PearsonCorrCoeff(&w), 0.5, 1e-12);
  TIntVector far;
  Load(far, std::vector<int32_t>{IntMin, IntMax, 0});
  TIntVector zero;
  zero.Resize(3);
  // The differences from zero are IntMin and IntMax, whose squares only a wider type holds. The
  // distance is compared with the same sum worked out in double.
  EXPECT_DOUBLE_EQ(far.EuclideanDistance(&zero), std::sqrt(2147483648.0 * 2147483648.0 + 2147483647.0 * 2147483647.0));
}

// Values near the largest double show that min and max are seeded from element 1 rather than from
// fixed limits.
TEST(VectorStatistics, MinMaxStartsFromTheFirstElement) {
  TVector v;
  Load(v, std::vector<double>{1.75e308, 1.79e308, 1.75e308});
  double lo, hi;
  int32_t loIx, hiIx;
  v.MinMax(0, 0, lo, hi, loIx, hiIx);
  EXPECT_EQ(lo, 1.75e308);
  EXPECT_EQ(loIx, 1);  // first of the ties
  EXPECT_EQ(hi, 1.79e308);
  EXPECT_EQ(hiIx, 2);

  TIntVector iv;
  Load(iv, std::vector<int32_t>{IntMin, IntMin, 5, 9, 9});
  int32_t ilo, ihi;
  // IntMin ties at positions 1 and 2, and 9 ties at positions 4 and 5; the first position of each
  // tie is returned.
  iv.MinMax(0, 0, ilo, ihi, loIx, hiIx);
  EXPECT_EQ(ilo, IntMin);
  EXPECT_EQ(loIx, 1);
  EXPECT_EQ(ihi, 9);
  EXPECT_EQ(hiIx, 4);
  // Both elements in range 1..2 are IntMin, so the maximum is IntMin; a maximum seeded with 0
  // would report 0 here.
  iv.MinMax(1, 2, ilo, ihi);
  EXPECT_EQ(ihi, IntMin);
}

TEST(VectorStatistics, OrderStatistics) {
  struct Case {
    std::vector<double> x;
    double q1, q2, q3;
  };
  // Quartiles sit at position q * (n + 1) of the sorted data, interpolated and clamped to the
  // ends. For {1,2,3,4}, 0.25 * 5 = 1.25 gives 1.25. For {3, 1}, positions 0.75 and 2.25 clamp to
  // 1 and 3, and position 1.5 gives 2.
  for (const Case& c : {Case{{1, 2, 3, 4}, 1.25, 2.5, 3.75}, Case{{7}, 7, 7, 7}, Case{{3, 1}, 1, 2, 3},
                        Case{{5, 1, 4, 2, 3}, 1.5, 3, 4.5}}) {
    TVector v;
    Load(v, c.x);
    double q1, q2, q3;
    EXPECT_TRUE(v.Quartiles(0, 0, q1, q2, q3));
    EXPECT_DOUBLE_EQ(q1, c.q1) << ::testing::PrintToString(c.x);
    EXPECT_DOUBLE_EQ(q2, c.q2) << ::testing::PrintToString(c.x);
    EXPECT_DOUBLE_EQ(q3, c.q3) << ::testing::PrintToString(c.x);
  }

  TVector v;
  Load(v, std::vector<double>{4, 1, 3, 2});
  // Percentile instead uses position p / 100 * (n - 1) + 1, so 25% of {1,2,3,4} is position 1.75,
  // value 1.75. Probabilities below 0 or above 100 clamp to the first and last element.
  for (auto [prob, want] : {std::pair{50.0, 2.5}, {100.0, 4.0}, {-5.0, 1.0}, {250.0, 4.0}, {0.0, 1.0}, {25.0, 1.75}}) {
    EXPECT_DOUBLE_EQ(v.Percentile(prob, 0, 0), want) << prob;
  }
  // Range 2..3 holds {1, 3}, whose median is 2.
  EXPECT_DOUBLE_EQ(v.Percentile(50, 2, 3), 2);
  EXPECT_EQ(Elems(v), (std::vector<double>{4, 1, 3, 2}));  // sorted copies only

  TIntVector iv;
  Load(iv, std::vector<int32_t>{IntMax, IntMin});
  // The expected midpoint of IntMax and IntMin is -0.5, a value no 32-bit integer midpoint can
  // take.
  EXPECT_DOUBLE_EQ(iv.Percentile(50, 0, 0), -0.5);
}

TEST(VectorStatistics, OrderStatisticsReportSortPasses) {
  TVector v;
  Load(v, std::vector<double>{5, 4, 3, 2, 1});
  // ProcStat is a shared running counter, so the test works only with differences taken around
  // each call.
  const double before = Qel_qelbase::ProcStat;
  (void)v.Percentile(50, 0, 0);
  const double onePercentile = Qel_qelbase::ProcStat - before;
  EXPECT_GT(onePercentile, 0);
  // QNormalize takes two percentiles of the same data, so it sorts twice.
  double median, diff;
  const double beforeNormalize = Qel_qelbase::ProcStat;
  v.QNormalize(75, median, diff);
  EXPECT_EQ(Qel_qelbase::ProcStat - beforeNormalize, 2 * onePercentile);
}

TEST(VectorStatistics, Mode) {
  struct Case {
    std::vector<int32_t> x;
    int32_t want;
  };
  // Ties go to the smaller value. In {3,1,3,2,2}, 3 and 2 both occur twice and 2 is expected. In
  // {4, 9, 1} every value occurs once and 1 is expected.
  for (const Case& c : {Case{{3, 1, 3, 2, 2}, 2}, Case{{4, 9, 1}, 1}, Case{{5, 5, 5, 1, 1}, 5}, Case{{8}, 8}}) {
    TIntVector v;
    Load(v, c.x);
    EXPECT_EQ(v.Mode(0, 0), c.want) << ::testing::PrintToString(c.x);
  }
  TVector v;
  Load(v, std::vector<double>{0.5, 0.25, 0.5});
  EXPECT_EQ(v.Mode(0, 0), 0.5);
}

TEST(VectorStatistics, GeometricAndHarmonicMeans) {
  TVector v;
  v.SetName("G");
  Load(v, std::vector<double>{1, 0, 4});
  // A zero element makes the geometric mean 0 instead of an error; only negative values are
  // refused.
  EXPECT_EQ(v.GeometricMean(0, 0), 0);
  // Bounds 3, 1 are swapped to the whole vector.
  EXPECT_DOUBLE_EQ(v.GeometricMean(3, 1), 0);
  EXPECT_DOUBLE_EQ(v.GeometricMean(3, 3), 4);
  Load(v, std::vector<double>{1, 4, 16});
  EXPECT_DOUBLE_EQ(v.GeometricMean(0, 0), 4);
  // The geometric mean is the cube root of 64, which is 4. The harmonic mean is 3 / (1 + 1/4 +
  // 1/16) = 3 / 1.3125.
  EXPECT_DOUBLE_EQ(v.HarmonicMean(0, 0), 3 / 1.3125);

  Load(v, std::vector<double>{1, -1});
  EXPECT_EQ(ErrorText([&] { (void)v.GeometricMean(0, 0); }),
            "Component \"G\": negative argument passed to GeometricMean");
  Load(v, std::vector<double>{1, 0});
  // Zero, allowed in GeometricMean, is refused by HarmonicMean.
  EXPECT_EQ(ErrorText([&] { (void)v.HarmonicMean(0, 0); }),
            "Component \"G\": negative or zero argument passed to HarmonicMean");
}

TEST(VectorStatistics, SkewnessAndKurtosis) {
  TVector v;
  Load(v, std::vector<double>{3, 4, 5});
  double s = -1, k = -1;
  // For these three values both methods are expected to report exactly 0 for skewness and for
  // kurtosis.
  v.SkewKurt(0, 0, s, k);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(k, 0);
  v.SkewKurtSample(0, 0, s, k);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(k, 0);

  // Spreadsheet reference values of sample skewness and excess kurtosis.
  Load(v, std::vector<double>{3, 4, 5, 2, 3, 4, 5, 6, 4, 7});
  v.SkewKurtSample(0, 0, s, k);
  EXPECT_NEAR(s, 0.359543071, 1e-9);
  EXPECT_NEAR(k, -0.151799637, 1e-9);
  int32_t n;
  double g1, g2;
  // Bounds 2..5 cover four elements, and SkewKurtIntern reports that count in n.
  v.SkewKurtIntern(2, 5, g1, g2, n);
  EXPECT_EQ(n, 4);

  TVector flat;
  Load(flat, std::vector<double>{2, 2, 2, 2, 2});
  // Zero spread gives 0 for both rather than a division by zero.
  flat.SkewKurt(0, 0, s, k);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(k, 0);
}

// ---- Two vectors ----

TEST(VectorPairs, DistanceCorrelationAndShiftedProducts) {
  TVector a, b;
  Load(a, std::vector<double>{0, 0, 0});
  Load(b, std::vector<double>{1, 2, 2});
  EXPECT_DOUBLE_EQ(a.EuclideanDistance(&b), 3);
  // The distance is sqrt(1 + 4 + 4) = 3. The all-zero a has no spread, and PearsonCorrCoeff
  // returns 0 instead of dividing by zero.
  EXPECT_EQ(a.PearsonCorrCoeff(&b), 0);  // no spread

  Load(a, std::vector<double>{1, 2, 3, 4});
  Load(b, std::vector<double>{2, 4, 6, 8});
  EXPECT_DOUBLE_EQ(a.PearsonCorrCoeff(&b), 1);
  b.SMult(-1);
  EXPECT_DOUBLE_EQ(a.PearsonCorrCoeff(&b), -1);
  TVector shorter;
  shorter.Resize(3);
  // Unequal lengths make PearsonCorrCoeff return 0, whereas DotProduct and Add throw on the same
  // mismatch.
  EXPECT_EQ(a.PearsonCorrCoeff(&shorter), 0);

  Load(b, std::vector<double>{10, 20, 30, 40});
  EXPECT_DOUBLE_EQ(a.Correlate(&b, 0), a.DotProduct(&b));
  // With shift 3 only position 4 overlaps, where 4 * 10 would give 40. The expected 0 shows that a
  // single overlapping pair yields 0.
  EXPECT_EQ(a.Correlate(&b, 3), 0);                                // one position of overlap
  EXPECT_DOUBLE_EQ(a.Correlate(&b, 1), 2 * 10 + 3 * 20 + 4 * 30);  // Self[i] * Other[i - 1]
  EXPECT_DOUBLE_EQ(a.Correlate(&b, -2), 1 * 30 + 2 * 40);
  // A shift of IntMin leaves no overlap and yields 0.
  EXPECT_EQ(a.Correlate(&b, IntMin), 0);

  TIntVector ia, ib;
  Load(ia, std::vector<int32_t>{1, 2, 3, 4});
  Load(ib, std::vector<int32_t>{10, 20, 30, 40});
  // The integer version pairs Self[i] with Other[i + shift], while the TVector sums above pair it
  // with Other[i - shift]. Shift 4 on four elements leaves no overlap.
  EXPECT_EQ(ia.Correlate(&ib, 1), 1 * 20 + 2 * 30 + 3 * 40);  // Self[i] * Other[i + 1]
  EXPECT_EQ(ia.Correlate(&ib, 4), 0);
}

// ---- Search and sorting ----

TEST(VectorSearch, FindNearest) {
  TVector v;
  Load(v, std::vector<double>{5, 1, 3, 1, 9});
  // Value 1 at positions 2 and 4 ties for nearest; the first is returned.
  EXPECT_EQ(v.Find(0, 0, 1.2), 2);
  EXPECT_EQ(v.Find(0, 0, 2), 2);  // 1 and 3 are equally near: first wins
  // Within 3..5, which holds {3, 1, 9}, the 1 at position 4 is nearest to 0.
  EXPECT_EQ(v.Find(3, 5, 0), 4);
  EXPECT_EQ(v.Find(0, 0, 100), 5);
  // Every distance to infinity is infinite, so no element wins, and 0 means none was found.
  EXPECT_EQ(v.Find(0, 0, std::numeric_limits<double>::infinity()), 0);

  TIntVector iv;
  Load(iv, std::vector<int32_t>{IntMax, -5, 0});
  // The exact distances from IntMin are 2^32 - 1, 2^31 - 5 and 2^31, none of which fits in int32;
  // -5 at position 2 is expected.
  EXPECT_EQ(iv.Find(0, 0, IntMin), 2);
  EXPECT_EQ(iv.FindExact(0, 0, 0), 3);
  // FindExact returns 0 when the value is absent from the range, here 1..2.
  EXPECT_EQ(iv.FindExact(1, 2, 0), 0);
}

TEST(VectorSearch, FindInSortedVector) {
  TVector up, down;
  Load(up, std::vector<double>{1, 2, 3, 4});
  Load(down, std::vector<double>{4, 3, 2, 1});
  // Values outside the data clamp to the end positions. Halfway 2.5 goes to index 3 in both
  // orders. 2.6 goes to the nearest element: index 3 ascending, index 2 descending.
  for (auto [value, wantUp, wantDown] :
       {std::tuple{2.6, 3, 2}, {2.5, 3, 3}, {2.0, 2, 3}, {-7.0, 1, 4}, {99.0, 4, 1}, {4.0, 4, 1}}) {
    EXPECT_EQ(up.FindInSortedVector(true, value), wantUp) << value;
    EXPECT_EQ(down.FindInSortedVector(false, value), wantDown) << value;
  }
  TVector one;
  // A default-constructed vector answers 1.
  EXPECT_EQ(one.FindInSortedVector(true, 5), 1);
}

TEST(VectorSorting, CombSortReportsEachExchange) {
  TVector v;
  // Exchanging positions 1 and 2 gives {1,3,2}, and exchanging 2 and 3 gives {1,2,3}. The handler
  // receives what = 0 and the caller's 0, 0 bounds, and the single OnChange comes only after the
  // sort ends.
  Load(v, std::vector<double>{3, 1, 2});
  std::vector<std::string> log;
  v.OnSortExchange = [&log](plat::TObject*, uint8_t what, int32_t i1, int32_t i2, int32_t first, int32_t last) {
    log.push_back("x" + std::to_string(what) + ":" + std::to_string(i1) + "," + std::to_string(i2) + "," +
                  std::to_string(first) + "," + std::to_string(last));
  };
  v.OnChange = [&log](plat::TObject*) { log.push_back("change"); };
  v.SortElems(true, 0, 0);
  EXPECT_EQ(Elems(v), (std::vector<double>{1, 2, 3}));
  // Gap 2 does not apply (trunc(2 / 1.3) = 1): passes of gap 1 only.
  EXPECT_EQ(log, (std::vector<std::string>{"x0:1,2,0,0", "x0:2,3,0,0", "change"}));

  log.clear();
  // A one-element range makes no exchange and fires no change event.
  v.SortElems(true, 2, 2);
  v.SortElems(true, 5, 9);  // clamps to the last element alone
  EXPECT_TRUE(log.empty());
}

TEST(VectorSorting, RangesAndDirections) {
  TIntVector v;
  Load(v, std::vector<int32_t>{9, 5, 7, 1, 3, 8, 0});
  // Bounds 6, 2 are swapped. Elements 2..6, {5,7,1,3,8}, sort descending to {8,7,5,3,1}, while 9
  // and 0 at the ends stay put.
  v.SortElems(false, 6, 2);
  EXPECT_EQ(Elems(v), (std::vector<int32_t>{9, 8, 7, 5, 3, 1, 0}));
  // -4 and 100 clamp to the whole vector.
  v.SortElems(true, -4, 100);
  EXPECT_EQ(Elems(v), (std::vector<int32_t>{0, 1, 3, 5, 7, 8, 9}));

  // Equal elements are never exchanged.
  TVector eq;
  Load(eq, std::vector<double>{2, 2, 2, 2});
  int exchanges = 0;
  eq.OnSortExchange = [&](plat::TObject*, uint8_t, int32_t, int32_t, int32_t, int32_t) { ++exchanges; };
  eq.SortElems(true, 0, 0);
  EXPECT_EQ(exchanges, 0);

  TVector big;
  std::vector<double> values(1000);
  for (size_t i = 0; i < values.size(); ++i) values[i] = std::sin(static_cast<double>(i)) * 100;
  Load(big, values);
  big.SortElems(true, 0, 0);
  std::sort(values.begin(), values.end());
  EXPECT_EQ(Elems(big), values);
}

// Without a handler the sort takes its pairs a block at a time; it must make exactly the
// exchanges of the reporting sort, which shows with NaNs and signed zeros.
TEST(VectorSorting, QuietSortEqualsReportingSort) {
  std::vector<double> values;
  for (int i = 0; i < 3000; ++i) values.push_back(std::fmod(i * 7919.0, 613.0) - 300);
  // NaNs go at every 97th position and zeros of alternating sign at every 89th.
  for (int i = 0; i < 3000; i += 97) values[static_cast<size_t>(i)] = std::nan("");
  for (int i = 5; i < 3000; i += 89) values[static_cast<size_t>(i)] = (i % 2) ? -0.0 : 0.0;
  for (bool ascending : {true, false}) {
    TVector quiet, loud;
    Load(quiet, values);
    Load(loud, values);
    int exchanges = 0;
    loud.OnSortExchange = [&](plat::TObject*, uint8_t, int32_t, int32_t, int32_t, int32_t) { ++exchanges; };
    // Range 3..2990 leaves the ends unsorted in both vectors, so those elements must match too.
    quiet.SortElems(ascending, 3, 2990);
    loud.SortElems(ascending, 3, 2990);
    EXPECT_GT(exchanges, 0);
    // Comparing doubles for equality would treat -0.0 and 0.0 as equal and NaN as unequal to
    // itself, so the data are compared by a checksum of their bits.
    EXPECT_EQ(quiet.CRCofData(), loud.CRCofData()) << ascending;  // bit for bit

    TIntVector iquiet, iloud;
    std::vector<int32_t> ints;
    // NaN becomes IntMin because converting NaN to int32_t is undefined behaviour.
    for (double v : values) ints.push_back(std::isnan(v) ? IntMin : static_cast<int32_t>(v));
    Load(iquiet, ints);
    Load(iloud, ints);
    // iloud takes the same handler, and so the same counter, putting it on the reporting path.
    iloud.OnSortExchange = loud.OnSortExchange;
    iquiet.SortElems(ascending, 0, 0);
    iloud.SortElems(ascending, 0, 0);
    EXPECT_EQ(Elems(iquiet), Elems(iloud));
    const std::vector<int32_t> sorted = Elems(iquiet);
    // Integers hold no NaN, so the integer result must also be fully ordered.
    EXPECT_TRUE(ascending ? std::is_sorted(sorted.begin(), sorted.end())
                          : std::is_sorted(sorted.rbegin(), sorted.rend()));
  }
}

// ---- Whole-vector transformations ----

TEST(VectorTransform, StandardizeCentreAndQuantileNormalizeFireNothing) {
  TVector v;
  Load(v, std::vector<double>{2, 4, 6, 8});
  ChangeCounter changes(v);
  double mean, sd;
  // Standardize uses the sample standard deviation: squared deviations 9 + 1 + 1 + 9 = 20, divided
  // by 3. Element 1 becomes (2 - 5) / sd, and the sum becomes 0 up to rounding.
  v.Standardize(mean, sd);
  EXPECT_DOUBLE_EQ(mean, 5);
  EXPECT_DOUBLE_EQ(sd, std::sqrt(20.0 / 3));
  EXPECT_NEAR(v.Elem(1), -3 / sd, 1e-15);
  EXPECT_NEAR(v.Sum(0, 0), 0, 1e-14);

  Load(v, std::vector<double>{1, 2, 3, 4, 5});
  // The counter is reset after Load, whose writes fire, so only MeanCenter and QNormalize are
  // counted below; Standardize's events go unchecked.
  changes.count = 0;
  EXPECT_DOUBLE_EQ(v.MeanCenter(), 3);
  EXPECT_EQ(Elems(v), (std::vector<double>{-2, -1, 0, 1, 2}));

  double median, diff;
  // With 75, the percentiles of {-2..2} are 1 and -1 and the median is 0, and diff 1 leaves the
  // elements as they are.
  v.QNormalize(75, median, diff);
  EXPECT_DOUBLE_EQ(median, 0);
  EXPECT_DOUBLE_EQ(diff, 1);
  EXPECT_EQ(Elems(v), (std::vector<double>{-2, -1, 0, 1, 2}));
  // With 100 the percentiles are the extremes ±2, and each element is halved.
  v.QNormalize(100, median, diff);
  EXPECT_EQ(Elems(v), (std::vector<double>{-1, -0.5, 0, 0.5, 1}));
  EXPECT_EQ(changes.count, 0);

  TVector flat;
  Load(flat, std::vector<double>{4, 4, 4});
  // With no spread diff is 0, and the elements are left as they were instead of divided by zero.
  flat.QNormalize(90, median, diff);
  EXPECT_EQ(diff, 0);
  EXPECT_EQ(Elems(flat), (std::vector<double>{4, 4, 4}));
}

// ---- Histogram ----

TEST(VectorHistogram, CountsIntoHalfOpenBins) {
  TVector v;
  Load(v, std::vector<double>{0.5, 1.5, 2.5, 9, -1, 2.999, 3});
  TIntVector histo;
  ChangeCounter histoChanges(histo);
  int32_t under = -1, over = -1, maxCnt = -1;
  // The bins are [0,1), [1,2) and [2,3). Elements 1..4, {0.5, 1.5, 2.5, 9}, fill one bin each, and
  // 9 is over.
  EXPECT_TRUE(v.Histogram(1, 4, 0, 2, 1, &histo, under, over, maxCnt));
  EXPECT_EQ(Elems(histo), (std::vector<int32_t>{1, 1, 1}));
  EXPECT_EQ(under, 0);
  EXPECT_EQ(over, 1);
  EXPECT_EQ(maxCnt, 1);
  EXPECT_GT(histoChanges.count, 0);

  // Adding elements 5..7: -1 is under, 2.999 joins bin 3, and 3 is over because the last bin
  // excludes its upper end.
  EXPECT_TRUE(v.Histogram(1, 7, 0, 2, 1, &histo, under, over, maxCnt));
  EXPECT_EQ(Elems(histo), (std::vector<int32_t>{1, 1, 2}));
  EXPECT_EQ(under, 1);
  EXPECT_EQ(over, 2);
  EXPECT_EQ(maxCnt, 2);
}

TEST(VectorHistogram, ValuesPastTheLastBinAndPositionsOutsideTheVector) {
  TVector v;
  Load(v, std::vector<double>{0.2, 3.2, 2.1});
  TIntVector histo;
  int32_t under, over, maxCnt;
  // round(2.4) + 1 = 3 bins, yet 3.2 lies below LastBin + BinWidth: it belongs to no bin.
  EXPECT_TRUE(v.Histogram(1, 3, 0, 2.4, 1, &histo, under, over, maxCnt));
  EXPECT_EQ(Elems(histo), (std::vector<int32_t>{1, 0, 1}));
  EXPECT_EQ(over, 1);
  // Positions outside the vector are not counted as zeros.
  EXPECT_TRUE(v.Histogram(-5, 10, -1, 4, 1, &histo, under, over, maxCnt));
  EXPECT_EQ(Elems(histo), (std::vector<int32_t>{0, 1, 0, 1, 1, 0}));
  EXPECT_EQ(under + over, 0);
  // An empty span counts nothing but still clears.
  EXPECT_TRUE(v.Histogram(3, 1, -1, 4, 1, &histo, under, over, maxCnt));
  EXPECT_EQ(Elems(histo), (std::vector<int32_t>(6, 0)));
}

TEST(VectorHistogram, RefusedBinSettingsChangeNothing) {
  TVector v;
  Load(v, std::vector<double>{1, 2});
  TIntVector histo;
  Load(histo, std::vector<int32_t>{4, 4});
  int32_t under = -1, over = -1, maxCnt = -1;
  const double inf = std::numeric_limits<double>::infinity();
  // Each setting is refused with false: zero or negative width, 501 bins, an infinite last bin,
  // and a NaN first bin.
  for (auto [first, last, width] :
       {std::tuple{0.0, 2.0, 0.0}, {0.0, 2.0, -1.0}, {0.0, 500.0, 1.0}, {0.0, inf, 1.0}, {std::nan(""), 1.0, 1.0}}) {
    EXPECT_FALSE(v.Histogram(0, 0, first, last, width, &histo, under, over, maxCnt))
        << first << " " << last << " " << width;
  }
  // The refused calls leave histo and under untouched.
  EXPECT_EQ(Elems(histo), (std::vector<int32_t>{4, 4}));
  EXPECT_EQ(under, -1);
  // 0..499 with width 1 makes 500 bins, which is accepted.
  EXPECT_TRUE(v.Histogram(0, 0, 0, 499, 1, &histo, under, over, maxCnt));
  EXPECT_EQ(histo.NrOfElem(), 500);
}

TEST(VectorHistogram, IntegerBins) {
  TIntVector v;
  v.SetName("IV");
  Load(v, std::vector<int32_t>{0, 1, 2, 3, 4, 5, -1, IntMax, IntMin});
  TIntVector histo;
  int32_t under, over, maxCnt;
  // Width 2 gives the integer bins 0-1, 2-3 and 4-5. -1 and IntMin are under, and IntMax is over.
  EXPECT_TRUE(v.Histogram(1, 9, 0, 4, 2, &histo, under, over, maxCnt));
  EXPECT_EQ(Elems(histo), (std::vector<int32_t>{2, 2, 2}));  // 0-1, 2-3, 4-5
  EXPECT_EQ(under, 2);
  EXPECT_EQ(over, 1);
  EXPECT_EQ(maxCnt, 2);

  // 0..5 at width 1 gives six bins.
  EXPECT_TRUE(v.Histogram(1, 6, 0, 5, 0, &histo, under, over, maxCnt));  // width 0 counts as 1
  EXPECT_EQ(histo.NrOfElem(), 6);
  // Where the TVector version returns false, the integer version throws for a bad bin count and
  // adds the method to the component name.
  EXPECT_EQ(ErrorText([&] { v.Histogram(1, 6, 0, 500, 1, &histo, under, over, maxCnt); }),
            "Component \"IV.Histogram\": invalid number of bins");
  EXPECT_EQ(ErrorText([&] { v.Histogram(1, 6, IntMin, IntMax, 1, &histo, under, over, maxCnt); }),
            "Component \"IV.Histogram\": invalid number of bins");

  // Counting into itself reads the data before the counts replace it.
  Load(v, std::vector<int32_t>{1, 1, 2});
  // v is both the data and the output: {1, 1, 2} counted into bins 1 and 2 gives {2, 1}.
  EXPECT_TRUE(v.Histogram(0, 3, 1, 2, 1, &v, under, over, maxCnt));
  EXPECT_EQ(Elems(v), (std::vector<int32_t>{2, 1}));
}

// ---- Integration ----

TEST(VectorIntegrate, RulesByNumberOfIntervals) {
  struct Case {
    std::vector<double> x;
    double lo, hi;
    TIntegMethod method;
    double want;
  };
  const std::vector<double> cubic{0, 1, 8, 27, 64, 125, 216, 343};  // k - 1 cubed at abscissa k
  // Element k sits at abscissa k. The trapezoid rule over {1,2,3} gives 1.5 + 2.5 = 4, and Simpson
  // over {0,1,4}, which is (k - 1)^2, gives the exact 8/3. Reversed bounds are swapped and
  // out-of-range bounds are clamped.
  for (const Case& c : {
           Case{{1, 2, 3}, 1, 3, imTrapezoidal, 4},
           Case{{0, 1, 4}, 1, 3, imSimpson, 8.0 / 3},
           Case{{1, 2, 3}, 1, 3, imSimple, 4},
           Case{{1, 2, 3}, 3, 1, imTrapezoidal, 4},
           Case{{1, 2, 3}, -10, 10, imTrapezoidal, 4},
           Case{{2, 4}, 1.25, 1.75, imTrapezoidal, 0.5 * 3},
           Case{{2, 4}, 1.25, 1.75, imSimple, 0.5 * 3},
           Case{{2, 4}, 1.25, 1.75, imSimpson, 0.5 * 3},
           Case{{0, 2, 4, 6}, 1.5, 3.5, imTrapezoidal, 6},
           Case{{0, 2, 4, 6}, 1.5, 2, imSimpson, 0.5 * 1.5},
           Case{cubic, 1, 5, imSimpson, 64},        // Simpson and Boole are exact for cubics
           Case{cubic, 1, 4, imSimpson, 81.0 / 4},  // three-eighths rule
           Case{{1, 1, 1, 1, 1, 1, 1}, 1, 7, imSimpson, 6},
           Case{{1, 1, 1, 1, 1, 1, 1, 1, 1}, 1.5, 8.5, imSimpson, 7},
       }) {
    // Partial intervals are interpolated linearly: {2,4} between 1.25 and 1.75 runs from 2.5 to
    // 3.5, mean 3 over width 0.5, with every method. The cubic cases give ∫t^3 over 0..4 = 64
    // across four intervals and 3^4 / 4 across three.
    TVector v;
    Load(v, c.x);
    EXPECT_NEAR(v.Integrate(c.lo, c.hi, c.method), c.want, 1e-12)
        << ::testing::PrintToString(c.x) << " " << c.lo << ".." << c.hi << " m" << c.method;
  }
  TVector v;
  Load(v, std::vector<double>{3, 5, 7});
  // Equal bounds give 0 for every method.
  for (TIntegMethod m : {imSimple, imTrapezoidal, imSimpson}) EXPECT_EQ(v.Integrate(1.5, 1.5, m), 0) << m;
  // A method value outside the enumeration returns 0.
  EXPECT_EQ(v.Integrate(1, 3, static_cast<TIntegMethod>(7)), 0);
}
