// A four-dimensional block of Doubles: an image volume recorded at several time slots,
// reduced per pixel over its layers and time slots by worker threads, cut, resampled, and
// exchanged with the other containers.
#include <cstdio>

#include "platform/plat_random.h"
#include "platform/plat_threads.h"
#include "qelcore/qelcore.h"
#include "qelnumerics/qelnumerics.h"

using namespace Qel_matrix;

namespace {

std::string Num(double x, int width, int decimals) { return Qel_stringl::strff(x, width, decimals); }

void PrintMatrix(const char* title, const TMatrix& m) {
  std::printf("%s (%d x %d):\n", title, m.NrOfColumns(), m.NrOfRows());
  for (int r = 1; r <= m.NrOfRows(); ++r) {
    for (int c = 1; c <= m.NrOfColumns(); ++c) std::printf(" %s", Num(m.GetVal(c, r), 8, 3).c_str());
    std::printf("\n");
  }
}

}  // namespace

int main() {
  // 6 x 4 pixels, 5 layers, 3 time slots: a bright spot that grows brighter with time,
  // on a noisy background from a fixed seed.
  TMat4D volume;
  volume.SetName("Volume");
  volume.Resize(6, 4, 5, 3);
  plat::RandSeed = 2026;
  volume.FillRandomGauss(10, 0.5);
  for (int t = 1; t <= 3; ++t)
    for (int z = 2; z <= 4; ++z) volume.SetVal(3, 2, z, t, volume.GetVal(3, 2, z, t) + 20 * t);
  std::printf("volume %s: %d x %d x %d x %d, %s MB, checksum %s\n", volume.Name().c_str(), volume.NrOfColumns(),
              volume.NrOfRows(), volume.NrOfLayers(), volume.NrOfTimeSlots(),
              Num(volume.MemoryConsumed(), 8, 5).c_str(), volume.CRCofData().substr(0, 16).c_str());

  double lo, hi, mean, variance;
  volume.MinMax(0, 0, 0, 0, 0, 0, 0, 0, lo, hi);
  volume.MeanVar(0, 0, 0, 0, 0, 0, 0, 0, mean, variance);
  std::printf("cells: min %s max %s mean %s variance %s median %s 95th percentile %s\n", Num(lo, 6, 2).c_str(),
              Num(hi, 6, 2).c_str(), Num(mean, 6, 2).c_str(), Num(variance, 6, 2).c_str(),
              Num(volume.Percentile(50, 0, 0, 0, 0, 0, 0, 0, 0), 6, 2).c_str(),
              Num(volume.Percentile(95, 0, 0, 0, 0, 0, 0, 0, 0), 6, 2).c_str());

  // Per pixel over all layers and slots, one worker thread per column.
  TMatrix image;
  std::printf("\nreductions with %d threads\n", plat::CPUCount());
  volume.MeanOfLayersToMatrix(&image, 0, 0, 0, 0, 0, 0, 0, 0);
  PrintMatrix("mean over layers and slots", image);
  volume.MaximumOfLayersToMatrix(&image, 0, 0, 0, 0, 0, 0, 0, 0);
  PrintMatrix("maximum", image);
  volume.StdDevOfLayersToMatrix(&image, 2, 4, 1, 3, 2, 4, 3, 3, 2);
  PrintMatrix("standard deviation of columns 2-4, rows 1-3, layers 2-4, slot 3", image);

  // The spot's pixel along the layer axis in the last slot, and a layer out to a TMatrix.
  Qel_qelbase::TDoubleArray pixel;
  volume.CopyPixelTo1DArray(pixel, 3, 2, 3);
  std::printf("\npixel (3, 2) in slot 3:");
  for (double v : pixel) std::printf(" %s", Num(v, 6, 2).c_str());
  std::printf("\n");
  volume.CopyLayerToMatrix(&image, 2, 4, 1, 3, 3, 1);
  PrintMatrix("layer 3 of slot 1, columns 2-4, rows 1-3", image);

  // Reshaping: keep the spot's neighbourhood, then halve the columns by block averaging.
  volume.Cut(2, 5, 1, 3, 0, 0, 2, 3);
  volume.Resample(2, 0, 1, 0, 1, 0, 1, 0, true);
  std::printf("\nafter Cut and Resample: %d x %d x %d x %d, cell (1, 2, 3, 2) = %s\n", volume.NrOfColumns(),
              volume.NrOfRows(), volume.NrOfLayers(), volume.NrOfTimeSlots(),
              Num(volume.GetVal(1, 2, 3, 2), 6, 2).c_str());
  return 0;
}
