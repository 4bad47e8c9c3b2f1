// Qel_math2 clustering beside plain reference code on the same data: k-means of 100000 x 16
// points into 8 clusters, the 10 nearest neighbours of 100 queries among those points
// (all pairs of queries and points), and agglomerative clustering (average linkage) of
// 2000 objects. No library the benchmarks build on offers these, so the references are the
// textbook loops over a row-major copy: Lloyd's iteration, a full scan with a partial sort
// per query, and the O(n³) scan of all live pairs per merge. The data are random (every
// row its own draw around one of 8 random centres). Each benchmark first checks that both
// sides agree: k-means object by object (the same partition) and in its error sum, the
// neighbours pair by pair (row and distance: a scan whose sums are of our kind, each square
// fused where our kernels fuse), the merge heights one by one. The timed references are the
// textbook loops, each square rounded and then added.
//
// k-means and its reference take turns for three rounds, and so do the neighbours' scans;
// the closing table (peers/summary.h) keeps the fastest round of each, so that a load that
// comes and goes on a shared machine falls on both sides alike. The first line names the
// instruction set our kernels run; --isa=avx2 (or sse2) holds them to a lesser one than the
// processor has.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "peers/isa.h"
#include "peers/summary.h"
#include "platform/plat_random.h"
#include "qelnumerics/Qel_math2.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_vector.h"
#include "qelnumerics/internal/pair_sums.h"
#include "qelnumerics/internal/tiles.h"

namespace {

using Qel_matrix::TIntMatrix;
using Qel_matrix::TMatrix;
using Qel_vector::TIntVector;
using Qel_vector::TVector;

constexpr int Rows = 100000;
constexpr int Cols = 16;
constexpr int Clusters = 8;
constexpr int Queries = 100;
constexpr int K = 10;
constexpr int AggN = 2000;

// Points around 8 random centres in [0, 100)^16, each row drawn around a random centre with
// uniform noise of width 20.
TMatrix* MakeData(int rows) {
  auto* d = new TMatrix;  // kept for the whole run
  d->Resize(Cols, rows);
  plat::RandSeed = 4711;
  std::vector<double> centres(static_cast<size_t>(Clusters) * Cols);
  for (double& x : centres) x = 100.0 * plat::Random();
  for (int r = 1; r <= rows; ++r) {
    const int j = plat::Random(Clusters);
    for (int c = 1; c <= Cols; ++c)
      d->SetVal(c, r, centres[static_cast<size_t>(j) * Cols + c - 1] + 20.0 * plat::Random());
  }
  return d;
}
const TMatrix& Data() {
  static const TMatrix* const m = MakeData(Rows);
  return *m;
}
TMatrix& AggData() {
  static TMatrix* const m = MakeData(AggN);
  return *m;
}

std::vector<double> RowMajor(const TMatrix& m) {
  std::vector<double> v(static_cast<size_t>(m.NrOfRows()) * m.NrOfColumns());
  for (int r = 1; r <= m.NrOfRows(); ++r)
    for (int c = 1; c <= m.NrOfColumns(); ++c)
      v[(r - 1) * static_cast<size_t>(m.NrOfColumns()) + c - 1] = m.GetVal(c, r);
  return v;
}

double RefKMeans(const std::vector<double>& x, int n, int p, int k, std::vector<int>& assign) {
  std::vector<double> cen(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(k) * p);
  assign.assign(n, -1);
  for (int pass = 0; pass < 1001; ++pass) {
    bool changed = false;
    for (int i = 0; i < n; ++i) {
      int best = 0;
      double bd = INFINITY;
      for (int j = 0; j < k; ++j) {
        double d = 0;
        for (int c = 0; c < p; ++c) d += (x[i * p + c] - cen[j * p + c]) * (x[i * p + c] - cen[j * p + c]);
        if (d < bd) bd = d, best = j;
      }
      if (best != assign[i]) assign[i] = best, changed = true;
    }
    if (!changed) break;
    std::vector<double> s(static_cast<size_t>(k) * p, 0);
    std::vector<int> cnt(k, 0);
    for (int i = 0; i < n; ++i) {
      ++cnt[assign[i]];
      for (int c = 0; c < p; ++c) s[assign[i] * p + c] += x[i * p + c];
    }
    for (int j = 0; j < k; ++j)
      for (int c = 0; c < p; ++c) cen[j * p + c] = cnt[j] ? s[j * p + c] / cnt[j] : 0;
  }
  double sse = 0;
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < p; ++c)
      sse += (x[i * p + c] - cen[assign[i] * p + c]) * (x[i * p + c] - cen[assign[i] * p + c]);
  return sse;
}

// Ours and the reference give the same partition and error sum (checked once).
bool KMeansAgrees() {
  TMatrix cen;
  TIntVector ix, sz;
  const double sse = Qel_math2::kMeansClustering(&Data(), 0, 0, Clusters, 0, &cen, &ix, &sz);
  std::vector<int> ref;
  const double refSse = RefKMeans(RowMajor(Data()), Rows, Cols, Clusters, ref);
  // Ours renumbers the clusters by size: the same partition means one fixed label per
  // reference cluster.
  std::vector<int> label(Clusters, 0);
  bool same = std::abs(sse - refSse) <= 1e-9 * refSse;
  for (int i = 0; i < Rows && same; ++i) {
    int& l = label[static_cast<size_t>(ref[static_cast<size_t>(i)])];
    if (l == 0) l = ix.GetVal(i + 1);
    same = l == ix.GetVal(i + 1);
  }
  return same;
}

void BM_Qel_kMeans(benchmark::State& state) {
  static const bool same = KMeansAgrees();
  TMatrix cen;
  TIntVector ix, sz;
  if (!same) {
    state.SkipWithError("k-means disagrees with the reference");
    return;
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(Qel_math2::kMeansClustering(&Data(), 0, 0, Clusters, 0, &cen, &ix, &sz));
}

void BM_Ref_kMeans(benchmark::State& state) {
  const std::vector<double> x = RowMajor(Data());
  std::vector<int> assign;
  for (auto _ : state) benchmark::DoNotOptimize(RefKMeans(x, Rows, Cols, Clusters, assign));
}

void QueryVec(int q, TVector& v) {
  v.Resize(Cols);
  for (int c = 1; c <= Cols; ++c) v.SetVal(c, Data().GetVal(c, q * 997 % Rows + 1) + 0.25);
}

// The textbook scan (each square rounded, then added); with Fused each square one fused
// multiply-add, as our distance sums form it where our kernels fuse, for the agreement check.
template <bool Fused = false>
void RefNeighbours(const std::vector<double>& x, const std::vector<double>& q,
                   std::vector<std::pair<double, int>>& out) {
  out.clear();
  for (int r = 0; r < Rows; ++r) {
    double s = 0;
    if constexpr (Fused)
      s = qelnumerics_internal::pair_sums::SquaredDiffs(&x[r * Cols], q.data(), Cols, true);
    else
      for (int c = 0; c < Cols; ++c) s += (x[r * Cols + c] - q[c]) * (x[r * Cols + c] - q[c]);
    out.emplace_back(std::sqrt(s), r + 1);
  }
  // Among equal distances the later row first, as ours.
  std::partial_sort(out.begin(), out.begin() + K, out.end(), [](const auto& a, const auto& b) {
    return a.first < b.first || (a.first == b.first && a.second > b.second);
  });
}

// Ours and the reference find the same rows at the same distances (checked once).
bool NeighboursAgree() {
  TMatrix res;
  res.Resize(2, K);
  const std::vector<double> x = RowMajor(Data());
  std::vector<std::pair<double, int>> ref;
  bool same = true;
  for (int q = 0; q < Queries && same; ++q) {
    TVector v;
    QueryVec(q, v);
    Qel_math2::FindNearestNeighbors(K, &Data(), 1, Rows, &v, &res, nullptr);
    std::vector<double> qv(Cols);
    for (int c = 0; c < Cols; ++c) qv[c] = v.GetVal(c + 1);
    if (qelnumerics_internal::pair_sums::Fused())
      RefNeighbours<true>(x, qv, ref);
    else
      RefNeighbours(x, qv, ref);
    for (int i = 0; i < K; ++i)
      same = same && res.GetVal(1, i + 1) == ref[static_cast<size_t>(i)].second &&
             res.GetVal(2, i + 1) == ref[static_cast<size_t>(i)].first;
  }
  return same;
}

void BM_Qel_Neighbours(benchmark::State& state) {
  static const bool same = NeighboursAgree();
  TMatrix res;
  res.Resize(2, K);
  if (!same) {
    state.SkipWithError("neighbours disagree with the reference");
    return;
  }
  for (auto _ : state)
    for (int q = 0; q < Queries; ++q) {
      TVector v;
      QueryVec(q, v);
      Qel_math2::FindNearestNeighbors(K, &Data(), 1, Rows, &v, &res, nullptr);
    }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Queries) * Rows);
}

void BM_Ref_Neighbours(benchmark::State& state) {
  const std::vector<double> x = RowMajor(Data());
  std::vector<std::pair<double, int>> ref;
  std::vector<std::vector<double>> qs(Queries, std::vector<double>(Cols));
  for (int q = 0; q < Queries; ++q) {
    TVector v;
    QueryVec(q, v);
    for (int c = 0; c < Cols; ++c) qs[q][c] = v.GetVal(c + 1);
  }
  for (auto _ : state)
    for (int q = 0; q < Queries; ++q) RefNeighbours(x, qs[q], ref);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Queries) * Rows);
}

// Average linkage by scanning all live pairs for every merge.
std::vector<double> RefAgglom(const TMatrix& m) {
  const int n = m.NrOfRows();
  std::vector<double> D(static_cast<size_t>(n) * n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      D[i * static_cast<size_t>(n) + j] = m.DistanceOfObjects(Qel_qelbase::dmEuclid, i + 1, j + 1);
  std::vector<char> live(n, 1);
  std::vector<double> heights;
  for (int s = 1; s < n; ++s) {
    double best = 1.7e308;
    int a = 0, b = 1;
    for (int i = 0; i < n; ++i)
      if (live[i])
        for (int j = i + 1; j < n; ++j)
          if (live[j] && D[i * static_cast<size_t>(n) + j] < best)
            best = D[i * static_cast<size_t>(n) + j], a = i, b = j;
    for (int i = 0; i < n; ++i)
      if (live[i] && i != a && i != b)
        D[i * static_cast<size_t>(n) + b] = D[b * static_cast<size_t>(n) + i] =
            (D[a * static_cast<size_t>(n) + i] + D[b * static_cast<size_t>(n) + i]) / 2;
    live[a] = 0;
    heights.push_back(best);
  }
  return heights;
}

void BM_Qel_Agglom(benchmark::State& state) {
  TIntMatrix dendro;
  TVector h, pos;
  Qel_math2::AgglomClustering(nullptr, &AggData(), Qel_qelbase::dmEuclid, Qel_math2::cmAvgLink, 0, &dendro, &h, &pos,
                              nullptr, nullptr);
  const std::vector<double> ref = RefAgglom(AggData());
  for (int s = 1; s < AggN; ++s)
    if (h.GetVal(s) != ref[s - 1]) {
      state.SkipWithError("merge heights disagree with the reference");
      break;
    }
  for (auto _ : state)
    benchmark::DoNotOptimize(Qel_math2::AgglomClustering(nullptr, &AggData(), Qel_qelbase::dmEuclid,
                                                         Qel_math2::cmAvgLink, 0, &dendro, &h, &pos, nullptr, nullptr));
}

void BM_Ref_Agglom(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(RefAgglom(AggData()));
}

// The instruction set of our kernels: the processor's best, or the one --isa names.
const bool isaOption = qel_bench::IsaOption();

// Rounds of ours and the peer in turns.
constexpr int Rounds = 3;

const bool tabled =
    qel_bench::Compare({"kMeansClustering 1e5 x 16, 8 clusters", "BM_Qel_kMeans", "BM_Ref_kMeans"}) &&
    qel_bench::Compare({"FindNearestNeighbors 100 queries", "BM_Qel_Neighbours", "BM_Ref_Neighbours"}) &&
    qel_bench::Compare({"AgglomClustering 2000, average", "BM_Qel_Agglom", "BM_Ref_Agglom"});

const bool registered = [] {
  for (int round = 0; round < Rounds; ++round) {
    benchmark::RegisterBenchmark("BM_Qel_kMeans", BM_Qel_kMeans)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Ref_kMeans", BM_Ref_kMeans)->Unit(benchmark::kMillisecond);
  }
  for (int round = 0; round < Rounds; ++round) {
    benchmark::RegisterBenchmark("BM_Qel_Neighbours", BM_Qel_Neighbours)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Ref_Neighbours", BM_Ref_Neighbours)->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("BM_Qel_Agglom", BM_Qel_Agglom)->Unit(benchmark::kMillisecond)->Iterations(2);
  benchmark::RegisterBenchmark("BM_Ref_Agglom", BM_Ref_Agglom)->Unit(benchmark::kMillisecond)->Iterations(1);
  return true;
}();

}  // namespace
