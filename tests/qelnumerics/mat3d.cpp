// TMat3D: size changes, element access, events, fills, layer copies with TMatrix, search,
// extremes, mean and variance, percentiles and the checksum.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/plat_random.h"
#include "qelcore/Qel_qelbase.h"
#include "qelnumerics/Qel_math1.h"
#include "qelnumerics/Qel_matrix.h"

using namespace Qel_matrix;

namespace {

// A box of nx x ny x nz cells with cell (x, y, z) = 100 x + 10 y + z.
void FillPattern(TMat3D& m, int nx, int ny, int nz) {
  m.Resize(nx, ny, nz);
  for (int x = 1; x <= nx; ++x)
    for (int y = 1; y <= ny; ++y)
      for (int z = 1; z <= nz; ++z) m.SetVal(x, y, z, 100 * x + 10 * y + z);
}

struct ChangeCount {
  int changes = 0;
  void Attach(TMat3D& m) {
    m.OnChange = [this](plat::TObject*) { ++changes; };
  }
};

template <typename F>
void ExpectMatrixError(F&& f, const std::string& message) {
  try {
    f();
    ADD_FAILURE() << "no exception, expected " << message;
  } catch (const EQELMatrixError& e) {
    EXPECT_EQ(e.what(), message);
  }
}

// Counts the calls of MathFeedBackProc and restores the hooks afterwards.
struct FeedbackCounter {
  int calls = 0;
  FeedbackCounter() {
    Qel_qelbase::MathFeedBackProc = [this](double) { ++calls; };
  }
  ~FeedbackCounter() { Qel_qelbase::MathFeedBackProc = nullptr; }
};

}  // namespace

TEST(Mat3D, NewBoxAndAccessOutside) {
  TMat3D m;
  EXPECT_EQ(m.NrOfColumns(), 1);
  EXPECT_EQ(m.NrOfRows(), 1);
  EXPECT_EQ(m.NrOfLayers(), 1);
  EXPECT_EQ(m.Elem(1, 1, 1), 0);
  EXPECT_EQ(m.DataID(), "");
  std::string group8;
  for (int i = 0; i < 8; ++i) group8 += "D202EF8D";
  EXPECT_EQ(m.CRCofData(), group8);

  FillPattern(m, 3, 2, 4);
  const std::string before = m.CRCofData();
  for (auto [x, y, z] :
       std::vector<std::tuple<int, int, int>>{{0, 1, 1}, {4, 1, 1}, {1, 0, 1}, {1, 3, 1}, {1, 1, 0}, {1, 1, 5}}) {
    EXPECT_EQ(m.GetVal(x, y, z), 0);
    m.SetVal(x, y, z, 99);
  }
  EXPECT_EQ(m.CRCofData(), before);
}

TEST(Mat3D, ResizeKeepsCellsAndRefusesZeroSizes) {
  TMat3D m;
  ChangeCount ev;
  FillPattern(m, 3, 2, 4);
  ev.Attach(m);
  EXPECT_TRUE(m.Resize(2, 0, 3));  // refused silently
  EXPECT_EQ(ev.changes, 0);
  EXPECT_EQ(m.NrOfRows(), 2);
  EXPECT_TRUE(m.Resize(3, 2, 4));  // unchanged
  EXPECT_EQ(ev.changes, 0);

  EXPECT_TRUE(m.Resize(4, 1, 5));
  EXPECT_EQ(ev.changes, 1);
  EXPECT_EQ(m.GetVal(3, 1, 4), 314);
  EXPECT_EQ(m.GetVal(2, 1, 2), 212);
  EXPECT_EQ(m.GetVal(4, 1, 1), 0);
  EXPECT_EQ(m.GetVal(1, 1, 5), 0);
  EXPECT_EQ(m.GetVal(1, 2, 1), 0);  // row 2 is gone

  m.SetNLayers(0);
  EXPECT_EQ(m.NrOfLayers(), 1);
  m.SetNCols(-3);
  EXPECT_EQ(m.NrOfColumns(), 1);
  m.SetNRows(7);
  EXPECT_EQ(m.NrOfRows(), 7);
  EXPECT_EQ(m.GetVal(1, 1, 1), 111);

  ev.changes = 0;
  EXPECT_TRUE(m.ResizeAndClear(1, 7, 1));  // same size: no event, still cleared
  EXPECT_EQ(ev.changes, 0);
  EXPECT_EQ(m.GetVal(1, 1, 1), 0);
}

TEST(Mat3D, EventsOfFillsAndClone) {
  TMat3D m, src;
  FillPattern(src, 2, 3, 2);
  src.SetDataID("src");
  ChangeCount ev;
  ev.Attach(m);
  m.SetVal(1, 1, 1, 5);
  m.Fill(2);
  EXPECT_EQ(ev.changes, 0);
  EXPECT_EQ(m.GetVal(1, 1, 1), 2);

  m.Clone(&src);
  EXPECT_EQ(ev.changes, 2);  // the resize and the end of the copy
  EXPECT_EQ(m.CRCofData(), src.CRCofData());
  EXPECT_EQ(m.DataID(), "");
  m.Clone(nullptr);
  EXPECT_EQ(ev.changes, 2);

  ev.changes = 0;
  m.Resize(3, 2, 4);
  m.Fill(0);
  m.FillDiag(7);
  EXPECT_EQ(ev.changes, 2);
  int sevens = 0;
  for (int x = 1; x <= 3; ++x)
    for (int y = 1; y <= 2; ++y)
      for (int z = 1; z <= 4; ++z) sevens += m.GetVal(x, y, z) == 7;
  EXPECT_EQ(sevens, 2);
  EXPECT_EQ(m.GetVal(2, 2, 2), 7);
}

TEST(Mat3D, RandomFillsDrawColumnsOuterLayersInner) {
  TMat3D m;
  m.Resize(2, 2, 3);
  ChangeCount ev;
  ev.Attach(m);
  plat::RandSeed = 4711;
  m.FillRandomUniform(-1, 3);
  plat::RandSeed = 4711;
  for (int x = 1; x <= 2; ++x)
    for (int y = 1; y <= 2; ++y)
      for (int z = 1; z <= 3; ++z) EXPECT_EQ(m.GetVal(x, y, z), -1 + plat::Random() * 4);

  plat::RandSeed = 99;
  m.FillRandomGauss(10, 2);
  plat::RandSeed = 99;
  TMatrix ref;  // the same draws through the matrix's own fill, one column of 12 cells
  ref.Resize(1, 12);
  ref.FillRandomGauss(10, 2);
  int k = 1;
  for (int x = 1; x <= 2; ++x)
    for (int y = 1; y <= 2; ++y)
      for (int z = 1; z <= 3; ++z) EXPECT_EQ(m.GetVal(x, y, z), ref.GetVal(1, k++));
  EXPECT_EQ(ev.changes, 2);
}

TEST(Mat3D, LayerToMatrix) {
  TMat3D m;
  FillPattern(m, 3, 2, 4);
  TMatrix dest;
  m.CopyLayerToMatrix(&dest, 0, 0, 0, 0, 2);
  ASSERT_EQ(dest.NrOfColumns(), 3);
  ASSERT_EQ(dest.NrOfRows(), 2);
  for (int c = 1; c <= 3; ++c)
    for (int r = 1; r <= 2; ++r) EXPECT_EQ(dest.GetVal(c, r), 100 * c + 10 * r + 2);
  // A clamped, reversed window.
  m.CopyLayerToMatrix(&dest, 9, 2, 2, 2, 4);
  ASSERT_EQ(dest.NrOfColumns(), 2);
  ASSERT_EQ(dest.NrOfRows(), 1);
  EXPECT_EQ(dest.GetVal(1, 1), 224);
  EXPECT_EQ(dest.GetVal(2, 1), 324);

  m.SetName("Box");
  for (int layer : {0, 5})
    ExpectMatrixError([&] { m.CopyLayerToMatrix(&dest, 0, 0, 0, 0, layer); },
                      "Component \"Box\": specified layer beyond data range");
  ExpectMatrixError([&] { m.CopyLayerToMatrix(nullptr, 0, 0, 0, 0, 1); },
                    "Component \"Box\": missing argument in CopyLayerToMatrix");
}

TEST(Mat3D, MatrixToLayer) {
  TMatrix src;
  src.Resize(3, 3);
  for (int c = 1; c <= 3; ++c)
    for (int r = 1; r <= 3; ++r) src.SetVal(c, r, 10 * c + r);
  TMat3D m;
  m.Resize(3, 3, 2);
  ChangeCount ev;
  ev.Attach(m);

  // LayLowCol 0 puts source column 1 on column 0: skipped.
  m.CopyMatrixToLayer(&src, 1, 3, 1, 3, 2, 0, 1);
  EXPECT_EQ(m.GetVal(1, 1, 2), 21);
  EXPECT_EQ(m.GetVal(2, 3, 2), 33);
  EXPECT_EQ(m.GetVal(3, 1, 2), 0);
  EXPECT_EQ(m.GetVal(1, 1, 1), 0);
  EXPECT_EQ(ev.changes, 0);

  // Used as given: cells outside the source read 0; a reversed window copies nothing.
  m.Fill(-1);
  m.CopyMatrixToLayer(&src, 3, 4, 1, 1, 1, 1, 1);
  EXPECT_EQ(m.GetVal(1, 1, 1), 31);
  EXPECT_EQ(m.GetVal(2, 1, 1), 0);
  EXPECT_EQ(m.GetVal(3, 1, 1), -1);
  m.CopyMatrixToLayer(&src, 3, 1, 1, 3, 1, 1, 1);
  EXPECT_EQ(m.GetVal(1, 2, 1), -1);
  // Extreme bounds and offsets cost nothing and write only inside the box.
  m.CopyMatrixToLayer(&src, -2147483647 - 1, 2147483647, -2147483647 - 1, 2147483647, 2, 2147483647, 1);
  EXPECT_EQ(m.GetVal(1, 1, 2), -1);
  // Sources 2147483644..2147483646 land on columns 1..3 and read 0 outside the source.
  m.CopyMatrixToLayer(&src, -5, 2147483647, 1, 1, 2, -2147483647 - 1, 1);
  EXPECT_EQ(m.GetVal(3, 1, 2), 0);
  EXPECT_EQ(m.GetVal(3, 2, 2), -1);

  ExpectMatrixError([&] { m.CopyMatrixToLayer(&src, 1, 3, 1, 3, 3, 1, 1); },
                    "Component of class TMat3D: specified layer beyond data range");
}

TEST(Mat3D, MatrixCopiesFromALayer) {
  TMat3D m;
  FillPattern(m, 3, 2, 4);
  TMatrix dest;
  dest.Resize(4, 4);
  int changes = 0;
  dest.OnChange = [&](plat::TObject*) { ++changes; };
  // Window clamped and ordered, layer 9 clamped to 4, targets outside skipped.
  dest.CopyFrom(&m, 3, 2, 0, 0, 9, 3, 3);
  EXPECT_EQ(dest.GetVal(3, 3), 114);
  EXPECT_EQ(dest.GetVal(4, 3), 214);
  EXPECT_EQ(dest.GetVal(3, 4), 124);
  EXPECT_EQ(dest.GetVal(4, 4), 224);
  EXPECT_EQ(dest.GetVal(1, 1), 0);
  EXPECT_EQ(changes, 5);  // four cells inside, then once at the end
  dest.CopyFrom(&m, 0, 0, 0, 0, -3, 1, 1);
  EXPECT_EQ(dest.GetVal(1, 1), 111);
}

TEST(Mat3D, FindAndMinMax) {
  TMat3D m;
  FillPattern(m, 3, 2, 4);
  int32_t c, r, l;
  m.Find(0, 0, 0, 0, 0, 0, 213.4, c, r, l);
  EXPECT_EQ(c * 100 + r * 10 + l, 213);
  m.SetVal(3, 2, 4, 213);  // a tie later in the scan keeps the first
  m.Find(0, 0, 0, 0, 0, 0, 213, c, r, l);
  EXPECT_EQ(c * 100 + r * 10 + l, 213);
  m.Find(3, 3, 0, 0, 0, 0, 213, c, r, l);
  EXPECT_EQ(c * 100 + r * 10 + l, 324);
  m.Fill(std::nan(""));
  m.Find(0, 0, 0, 0, 0, 0, 1, c, r, l);
  EXPECT_EQ(c + r + l, 0);

  // Extremes start from the first cell: values beyond 1.7e38 count.
  m.Fill(1e300);
  m.SetVal(2, 1, 3, -1e200);
  double lo, hi;
  m.MinMax(0, 0, 0, 0, 0, 0, lo, hi);
  EXPECT_EQ(lo, -1e200);
  EXPECT_EQ(hi, 1e300);
  m.MinMax(2, 2, 1, 1, 3, 3, lo, hi);
  EXPECT_EQ(lo, -1e200);
  EXPECT_EQ(hi, -1e200);
}

TEST(Mat3D, MeanVarAndProgress) {
  TMat3D m;
  m.Resize(10, 10, 2);
  m.Fill(3);
  m.SetVal(1, 1, 1, 1);
  m.SetVal(1, 1, 2, 5);
  const double before = Qel_qelbase::ProcStat;
  double mean, var;
  {
    FeedbackCounter fb;
    m.MeanVar(0, 0, 0, 0, 0, 0, mean, var);
    EXPECT_EQ(fb.calls, 50);  // step 2 over 100 pairs
  }
  EXPECT_EQ(Qel_qelbase::ProcStat - before, 50);
  EXPECT_DOUBLE_EQ(mean, 3);
  EXPECT_DOUBLE_EQ(var, 8.0 / 199);
  {
    FeedbackCounter fb;
    double lo, hi;
    m.MinMax(1, 3, 1, 1, 0, 0, lo, hi);  // 3 pairs, step 1
    EXPECT_EQ(fb.calls, 3);
  }

  // The variance's own rules: [2, 4] gives 1 (below 3 cells), [1, 2, 3] gives 1.
  m.Resize(1, 1, 3);
  for (int z = 1; z <= 3; ++z) m.SetVal(1, 1, z, z);
  m.MeanVar(0, 0, 0, 0, 1, 2, mean, var);
  EXPECT_EQ(mean, 1.5);
  EXPECT_EQ(var, 1);
  m.MeanVar(0, 0, 0, 0, 0, 0, mean, var);
  EXPECT_EQ(mean, 2);
  EXPECT_EQ(var, 1);
}

// The certified univariate data sets NumAcc1 to NumAcc4, built from their construction.
TEST(Mat3D, MeanVarSurvivesALargeMean) {
  struct Case {
    const char* name;
    std::vector<double> values;
    double mean, sd;
  };
  auto pairs = [](double first, double lo, double hi) {
    std::vector<double> v{first};
    for (int i = 0; i < 500; ++i) {
      v.push_back(lo);
      v.push_back(hi);
    }
    return v;
  };
  const Case cases[] = {
      {"NumAcc1", {10000001, 10000003, 10000002}, 10000002, 1},
      {"NumAcc2", pairs(1.2, 1.1, 1.3), 1.2, 0.1},
      {"NumAcc3", pairs(1000000.2, 1000000.1, 1000000.3), 1000000.2, 0.1},
      {"NumAcc4", pairs(10000000.2, 10000000.1, 10000000.3), 10000000.2, 0.1},
  };
  for (const Case& c : cases) {
    // Spread over every dimension: the values in a column of rows and layers.
    const int n = static_cast<int>(c.values.size());
    TMat3D m;
    m.Resize(1, n == 3 ? 1 : 7, n == 3 ? 3 : 143);
    int k = 0;
    for (int y = 1; y <= m.NrOfRows(); ++y)
      for (int z = 1; z <= m.NrOfLayers(); ++z) m.SetVal(1, y, z, c.values[k++]);
    ASSERT_EQ(k, n);
    double mean, var;
    m.MeanVar(0, 0, 0, 0, 0, 0, mean, var);
    EXPECT_NEAR(mean, c.mean, std::fabs(c.mean) * 1e-14) << c.name;
    // Nine decimals of the certified value, which the Doubles themselves carry only that
    // far (10000000.1 is stored 4e-10 off), and all but rounding of the exact deviation of
    // the stored values (two passes in extended precision).
    EXPECT_NEAR(std::sqrt(var), c.sd, 1e-9) << c.name;
    long double sum = 0, sq = 0;
    for (double x : c.values) sum += x;
    const long double exactMean = sum / n;
    for (double x : c.values) sq += (x - exactMean) * (x - exactMean);
    const double exactSd = static_cast<double>(std::sqrt(sq / (n - 1)));
    EXPECT_NEAR(std::sqrt(var), exactSd, exactSd * 1e-13) << c.name;
  }
}

TEST(Mat3D, Percentiles) {
  TMat3D m;
  m.Resize(1, 1, 3);
  for (int z = 1; z <= 3; ++z) m.SetVal(1, 1, z, 4 - z);  // 3, 2, 1
  // Rank round((n - 1) p / 100): the median of three is the middle one.
  EXPECT_EQ(m.Percentile(50, 0, 0, 0, 0, 0, 0), 2);
  EXPECT_EQ(m.Percentile(100, 0, 0, 0, 0, 0, 0), 3);
  EXPECT_EQ(m.Percentile(250, 0, 0, 0, 0, 0, 0), 3);
  EXPECT_EQ(m.Percentile(0, 0, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(m.Percentile(-5, 0, 0, 0, 0, 2, 3), 1);
  EXPECT_TRUE(std::isnan(m.Percentile(std::nan(""), 0, 0, 0, 0, 0, 0)));
  // The cells are left as they were.
  EXPECT_EQ(m.GetVal(1, 1, 1), 3);

  FillPattern(m, 4, 5, 6);
  EXPECT_EQ(m.Percentile(100, 2, 3, 0, 0, 1, 2), 352);
  EXPECT_EQ(m.Percentile(0, 2, 3, 0, 0, 1, 2), 211);
  // A sample at least as large as the window is the full percentile.
  EXPECT_EQ(m.Percentile(30, 0, 0, 0, 0, 0, 0, 120), m.Percentile(30, 0, 0, 0, 0, 0, 0));
  EXPECT_EQ(m.Percentile(30, 0, 0, 0, 0, 0, 0, 0), m.Percentile(30, 0, 0, 0, 0, 0, 0));
  // A sample draws cells of the window only.
  for (int i = 0; i < 5; ++i) {
    const double p = m.Percentile(50, 2, 3, 4, 5, 5, 6, 7);
    const int x = static_cast<int>(p) / 100, y = static_cast<int>(p) / 10 % 10, z = static_cast<int>(p) % 10;
    EXPECT_TRUE(x >= 2 && x <= 3 && y >= 4 && y <= 5 && z >= 5 && z <= 6) << p;
  }
  m.SetName("Box");
  ExpectMatrixError([&] { m.Percentile(50, 0, 0, 0, 0, 0, 0, -1); }, "Component \"Box\": not enough memory on heap");
}

TEST(Mat3D, ChecksumFollowsCellsInColumnRowLayerOrder) {
  TMat3D a, b;
  FillPattern(a, 2, 3, 2);
  FillPattern(b, 2, 3, 2);
  EXPECT_EQ(a.CRCofData(), b.CRCofData());
  b.SetVal(1, 1, 1, a.GetVal(2, 3, 2));
  b.SetVal(2, 3, 2, a.GetVal(1, 1, 1));
  EXPECT_NE(a.CRCofData(), b.CRCofData());
  // The same Doubles in the same order as a one-column matrix.
  TMatrix ref;
  ref.Resize(1, 12);
  int k = 1;
  for (int x = 1; x <= 2; ++x)
    for (int y = 1; y <= 3; ++y)
      for (int z = 1; z <= 2; ++z) ref.SetVal(1, k++, a.GetVal(x, y, z));
  EXPECT_EQ(a.CRCofData(), ref.CRCofData());
}
