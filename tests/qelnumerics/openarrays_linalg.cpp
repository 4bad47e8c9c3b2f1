/*
 * Checks the linear-algebra routines of Qel_openarrays, with every matrix stored as [column][row].
 * InvertArray on Doubles is checked for results, status codes (-1 for shape, -2 for non-finite
 * values, overflow or a throwing feedback procedure, -3 for singularity or cancellation), leaving
 * the cells unchanged on failure, and its progress reporting. InvertArrayTest counts
 * Qel_qelbase::ProcStat steps and MathFeedBackProc calls per test, and Qel_qelbase::AbortMathProc
 * cancels a run. InvertArray on Booleans negates each cell. TraceOfArray, TransposeArray and
 * CalcHatMatrix are checked for results and refusals.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <stdexcept>
#include <vector>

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
    // Every feedback call is counted, so Calls can be compared with Steps.
    Qel_qelbase::MathFeedBackProc = [this](double) { ++Calls; };
    // Steps reports only the ProcStat increase since this point, whatever earlier tests added.
    Start = Qel_qelbase::ProcStat;
  }
  double Steps() const { return Qel_qelbase::ProcStat - Start; }
  int Calls = 0;
  double Start = 0;
};

// Equal shapes and cells, a NaN equal to a NaN.
bool SameCells(const TDouble2DArray& a, const TDouble2DArray& b) {
  // Plain vector equality treats NaN as unequal to itself, which would fail the NaN case in
  // FailuresLeaveTheArrayUnchanged.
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
  // The result has B's column count and A's row count: r[c][i] is the sum over k of A[k][i] ×
  // B[c][k].
  TDouble2DArray r(B.size(), TDoubleArray(A[0].size(), 0.0));
  for (size_t c = 0; c < B.size(); ++c)
    for (size_t k = 0; k < A.size(); ++k)
      for (size_t i = 0; i < A[0].size(); ++i) r[c][i] += A[k][i] * B[c][k];
  return r;
}

}  // namespace

TEST_F(InvertArrayTest, TwoByTwo) {
  // The determinant is 4 × 6 - 7 × 2 = 10, so the inverse rows are [0.6, -0.7] and [-0.2, 0.4],
  // stored as columns {0.6, -0.2} and {-0.7, 0.4}.
  TDouble2DArray d = {{4, 2}, {7, 6}};  // M = [[4, 7], [2, 6]]
  ASSERT_EQ(InvertArray(d), 0);
  EXPECT_NEAR(d[0][0], 0.6, 1e-15);
  EXPECT_NEAR(d[0][1], -0.2, 1e-15);
  EXPECT_NEAR(d[1][0], -0.7, 1e-15);
  EXPECT_NEAR(d[1][1], 0.4, 1e-15);
  // An n × n inversion takes 2n steps, one feedback call each, as the 40 × 40 test also shows with
  // 80.
  EXPECT_EQ(Steps(), 4);
  EXPECT_EQ(Calls, 4);
}

TEST_F(InvertArrayTest, OneByOne) {
  struct Case {
    double value;
    int32_t status;
    double after, steps;
  };
  // For n = 1, a full run takes 2 steps; the refusals stop after 0 and after 1.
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
  // In the first case, row 1, d[c][1], is zero in every column; in the second, the column {2, 4}
  // is twice {1, 2}.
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
  // Cancellation set before the call refuses it with no step taken.
  Qel_qelbase::AbortMathProc = true;
  EXPECT_EQ(InvertArray(d), -3);
  EXPECT_EQ(d, orig);
  EXPECT_EQ(Steps(), 0);

  Qel_qelbase::AbortMathProc = false;
  Qel_qelbase::MathFeedBackProc = [this](double) {
    // With n = 3 there are 6 steps, so the abort on call 4 comes one step into the second half.
    if (++Calls == 4) Qel_qelbase::AbortMathProc = true;  // during the second pass
  };
  EXPECT_EQ(InvertArray(d), -3);
  EXPECT_EQ(d, orig);
  EXPECT_EQ(Steps(), 4);

  Qel_qelbase::AbortMathProc = false;
  // An exception from the feedback procedure comes back as status -2, not as a throw, and the
  // cells stay unchanged.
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
    // TraceOfArray writes 0 into its result even when it refuses.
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
  // 2n = 80 steps for n = 40.
  EXPECT_EQ(Steps(), 2.0 * n);
  const TDouble2DArray id = Product(a, inv);
  for (size_t c = 0; c < n; ++c)
    for (size_t r = 0; r < n; ++r) EXPECT_NEAR(id[c][r], c == r ? 1 : 0, 1e-12);
}

// Matrices near the top of the range (rows as written), with their inverses computed in
// exact rationals and rounded once. An elimination that overflows must not pass for
// success: the answer is the inverse, or the overflow status with the cells unchanged.
TEST_F(InvertArrayTest, NearTheTopOfTheRangeRightOrOverflow) {
  using Rows = std::vector<std::vector<double>>;
  struct Case {
    Rows matrix, inverse;
  };
  const Case cases[] = {
      {{{1e+308, 1.7e+308}, {-1e+308, 1.7e+308}},
       {{5e-309, -5e-309}, {2.941176470588236e-309, 2.941176470588236e-309}}},
      {{{-9.3e+307, 3.2e+307, 1.63e+308},
        {-1.46e+308, -1.3300000000000001e+308, 1.04e+308},
        {-1.22e+308, 1.7000000000000001e+307, 1.28e+308}},
       {{1.6933574108716576e-308, 1.193964755962617e-309, -2.253394464328839e-308},
        {-5.4066328571892e-309, -7.19262391101403e-309, 1.2729015956775774e-308},
        {1.685788124871593e-308, 2.09326802120842e-309, -1.535573841989353e-308}}},
      {{{8.9e+307, -6.1e+307}, {-1.51e+308, -1.26e+308}},
       {{6.16891064871481e-309, -2.986536107711137e-309}, {-7.392900856793146e-309, -4.357405140758874e-309}}},
      {{{4.4e+307, -1.3500000000000002e+308, -4.7e+307, -1.24e+308},
        {1.12e+308, 4.7e+307, -1.3999999999999999e+308, 1.19e+308},
        {-1.0700000000000002e+308, -5.6e+307, 1.52e+308, 1.51e+308},
        {1.28e+308, -1.39e+308, 1.25e+308, 1.29e+308}},
       {{-2.92300902960363e-309, -9.6600009566504e-310, -5.771864854513826e-309, 4.837616160813003e-309},
        {-6.79091073438535e-309, -2.043049857108137e-309, -4.368379868297447e-309, 4.70351643759687e-310},
        {-4.591167668463253e-309, -5.29599984499988e-309, -2.8607170638244e-309, 3.820833079868426e-309},
        {3.181800207448e-311, 3.888868703349445e-309, 3.79212040823624e-309, -2.43721899883885e-310}}},
      {{{-1.45e+308, -5.7e+307, -1.47e+308, 1.1499999999999999e+308},
        {-1.02e+308, -2.2e+307, 4.4e+307, -9.7e+307},
        {1.06e+308, -1.1000000000000002e+308, 1.22e+308, -1.3e+307},
        {1.16e+308, -7.8e+307, -1.1799999999999999e+308, 1.27e+308}},
       {{-4.649199624233973e-309, 1.045034352587695e-309, -1.25963163656951e-309, 4.87914234419299e-309},
        {-1.27900651980827e-309, -7.341190514979926e-309, -3.547732684903636e-309, -4.812049252589363e-309},
        {3.612742455728904e-309, -9.000326857786316e-309, 6.64021912957374e-309, -9.46593888920975e-309},
        {6.817702816079575e-309, -1.3825790663680254e-308, 5.14125966700221e-309, -8.333079862638634e-309}}},
      {{{2.0000000000000002e+307, -1.21e+308, 1.1000000000000002e+308},
        {-1.38e+308, 1.1799999999999999e+308, -1.3999999999999999e+308},
        {1.46e+308, -6.5e+307, 8.399999999999999e+307}},
       {{4.54983526458524e-309, 1.688818163480286e-308, 2.218885178295267e-308},
        {-4.957751529685992e-308, -8.057466884819687e-308, -6.93681780487258e-308},
        {-4.627160051101595e-308, -9.170271421207161e-308, -8.033933254140796e-308}}},
      {{{-1.0000000000000001e+307, 6.800000000000001e+307, 1.29e+308, 6.2e+307},
        {1.5e+307, -1.7000000000000001e+307, -4.3e+307, -7.8e+307},
        {-4.600000000000001e+307, -1.29e+308, 1.24e+308, -1.7000000000000001e+307},
        {9.8e+307, 8.3e+307, 5.0000000000000006e+306, 5.899999999999999e+307}},
       {{-3.513847673003543e-309, 4.767117899376155e-309, 4.849291175592415e-309, 1.1392062743434423e-308},
        {7.86986273241391e-309, 5.38898951019571e-309, -6.20020366585107e-309, -2.932097795489244e-309},
        {6.095208293427716e-309, 5.18952499956217e-309, 3.46450404320284e-309, 1.453840754369134e-309},
        {-5.751145361070274e-309, -1.593917472004946e-308, 3.73963539687594e-310, 2.028351938935393e-309}}},
      {{{1.41e+308, -1.3300000000000001e+308, -1.1000000000000002e+308},
        {9.200000000000001e+307, 4.4e+307, -8.6e+307},
        {5.0000000000000006e+306, -9.3e+307, 8.000000000000001e+307}},
       {{-3.26853679330118e-309, 1.5233220829878423e-308, 1.188147430133018e-308},
        {-5.68599857521576e-309, 8.63483480677823e-309, 1.46419937636493e-309},
        {-6.405689794107e-309, 9.08591916101229e-309, 1.3459539631191094e-308}}},
      {{{-1.5e+308, -1.31e+308, 1.1499999999999999e+308, 1.23e+308},
        {-1.0000000000000001e+307, 4e+306, 9e+306, 1.34e+308},
        {8.399999999999999e+307, 1.26e+308, 6.3e+307, -1.3500000000000002e+308},
        {-1.23e+308, -3.2e+307, 7.2e+307, 1.7e+308}},
       {{7.39410656734671e-309, 1.71513256812826e-308, 2.94478151000717e-309, -1.6530630854262035e-308},
        {-8.71124123289153e-309, -5.754204314973776e-309, 2.273391244032544e-309, 1.26438462811561e-308},
        {8.13282050178787e-309, 6.768170631181286e-309, 6.75338358971171e-309, -5.856264715806586e-309},
        {2.65601836484645e-310, 8.4598249133738e-309, -3.01688075995997e-310, -1.21772620317153e-309}}},
      {{{-1.39e+308, -1.2e+307}, {1.6100000000000001e+308, 1.25e+308}},
       {{-8.09428219905459e-309, -7.77051091109242e-310}, {1.042543547238231e-308, 9.0008418053487e-309}}},
      {{{-2.5e+307, 2.7e+307, 7e+306, -1.59e+308},
        {6.600000000000001e+307, 1.1e+307, -8.399999999999999e+307, 1.42e+308},
        {-1.1100000000000001e+308, 8.2e+307, -1.3999999999999999e+308, -5.899999999999999e+307},
        {-2.3000000000000003e+307, -1.04e+308, -4.4e+307, 3.3000000000000004e+307}},
       {{1.0947061726462574e-308, 1.009479342668788e-308, -5.40013451058097e-309, -3.48054188072913e-310},
        {-2.4574945568736e-309, 1.82129626464304e-310, 2.391634320792656e-309, -8.34841262345656e-309},
        {-6.447483860416533e-309, -7.109280435247466e-309, -1.95324701735066e-309, -3.965869273478103e-309},
        {-8.71170618377401e-309, -1.86929118741757e-309, 1.16921232895894e-309, -1.53752749085441e-309}}},
      {{{8.399999999999999e+307, -1.29e+308, -8.5e+307, 5.899999999999999e+307},
        {3.4999999999999996e+307, 1.1100000000000001e+308, -2.8e+307, -1e+308},
        {5e+307, 1.1100000000000001e+308, -2.8e+307, 4.1999999999999997e+307},
        {1.3e+307, 2.4e+307, -5.2e+307, -9.3e+307}},
       {{1.025292052147526e-308, 2.6640137057847587e-308, -9.053362798658256e-309, -2.622938314582113e-308},
        {-3.478404513618198e-309, -2.426496208252815e-309, 6.656087838619087e-309, 3.40838111552483e-309},
        {2.89481484665364e-309, 2.31678203042739e-308, -1.3496479073190355e-308, -2.917032339299806e-308},
        {-1.08305498466288e-309, -9.85635250611066e-309, 7.9985946618301e-309, 2.77070948723463e-309}}},
      {{{-8.000000000000001e+307, -9.3e+307}, {-5.2e+307, 1.67e+308}},
       {{-9.177841283798634e-309, -5.111013409540556e-309}, {-2.85777093866784e-309, 4.3965706748736e-309}}},
      {{{-1.64e+308, 7.8e+307, 1.31e+308},
        {-7.7e+307, -3.6e+307, -2.6e+307},
        {-1.6799999999999999e+308, -9.6e+307, 4.4e+307}},
       {{-2.81349817122619e-309, -1.1038842824752165e-308, 1.853598795160785e-309},
        {5.348404856870177e-309, 1.0200310036465145e-308, -9.896203984134077e-309},
        {9.2679939758039e-310, -1.98930870694934e-308, 8.212932161594094e-309}}},
      {{{1.42e+308, 1.19e+308, -7e+306},
        {-1.06e+308, 9.3e+307, 1.46e+308},
        {1.6499999999999999e+308, -1.4299999999999999e+308, 6.3e+307}},
       {{3.584358165015607e-309, -8.70852774804254e-310, 2.416428766294137e-309},
        {4.124753413666465e-309, 1.354138528063084e-309, -2.679856368278493e-309},
        {-2.5069191639225e-311, 5.354484402471795e-309, 3.461425284089576e-309}}},
      {{{3.3000000000000004e+307, 3.4000000000000003e+307, 3.1e+307, -1.17e+308},
        {7.6e+307, 1.54e+308, 3.4999999999999996e+307, -1.39e+308},
        {-7.3e+307, -1.3600000000000001e+308, -6.4e+307, 5.500000000000001e+307},
        {-8.7e+307, -1.14e+308, 4e+306, 1.37e+308}},
       {{5.26043525595613e-309, -3.784882367768785e-308, -1.9773709753835616e-308, -2.59705221152612e-308},
        {-1.194578888610841e-308, 2.0950439120309207e-308, 6.20620884899571e-309, 8.562863148565926e-309},
        {1.3377326648309406e-308, -6.850229650917066e-309, -1.230323583837098e-308, 9.413454507190745e-309},
        {-6.99030198789352e-309, -6.402165559415515e-309, -7.03351822222412e-309, -2.342502504525343e-309}}},
      {{{-1.1799999999999999e+308, -1.7e+308}, {1.2e+308, -9.3e+307}},
       {{-2.96423790399694e-309, 5.41849939440301e-309}, {-3.824823101931535e-309, -3.76107605023268e-309}}},
  };
  const auto columns = [](const Rows& rows) {
    // The cases are written as rows; d[c][r] = rows[r][c] turns them into the [column][row]
    // layout.
    TDouble2DArray d(rows.size(), TDoubleArray(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r)
      for (size_t c = 0; c < rows.size(); ++c) d[c][r] = rows[r][c];
    return d;
  };
  int solved = 0;
  for (size_t k = 0; k < std::size(cases); ++k) {
    const TDouble2DArray orig = columns(cases[k].matrix), want = columns(cases[k].inverse);
    TDouble2DArray d = orig;
    const int32_t status = InvertArray(d);
    // An overflow is accepted only with the cells unchanged; any other status must be success.
    if (status == -2) {
      EXPECT_EQ(d, orig) << "case " << k;
      continue;
    }
    ASSERT_EQ(status, 0) << "case " << k;
    ++solved;
    // The inverse lies among the subnormals, where a rounding costs a fixed amount.
    double top = 0;
    for (const TDoubleArray& col : want)
      for (double v : col) top = std::max(top, std::fabs(v));
    for (size_t c = 0; c < want.size(); ++c)
      for (size_t r = 0; r < want.size(); ++r)
        EXPECT_NEAR(d[c][r], want[c][r], 1e-9 * top) << "case " << k << " cell (" << r << ", " << c << ")";
  }
  // At least one case must solve, so the test cannot pass on overflow refusals alone.
  EXPECT_GT(solved, 0);
}

TEST(InvertArray, BooleansAreNegated) {
  TBoolArray v = {true, false};
  // For Booleans, InvertArray negates each cell.
  ASSERT_EQ(InvertArray(v), 0);
  EXPECT_EQ(v, (TBoolArray{false, true}));
  TBool2DArray m = {{true, true}, {false, true}};
  ASSERT_EQ(InvertArray(m), 0);
  EXPECT_EQ(m, (TBool2DArray{{false, false}, {true, false}}));
  TBoolArray none;
  EXPECT_EQ(InvertArray(none), -1);
  TBool2DArray noRows = {{}};
  // A first column without rows counts as empty, as for the other routines.
  EXPECT_EQ(InvertArray(noRows), -1);
}

TEST(TraceOfArray, SquareOnly) {
  double t = 9;
  EXPECT_EQ(TraceOfArray(TDouble2DArray{{1, 0}, {0, 1}}, t), 0);
  EXPECT_EQ(t, 2);
  t = 9;
  // Three columns of two rows are not square: -2, with the trace set to 0.
  EXPECT_EQ(TraceOfArray(TDouble2DArray{{1, 2}, {3, 4}, {5, 6}}, t), -2);
  EXPECT_EQ(t, 0);
  t = 9;
  EXPECT_EQ(TraceOfArray(TDouble2DArray{}, t), -1);
  EXPECT_EQ(t, 0);
  int32_t i = 9;
  // The diagonal holds INT_MAX at [0][0] and 1 at [1][1], so their sum overflows the Integer
  // range.
  EXPECT_EQ(TraceOfArray(TInt2DArray{{INT_MAX, 5}, {5, 1}}, i), 0);
  EXPECT_EQ(i, INT_MIN);  // wraps around
  EXPECT_EQ(TraceOfArray(TInt2DArray{{}}, i), -1);
  EXPECT_EQ(i, 0);
}

TEST(TransposeArray, ColumnsBecomeRows) {
  TDouble2DArray d = {{1, 2, 3}, {4, 5, 6}};  // 2 columns of 3 rows
  ASSERT_EQ(TransposeArray(d), 0);
  // Two columns of three rows become three columns of two.
  EXPECT_EQ(d, (TDouble2DArray{{1, 4}, {2, 5}, {3, 6}}));
  TInt2DArray one = {{7}};
  ASSERT_EQ(TransposeArray(one), 0);
  EXPECT_EQ(one, TInt2DArray{{7}});
  TBool2DArray b = {{true, false}};
  ASSERT_EQ(TransposeArray(b), 0);
  EXPECT_EQ(b, (TBool2DArray{{true}, {false}}));
  TInt2DArray none = {{}, {}};
  EXPECT_EQ(TransposeArray(none), -1);
  // The refused array keeps its two empty columns.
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
  // The trace of a projection equals the number of independent columns, here 2.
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
  // Two identical columns make the cross-product matrix singular, so the inversion inside fails
  // with -3.
  EXPECT_EQ(CalcHatMatrix(TDouble2DArray{{1, 2, 3}, {1, 2, 3}}, h), -3);  // two identical variables
  Qel_qelbase::AbortMathProc = true;
  // Cancellation also stops CalcHatMatrix with -3, and h keeps the earlier result across all three
  // refusals.
  EXPECT_EQ(CalcHatMatrix(x, h), -3);
  EXPECT_EQ(h, kept);
}
