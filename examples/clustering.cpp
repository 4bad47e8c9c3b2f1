// Clustering at work: k-means of three groups of points, their agglomerative tree by
// Ward's method, a value estimated from the nearest neighbours, and a self-organising map
// that lays the groups out on a small grid.
#include <cstdio>

#include "platform/plat_random.h"
#include "qelnumerics/Qel_kohonen.h"
#include "qelnumerics/Qel_math2.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_vector.h"

using namespace Qel_math2;
using Qel_matrix::TIntMatrix;
using Qel_matrix::TMatrix;
using Qel_vector::TIntVector;
using Qel_vector::TVector;

int main() {
  // Twelve points around (0, 0), (6, 0) and (3, 5).
  plat::RandSeed = 2024;
  // Point r sits near centre (r - 1) % 3, so points 1, 4, 7, 10 scatter around (0, 0), 2, 5, 8, 11
  // around (6, 0) and 3, 6, 9, 12 around (3, 5); the matrix has the two coordinates as columns and
  // the twelve points as rows.
  const double cx[3] = {0, 6, 3}, cy[3] = {0, 0, 5};
  TMatrix data;
  data.Resize(2, 12);
  for (int r = 1; r <= 12; ++r) {
    data.SetVal(1, r, cx[(r - 1) % 3] + plat::RandG(0, 0.6));
    data.SetVal(2, r, cy[(r - 1) % 3] + plat::RandG(0, 0.6));
  }

  TMatrix centres;
  TIntVector ix, sizes;
  // Column j of centres holds cluster j's centre, ix gives each object's cluster and sizes each
  // cluster's count.
  const double sse = kMeansClustering(&data, 0, 0, 3, 0, &centres, &ix, &sizes);
  std::printf("k-means, 3 clusters (sum of squared distances %.3f)\n", sse);
  for (int j = 1; j <= 3; ++j)
    std::printf("  cluster %d: %d objects, centre (%.2f, %.2f)\n", j, sizes.GetVal(j), centres.GetVal(1, j),
                centres.GetVal(2, j));
  std::printf("  object -> cluster:");
  for (int r = 1; r <= 12; ++r) std::printf(" %d", ix.GetVal(r));
  std::printf("\n\n");

  TIntMatrix dendro;
  TVector heights, pos;
  AgglomClustering(nullptr, &data, Qel_qelbase::dmEuclidSqr, cmWard, 0, &dendro, &heights, &pos, nullptr, nullptr);
  std::printf("Agglomerative clustering (%s), merges:\n", ClusterMethodID[cmWard]);
  // Each dendrogram row is one merge: columns 1 and 2 are the joined groups, column 3 the result,
  // and heights holds the level of that merge.
  for (int s = 1; s <= dendro.NrOfRows(); ++s)
    std::printf("  %2d + %2d -> %2d at %8.3f\n", dendro.GetVal(1, s), dendro.GetVal(2, s), dendro.GetVal(3, s),
                heights.GetVal(s));
  std::printf("  leaf order:");
  // For each place from 1 to 12, every object is scanned for the one whose position equals it; the
  // == test needs pos to hold whole numbers.
  for (int place = 1; place <= 12; ++place)
    for (int i = 1; i <= 12; ++i)
      if (pos.GetVal(i) == place) std::printf(" %d", i);
  std::printf("\n\n");

  // Estimate x + y at a query point from its four nearest objects.
  TVector target;
  target.Resize(12);
  // The target is x + y, so at the query point (5.5, 0.5) each estimate can be compared with 6.0.
  for (int r = 1; r <= 12; ++r) target.SetVal(r, data.GetVal(1, r) + data.GetVal(2, r));
  TVector query;
  query.Resize(2);
  query.SetVal(1, 5.5);
  query.SetVal(2, 0.5);
  const char* names[] = {"Gauss", "average", "median", "linear"};
  // names[m] is indexed by the enum value, which assumes kwmGauss is 0 and the four modes run
  // consecutively in the order of names.
  for (int m = kwmGauss; m <= kwmLinear; ++m) {
    double est, md;
    EstimateByKNN(&data, &target, 4, static_cast<TKnnWMode>(m), 1.0, &query, est, md);
    std::printf("Estimate of x + y at (5.5, 0.5), %-7s weighting: %.3f (mean distance %.3f)\n", names[m], est, md);
  }
  std::printf("\n");

  Qel_kohonen::TKohonen som;
  som.SetDataMat(&data);
  som.SetSizeX(4);
  som.SetSizeY(4);
  som.SetNrOfTrnSteps(100);
  som.StandardizeData();
  som.Trainit();
  std::printf("Self-organising map 4 x 4: the cell of each object\n");
  char grid[4][4];
  for (auto& row : grid)
    for (char& c : row) c = '.';
  TVector in;
  in.Resize(2);
  for (int r = 1; r <= 12; ++r) {
    in.SetVal(1, data.GetVal(1, r));
    in.SetVal(2, data.GetVal(2, r));
    int bx = 0, by = 0;
    double d;
    som.ApplyIt(&in, bx, by, d);
    // ApplyIt's cell coordinates are shifted down by 1 for the grid, rows by y; when several
    // objects share a cell the last one's group letter overwrites the earlier ones.
    grid[by - 1][bx - 1] = static_cast<char>('A' + (r - 1) % 3);
  }
  for (auto& row : grid) std::printf("  %c %c %c %c\n", row[0], row[1], row[2], row[3]);
  std::printf("(A, B, C: the groups around (0, 0), (6, 0) and (3, 5))\n");
  return 0;
}
