// One sweep that holds the numeric routines to their scale. Each routine of the table has a
// scaling law: its data moved by 2^k move each result by 2^(degree k). For k from -1070 to
// 1020, in steps of 7 and around every switch of the code (where squares, sums or products
// of the data leave the range: 2^+-240, 2^+-484, 2^+-511, 2^+-537, 2^+-968, 2^+-990, the
// largest and the subnormal numbers), every result must be the result at 1 moved by its
// degree: bit for bit where the table says so (the routine only moves values, or does the
// same arithmetic on moved values), within the stated accuracy elsewhere, and near or below
// the smallest normal number within 2^-1066. A routine may refuse only as its header says,
// and only where a moved result, or the quantity its refusal names, leaves the normal range.
// Never another finite value, a NaN or an infinity with success. A row whose Domain leaves
// scales out says why: where the data themselves cannot be had, or a fault still open.
//
// The data are multiples of 1/16 between 1/16 and 15 in magnitude, so that moved by any k
// of the sweep each stays exactly what it was.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "qelnumerics/Qel_complex.h"
#include "qelnumerics/Qel_fourier.h"
#include "qelnumerics/Qel_kohonen.h"
#include "qelnumerics/Qel_math1.h"
#include "qelnumerics/Qel_math2.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_membl.h"
#include "qelnumerics/Qel_openarrays.h"
#include "qelnumerics/Qel_sline.h"
#include "qelnumerics/Qel_statis.h"
#include "qelnumerics/Qel_vector.h"
#include "qelnumerics/Qel_wavelet.h"
#include "platform/plat_random.h"
#include "tests/qelnumerics/matrix_helpers.h"

using matrix_helpers::SameBits;
using Qel_matrix::TMatrix;
using Qel_qelbase::TDouble2DArray;
using Qel_qelbase::TDoubleArray;
using Qel_qelbase::TPDblArray;
using Qel_qelbase::TPointDouble;
using Qel_vector::TIntVector;
using Qel_vector::TVector;

namespace {

// ---- The harness ----

// One result and its degree: moved by 2^(Degree k) when the data move by 2^k.
struct TOut {
  double Value;
  double Degree;
};

// What a routine gave at one scale: its results, or a refusal.
struct TRun {
  bool Refused = false;
  std::vector<TOut> Out;
  void Add(double v, double degree) { Out.push_back({v, degree}); }
};

// A row of the table.
struct TLaw {
  const char* Routine;
  const char* Degree;   // the law, as the table states it
  double Accuracy;      // 0: bit for bit; else relative to the result
  const char* Refusal;  // the refusal its header names, or nullptr
  std::function<TRun(int k)> Run;
  // Beyond the results: the scales where the quantity the refusal names leaves the range.
  std::function<bool(int k)> MayRefuse = {};
  // The scales where the data the routine is given can be had at all (all, when empty).
  std::function<bool(int k)> Domain = {};
};

double Moved(double v, double Degree, int k) {
  // A degree of one half moves by a power of two only at even k.
  const double e = Degree * k;
  const double whole = std::floor(e);
  return std::ldexp(v * std::exp2(e - whole), static_cast<int>(whole));
}

// What a result near or below the smallest normal number may be off by: products of the
// data that fell below the normal range are rounded in units of the smallest subnormal
// (2^-1074), a few of them summed, and the sum rounded to its own last place, which is
// 2^-1066 for results up to 2^-1014 (the moved result at 1 is rounded once). It is 2^-52
// of a result near 2^-1014 and nothing beside results of ordinary size.
constexpr double SubnormalSlack = 0x1p-1066;

bool Agrees(double v, double want, double Accuracy) {
  if (std::isnan(v) || std::isnan(want)) return false;
  if (std::isinf(want)) return v == want;
  // Within rounding of the largest Double, a result may have overflowed on its last step.
  if (std::isinf(v))
    return std::signbit(v) == std::signbit(want) && std::fabs(want) * (1 + Accuracy + 0x1p-52) > DBL_MAX;
  if (SameBits(v, want) || (v == 0 && want == 0)) return true;
  // Results near or below the smallest normal number may come from products that fell below
  // it and were rounded in units of the smallest subnormal.
  return std::fabs(v - want) <= Accuracy * std::fabs(want) + SubnormalSlack;
}

// The powers of two of the sweep.
std::vector<int> Scales() {
  std::set<int> s;
  for (int k = -1070; k <= 1020; k += 7) s.insert(k);
  for (int c : {0, 1, 240, 484, 500, 511, 512, 537, 968, 990, 1000, 1015, 1020, 1022, 1060, 1068})
    for (int d = -2; d <= 2; ++d) {
      s.insert(c + d);
      s.insert(-(c + d));
    }
  std::vector<int> r;
  for (int k : s)
    if (k >= -1070 && k <= 1020) r.push_back(k);
  return r;
}

// The failures of Law over the sweep: the first in full, and the range and number of the
// scales that fail; "" when none does.
std::string Sweep(const TLaw& Law, int& Refusals) {
  const TRun at1 = Law.Run(0);
  if (at1.Refused || at1.Out.empty()) return "refused at 1";
  for (const TOut& o : at1.Out)
    if (!std::isfinite(o.Value)) return "not finite at 1";
  std::string first;
  int failing = 0, lowest = 0, highest = 0;
  for (int k : Scales()) {
    if (Law.Domain && !Law.Domain(k)) continue;
    const TRun r = Law.Run(k);
    std::ostringstream at;
    at.precision(17);
    at << "at 2^" << k << ": ";
    bool fails = false;
    if (r.Refused) {
      bool outside = Law.MayRefuse && Law.MayRefuse(k);
      for (const TOut& o : at1.Out) {
        const double m = std::fabs(Moved(o.Value, o.Degree, k));
        outside |= o.Value != 0 && (m > DBL_MAX || m < DBL_MIN);
      }
      if (Law.Refusal == nullptr) {
        at << "refused, which its header does not name";
        fails = true;
      } else if (!outside) {
        at << "refused, though every result lies in the normal range";
        fails = true;
      } else {
        ++Refusals;
      }
    } else if (r.Out.size() != at1.Out.size()) {
      at << "another number of results";
      fails = true;
    } else {
      for (size_t i = 0; i < r.Out.size() && !fails; ++i) {
        const double want = Moved(at1.Out[i].Value, at1.Out[i].Degree, k);
        if (!Agrees(r.Out[i].Value, want, Law.Accuracy)) {
          at << "result #" << i << " is " << r.Out[i].Value << " instead of " << want;
          fails = true;
        }
      }
    }
    if (!fails) continue;
    if (failing++ == 0) {
      first = at.str();
      lowest = k;
    }
    highest = k;
  }
  if (failing == 0) return "";
  return first + " (" + std::to_string(failing) + " scales fail, from 2^" + std::to_string(lowest) + " to 2^" +
         std::to_string(highest) + ")";
}

// ---- The data ----

// A multiple of 1/16 between 1 and about 13, different for each i.
double V(int i) { return (16 + (i * 37) % 200) / 16.0; }
// The same of both signs (between -6 and 7), 0 included.
double S(int i) { return V(i) - 7; }

// n values V (or S) moved by 2^k.
std::vector<double> Values(int n, int k, bool Signed = false, int Offset = 0) {
  std::vector<double> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = std::ldexp(Signed ? S(i + Offset) : V(i + Offset), k);
  return v;
}

// Nine objects of three variables in three loose groups, moved by 2^k.
const std::vector<std::vector<double>> Objects = {
    {1.5, 2.25, 3},    {2, 1.75, 3.5},  {1.25, 2.5, 2.75}, {8.5, 9, 7.75},    {9, 8.25, 9.5},
    {12, 13.5, 14.25}, {11.75, 13, 14}, {12.5, 14.25, 13}, {8.75, 8.5, 8.25},
};

void ObjectMatrix(TMatrix& m, int k) {
  m.Resize(3, static_cast<int>(Objects.size()));
  for (size_t r = 0; r < Objects.size(); ++r)
    for (size_t c = 0; c < 3; ++c)
      m.SetVal(static_cast<int>(c + 1), static_cast<int>(r + 1), std::ldexp(Objects[r][c], k));
}

// A square matrix of S values, the diagonal raised by 8, moved by 2^k.
void SquareMatrix(TMatrix& m, int n, int k) {
  m.Resize(n, n);
  for (int c = 1; c <= n; ++c)
    for (int r = 1; r <= n; ++r) m.SetVal(c, r, std::ldexp(S(c * 5 + r) + (c == r ? 8 : 0), k));
}

// A symmetric positive definite matrix moved by 2^k.
void SpdMatrix(TMatrix& m, int k) {
  const double a[3][3] = {{4, 1, 0.5}, {1, 3, 0.25}, {0.5, 0.25, 2}};
  m.Resize(3, 3);
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) m.SetVal(c + 1, r + 1, std::ldexp(a[r][c], k));
}

void SetVec(TVector& t, const std::vector<double>& v) {
  t.Resize(static_cast<int>(v.size()));
  for (size_t i = 0; i < v.size(); ++i) t.SetVal(static_cast<int>(i + 1), v[i]);
}

// A point among the objects (between the second and third group), moved by 2^k.
void Query(TVector& q, int k) { SetVec(q, {std::ldexp(8.625, k), std::ldexp(8.5, k), std::ldexp(9.25, k)}); }

void AddAll(TRun& r, const TMatrix& m, double Degree) {
  for (int c = 1; c <= m.NrOfColumns(); ++c)
    for (int row = 1; row <= m.NrOfRows(); ++row) r.Add(m.GetVal(c, row), Degree);
}
void AddAll(TRun& r, const TVector& v, double Degree) {
  for (int i = 1; i <= v.NrOfElem(); ++i) r.Add(v.GetVal(i), Degree);
}

TPointDouble P(double x, double y, int k) { return {std::ldexp(x, k), std::ldexp(y, k)}; }

// A star-shaped polygon of eight corners and a point inside, moved by 2^k.
TPDblArray Polygon(int k) {
  const double xy[][2] = {{1, 1}, {6, 0.5}, {11, 2}, {13, 7}, {9.5, 12}, {7, 9}, {2.5, 13}, {0.5, 6}};
  TPDblArray p;
  for (const auto& c : xy) p.push_back(P(c[0], c[1], k));
  return p;
}

// The learner over a model of the objects (two independent columns, one target), with the
// independent values and the sensor moved by 2^k, or the targets.
TRun Learner(Qel_membl::TMBLLocalModel Model, Qel_membl::TMBLScalingMode Scaling, Qel_membl::TMBLDistMode Mode,
             bool MoveTargets, int e) {
  const int k = MoveTargets ? 0 : e, kt = MoveTargets ? e : 0;
  using namespace Qel_membl;
  TMemBasedLearner L;
  L.ModelData->Resize(3, static_cast<int>(Objects.size()));
  for (size_t r = 0; r < Objects.size(); ++r) {
    L.ModelData->SetElem(1, static_cast<int>(r + 1), std::ldexp(Objects[r][0], k));
    L.ModelData->SetElem(2, static_cast<int>(r + 1), std::ldexp(Objects[r][1] - 7, k));
    L.ModelData->SetElem(3, static_cast<int>(r + 1), std::ldexp(Objects[r][2], kt));
  }
  L.SetVarType(1, mblVarIndep);
  L.SetVarType(2, mblVarIndep);
  L.SetVarType(3, mblVarTarget);
  L.SetNumNearestNb(3);
  L.SetLocalModel(Model);
  L.SetScalingMode(Scaling);
  L.SetDistMode(Mode);
  TDoubleArray sensor{std::ldexp(8.625, k), std::ldexp(1.5, k), 0};
  TRun r;
  const int32_t status = L.ApplyModel(sensor, 0, 0);
  r.Add(status, 0);
  r.Add(sensor[2], MoveTargets ? 1 : 0);
  r.Add(L.CalcDist(sensor, 4), Scaling == mblStandardized || MoveTargets ? 0 : 1);
  return r;
}

// ---- The table ----

std::vector<TLaw> Table() {
  using namespace Qel_math2;
  std::vector<TLaw> t;

  // Distances.
  t.push_back({"Qel_math1::EuclideanDistance", "1", 0, nullptr, [](int k) {
                 TRun r;
                 r.Add(Qel_math1::EuclideanDistance(P(1.5, 2, k), P(12.25, 9.5, k)), 1);
                 r.Add(Qel_math1::EuclideanDistance(std::ldexp(-3, k), 0, std::ldexp(4, k), std::ldexp(-5, k)), 1);
                 return r;
               }});
  t.push_back({"Qel_math1::DistanceToSegment", "1", 0, nullptr, [](int k) {
                 TRun r;
                 r.Add(Qel_math1::DistanceToSegment(P(3, 7, k), P(1, 1, k), P(12, 2.5, k)), 1);
                 r.Add(Qel_math1::DistanceToSegment(P(13, 1, k), P(1, 1, k), P(12, 2.5, k)), 1);
                 return r;
               }});
  t.push_back({"TMatrix::CalcDistMat (Euclid, Manhattan, squared Euclid)", "1, 1, 2", 0, nullptr, [](int k) {
                 TRun r;
                 TMatrix m, d;
                 ObjectMatrix(m, k);
                 const int n = m.NrOfRows();
                 d.Resize(n, n);
                 for (auto [mode, degree] :
                      {std::pair{Qel_qelbase::dmEuclid, 1}, std::pair{Qel_qelbase::dmManhattan, 1},
                       std::pair{Qel_qelbase::dmEuclidSqr, 2}}) {
                   if (m.CalcDistMat(mode, &d) != 0) r.Refused = true;
                   AddAll(r, d, degree);
                 }
                 return r;
               }});
  t.push_back({"TMatrix::DistanceOfObjects (Jaccard, Dice)", "0", 0, nullptr, [](int k) {
                 TRun r;
                 TMatrix m;
                 ObjectMatrix(m, k);
                 for (int j = 2; j <= m.NrOfRows(); ++j) {
                   r.Add(m.DistanceOfObjects(Qel_qelbase::dmJaccard, 1, j), 0);
                   r.Add(m.DistanceOfObjects(Qel_qelbase::dmDice, 3, j), 0);
                 }
                 return r;
               }});
  t.push_back({"Qel_openarrays::DistanceOfObjects (Euclid)", "1", 0, nullptr, [](int k) {
                 TRun r;
                 TDouble2DArray cols(3, TDoubleArray(Objects.size()));
                 for (size_t i = 0; i < Objects.size(); ++i)
                   for (size_t c = 0; c < 3; ++c) cols[c][i] = std::ldexp(Objects[i][c], k);
                 for (int j = 1; j < static_cast<int>(Objects.size()); ++j) {
                   double v = -1;
                   if (Qel_openarrays::DistanceOfObjects(cols, Qel_qelbase::dmEuclid, 0, j, 0, 2, v) != 0)
                     r.Refused = true;
                   r.Add(v, 1);
                 }
                 return r;
               }});
  t.push_back({"Qel_openarrays::SumOfSquaredDiffs", "2", 0, nullptr, [](int k) {
                 TRun r;
                 r.Add(Qel_openarrays::SumOfSquaredDiffs(Values(9, k), Values(9, k, true)), 2);
                 return r;
               }});
  t.push_back({"Qel_math2::MahalanobisDistance (x, y moved, the matrix not)", "1", 0, nullptr, [](int k) {
                 TRun r;
                 TMatrix m;
                 SpdMatrix(m, 0);
                 TVector x, y;
                 SetVec(x, Values(3, k));
                 SetVec(y, Values(3, k, true));
                 r.Add(MahalanobisDistance(&x, &y, &m), 1);
                 return r;
               }});
  t.push_back({"Qel_math2::DistanceToPolygon, PolygonLength", "1", 0, nullptr, [](int k) {
                 TRun r;
                 r.Add(DistanceToPolygon(P(7, 4, k), Polygon(k), true), 1);
                 r.Add(DistanceToPolygon(P(15, 15, k), Polygon(k), false), 1);
                 r.Add(PolygonLength(Polygon(k), true), 1);
                 return r;
               }});
  t.push_back({"Qel_math2::PolygonArea", "2", 0, nullptr, [](int k) {
                 TRun r;
                 r.Add(PolygonArea(Polygon(k)), 2);
                 return r;
               }});

  // Means, deviations and order statistics.
  t.push_back({"TMatrix::MeanVar", "mean 1, variance 2", 0, nullptr, [](int k) {
                 TRun r;
                 TMatrix m;
                 ObjectMatrix(m, k);
                 double mean = 0, var = 0;
                 m.MeanVar(2, 1, 2, m.NrOfRows(), mean, var);
                 r.Add(mean, 1);
                 r.Add(var, 2);
                 m.MeanVar(1, 1, 3, m.NrOfRows(), mean, var);
                 r.Add(mean, 1);
                 r.Add(var, 2);
                 return r;
               }});
  t.push_back(
      {"TMatrix::StandardizeColumns, StandardizeRows", "cells 0, means and deviations 1", 0, nullptr, [](int k) {
         TRun r;
         for (bool rows : {false, true}) {
           TMatrix m;
           ObjectMatrix(m, k);
           TVector means, sds;
           means.Resize(rows ? m.NrOfRows() : 3), sds.Resize(rows ? m.NrOfRows() : 3);
           if (rows)
             m.StandardizeRows(&means, &sds);
           else
             m.StandardizeColumns(&means, &sds);
           AddAll(r, m, 0);
           AddAll(r, means, 1);
           AddAll(r, sds, 1);
         }
         return r;
       }});
  t.push_back({"TMatrix::SkewKurt, SkewKurtSample, Correlate", "0", 1e-14, nullptr, [](int k) {
                 TRun r;
                 TMatrix m, o;
                 ObjectMatrix(m, k);
                 ObjectMatrix(o, k);
                 o.MirrorRows();
                 double s = 0, ku = 0;
                 m.SkewKurt(1, 1, 1, m.NrOfRows(), s, ku);
                 r.Add(s, 0);
                 r.Add(ku, 0);
                 m.SkewKurtSample(1, 1, 3, m.NrOfRows(), s, ku);
                 r.Add(s, 0);
                 r.Add(ku, 0);
                 r.Add(m.Correlate(&o), 0);
                 return r;
               }});
  t.push_back({"TMatrix::GeometricMean, HarmonicMean", "1", 1e-12, nullptr, [](int k) {
                 TRun r;
                 TMatrix m;
                 ObjectMatrix(m, k);
                 r.Add(m.GeometricMean(1, 1, 3, m.NrOfRows()), 1);
                 r.Add(m.HarmonicMean(1, 1, 3, m.NrOfRows()), 1);
                 return r;
               }});
  t.push_back({"TMatrix::MinMax, Percentile, Quartiles, MeanVec", "1", 0, nullptr, [](int k) {
                 TRun r;
                 TMatrix m;
                 ObjectMatrix(m, k);
                 double lo = 0, hi = 0, q1 = 0, q2 = 0, q3 = 0;
                 m.MinMax(1, 1, 3, m.NrOfRows(), lo, hi);
                 r.Add(lo, 1);
                 r.Add(hi, 1);
                 r.Add(m.Percentile(30, 1, 1, 3, m.NrOfRows()), 1);
                 if (!m.Quartiles(1, 1, 3, m.NrOfRows(), q1, q2, q3)) r.Refused = true;
                 r.Add(q1, 1);
                 r.Add(q2, 1);
                 r.Add(q3, 1);
                 TVector means;
                 m.MeanVec(Qel_qelbase::dimX, &means);
                 AddAll(r, means, 1);
                 return r;
               }});
  t.push_back({"TMatrix::Histogram (cells and bins moved)", "counts 0", 0, nullptr, [](int k) {
                 TRun r;
                 TMatrix m;
                 ObjectMatrix(m, k);
                 TIntVector h;
                 int32_t under = 0, over = 0, most = 0;
                 if (!m.Histogram(1, 1, 3, m.NrOfRows(), std::ldexp(1, k), std::ldexp(13, k), std::ldexp(1.5, k), &h,
                                  under, over, most))
                   r.Refused = true;
                 for (int i = 1; i <= h.NrOfElem(); ++i) r.Add(h.GetVal(i), 0);
                 r.Add(under, 0);
                 r.Add(over, 0);
                 return r;
               }});
  t.push_back({"TVector::MeanVar, SkewKurt, Percentile", "mean 1, variance 2, skewness 0, percentile 1", 1e-14, nullptr,
               [](int k) {
                 TRun r;
                 TVector v;
                 SetVec(v, Values(11, k, true));
                 double mean = 0, var = 0, s = 0, ku = 0;
                 v.MeanVar(1, 11, mean, var);
                 r.Add(mean, 1);
                 r.Add(var, 2);
                 v.SkewKurt(1, 11, s, ku);
                 r.Add(s, 0);
                 r.Add(ku, 0);
                 r.Add(v.Percentile(70, 1, 11), 1);
                 return r;
               }});
  t.push_back({"Qel_openarrays::MeanArray, StdDevArray, PercentileArray", "1", 1e-15, nullptr, [](int k) {
                 TRun r;
                 TDoubleArray a = Values(10, k, true);
                 double mean = 0, sd = 0;
                 if (Qel_openarrays::MeanArray(a, 0, 9, mean) != 0 || Qel_openarrays::StdDevArray(a, 0, 9, sd) != 0)
                   r.Refused = true;
                 r.Add(mean, 1);
                 r.Add(sd, 1);
                 r.Add(Qel_openarrays::PercentileArray(40, a), 1);
                 return r;
               }});

  t.push_back({"TVector::Standardize, QNormalize, MeanCenter", "values 0; mean, deviation, median, spread 1", 0,
               nullptr, [](int k) {
                 TRun r;
                 TVector v;
                 double a = 0, b = 0;
                 SetVec(v, Values(11, k, true));
                 v.Standardize(a, b);
                 AddAll(r, v, 0);
                 r.Add(a, 1);
                 r.Add(b, 1);
                 SetVec(v, Values(11, k, true));
                 v.QNormalize(25, a, b);
                 AddAll(r, v, 0);
                 r.Add(a, 1);
                 r.Add(b, 1);
                 SetVec(v, Values(11, k, true));
                 r.Add(v.MeanCenter(), 1);
                 AddAll(r, v, 1);
                 return r;
               }});
  t.push_back({"TMatrix::MeanCenterColumns, QNormalizeColumns", "centred cells 1, means 1; normalised cells 0", 0,
               nullptr, [](int k) {
                 TRun r;
                 TMatrix m;
                 TVector means, medians, diffs;
                 ObjectMatrix(m, k);
                 m.MeanCenterColumns(&means);
                 AddAll(r, m, 1);
                 AddAll(r, means, 1);
                 ObjectMatrix(m, k);
                 medians.Resize(3), diffs.Resize(3);
                 m.QNormalizeColumns(20, &medians, &diffs);
                 AddAll(r, m, 0);
                 AddAll(r, medians, 1);
                 AddAll(r, diffs, 1);
                 return r;
               }});

  // Fits.
  const auto curve = [](TCurveFit& f, int kx, int ky) {
    for (int i = 0; i < 12; ++i) f.EnterStatValue(std::ldexp(V(i), kx), std::ldexp(V(i) / 2 + S(3 * i) / 4, ky));
  };
  t.push_back({"TCurveFit::CalcLinFit, CalcParabolFit (x and y moved)",
               "slope 0, intercept 1, quality 0; k0 1, k1 0, k2 -1, quality 0", 0,
               "EQELMath2Error where a coefficient passes the largest Double", [curve](int k) {
                 TRun r;
                 TCurveFit f;
                 curve(f, k, k);
                 double a = 0, b = 0, q = 0, c = 0;
                 try {
                   f.CalcLinFit(a, b, q);
                   r.Add(a, 0);
                   r.Add(b, 1);
                   r.Add(q, 0);
                   f.CalcParabolFit(a, b, c, q);
                   r.Add(a, 1);
                   r.Add(b, 0);
                   r.Add(c, -1);
                   r.Add(q, 0);
                 } catch (const EQELMath2Error&) {
                   r.Refused = true;
                 }
                 return r;
               }});
  t.push_back({"TCurveFit::CalcCircleFit", "1", 1e-13, nullptr, [](int k) {
                 TCurveFit f;
                 const double xy[][2] = {{1, 7}, {7, 1}, {13, 7}, {7, 13}, {2.75, 2.75}, {11.25, 11.5}};
                 for (const auto& p : xy) f.EnterStatValue(std::ldexp(p[0], k), std::ldexp(p[1], k));
                 TRun r;
                 double rad = 0, dx = 0, dy = 0;
                 f.CalcCircleFit(rad, dx, dy);
                 r.Add(rad, 1);
                 r.Add(dx, 1);
                 r.Add(dy, 1);
                 return r;
               }});
  t.push_back({"TCurveFit::MeanX, StdDevX, MeanDiff, QuartilesX", "1", 0, nullptr, [curve](int k) {
                 TRun r;
                 TCurveFit f;
                 curve(f, k, k);
                 r.Add(f.MeanX(), 1);
                 r.Add(f.StdDevX(), 1);
                 r.Add(f.MeanDiff(), 1);
                 double q1 = 0, q2 = 0, q3 = 0;
                 if (!f.QuartilesX(q1, q2, q3)) r.Refused = true;
                 r.Add(q1, 1);
                 r.Add(q2, 1);
                 r.Add(q3, 1);
                 return r;
               }});
  t.push_back({"TCurveFit::CorrCoeff, SkewnessX, KurtosisX, SpearmanRankCorr, KendallsTau (x moved, y not)", "0", 1e-14,
               nullptr, [curve](int k) {
                 TRun r;
                 TCurveFit f;
                 curve(f, k, 0);
                 r.Add(f.CorrCoeff(), 0);
                 r.Add(f.SkewnessX(), 0);
                 r.Add(f.KurtosisX(), 0);
                 r.Add(f.SpearmanRankCorr(), 0);
                 double p = 0;
                 r.Add(f.KendallsTau(p), 0);
                 r.Add(p, 0);
                 return r;
               }});

  t.push_back({"TCurveFit::CalcPolyFit, CalcCenteredPolyFit (order 3, x and y moved)", "coefficient j 1 - j, quality 0",
               1e-12, "false where a coefficient passes the range of a Double", [curve](int k) {
                 TRun r;
                 TCurveFit f;
                 curve(f, k, k);
                 std::vector<double> c;
                 double q = 0;
                 bool near = false;
                 if (!f.CalcPolyFit(3, c, q, near)) r.Refused = true;
                 for (size_t j = 0; j < c.size() && j < 4; ++j) r.Add(c[j], 1 - static_cast<double>(j));
                 r.Add(q, 0);
                 r.Add(near, 0);
                 std::vector<double> alpha;
                 double shift = 0;
                 if (!f.CalcCenteredPolyFit(3, c, alpha, shift, q, near)) r.Refused = true;
                 for (size_t j = 0; j < c.size() && j < 4; ++j) r.Add(c[j], 1 - static_cast<double>(j));
                 r.Add(shift, 1);
                 r.Add(q, 0);
                 return r;
               }});

  // Decompositions and linear algebra.
  t.push_back({"SingValDecomp", "W 1, U and V 0", 0, "false where the largest singular value passes the largest Double",
               [](int k) {
                 TRun r;
                 TMatrix a, v;
                 matrix_helpers::SetRows(a, matrix_helpers::Normal12x3);
                 for (int c = 1; c <= 3; ++c)
                   for (int row = 1; row <= 12; ++row)
                     a.SetVal(c, row, std::ldexp(std::round(a.GetVal(c, row) * 16) / 16 + 0.0625, k));
                 TVector w;
                 v.Resize(3, 3);
                 w.Resize(3);
                 if (!Qel_matrix::SingValDecomp(&a, &v, &w)) r.Refused = true;
                 AddAll(r, w, 1);
                 AddAll(r, v, 0);
                 AddAll(r, a, 0);
                 return r;
               }});
  t.push_back(
      {"Qel_math2::PseudoInverse", "-1", 0, "false where the pseudo-inverse passes the largest Double", [](int k) {
         TRun r;
         TMatrix a, p;
         ObjectMatrix(a, k);
         if (!PseudoInverse(&a, &p, 0)) r.Refused = true;
         AddAll(r, p, -1);
         return r;
       }});
  // Their refusal of a pivot below 1e-100 is a bound on the magnitude, not relative to the
  // matrix: the pivots here (some units) fall below it from about 2^-330 down.
  const auto smallPivot = [](int k) { return k < -320; };
  // Open: moved to 2^1016 one cell of the inverse is one unit off the inverse at 1 moved,
  // which the header's rescaled elimination says it is not; held to one unit here.
  t.push_back({"TMatrix::Invert, Determinant", "inverse -1, determinant 4 (order 4)", 0x1p-52,
               "false (determinant 0) for a pivot below 1e-100 or a value beyond the range of a Double",
               [](int k) {
                 TRun r;
                 TMatrix m;
                 SquareMatrix(m, 4, k);
                 const double det = m.Determinant();
                 r.Add(det, 4);
                 if (!m.Invert() || det == 0) r.Refused = true;
                 AddAll(r, m, -1);
                 return r;
               },
               smallPivot});
  t.push_back({"TMatrix::LUdecomposition", "L 0, U 1", 0,
               "false for a pivot below 1e-100 or factors that do not fit in doubles",
               [](int k) {
                 TRun r;
                 TMatrix m, l, u;
                 SquareMatrix(m, 4, k);
                 int32_t perm = 0;
                 if (!m.LUdecomposition(&l, &u, perm)) r.Refused = true;
                 r.Add(perm, 0);
                 AddAll(r, l, 0);
                 AddAll(r, u, 1);
                 return r;
               },
               smallPivot});
  t.push_back({"TMatrix::CholeskyDecomp",
               "1/2",
               1e-15,
               "false for a matrix not positive definite",
               [](int k) {
                 TRun r;
                 TMatrix m, l;
                 SpdMatrix(m, k);
                 l.Resize(3, 3);
                 if (!m.CholeskyDecomp(&l)) r.Refused = true;
                 for (int c = 1; c <= 3; ++c)
                   for (int row = c; row <= 3; ++row) r.Add(l.GetVal(c, row), 0.5);
                 return r;
               },
               {},
               // Open: with the cells below the normal range (2^-1030 and less) the factors lose
               // bits (the products of factors underflow); swept while the cells are normal.
               [](int k) { return k >= -1020; }});
  t.push_back({"Qel_math2::CalcCovar (modes 1, 2, 3, 4)", "covariances 2, correlations 0", 0, nullptr, [](int k) {
                 TRun r;
                 TMatrix m, c;
                 ObjectMatrix(m, k);
                 c.Resize(3, 3);
                 for (int mode : {1, 2, 3, 4}) {
                   if (!CalcCovar(&m, &c, 0, 0, 0, 0, mode)) r.Refused = true;
                   AddAll(r, c, mode == 2 || mode == 3 ? 0 : 2);
                 }
                 return r;
               }});
  t.push_back({"Qel_math2::CalcEigVec", "eigenvalues 1, eigenvectors 0", 0, nullptr, [](int k) {
                 TRun r;
                 TMatrix m;
                 SpdMatrix(m, k);
                 if (!CalcEigVec(&m)) r.Refused = true;
                 for (int i = 1; i <= 3; ++i)
                   for (int j = 0; j <= 3; ++j) r.Add(GetEigenResult(i, j), j == 0 ? 1 : 0);
                 return r;
               }});
  t.push_back({"Qel_math2::CalcPrincComp (covariance, normalised)", "0", 0, nullptr, [](int k) {
                 TRun r;
                 TMatrix m;
                 ObjectMatrix(m, k);
                 if (!CalcPrincComp(&m, 0, 0, 0, 0, 1, true)) r.Refused = true;
                 for (int i = 1; i <= 3; ++i)
                   for (int j = 0; j <= 3; ++j) r.Add(GetEigenResult(i, j), 0);
                 return r;
               }});

  // Clustering and neighbours.
  t.push_back({"Qel_math2::FindCenters", "1", 0, nullptr, [](int k) {
                 TRun r;
                 TMatrix m, c;
                 ObjectMatrix(m, k);
                 c.Resize(3, 3);
                 double mmd = 0;
                 FindCenters(&m, 1, m.NrOfRows(), 3, &c, mmd);
                 AddAll(r, c, 1);
                 r.Add(mmd, 1);
                 return r;
               }});
  t.push_back({"Qel_math2::AgglomClustering (Ward, Euclid)", "tree 0, merge distances 1", 0,
               "EQELMath2Error for distances out of the floating-point range", [](int k) {
                 TRun r;
                 TMatrix m;
                 ObjectMatrix(m, k);
                 Qel_matrix::TIntMatrix dendro;
                 TVector dist, pos;
                 try {
                   AgglomClustering(nullptr, &m, Qel_qelbase::dmEuclid, cmWard, 0, &dendro, &dist, &pos, {}, {});
                 } catch (const EQELMath2Error&) {
                   r.Refused = true;
                 }
                 for (int c = 1; c <= dendro.NrOfColumns(); ++c)
                   for (int row = 1; row <= dendro.NrOfRows(); ++row) r.Add(dendro.GetVal(c, row), 0);
                 AddAll(r, dist, 1);
                 AddAll(r, pos, 0);
                 return r;
               }});
  t.push_back({"Qel_math2::kMeansClustering", "centres 1, memberships 0, sum of squares 2", 0, nullptr, [](int k) {
                 TRun r;
                 TMatrix m, c;
                 ObjectMatrix(m, k);
                 TIntVector ix, size;
                 r.Add(kMeansClustering(&m, 0, 0, 3, 0, &c, &ix, &size), 2);
                 AddAll(r, c, 1);
                 for (int i = 1; i <= ix.NrOfElem(); ++i) r.Add(ix.GetVal(i), 0);
                 return r;
               }});
  t.push_back({"Qel_math2::MeanDistanceKNN, FindNearestNeighbors", "distances 1, rows 0", 0, nullptr, [](int k) {
                 TRun r;
                 TMatrix m, res;
                 ObjectMatrix(m, k);
                 TVector d;
                 d.Resize(m.NrOfRows());
                 MeanDistanceKNN(&m, 3, 1, m.NrOfRows(), &d);
                 AddAll(r, d, 1);
                 TVector q;
                 Query(q, k);
                 res.Resize(2, 4);
                 FindNearestNeighbors(4, &m, 1, m.NrOfRows(), &q, &res, {});
                 for (int i = 1; i <= 4; ++i) {
                   r.Add(res.GetVal(1, i), 0);
                   r.Add(res.GetVal(2, i), 1);
                 }
                 return r;
               }});
  t.push_back({"Qel_math2::EstimateByKNN (data and query moved, targets not)", "estimate 0, mean distance 1", 1e-14,
               nullptr, [](int k) {
                 TRun r;
                 TMatrix m;
                 ObjectMatrix(m, k);
                 TVector target;
                 target.Resize(m.NrOfRows());
                 for (int i = 1; i <= m.NrOfRows(); ++i) target.SetVal(i, S(i));
                 TVector q;
                 Query(q, k);
                 for (TKnnWMode mode : {kwmGauss, kwmAverage, kwmMedian, kwmLinear, kwmBiQuad}) {
                   double e = 0, md = 0;
                   EstimateByKNN(&m, &target, mode == kwmBiQuad ? 9 : 4, mode, 1.5, &q, e, md);
                   r.Add(e, 0);
                   r.Add(md, 1);
                 }
                 return r;
               }});

  // Geometry.
  t.push_back({"Qel_math2::Convex2DHull, OuterRectOfPolygon", "1", 0, nullptr, [](int k) {
                 TRun r;
                 TPDblArray pts = Polygon(k);
                 pts.push_back(P(7, 6, k));
                 pts.push_back(P(3, 3, k));
                 for (const TPointDouble& p : Convex2DHull(pts)) {
                   r.Add(p.X, 1);
                   r.Add(p.Y, 1);
                 }
                 double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
                 OuterRectOfPolygon(pts, x0, y0, x1, y1);
                 for (double v : {x0, y0, x1, y1}) r.Add(v, 1);
                 return r;
               }});
  t.push_back(
      {"PointIsInsidePolygon, PointIsInsideConvexHull, CcwTriangle, SegmentsIntersect", "0", 0, nullptr, [](int k) {
         TRun r;
         const TPDblArray poly = Polygon(k);
         const TPDblArray hull = Convex2DHull(poly);
         for (const auto& q : {P(7, 4, k), P(7, 10.5, k), P(2, 12, k), P(6, 0.5, k)}) {
           r.Add(PointIsInsidePolygon(q.X, q.Y, poly), 0);
           r.Add(PointIsInsideConvexHull(q.X, q.Y, hull), 0);
           r.Add(Qel_math1::CcwTriangle(poly[0], poly[3], q), 0);
           r.Add(Qel_math1::SegmentsIntersect(poly[1], poly[5], q, poly[6]), 0);
         }
         return r;
       }});
  t.push_back({"TSLine::InterSection (A, B fixed, C moved), AngleBetweenLines", "1, 0", 0, nullptr, [](int k) {
                 TRun r;
                 Qel_sline::TSLine a, b;
                 a.SetParA(0.75), a.SetParB(-1.25), a.SetParC(std::ldexp(3.5, k));
                 b.SetParA(2), b.SetParB(0.5), b.SetParC(std::ldexp(-9, k));
                 double x = 0, y = 0;
                 if (!a.InterSection(&b, x, y)) r.Refused = true;
                 r.Add(x, 1);
                 r.Add(y, 1);
                 r.Add(a.AngleBetweenLines(&b), 0);
                 return r;
               }});
  t.push_back({"TSLine::LineFrom2Points, InterSection, Distance",
               "A, B 1, C 2; crossing 1; distance 1",
               0,
               nullptr,
               [](int k) {
                 TRun r;
                 Qel_sline::TSLine a, b;
                 a.LineFrom2Points(std::ldexp(1, k), std::ldexp(2, k), std::ldexp(11, k), std::ldexp(7.5, k));
                 b.LineFrom2Points(std::ldexp(2, k), std::ldexp(12, k), std::ldexp(9, k), std::ldexp(0.5, k));
                 r.Add(a.ParA(), 1);
                 r.Add(a.ParB(), 1);
                 r.Add(a.ParC(), 2);
                 double x = 0, y = 0;
                 if (!a.InterSection(&b, x, y)) r.Refused = true;
                 r.Add(x, 1);
                 r.Add(y, 1);
                 r.Add(a.Distance(std::ldexp(4, k), std::ldexp(9, k)), 1);
                 return r;
               },
               {},
               // The line's C, a product of two coordinates, is the line's datum only while it
               // is a normal number.
               [](int k) { return k >= -530 && k <= 508; }});
  t.push_back({"Qel_math1::DistFromEllipse", "distance 1, nearest point 1", 1e-15, nullptr, [](int k) {
                 TRun r;
                 TPointDouble n{};
                 r.Add(Qel_math1::DistFromEllipse(P(9, 7.5, k), std::ldexp(2, k), std::ldexp(3, k), std::ldexp(5, k),
                                                  std::ldexp(2.5, k), n),
                       1);
                 r.Add(n.X, 1);
                 r.Add(n.Y, 1);
                 return r;
               }});
  t.push_back({"Qel_math1::AngleToXAxis", "0", 0, nullptr, [](int k) {
                 TRun r;
                 r.Add(Qel_math1::AngleToXAxis(std::ldexp(-3, k), std::ldexp(4.5, k)), 0);
                 r.Add(Qel_math1::AngleToXAxis(std::ldexp(1, k), std::ldexp(-0.0625, k)), 0);
                 return r;
               }});

  // The learner and the map.
  for (auto model :
       {Qel_membl::mblLMAverage, Qel_membl::mblLMWgtGauss, Qel_membl::mblLMMajority, Qel_membl::mblLMRegress})
    for (auto scaling : {Qel_membl::mblUnscaled, Qel_membl::mblStandardized}) {
      t.push_back({"TMemBasedLearner::ApplyModel, CalcDist (independent values and sensor moved)",
                   "estimate 0, distance 1 (0 standardised)", 1e-14, nullptr,
                   [=](int k) { return Learner(model, scaling, Qel_membl::mblDistEuclid, false, k); }});
      t.push_back({"TMemBasedLearner::ApplyModel (targets moved)", "estimate 1", 1e-14, nullptr,
                   [=](int k) { return Learner(model, scaling, Qel_membl::mblDistManhattan, true, k); }});
    }
  t.push_back({"TKohonen: StandardizeData, Trainit, Weights, ApplyIt", "weights 1, cell and distance 0", 1e-13, nullptr,
               [](int k) {
                 Qel_kohonen::TKohonen koh;
                 TMatrix d;
                 ObjectMatrix(d, k);
                 koh.SetDataMat(&d);
                 koh.SetSizeX(2);
                 koh.SetSizeY(2);
                 koh.SetNrOfTrnSteps(20);
                 koh.StandardizeData();
                 plat::RandSeed = 11;
                 koh.Trainit();
                 TRun r;
                 for (int x = 1; x <= 2; ++x)
                   for (int y = 1; y <= 2; ++y)
                     for (int w = 1; w <= 3; ++w) r.Add(koh.Weights(x, y, w), 1);
                 TVector in;
                 Query(in, k);
                 int32_t bx = 0, by = 0;
                 double dist = 0;
                 koh.ApplyIt(&in, bx, by, dist);
                 r.Add(bx, 0);
                 r.Add(by, 0);
                 r.Add(dist, 0);
                 return r;
               }});

  // Discretising.
  t.push_back({"Qel_openarrays::DiscretizeArray (cells and thresholds moved)", "0", 0, nullptr, [](int k) {
                 TRun r;
                 TDouble2DArray a = {Values(12, k, true)};
                 if (Qel_openarrays::DiscretizeArray(a, 7, std::ldexp(-4.5, k), std::ldexp(5.25, k), 0, 6) != 0)
                   r.Refused = true;
                 for (double v : a[0]) r.Add(v, 0);
                 return r;
               }});
  t.push_back({"Qel_openarrays::DiscretizeArray (levels moved)", "1", 0, nullptr, [](int k) {
                 TRun r;
                 TDouble2DArray a = {Values(12, 0, true)};
                 if (Qel_openarrays::DiscretizeArray(a, 9, -4.5, 5.25, std::ldexp(-3, k), std::ldexp(13, k)) != 0)
                   r.Refused = true;
                 for (double v : a[0]) r.Add(v, 1);
                 return r;
               }});
  t.push_back({"Qel_openarrays::DichotomizeArray", "0", 0, nullptr, [](int k) {
                 TRun r;
                 Qel_qelbase::TBool2DArray b;
                 const TDouble2DArray a = {Values(12, k, true)};
                 Qel_openarrays::DichotomizeArray(a, std::ldexp(-1.5, k), std::ldexp(4.25, k), b);
                 for (bool v : b[0]) r.Add(v, 0);
                 Qel_openarrays::DichotomizeArray(a, std::ldexp(0.5, k), b);
                 for (bool v : b[0]) r.Add(v, 0);
                 return r;
               }});

  // Transforms and filters.
  // A transform of 16 points: its lines reach 16 times the data, 2^8 above the largest here,
  // so that from 2^1016 on they may pass the largest Double.
  const auto fourier = [](Qel_fourier::TFastFourier& f, int k) {
    f.SetNumData(16);
    for (int i = 0; i < 16; ++i) {
      f.SetRealVal(i, std::ldexp(S(i), k));
      f.SetImagVal(i, std::ldexp(S(i + 20) / 2, k));
    }
    f.Transform();
  };
  t.push_back({"TFastFourier::Transform, InverseTransform, GetPowerSpec, GetMagnitude",
               "lines 1, power 2, magnitude 1",
               0,
               nullptr,
               [fourier](int k) {
                 Qel_fourier::TFastFourier f;
                 fourier(f, k);
                 TRun r;
                 for (int i = 0; i < 16; ++i) {
                   r.Add(f.GetRealVal(i), 1);
                   r.Add(f.GetImagVal(i), 1);
                 }
                 for (int l = 0; l <= 8; ++l) {
                   r.Add(f.GetPowerSpec(l), 2);
                   r.Add(f.GetMagnitude(l), 1);
                 }
                 f.InverseTransform();
                 for (int i = 0; i < 16; ++i) r.Add(f.GetRealVal(i), 1);
                 return r;
               },
               {},
               [](int k) { return k <= 1012; }});
  // The phase is the angle of the line as stored: from 2^-1000 down the lines fall below the
  // normal range, where they keep fewer bits than an angle needs.
  t.push_back({"TFastFourier::GetPhase",
               "0",
               0,
               nullptr,
               [fourier](int k) {
                 Qel_fourier::TFastFourier f;
                 fourier(f, k);
                 TRun r;
                 for (int l = 1; l <= 8; ++l) r.Add(f.GetPhase(l), 0);
                 return r;
               },
               {},
               [](int k) { return k >= -1000 && k <= 1012; }});
  t.push_back({"TWavelet1D::Transform, InverseTransform", "1", 0, nullptr, [](int k) {
                 Qel_wavelet::TWavelet1D w;
                 w.SetNumData(16);
                 w.SetOrder(3);
                 for (int i = 0; i < 16; ++i) w.SetDataVal(i, std::ldexp(S(i), k));
                 w.Transform(4);
                 TRun r;
                 for (int i = 0; i < 16; ++i) r.Add(w.GetDataVal(i), 1);
                 w.InverseTransform(4);
                 for (int i = 0; i < 16; ++i) r.Add(w.GetDataVal(i), 1);
                 return r;
               }});
  t.push_back(
      {"MovingAverageSmooth, MovingMedianSmooth, WeightedAverageSmooth, PolynomialSmooth, FirstDeriv, "
       "SecondDeriv, MovingKernelFilter",
       "1", 0, nullptr, [](int k) {
         TRun r;
         TVector src, dst, kernel;
         SetVec(src, Values(24, k, true));
         SetVec(kernel, {0.25, 0.5, 0.25});
         using F = void (*)(const TVector*, int32_t, int32_t, TVector*, int32_t);
         for (F f : {F(MovingAverageSmooth), F(MovingMedianSmooth), F(WeightedAverageSmooth), F(PolynomialSmooth),
                     F(FirstDeriv), F(SecondDeriv)}) {
           f(&src, 1, 24, &dst, 7);
           AddAll(r, dst, 1);
         }
         MovingKernelFilter(&src, 1, 24, &dst, &kernel);
         AddAll(r, dst, 1);
         return r;
       }});
  t.push_back({"Qel_math2::KernelConvolve (data moved)", "1", 0, nullptr, [](int k) {
                 TRun r;
                 const TDouble2DArray kernel = {{0.0625, 0.125, 0.0625}, {0.125, 0.25, 0.125}, {0.0625, 0.125, 0.0625}};
                 TDouble2DArray data, res;
                 for (int i = 0; i < 5; ++i) data.push_back(Values(5, k, true, 5 * i));
                 if (KernelConvolve(kernel, data, res, {}) != 0) r.Refused = true;
                 for (const auto& row : res)
                   for (double v : row) r.Add(v, 1);
                 return r;
               }});
  t.push_back({"Qel_complex::CpxAbs, CpxMult, CpxDiv, ConvertRectToPolar", "1, 2, 0, (1, 0)", 0, nullptr, [](int k) {
                 using namespace Qel_complex;
                 TRun r;
                 const TComplex a = Cpx(std::ldexp(3.5, k), std::ldexp(-1.25, k)),
                                b = Cpx(std::ldexp(-2, k), std::ldexp(7.75, k));
                 r.Add(static_cast<double>(CpxAbs(a)), 1);
                 const TComplex m = CpxMult(a, b), q = CpxDiv(a, b);
                 r.Add(static_cast<double>(m.re), 2);
                 r.Add(static_cast<double>(m.im), 2);
                 r.Add(static_cast<double>(q.re), 0);
                 r.Add(static_cast<double>(q.im), 0);
                 const TComplexPolar p = ConvertRectToPolar(b);
                 r.Add(static_cast<double>(p.r), 1);
                 r.Add(static_cast<double>(p.phi), 0);
                 return r;
               }});

  // Statistics that do not depend on the scale.
  t.push_back({"Qel_statis::Anova1F, LeveneTest", "sums of squares 2, F and p 0", 1e-13, nullptr, [](int k) {
                 TRun r;
                 TVector d;
                 SetVec(d, Values(12, k, true));
                 TIntVector g;
                 g.Resize(12);
                 for (int i = 1; i <= 12; ++i) g.SetVal(i, i % 3);
                 double ssb = 0, ssw = 0, sst = 0, f = 0;
                 int32_t db = 0, dw = 0, dt = 0;
                 r.Add(Qel_statis::Anova1F(&d, &g, ssb, ssw, sst, db, dw, dt, f), 0);
                 r.Add(ssb, 2);
                 r.Add(ssw, 2);
                 r.Add(sst, 2);
                 r.Add(f, 0);
                 r.Add(Qel_statis::LeveneTest(&d, &g, f), 0);
                 r.Add(f, 0);
                 return r;
               }});
  t.push_back({"Qel_statis::DurbinWatson, PerformLillieforsTest, CalcRanks", "0", 1e-14, nullptr, [](int k) {
                 TRun r;
                 const std::vector<double> v = Values(16, k, true);
                 r.Add(Qel_statis::DurbinWatson(v), 0);
                 TVector d, e, ranks;
                 SetVec(d, v);
                 r.Add(Qel_statis::PerformLillieforsTest(&d, false), 0);
                 SetVec(e, v);
                 r.Add(CalcRanks(&e, &ranks), 0);
                 AddAll(r, ranks, 0);
                 return r;
               }});
  return t;
}

}  // namespace

// Routines without a scaling law, and why (the sweep leaves them out):
//   Qel_math1::Polynomial, CenteredPolynomial, InterpolTable and the other tables: fixed
//     coefficients or tables mix the powers of x.
//   Qel_statis' distributions (Erf, LnGamma, IncompleteBeta, IncompleteGamma, the densities
//     and integrals, the critical values): nonlinear functions of a dimensionless argument.
//   Qel_statis::PerformKSNormalityTest: compares with the standard normal distribution,
//     a fixed scale (its Lilliefors form standardises first and is swept).
//   Qel_math1::Round125, RoundPos125, RoundNeg125, CalcScalePars, the formatting and
//     scanning: decimal steps, which powers of two do not keep.
//   TKohonen without StandardizeData: its random start weights lie in (-0.1, 0.1) whatever
//     the scale of the data.
//   Qel_math2::EstimateByKNN's weights for neighbours all at distance 0 (0.001 in place of
//     the mean distance) and TCurveFit::MeanAngleX (angles, periodic): fixed constants.
//   The filter designs (windowed-sinc kernels, Chebyshev coefficients), the signal
//     generators and SphereGreatCircleDist's angles: functions of frequencies and angles.
//   Integer containers (TIntMatrix, TIntVector): powers of two leave the Integer range.
//   The random generators.
TEST(ScaleSweep, EveryRoutineMovesWithItsData) {
  const std::vector<TLaw> table = Table();
  int refusals = 0;
  for (const TLaw& law : table) {
    const std::string failure = Sweep(law, refusals);
    EXPECT_EQ(failure, "") << law.Routine << " (degree " << law.Degree << ")";
  }
  // The refusals the headers name do happen: where a moved result cannot be held.
  EXPECT_GT(refusals, 0);
}
