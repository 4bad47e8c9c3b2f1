#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <stdexcept>

#include "platform/plat_random.h"
#include "qelcore/Qel_qelbase.h"
#include "qelnumerics/Qel_openarrays.h"
#include "tests/shared/progress_helpers.h"

using namespace Qel_openarrays;

namespace {

// Counts the progress steps and calls of one test.
class InvertArrayTest : public progress_helpers::ProgressHookTest {
 protected:
  void SetUp() override {
    ProgressHookTest::SetUp();
    Qel_qelbase::MathFeedBackProc = [this](double) { ++Calls; };
    Start = Qel_qelbase::ProcStat;
  }
  double Steps() const { return Qel_qelbase::ProcStat - Start; }
  int Calls = 0;
  double Start = 0;
};

// Equal shapes and cells, a NaN equal to a NaN.
bool SameCells(const TDouble2DArray& a, const TDouble2DArray& b) {
  if (a.size() != b.size()) return false;
  for (size_t c = 0; c < a.size(); ++c) {
    if (a[c].size() != b[c].size()) return false;
    for (size_t r = 0; r < a[c].size(); ++r)
      if (!(a[c][r] == b[c][r] || (std::isnan(a[c][r]) && std::isnan(b[c][r])))) return false;
  }
  return true;
}

// (A B)[c][r] with both read as [column][row].
TDouble2DArray Product(const TDouble2DArray& A, const TDouble2DArray& B) {
  TDouble2DArray r(B.size(), TDoubleArray(A[0].size(), 0.0));
  for (size_t c = 0; c < B.size(); ++c)
    for (size_t k = 0; k < A.size(); ++k)
      for (size_t i = 0; i < A[0].size(); ++i) r[c][i] += A[k][i] * B[c][k];
  return r;
}

}  // namespace

TEST_F(InvertArrayTest, TwoByTwo) {
  TDouble2DArray d = {{4, 2}, {7, 6}};  // M = [[4, 7], [2, 6]]
  ASSERT_EQ(InvertArray(d), 0);
  EXPECT_NEAR(d[0][0], 0.6, 1e-15);
  EXPECT_NEAR(d[0][1], -0.2, 1e-15);
  EXPECT_NEAR(d[1][0], -0.7, 1e-15);
  EXPECT_NEAR(d[1][1], 0.4, 1e-15);
  EXPECT_EQ(Steps(), 4);
  EXPECT_EQ(Calls, 4);
}

TEST_F(InvertArrayTest, OneByOne) {
  struct Case {
    double value;
    int32_t status;
    double after, steps;
  };
  const Case cases[] = {
      {0, -3, 0, 0},            // a row of zeros: refused before any step
      {1e-101, -3, 1e-101, 1},  // pivot below the floor after one step; the cell is kept
      {4, 0, 0.25, 2},
  };
  for (const Case& c : cases) {
    const double start = Qel_qelbase::ProcStat;
    TDouble2DArray d = {{c.value}};
    EXPECT_EQ(InvertArray(d), c.status) << c.value;
    EXPECT_EQ(d[0][0], c.after);
    EXPECT_EQ(Qel_qelbase::ProcStat - start, c.steps);
  }
}

TEST_F(InvertArrayTest, FailuresLeaveTheArrayUnchanged) {
  struct Case {
    const char* name;
    TDouble2DArray data;
    int32_t status;
  };
  const Case cases[] = {
      {"zero row", {{1, 0, 3}, {2, 0, 4}, {5, 0, 6}}, -3},
      {"rank 1", {{1, 2}, {2, 4}}, -3},
      {"not square", {{1, 2, 3}, {4, 5, 6}}, -1},
      {"empty", {}, -1},
      {"no rows", {{}, {}}, -1},
      {"NaN", {{1, 0}, {0, NAN}}, -2},
      {"infinity", {{INFINITY, 0}, {0, 1}}, -2},
      // Finite inverse, but the elimination overflows (as the platform raises).
      {"overflow", {{1e-99, 1e250}, {0, 1e260}}, -2},
  };
  for (const Case& c : cases) {
    TDouble2DArray d = c.data;
    EXPECT_EQ(InvertArray(d), c.status) << c.name;
    EXPECT_TRUE(SameCells(d, c.data)) << c.name;
  }
}

TEST_F(InvertArrayTest, CancelledOrFailingFeedback) {
  const TDouble2DArray orig = {{2, 1, 0}, {1, 3, 1}, {0, 1, 4}};
  TDouble2DArray d = orig;
  Qel_qelbase::AbortMathProc = true;
  EXPECT_EQ(InvertArray(d), -3);
  EXPECT_EQ(d, orig);
  EXPECT_EQ(Steps(), 0);

  Qel_qelbase::AbortMathProc = false;
  Qel_qelbase::MathFeedBackProc = [this](double) {
    if (++Calls == 4) Qel_qelbase::AbortMathProc = true;  // during the second pass
  };
  EXPECT_EQ(InvertArray(d), -3);
  EXPECT_EQ(d, orig);
  EXPECT_EQ(Steps(), 4);

  Qel_qelbase::AbortMathProc = false;
  Qel_qelbase::MathFeedBackProc = [](double) { throw std::runtime_error("stop"); };
  EXPECT_EQ(InvertArray(d), -2);
  EXPECT_EQ(d, orig);
}

TEST_F(InvertArrayTest, ColumnsOfDifferentLengthsAreRefused) {
  // Only the first column's length used to be checked: the short column read as zeros, a
  // long one was cut, and the results came with success.
  for (TDouble2DArray d : {TDouble2DArray{{1, 2}, {3}}, TDouble2DArray{{1, 2}, {3, 4, 5}}}) {
    const TDouble2DArray orig = d;
    EXPECT_EQ(InvertArray(d), -1);
    EXPECT_EQ(d, orig);
    double t = 9;
    EXPECT_EQ(TraceOfArray(d, t), -2);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(TransposeArray(d), -1);
    EXPECT_EQ(d, orig);
    TDouble2DArray h;
    EXPECT_EQ(CalcHatMatrix(d, h), -1);
  }
  int32_t i = 9;
  EXPECT_EQ(TraceOfArray(TInt2DArray{{1, 2}, {3}}, i), -2);
  TBool2DArray b = {{true, false}, {true}};
  EXPECT_EQ(TransposeArray(b), -1);
}

TEST_F(InvertArrayTest, ProductWithTheInverseIsTheIdentity) {
  plat::RandSeed = 5;
  const size_t n = 40;
  TDouble2DArray a(n, TDoubleArray(n));
  for (size_t c = 0; c < n; ++c)
    for (size_t r = 0; r < n; ++r) a[c][r] = plat::Random() - 0.5 + (c == r ? 2 : 0);
  TDouble2DArray inv = a;
  ASSERT_EQ(InvertArray(inv), 0);
  EXPECT_EQ(Steps(), 2.0 * n);
  const TDouble2DArray id = Product(a, inv);
  for (size_t c = 0; c < n; ++c)
    for (size_t r = 0; r < n; ++r) EXPECT_NEAR(id[c][r], c == r ? 1 : 0, 1e-12);
}

TEST(InvertArray, BooleansAreNegated) {
  TBoolArray v = {true, false};
  ASSERT_EQ(InvertArray(v), 0);
  EXPECT_EQ(v, (TBoolArray{false, true}));
  TBool2DArray m = {{true, true}, {false, true}};
  ASSERT_EQ(InvertArray(m), 0);
  EXPECT_EQ(m, (TBool2DArray{{false, false}, {true, false}}));
  TBoolArray none;
  EXPECT_EQ(InvertArray(none), -1);
  TBool2DArray noRows = {{}};
  EXPECT_EQ(InvertArray(noRows), -1);
}

TEST(TraceOfArray, SquareOnly) {
  double t = 9;
  EXPECT_EQ(TraceOfArray(TDouble2DArray{{1, 0}, {0, 1}}, t), 0);
  EXPECT_EQ(t, 2);
  t = 9;
  EXPECT_EQ(TraceOfArray(TDouble2DArray{{1, 2}, {3, 4}, {5, 6}}, t), -2);
  EXPECT_EQ(t, 0);
  t = 9;
  EXPECT_EQ(TraceOfArray(TDouble2DArray{}, t), -1);
  EXPECT_EQ(t, 0);
  int32_t i = 9;
  EXPECT_EQ(TraceOfArray(TInt2DArray{{INT_MAX, 5}, {5, 1}}, i), 0);
  EXPECT_EQ(i, INT_MIN);  // wraps around
  EXPECT_EQ(TraceOfArray(TInt2DArray{{}}, i), -1);
  EXPECT_EQ(i, 0);
}

TEST(TransposeArray, ColumnsBecomeRows) {
  TDouble2DArray d = {{1, 2, 3}, {4, 5, 6}};  // 2 columns of 3 rows
  ASSERT_EQ(TransposeArray(d), 0);
  EXPECT_EQ(d, (TDouble2DArray{{1, 4}, {2, 5}, {3, 6}}));
  TInt2DArray one = {{7}};
  ASSERT_EQ(TransposeArray(one), 0);
  EXPECT_EQ(one, TInt2DArray{{7}});
  TBool2DArray b = {{true, false}};
  ASSERT_EQ(TransposeArray(b), 0);
  EXPECT_EQ(b, (TBool2DArray{{true}, {false}}));
  TInt2DArray none = {{}, {}};
  EXPECT_EQ(TransposeArray(none), -1);
  EXPECT_EQ(none.size(), 2u);

  // Larger than one tile in both directions.
  TInt2DArray big(70, TIntArray(45));
  for (size_t c = 0; c < 70; ++c)
    for (size_t r = 0; r < 45; ++r) big[c][r] = static_cast<int32_t>(c * 1000 + r);
  ASSERT_EQ(TransposeArray(big), 0);
  ASSERT_EQ(big.size(), 45u);
  for (size_t c = 0; c < 45; ++c) {
    ASSERT_EQ(big[c].size(), 70u);
    for (size_t r = 0; r < 70; ++r) ASSERT_EQ(big[c][r], static_cast<int32_t>(r * 1000 + c));
  }
}

TEST_F(InvertArrayTest, HatMatrix) {
  // Five observations of an intercept and one variable.
  const TDouble2DArray x = {{1, 1, 1, 1, 1}, {0.5, 1.5, 2, 3.5, 4}};
  TDouble2DArray h;
  ASSERT_EQ(CalcHatMatrix(x, h), 0);
  ASSERT_EQ(h.size(), 5u);
  ASSERT_EQ(h[0].size(), 5u);
  double trace = 0;
  ASSERT_EQ(TraceOfArray(h, trace), 0);
  EXPECT_NEAR(trace, 2, 1e-12);
  EXPECT_EQ(Steps(), 4);  // the inversion of the 2 x 2 cross products
  const TDouble2DArray hx = Product(h, x), hh = Product(h, h);
  for (size_t c = 0; c < 5; ++c)
    for (size_t r = 0; r < 5; ++r) {
      EXPECT_NEAR(h[c][r], h[r][c], 1e-12);   // symmetric
      EXPECT_NEAR(hh[c][r], h[c][r], 1e-12);  // idempotent
    }
  for (size_t c = 0; c < 2; ++c)
    for (size_t r = 0; r < 5; ++r) EXPECT_NEAR(hx[c][r], x[c][r], 1e-12);  // projects X onto itself

  const TDouble2DArray kept = h;
  EXPECT_EQ(CalcHatMatrix(TDouble2DArray{}, h), -1);
  EXPECT_EQ(CalcHatMatrix(TDouble2DArray{{1, 2, 3}, {1, 2, 3}}, h), -3);  // two identical variables
  Qel_qelbase::AbortMathProc = true;
  EXPECT_EQ(CalcHatMatrix(x, h), -3);
  EXPECT_EQ(h, kept);
}
