// Clustering and nearest neighbours of module Qel_math2. Included by
// qelnumerics/Qel_math2.h.
//
// The rows of a TMatrix are the objects, its columns the variables. Unless a routine says
// otherwise, the distance of two objects is the Euclidean distance over all columns.
// Distances and squared distances are summed with their squares scaled by a power of two
// where those would overflow or underflow, so that data anywhere in the range of a Double
// give the distances, neighbours, clusters, centres and merges they would give moved by a
// power of two towards 1 (moved back); where the squares fit, the bits are the plain sums'.
// A search for a smallest distance finds it at any finite distance, also above
// uc_MaxDouble, so no object is lost when every distance is large. Progress and cancellation go through ProcStat,
// MathFeedBackProc and AbortMathProc of Qel_qelbase. A NaN or an infinity among the values a routine compares (the
// data, a query, the targets of EstimateByKNN; for AgglomClustering a NaN among its distances, or with a user's measure
// infinite ones merging last) has no usable distance: every routine here raises EQELMath2Error "<routine>: data contain
// a value that is not a finite number" for it, after its test for missing arguments and before changing anything.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "qelcore/Qel_qelbase.h"
#include "qelnumerics/Qel_matrix/Qel_matrix_base.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace plat {
class TObject;
}
namespace Qel_matrix {
class TMatrix;
class TIntMatrix;
}  // namespace Qel_matrix
namespace Qel_vector {
class TVector;
class TIntVector;
}  // namespace Qel_vector

namespace Qel_math2 {

// Linkage of AgglomClustering.
enum TClusterMethod { cmSingleLink, cmCompleteLink, cmWard, cmAvgLink, cmFlexLink, cmUpgma };
inline const std::array<const char*, 6> ClusterMethodID{"single linkage",    "complete linkage",
                                                        "Ward's method",     "average linkage",
                                                        "flexible strategy", "unweighted pair group"};

// Weighting of EstimateByKNN.
enum TKnnWMode { kwmGauss, kwmAverage, kwmMedian, kwmLinear, kwmBiQuad };

// The caller's distance of object ObjIx to the query of FindNearestNeighbors.
using TCalcDistFunc = std::function<double(int32_t ObjIx)>;

// (m1 - m2)² / (s1² + s2²), the divisor raised to 1e-6 when it is smaller.
double CalcFishQ(double m1, double m2, double s1, double s2);

// Result[i] := the mean distance of object i to its k nearest objects of the window
// FirstRow..LastRow, itself included (distance 0). The bounds are clamped into 1..rows
// and ordered; k is clamped into 1..50 and to the row count. A window smaller than k
// counts its empty list slots as uc_MaxDouble. Result is sized by the caller; elements
// outside it are not written. "MeanDistanceKNN: missing argument" for a null container.
void MeanDistanceKNN(const Qel_matrix::TMatrix* DataMat, int32_t k, int32_t FirstRow, int32_t LastRow,
                     Qel_vector::TVector* Result);

// Reduces the objects FirstRow..LastRow (clamped into 1..rows and ordered) to NumCenters
// weighted centres by merging the closest pair (smallest squared distance; the first pair
// in order of i, then j), each centre weighted by the objects it stands for; ProcStat
// grows by 1 per merge. The centres go into rows 1..NumCenters of Centers (its column
// count taken as the number of variables, sized by the caller). MeanMinDist := the mean
// over the centres of the distance to the nearest other centre (1e5 for a single centre,
// 0 for none). DataMat is changed cell by cell with SetVal while the routine works (its
// OnChange runs for each written cell) and is restored from an in-memory copy before the
// routine returns, also when it raises. "FindCenters: missing argument" for a null
// container.
void FindCenters(Qel_matrix::TMatrix* DataMat, int32_t FirstRow, int32_t LastRow, int32_t NumCenters,
                 Qel_matrix::TMatrix* Centers, double& MeanMinDist);

// k-means (Lloyd) clustering of all rows into NumClusters clusters. Initial centres: with
// RandSeed > 0 the platform's generator is seeded with it and each centre is a row drawn
// with replacement; otherwise centre j starts at row j. Each pass (ProcStat + 1) assigns
// every object to its nearest centre (ties to the lower cluster number); when an
// assignment changed, the centres become the means of their objects (zeros for an empty
// cluster). Stops when nothing changed, after pass 1001, or when AbortMathProc is set
// (not cleared here). Then the clusters are renumbered by descending size. Centers is
// resized to columns x NumClusters, ClustIx to the row count, ClustSize to NumClusters.
// Returns the sum over all objects of the squared distance to its centre (infinite where
// it overflows, rounded where it falls below the normal range); -1 when
// cancelled (the last assignment and centres stored, not renumbered); 0 with nothing
// changed for NumClusters < 1. Raises EQELMath2Error "kMeansClustering: number of
// clusters is greater than number of objects" before changing anything, and
// "kMeansClustering: max. number of iterations exceeded" after storing the results of pass
// 1001. The two Integers after DataMat are not used.
double kMeansClustering(const Qel_matrix::TMatrix* DataMat, int32_t Unused1, int32_t Unused2, int32_t NumClusters,
                        int32_t RandSeed, Qel_matrix::TMatrix* Centers, Qel_vector::TIntVector* ClustIx,
                        Qel_vector::TIntVector* ClustSize);
// The same with RandSeed 0 and a cluster size vector of its own.
double kMeansClustering(const Qel_matrix::TMatrix* DataMat, int32_t Unused1, int32_t Unused2, int32_t NumClusters,
                        Qel_matrix::TMatrix* Centers, Qel_vector::TIntVector* ClustIx);

// round(0.18232·√(a·b) - 108 - 0.00092427·a - 0.00017557·a·c + 0.38775·√(a·c)), at least 20.
int32_t kMeansEstimatedSteps(int32_t a, int32_t b, int32_t c);

// The k nearest objects of the rows FirstRow..LastRow (clamped into 1..rows; a reversed
// range is empty) to Query: cell (1, i) of Result receives the row number of the i-th
// nearest, cell (2, i) its distance (Result sized by the caller, 2 x k). The distance is
// DistFunc(row) when DistFunc is given, else the Euclidean distance between Query and the
// first Query->NrOfElem() columns of the row (columns beyond the matrix read 0; its
// squares scaled where they would leave the range, so that a distance that fits a Double
// comes out right at any scale). Among equal distances the later row comes first. k is
// clamped to at most 100 and to the row
// count; result rows not reached give row 0 and uc_MaxDouble.
// "FindNearestNeighbors: missing argument" for a null container.
void FindNearestNeighbors(int32_t k, const Qel_matrix::TMatrix* DataMat, int32_t FirstRow, int32_t LastRow,
                          const Qel_vector::TVector* Query, Qel_matrix::TMatrix* Result, const TCalcDistFunc& DistFunc);

// Estimate of the target value at Query from its k nearest rows of DataMat (k clamped to
// the row count and to 100), Target[row] being the value of a row. MeanDist receives the
// mean distance md of the neighbours; the weights use 0.001 in place of an md of 0.
//   kwmGauss    Σ w·y / Σ w with w = exp(-(Param·d/md)²)
//   kwmAverage  the mean of the y
//   kwmMedian   the median of the y
//   kwmLinear   Σ w·y / Σ w over w = 1 - d/md/Param > 0 (0 when none)
//   kwmBiQuad   a local quadratic regression (terms 1, x_g, x_g², x_g·x_h for g < h) fitted
//               by SingValLeastSquares, evaluated at Query; 0 when the fit fails. The fit is
//               made with the x (neighbours and query) and the y each moved by the power of
//               two that brings their largest into [1, 2): data and targets moved by a
//               power of two give the estimate of the unmoved ones, moved, bit for bit.
// For k < 1 both outputs are 0. "EstimateByKNN: missing argument" for a null container.
void EstimateByKNN(const Qel_matrix::TMatrix* DataMat, const Qel_vector::TVector* Target, int32_t k, TKnnWMode WMode,
                   double Param, const Qel_vector::TVector* Query, double& Estimate, double& MeanDist);

// Agglomerative hierarchical clustering of the rows of DataMat. The distances come from
// TMatrix::CalcDistMat in DistMode; for dmUserDef DataMat's OnCalcDistance is replaced by
// DistEvent for the call and put back on every path. Each step merges the live pair a < b
// with the smallest distance (the first in order of a, then b) and updates the distances
// of the new cluster by Method (FlexParam, clamped into 0.5..1, for cmFlexLink).
//   Dendro (3 x (n - 1)): row s = (cluster a, cluster b, n + s); objects are clusters 1..n.
//   MergeDist (n - 1): the distance of merge s.
//   NodePos (2n - 1): each object's place along a dendrogram drawing, then for each merge
//   the mean of its two children's places.
// Feedback, when given, is called with (Sender, ProcStat, 0) at the start and with
// (Sender, ProcStat, 100·s/n) before step s, after ProcStat grew by 1. AbortMathProc is
// cleared at the start and tested before each step: cancelled, every output element is 0
// and the result is -1. Fewer than two objects: 0, with a dendrogram of no rows, one merge
// distance of 0 and one node position (1 for one object, 0 for none). Otherwise 0.
// "AgglomClustering: missing argument" for a null container. With a built-in measure, an
// infinite distance of finite data (an overflow), and with dmEuclidSqr a squared distance
// below the normal range (or 0 for two rows that differ), would give a tree that is not the
// data's: EQELMath2Error "AgglomClustering: distances out of the floating-point range"
// before any output changes. The merges are made on the distances moved by a power of two
// where the largest lies beyond 2^±500, so that the updates neither overflow nor underflow.
int32_t AgglomClustering(plat::TObject* Sender, Qel_matrix::TMatrix* DataMat, Qel_qelbase::TDistMode DistMode,
                         TClusterMethod Method, double FlexParam, Qel_matrix::TIntMatrix* Dendro,
                         Qel_vector::TVector* MergeDist, Qel_vector::TVector* NodePos,
                         const Qel_qelbase::TFeedbackProc& Feedback, const Qel_matrix::TOnCalcDistanceEvent& DistEvent);

}  // namespace Qel_math2

QEL_API_END
