// The array routines at work: sorting with an index vector, percentiles and a histogram,
// object distances, inversion and the hat matrix, discretising, and a flood fill saved
// as a picture.
#include <cmath>
#include <cstdio>

#include "platform/plat_graphics/colors.h"
#include "platform/plat_random.h"
#include "qelnumerics/Qel_openarrays.h"

using namespace Qel_openarrays;

namespace {

void Print(const char* label, const TDoubleArray& a) {
  std::printf("%-22s", label);
  for (double v : a) std::printf(" %7.3f", v);
  std::printf("\n");
}

void Print(const char* label, const TIntArray& a) {
  std::printf("%-22s", label);
  for (int32_t v : a) std::printf(" %4d", v);
  std::printf("\n");
}

}  // namespace

int main() {
  plat::RandSeed = 7;

  // Sort measurements and bring their sample numbers into the same order.
  TDoubleArray mass = {12.5, 3.25, 7.0, 9.75, 1.5};
  TIntArray sample = {101, 102, 103, 104, 105}, order;
  SortArray(true, mass, order);
  TIntArray sortedSample;
  for (int32_t i : order) sortedSample.push_back(sample[static_cast<size_t>(i - 1)]);
  Print("sorted masses", mass);
  Print("their samples", sortedSample);
  std::printf("nearest to 8.0: index %d\n", FindInSortedArray(8.0, mass, true));

  // Percentiles and a histogram of 1000 normal deviates.
  TDoubleArray noise(1000);
  FillRandomNormal(noise, 0, 1);
  TIntArray bins;
  int32_t below, above, largest;
  FrequDistOfArray(noise, 0, 0, -3, 2.5, 0.5, bins, below, above, largest);
  Print("histogram -3..3", bins);
  std::printf("below %d, above %d, largest bin %d\n", below, above, largest);
  std::printf("median %.3f, 95th percentile %.3f\n", PercentileArray(50, noise), PercentileArray(95, noise));

  // Distances between two objects (rows) over three variables (columns).
  const TDouble2DArray objects = {{1, 2}, {2, 2}, {3, 5}};
  double d;
  DistanceOfObjects(objects, Qel_qelbase::dmEuclid, 0, 1, 0, 2, d);
  std::printf("Euclidean distance %.4f", d);
  DistanceOfObjects(objects, Qel_qelbase::dmJaccard, 0, 1, 0, 2, d);
  std::printf(", Tanimoto similarity %.4f\n", d);

  // Inversion and the hat matrix of a straight-line fit through five points.
  TDouble2DArray m = {{4, 2}, {7, 6}};
  InvertArray(m);
  std::printf("inverse of [[4 7] [2 6]]: [[%.2f %.2f] [%.2f %.2f]]\n", m[0][0], m[1][0], m[0][1], m[1][1]);
  const TDouble2DArray design = {{1, 1, 1, 1, 1}, {0.5, 1.5, 2, 3.5, 4}};
  TDouble2DArray hat;
  double trace;
  CalcHatMatrix(design, hat);
  TraceOfArray(hat, trace);
  std::printf("hat matrix %zu x %zu, trace %.6f (the number of parameters)\n", hat.size(), hat[0].size(), trace);

  // Quantise a ramp into five levels.
  TDouble2DArray ramp = {{-1, 0, 0.5, 1.5, 2.5, 3, 7}};
  DiscretizeArray(ramp, 5, 0, 3, 0, 4);
  Print("ramp in five levels", ramp[0]);

  // A picture: two rings on a white ground; the inside of the first is filled light blue
  // (colours are $00BBGGRR).
  const int32_t w = 48, h = 32;
  TInt2DArray picture(w, TIntArray(h, plat::clWhite));
  auto ring = [&](double cx, double cy, double r, int32_t colour) {
    for (int32_t x = 0; x < w; ++x)
      for (int32_t y = 0; y < h; ++y)
        if (std::fabs(std::hypot(x - cx, y - cy) - r) < 0.7) picture[x][y] = colour;
  };
  ring(15, 15, 11, plat::clNavy);
  ring(33, 17, 9, plat::clMaroon);
  int32_t highRow, lowRow, lowCol, highCol;
  const int32_t filled = FloodFillArray(15, 15, 0xFFCC66, picture, highRow, lowRow, lowCol, highCol);
  std::printf("flood fill: %d cells in columns %d..%d, rows %d..%d\n", filled, lowCol, highCol, lowRow, highRow);
  const char* path = "arrays2.png";
  if (SaveArrayAsImg(path, picture, 8) == 0) std::printf("wrote %s (%dx%d)\n", path, w * 8, h * 8);
}
