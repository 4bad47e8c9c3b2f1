// TMat4D reductions over layers and time slots: serial and threaded paths, thread counts,
// progress, events and the start values of the extremes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/plat_random.h"
#include "platform/plat_threads.h"
#include "qelcore/Qel_qelbase.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/internal/tiles.h"
#include "tests/shared/isa_helpers.h"
#include "tests/qelnumerics/matrix_helpers.h"
#include "tests/shared/progress_helpers.h"

using namespace Qel_matrix;

namespace {

using matrix_helpers::SameBits;

using TReduction = void (TMat4D::*)(TMatrix*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                    int32_t) const;

// The table's order is fixed: index 0 mean, 1 maximum, 2 minimum, 3 standard deviation.
// ValuesOfOnePixel's expected array and PlainPixel's kind argument both rely on it. Each call
// takes the destination, then the column, row, layer and time-slot bounds as low/high pairs, then
// a thread count.
const TReduction Reductions[] = {&TMat4D::MeanOfLayersToMatrix, &TMat4D::MaximumOfLayersToMatrix,
                                 &TMat4D::MinimumOfLayersToMatrix, &TMat4D::StdDevOfLayersToMatrix};

// Flattens with columns outer and rows inner, so two results compare equal only when their sizes
// and every cell match in the same order.
std::vector<double> Cells(const TMatrix& m) {
  std::vector<double> v;
  for (int c = 1; c <= m.NrOfColumns(); ++c)
    for (int r = 1; r <= m.NrOfRows(); ++r) v.push_back(m.GetVal(c, r));
  return v;
}

class Mat4DLayers : public progress_helpers::ProgressHookTest {
 protected:
  // Seeding before the fill gives every test the same 9 x 5 x 4 x 3 matrix, whose sizes are
  // columns, rows, layers and time slots. Later tests rely on the 9 columns and 5 rows.
  void SetUp() override {
    ProgressHookTest::SetUp();
    plat::RandSeed = 11;
    M.Resize(9, 5, 4, 3);
    M.FillRandomGauss(3, 2);
  }
  TMat4D M;
};

}  // namespace

TEST_F(Mat4DLayers, ValuesOfOnePixel) {
  TMatrix d;
  // Pixel (2, 3) over layers 2..3 and slots 1..2 (window (2..4, 3..5, 2..3, 1..2)).
  std::vector<double> v;
  for (int z = 2; z <= 3; ++z)
    for (int t = 1; t <= 2; ++t) v.push_back(M.GetVal(2, 3, z, t));
  // The ±1e300 starts only hold for this check, because the Gaussian values (mean 3, spread 2) lie
  // far inside them.
  double sum = 0, lo = 1e300, hi = -1e300;
  for (double x : v) {
    sum += x;
    lo = std::min(lo, x);
    hi = std::max(hi, x);
  }
  // The standard deviation is the population form, dividing by the 4 values rather than by 3.
  const double mean = sum / 4;
  double q = 0;
  for (double x : v) q += (x - mean) * (x - mean);
  const double expected[] = {mean, hi, lo, std::sqrt(q / 4)};
  for (int k = 0; k < 4; ++k) {
    (M.*Reductions[k])(&d, 2, 4, 3, 5, 2, 3, 1, 2, 1);
    // The 2..4 by 3..5 window gives a 3 x 3 destination, and destination cell (x - x0 + 1, y - y0
    // + 1) holds source pixel (x, y), so cell (1, 1) is pixel (2, 3).
    ASSERT_EQ(d.NrOfColumns(), 3);
    ASSERT_EQ(d.NrOfRows(), 3);
    EXPECT_NEAR(d.GetVal(1, 1), expected[k], 1e-12) << k;
  }
}

TEST_F(Mat4DLayers, SerialAndThreadedAgreeForEveryThreadCount) {
  const int cpus = plat::CPUCount();
  for (TReduction reduce : Reductions) {
    TMatrix serial, threaded;
    (M.*reduce)(&serial, 0, 0, 0, 0, 0, 0, 0, 0, 1);
    for (int n : {0, -3, 2, 3, 64}) {  // 0 and below act as 1; 64 exceeds columns and CPUs
      (M.*reduce)(&threaded, 0, 0, 0, 0, 0, 0, 0, 0, n);
      EXPECT_EQ(Cells(threaded), Cells(serial)) << n << " threads of " << cpus;
    }
  }
  TMatrix serial, threaded;
  M.StdDevOfLayersToMatrix(&serial, 0, 0, 0, 0, 0, 0, 0, 0, 1);
  // Leaves out the thread count, so the default is used.
  M.StdDevOfLayersToMatrix(&threaded, 0, 0, 0, 0, 0, 0, 0, 0);  // the processor count
  EXPECT_EQ(Cells(threaded), Cells(serial));
}

TEST_F(Mat4DLayers, OneLayerOneSlotAndLargeMeans) {
  TMat4D one;
  // With one layer and one slot, the mean, maximum and minimum each return the value itself, for
  // example pixel (3, 2) = 10 * 3 + 2 = 32. The standard deviation is exactly 0.
  one.Resize(3, 2, 1, 1);
  for (int x = 1; x <= 3; ++x)
    for (int y = 1; y <= 2; ++y) one.SetVal(x, y, 1, 1, 10 * x + y);
  TMatrix d;
  for (int k = 0; k < 3; ++k) {
    (one.*Reductions[k])(&d, 0, 0, 0, 0, 0, 0, 0, 0, 2);
    EXPECT_EQ(d.GetVal(3, 2), 32);
  }
  one.StdDevOfLayersToMatrix(&d, 0, 0, 0, 0, 0, 0, 0, 0, 2);
  EXPECT_EQ(Cells(d), std::vector<double>(6, 0.0));

  // A spread of 0.1 about ten million survives.
  TMat4D big;
  // The deviations about the mean are -0.1, 0 and 0.1, so the variance is 0.02 / 3 = 2/300 and the
  // result is about 0.0816. Squares of raw values near 1e14 would lose this spread, while
  // PlainPixel's sums about the first value keep it.
  big.Resize(2, 1, 3, 1);
  for (int x = 1; x <= 2; ++x) {
    big.SetVal(x, 1, 1, 1, 10000000.1);
    big.SetVal(x, 1, 2, 1, 10000000.2);
    big.SetVal(x, 1, 3, 1, 10000000.3);
  }
  big.StdDevOfLayersToMatrix(&d, 0, 0, 0, 0, 0, 0, 0, 0, 1);
  EXPECT_NEAR(d.GetVal(1, 1), std::sqrt(2.0 / 300), 1e-9);
}

TEST_F(Mat4DLayers, ExtremesStartFromTheFirstValue) {
  TMat4D m;
  m.Resize(1, 1, 2, 1);
  m.Fill(2e38);
  m.SetVal(1, 1, 2, 1, 3e38);
  TMatrix d;
  m.MinimumOfLayersToMatrix(&d, 0, 0, 0, 0, 0, 0, 0, 0, 1);
  // Both layers hold huge values, so any fixed start bound smaller in magnitude than 2e38 would
  // leak into the minimum instead of the data.
  EXPECT_EQ(d.GetVal(1, 1), 2e38);
  m.Fill(-2e38);
  m.MaximumOfLayersToMatrix(&d, 0, 0, 0, 0, 0, 0, 0, 0, 2);
  // Both values are now -2e38, so the maximum must be exactly -2e38.
  EXPECT_EQ(d.GetVal(1, 1), -2e38);
}

TEST_F(Mat4DLayers, DestinationClearedAndOneEventFromTheThreads) {
  TMatrix d;
  // The destination starts at 4 x 4 filled with 7 and must come back as 9 columns, with the old
  // contents gone.
  d.Resize(4, 4);
  d.Fill(7);
  std::vector<std::thread::id> firedOn;
  d.OnChange = [&firedOn](plat::TObject*) { firedOn.push_back(std::this_thread::get_id()); };
  M.MeanOfLayersToMatrix(&d, 0, 0, 0, 0, 0, 0, 0, 0, 3);
  EXPECT_EQ(d.NrOfColumns(), 9);
  // Every change event must fire on the calling thread, even though three workers run.
  for (std::thread::id id : firedOn) EXPECT_EQ(id, std::this_thread::get_id());
  // The exact count of three is required only on machines with more than one processor.
  if (plat::CPUCount() > 1) {
    EXPECT_EQ(firedOn.size(), 3u);  // Resize, Fill(0), the finish
  }

  // A 1 x 1 window: the old cells go, the pixel is written.
  d.OnChange = nullptr;
  // A zero layer and slot range means all of them. Four threads on a one-column window still give
  // a 1 x 1 result.
  M.MaximumOfLayersToMatrix(&d, 4, 4, 2, 2, 0, 0, 0, 0, 4);
  EXPECT_EQ(d.NrOfColumns(), 1);
  EXPECT_EQ(d.NrOfRows(), 1);
  M.MaximumOfLayersToMatrix(&d, 4, 4, 2, 2, 0, 0, 0, 0, 1);
  EXPECT_EQ(Cells(d).size(), 1u);
}

TEST_F(Mat4DLayers, ProgressAndNoCancel) {
  std::vector<double> reported;
  Qel_qelbase::MathFeedBackProc = [&reported](double p) { reported.push_back(p); };
  // The abort flag is set, yet the call still completes: the destination gets 3 columns and a
  // nonzero mean at (3, 5).
  Qel_qelbase::AbortMathProc = true;  // the reductions cannot be cancelled
  TMatrix d;
  M.MeanOfLayersToMatrix(&d, 1, 3, 0, 0, 0, 0, 0, 0, 3);
  EXPECT_EQ(d.NrOfColumns(), 3);
  EXPECT_NE(d.GetVal(3, 5), 0);
  if (plat::CPUCount() > 1) {
    EXPECT_NEAR(Qel_qelbase::ProcStat, 100, 1e-9);  // 100 / 3 for each column
    ASSERT_FALSE(reported.empty());
    EXPECT_NEAR(reported.back(), 100, 1e-9);
  }
  Qel_qelbase::ProcStat = 0;
  // The serial path adds one to ProcStat per pixel: 9 columns x 5 rows = 45.
  M.MeanOfLayersToMatrix(&d, 0, 0, 0, 0, 0, 0, 0, 0, 1);  // 45 pixels: a step each
  EXPECT_EQ(Qel_qelbase::ProcStat, 45);
  // A null destination is accepted, and the test only requires the call to return.
  M.MeanOfLayersToMatrix(nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 2);  // nothing
}

// ---- Pieces of the window against the plain pixel-by-pixel loop, on every instruction set --

namespace {

namespace tiles = qelnumerics_internal::tiles;

// The value of one pixel as the plain loop forms it: layers outer, time slots inner, the
// extremes from the first value, the standard deviation from sums about the first value.
double PlainPixel(const TMat4D& m, int kind, int x, int y, int z0, int z1, int t0, int t1) {
  // The first value seeds the extremes. Since comparisons with NaN are false, a NaN first value
  // stays the extreme and a later NaN is passed over.
  const double first = m.GetVal(x, y, z0, t0);
  double sum = 0, ext = first, s = 0, q = 0, n = 0;
  for (int z = z0; z <= z1; ++z)
    for (int t = t0; t <= t1; ++t) {
      const double v = m.GetVal(x, y, z, t);
      n += 1;
      sum += v;
      if (kind == 1 && v > ext) ext = v;
      if (kind == 2 && v < ext) ext = v;
      // Shifting by the first value gives the same variance with smaller terms. Example: 1e7+0.1,
      // +0.2, +0.3 give d = 0, 0.1, 0.2, so s = 0.3 and q = 0.05; mean = 0.1 and var = 0.05/3 -
      // 0.01 = 2/300.
      const double d = v - first;
      s += d;
      q += d * d;
    }
  if (kind == 0) return sum / n;
  if (kind == 3) {
    // Rounding can make q/n - mean² slightly negative, so it is clamped to 0 before the square
    // root.
    const double mean = s / n, var = q / n - mean * mean;
    return var < 0 ? 0 : std::sqrt(var);
  }
  return ext;
}

class Mat4DLayersIsa : public isa_helpers::TIsaTest {
 protected:
  void SetUp() override {
    TIsaTest::SetUp();
    // Each ISA run starts with ProcStat at zero so that progress from earlier tests cannot carry
    // over.
    Qel_qelbase::ProcStat = 0;
  }
};

}  // namespace

TEST_P(Mat4DLayersIsa, PiecesMatchThePlainLoopBitForBit) {
  struct TCase {
    int nx, ny, nz, nt;
    int x0, x1, y0, y1, z0, z1, t0, t1;  // 0: the whole dimension
  };
  // Odd sizes; whole rows (one run per plane) and part rows; a row longer than a piece
  // (cut into column pieces); band edges; windows of one layer or one time slot.
  const TCase cases[] = {
      {67, 53, 3, 5, 0, 0, 0, 0, 0, 0, 0, 0},  {67, 53, 3, 5, 2, 66, 4, 51, 2, 3, 2, 5},
      {2500, 3, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0}, {2500, 3, 2, 3, 7, 2311, 2, 3, 0, 0, 2, 2},
      {64, 33, 1, 7, 0, 0, 0, 0, 0, 0, 0, 0},  {1, 41, 9, 1, 0, 0, 0, 0, 3, 8, 0, 0},
  };
  plat::RandSeed = 5;
  for (const TCase& k : cases) {
    TMat4D m;
    m.Resize(k.nx, k.ny, k.nz, k.nt);
    m.FillRandomGauss(1e3, 7);
    // Values that a reordering or a fused operation would betray, and non-finite ones.
    m.SetVal(1, 1, 1, 1, std::nan(""));
    // std::min keeps the column in range in the one-column case (nx = 1).
    m.SetVal(std::min(3, k.nx), 2, 1, k.nt, HUGE_VAL);
    m.SetVal(k.nx, k.ny, k.nz, 1, -HUGE_VAL);
    m.SetVal(k.nx / 2 + 1, k.ny / 2 + 1, 1, 1, 1e17);
    // The raw case fields, zeros included, go to the reduction, while the resolved bounds drive
    // the expected size and PlainPixel. The reduction must therefore read 0 as the whole
    // dimension, the same way.
    const int x0 = k.x0 ? k.x0 : 1, x1 = k.x1 ? k.x1 : k.nx, y0 = k.y0 ? k.y0 : 1, y1 = k.y1 ? k.y1 : k.ny;
    const int z0 = k.z0 ? k.z0 : 1, z1 = k.z1 ? k.z1 : k.nz, t0 = k.t0 ? k.t0 : 1, t1 = k.t1 ? k.t1 : k.nt;
    for (int kind = 0; kind < 4; ++kind)
      for (int threads : {1, 3}) {
        TMatrix d;
        (m.*Reductions[kind])(&d, k.x0, k.x1, k.y0, k.y1, k.z0, k.z1, k.t0, k.t1, threads);
        ASSERT_EQ(d.NrOfColumns(), x1 - x0 + 1);
        ASSERT_EQ(d.NrOfRows(), y1 - y0 + 1);
        // Every mismatch is counted, but only the first three get a message, which keeps the
        // 2500-column cases readable.
        int wrong = 0;
        for (int x = x0; x <= x1; ++x)
          for (int y = y0; y <= y1; ++y)
            if (!SameBits(d.GetVal(x - x0 + 1, y - y0 + 1), PlainPixel(m, kind, x, y, z0, z1, t0, t1)) && ++wrong <= 3)
              ADD_FAILURE() << k.nx << "x" << k.ny << " kind " << kind << " threads " << threads << " pixel (" << x
                            << ", " << y << ")";
        EXPECT_EQ(wrong, 0);
      }
  }
}

TEST_P(Mat4DLayersIsa, AWorkerOnItsOwnReducesItsColumn) {
  TMat4D m;
  // A 2100-row column with two layers and two time slots.
  m.Resize(5, 2100, 2, 2);
  plat::RandSeed = 9;
  m.FillRandomUniform(-1, 1);
  TMatrix d;
  d.Resize(3, 2100);
  // The worker is driven directly, without the matrix method. Source column 4 with LowCol 2 lands
  // in destination column 4 - 2 + 1 = 3.
  TStdDevOfLayersThread w;
  w.Column = 4;
  w.LowCol = 2;
  w.HighCol = 4;
  w.LowRow = 1;
  w.HighRow = 2100;
  w.LowLayer = 1;
  w.HighLayer = 2;
  w.LowTimeSlot = 1;
  w.HighTimeSlot = 2;
  w.NTotal = 4;
  w.Mat = &m;
  w.DestMat = &d;
  // Start launches the worker and WaitFor joins it, and Failed is read only after the join.
  w.Start();
  w.WaitFor();
  EXPECT_FALSE(w.Failed());
  for (int y = 1; y <= 2100; ++y) {
    ASSERT_TRUE(SameBits(d.GetVal(3, y), PlainPixel(m, 3, 4, y, 1, 2, 1, 2))) << y;
    // Column 1 lies outside the worker's column and must stay as Resize left it.
    ASSERT_EQ(d.GetVal(1, y), 0);
  }
}

// Runs every Mat4DLayersIsa test once per instruction set from isa_helpers::EveryIsa, naming each
// run with IsaName.
INSTANTIATE_TEST_SUITE_P(EveryIsa, Mat4DLayersIsa, isa_helpers::EveryIsa(), isa_helpers::IsaName);
