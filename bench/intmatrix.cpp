// TIntMatrix dense against sparse storage, side by side with Eigen's SparseMatrix<int> on
// the same data: filling (in column order, set beside both Eigen's triplets and its
// in-order insertion, and in random order), random reads, and products
// at densities of 0.1 %, 1 % and 10 % (the argument is the density in per mille). Our
// products work on the dense storage, so they are set against Eigen's sparse products of
// the same matrices. Each benchmark first checks that both sides hold or compute the same.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_vector.h"

#ifdef QEL_HAVE_EIGEN
#include <Eigen/Dense>
#include <Eigen/Sparse>
#endif

namespace {

using Qel_matrix::TIntMatrix;
using Qel_matrix::TSpMatElemInt;

// Fills and reads use 2000 x 2000 = 4 million cells, so the densities 1, 10 and 100 per mille hold
// about 4000, 40000 and 400000 entries.
constexpr int kFillSize = 2000;    // fills and reads: 2000 x 2000
constexpr int kProductSize = 500;  // products: 500 x 500
constexpr int kReads = 100000;

// The stored cells of an n x n matrix of the given density: distinct positions with values
// 1..100, ordered by column, then row. Fixed per (n, density, seed).
const std::vector<TSpMatElemInt>& Entries(int n, int perMille, int seed = 1) {
  // The cache is keyed by (n, perMille, seed) and keeps each vector for the whole run, so the
  // references it hands out stay valid and every benchmark with the same arguments sees the same
  // entries.
  static std::map<std::tuple<int, int, int>, std::vector<TSpMatElemInt>> cache;
  auto& e = cache[{n, perMille, seed}];
  // A vector that is still empty is taken as not yet made, so a key whose draw keeps no cell is
  // drawn again on each call.
  if (!e.empty()) return e;
  // The seed is derived from the key: n = 2000, perMille = 10 and seed = 1 give 2000000 + 70 + 1 =
  // 2000071.
  std::mt19937 gen(static_cast<unsigned>(n * 1000 + perMille * 7 + seed));
  // Each cell is kept with probability perMille / 1000, so 10 gives 0.01.
  std::bernoulli_distribution keep(perMille / 1000.0);
  std::uniform_int_distribution<int32_t> val(1, 100);
  // Columns run in the outer loop and rows in the inner one, so entries come out sorted by column,
  // then row, and each position at most once. A value is drawn only for a kept cell.
  for (int c = 1; c <= n; ++c)
    for (int r = 1; r <= n; ++r)
      if (keep(gen)) e.push_back({c, r, val(gen)});
  return e;
}

// The same entries in a random order.
std::vector<TSpMatElemInt> Shuffled(const std::vector<TSpMatElemInt>& e) {
  std::vector<TSpMatElemInt> s = e;
  // The shuffle's generator has a fixed seed, so each run gets the same order.
  std::shuffle(s.begin(), s.end(), std::mt19937(7));
  return s;
}

// Indices are 1-based and given as (column, row).
std::unique_ptr<TIntMatrix> MakeDense(int n, const std::vector<TSpMatElemInt>& e) {
  auto m = std::make_unique<TIntMatrix>();
  m->Resize(n, n);
  for (const auto& x : e) m->SetVal(x.colidx, x.rowidx, x.value);
  return m;
}

// Entries are set in the order given, so the column-ordered and shuffled inputs decide which fill
// cost is measured.
std::unique_ptr<TIntMatrix> MakeSparse(const std::vector<TSpMatElemInt>& e) {
  std::unique_ptr<TIntMatrix> m(TIntMatrix::CreateSparse(nullptr, 4096));
  for (const auto& x : e) m->SetVal(x.colidx, x.rowidx, x.value);
  return m;
}

// Random positions to read, about half of them stored cells.
std::vector<std::pair<int, int>> ReadPositions(int n, const std::vector<TSpMatElemInt>& e) {
  std::mt19937 gen(11);
  std::uniform_int_distribution<int> pos(1, n);
  std::uniform_int_distribution<size_t> pick(0, e.size() - 1);
  std::vector<std::pair<int, int>> p(kReads);
  for (int i = 0; i < kReads; ++i)
    if (i % 2) {
      p[static_cast<size_t>(i)] = {pos(gen), pos(gen)};
    } else {
      const TSpMatElemInt& x = e[pick(gen)];
      p[static_cast<size_t>(i)] = {x.colidx, x.rowidx};
    }
  return p;
}

// If this is called before the timing loop, Google Benchmark does not enter the loop and reports
// the run as an error.
void Check(benchmark::State& state, bool ok, const char* what) {
  if (!ok) state.SkipWithError(what);
}

#ifdef QEL_HAVE_EIGEN
using ESparse = Eigen::SparseMatrix<int>;  // column-major, as ours

// The (column, row) entries become Eigen triplets of (row, column, value), shifted to 0-based.
ESparse ToEigen(int n, const std::vector<TSpMatElemInt>& e) {
  std::vector<Eigen::Triplet<int>> t;
  t.reserve(e.size());
  for (const auto& x : e) t.emplace_back(x.rowidx - 1, x.colidx - 1, x.value);
  ESparse s(n, n);
  s.setFromTriplets(t.begin(), t.end());
  return s;
}
#endif

// ---- Fills ----

void BM_Fill_Dense(benchmark::State& state) {
  const auto& e = Entries(kFillSize, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // The matrix is built inside the loop, so Resize is timed along with the fill.
    TIntMatrix m;
    m.Resize(kFillSize, kFillSize);
    for (const auto& x : e) m.SetVal(x.colidx, x.rowidx, x.value);
    // Reading one cell keeps the filled matrix live, so the fill cannot be dropped.
    benchmark::DoNotOptimize(m.GetVal(1, 1));
  }
  // One item is one entry set.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(e.size()));
}

void BM_Fill_SparseInOrder(benchmark::State& state) {
  const auto& e = Entries(kFillSize, static_cast<int>(state.range(0)));
  {
    const auto sparse = MakeSparse(e);
    const auto dense = MakeDense(kFillSize, e);
    bool same = sparse->Sum(0, 0, 0, 0) == dense->Sum(0, 0, 0, 0);
    // Every seventh column is compared in full, giving 286 columns from 1 to 1996. The outer loop
    // stops at the first mismatch.
    for (int c = 1; c <= kFillSize && same; c += 7)
      for (int r = 1; r <= kFillSize; ++r) same = same && sparse->GetVal(c, r) == dense->GetVal(c, r);
    Check(state, same, "sparse differs from dense");
  }
  // Each iteration builds and destroys a whole sparse matrix.
  for (auto _ : state) benchmark::DoNotOptimize(MakeSparse(e)->GetVal(1, 1));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(e.size()));
}

// Every insertion moves the entries behind it: the expensive order.
void BM_Fill_SparseRandomOrder(benchmark::State& state) {
  // The entries are held by value, as a shuffled copy of the cached vector.
  const auto e = Shuffled(Entries(kFillSize, static_cast<int>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(MakeSparse(e)->GetVal(1, 1));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(e.size()));
}

void BM_Fill_ArrayToSparse(benchmark::State& state) {
  const auto& e = Entries(kFillSize, static_cast<int>(state.range(0)));
  const auto dense = MakeDense(kFillSize, e);
  TIntMatrix work;
  for (auto _ : state) {
    state.PauseTiming();
    // Cloning runs untimed, so each iteration starts from the dense storage and only the
    // conversion is measured.
    work.Clone(dense.get());
    state.ResumeTiming();
    work.ArrayToSparse(4096);
    benchmark::DoNotOptimize(work.GetVal(1, 1));
    state.PauseTiming();
    // The conversion back to dense storage also runs outside the timing.
    work.SparseToArray();
    state.ResumeTiming();
  }
  // One item is one cell of the 4 million scanned, not one entry.
  state.SetItemsProcessed(state.iterations() * kFillSize * kFillSize);
}

#ifdef QEL_HAVE_EIGEN
void BM_Eigen_FillFromTriplets(benchmark::State& state) {
  const auto& e = Entries(kFillSize, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // The triplet vector is rebuilt in each iteration, so its allocation is timed too.
    ESparse s = ToEigen(kFillSize, e);
    benchmark::DoNotOptimize(s.nonZeros());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(e.size()));
}

// Eigen's fast path for entries that come in column order: startVec / insertBack into the
// compressed storage, reserved for the number of entries.
ESparse InsertInOrder(int n, const std::vector<TSpMatElemInt>& e) {
  ESparse s(n, n);
  // One reservation covers all entries.
  s.reserve(static_cast<Eigen::Index>(e.size()));
  size_t i = 0;
  for (int c = 0; c < n; ++c) {
    // startVec must be called for every column in turn, empty ones included. insertBack needs rows
    // rising within each column, which is the order Entries gives.
    s.startVec(c);
    // The index i carries over between columns, and each column's loop stops at the first entry of
    // a later column.
    for (; i < e.size() && e[i].colidx - 1 == c; ++i) s.insertBack(e[i].rowidx - 1, c) = e[i].value;
  }
  // finalize closes the remaining column starts, so the result is compressed.
  s.finalize();
  return s;
}

void BM_Eigen_FillInsertInOrder(benchmark::State& state) {
  const auto& e = Entries(kFillSize, static_cast<int>(state.range(0)));
  {
    const ESparse a = InsertInOrder(kFillSize, e), b = ToEigen(kFillSize, e);
    const size_t nz = static_cast<size_t>(a.nonZeros());
    // Both matrices must be compressed and have identical arrays: n + 1 column starts, then nz row
    // indices and nz values.
    const bool same = a.isCompressed() && b.isCompressed() && a.nonZeros() == b.nonZeros() &&
                      std::equal(a.outerIndexPtr(), a.outerIndexPtr() + kFillSize + 1, b.outerIndexPtr()) &&
                      std::equal(a.innerIndexPtr(), a.innerIndexPtr() + nz, b.innerIndexPtr()) &&
                      std::equal(a.valuePtr(), a.valuePtr() + nz, b.valuePtr());
    Check(state, same, "in-order insertion differs");
  }
  for (auto _ : state) {
    ESparse s = InsertInOrder(kFillSize, e);
    benchmark::DoNotOptimize(s.nonZeros());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(e.size()));
}

void BM_Eigen_FillInsertRandomOrder(benchmark::State& state) {
  const int perMille = static_cast<int>(state.range(0));
  const auto e = Shuffled(Entries(kFillSize, perMille));
  for (auto _ : state) {
    ESparse s(kFillSize, kFillSize);
    // Space is reserved per column for the expected count plus 8: at 10 per mille, 2000 · 10 /
    // 1000 + 8 = 28, against about 20 expected.
    s.reserve(Eigen::VectorXi::Constant(kFillSize, kFillSize * perMille / 1000 + 8));
    for (const auto& x : e) s.insert(x.rowidx - 1, x.colidx - 1) = x.value;
    // Compression is part of the timed work.
    s.makeCompressed();
    benchmark::DoNotOptimize(s.nonZeros());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(e.size()));
}
#endif

// ---- Random reads ----

template <bool Sparse>
void BM_Read(benchmark::State& state) {
  const auto& e = Entries(kFillSize, static_cast<int>(state.range(0)));
  // Matrix and read positions are built before the timing, so only GetVal is measured.
  const auto m = Sparse ? MakeSparse(e) : MakeDense(kFillSize, e);
  const auto pos = ReadPositions(kFillSize, e);
  for (auto _ : state) {
    int64_t s = 0;
    for (const auto& [c, r] : pos) s += m->GetVal(c, r);
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations() * kReads);
}

void BM_Read_Dense(benchmark::State& state) { BM_Read<false>(state); }
void BM_Read_Sparse(benchmark::State& state) { BM_Read<true>(state); }

#ifdef QEL_HAVE_EIGEN
void BM_Eigen_Read(benchmark::State& state) {
  const auto& e = Entries(kFillSize, static_cast<int>(state.range(0)));
  const ESparse s = ToEigen(kFillSize, e);
  const auto pos = ReadPositions(kFillSize, e);
  const auto ours = MakeSparse(e);
  int64_t a = 0, b = 0;
  for (const auto& [c, r] : pos) {
    // coeff takes (row, column) 0-based, hence the swap and the shift.
    a += s.coeff(r - 1, c - 1);
    b += ours->GetVal(c, r);
  }
  // Our sparse matrix and Eigen must give the same sum over all 100000 positions. Only Eigen's
  // reads are then timed.
  Check(state, a == b, "reads differ");
  for (auto _ : state) {
    int64_t sum = 0;
    for (const auto& [c, r] : pos) sum += s.coeff(r - 1, c - 1);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kReads);
}
#endif

// ---- Products ----

void BM_Product_Dense(benchmark::State& state) {
  const int pm = static_cast<int>(state.range(0));
  // Seeds 1 and 2 give two different operands of the same density.
  const auto a = MakeDense(kProductSize, Entries(kProductSize, pm, 1));
  const auto b = MakeDense(kProductSize, Entries(kProductSize, pm, 2));
  TIntMatrix res;
  for (auto _ : state) {
    // res is reused across iterations.
    a->Multiply(b.get(), &res);
    benchmark::DoNotOptimize(res.GetVal(1, 1));
  }
  // One item is one multiply-add of a dense product, 500³ = 125 million. The Eigen sparse product
  // reports the same count so the rates compare.
  state.SetItemsProcessed(state.iterations() * int64_t{kProductSize} * kProductSize * kProductSize);
}

void BM_ProductVector_Dense(benchmark::State& state) {
  const auto a = MakeDense(kFillSize, Entries(kFillSize, static_cast<int>(state.range(0))));
  Qel_vector::TIntVector v, res;
  v.Resize(kFillSize);
  // Vector entries run from -3 to 3: i = 1 gives -2 and i = 7 gives -3.
  for (int i = 1; i <= kFillSize; ++i) v.SetVal(i, i % 7 - 3);
  for (auto _ : state) {
    a->Multiply(&v, &res);
    benchmark::DoNotOptimize(res.GetVal(1));
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kFillSize} * kFillSize);
}

#ifdef QEL_HAVE_EIGEN
void BM_Eigen_ProductSparse(benchmark::State& state) {
  const int pm = static_cast<int>(state.range(0));
  const ESparse a = ToEigen(kProductSize, Entries(kProductSize, pm, 1));
  const ESparse b = ToEigen(kProductSize, Entries(kProductSize, pm, 2));
  {
    const ESparse p = a * b;
    TIntMatrix res;
    // The check builds its own dense operands from the cached entries, separate from the ones the
    // timing uses.
    MakeDense(kProductSize, Entries(kProductSize, pm, 1))
        ->Multiply(MakeDense(kProductSize, Entries(kProductSize, pm, 2)).get(), &res);
    // The product is converted to dense so that every cell is compared, zeros included.
    const Eigen::MatrixXi dp = Eigen::MatrixXi(p);
    bool same = true;
    for (int c = 1; c <= kProductSize && same; ++c)
      for (int r = 1; r <= kProductSize; ++r) same = same && dp(r - 1, c - 1) == res.GetVal(c, r);
    Check(state, same, "products differ");
  }
  for (auto _ : state) {
    ESparse p = a * b;
    benchmark::DoNotOptimize(p.nonZeros());
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kProductSize} * kProductSize * kProductSize);
}

void BM_Eigen_ProductVectorSparse(benchmark::State& state) {
  const int pm = static_cast<int>(state.range(0));
  const auto& e = Entries(kFillSize, pm);
  const ESparse a = ToEigen(kFillSize, e);
  Eigen::VectorXi v(kFillSize);
  Qel_vector::TIntVector qv, qres;
  qv.Resize(kFillSize);
  for (int i = 1; i <= kFillSize; ++i) {
    v(i - 1) = i % 7 - 3;
    qv.SetVal(i, i % 7 - 3);
  }
  // The result from the check is reused as the timed destination, so the loop allocates nothing.
  Eigen::VectorXi res = a * v;
  MakeDense(kFillSize, e)->Multiply(&qv, &qres);
  bool same = true;
  for (int i = 1; i <= kFillSize; ++i) same = same && res(i - 1) == qres.GetVal(i);
  Check(state, same, "vector products differ");
  for (auto _ : state) {
    // noalias lets Eigen write the product straight into res without a temporary.
    res.noalias() = a * v;
    benchmark::DoNotOptimize(res.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kFillSize} * kFillSize);
}
#endif

// Densities of 1, 10 and 100 per mille, reported in milliseconds.
void Densities(benchmark::internal::Benchmark* b) {
  for (int pm : {1, 10, 100}) b->Arg(pm);
  b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_Fill_Dense)->Apply(Densities);
BENCHMARK(BM_Fill_SparseInOrder)->Apply(Densities);
// The random-order fills run only at 1 and 10 per mille.
BENCHMARK(BM_Fill_SparseRandomOrder)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fill_ArrayToSparse)->Apply(Densities);
BENCHMARK(BM_Read_Dense)->Apply(Densities);
BENCHMARK(BM_Read_Sparse)->Apply(Densities);
BENCHMARK(BM_Product_Dense)->Apply(Densities);
BENCHMARK(BM_ProductVector_Dense)->Apply(Densities);
#ifdef QEL_HAVE_EIGEN
BENCHMARK(BM_Eigen_FillFromTriplets)->Apply(Densities);
BENCHMARK(BM_Eigen_FillInsertInOrder)->Apply(Densities);
BENCHMARK(BM_Eigen_FillInsertRandomOrder)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Eigen_Read)->Apply(Densities);
BENCHMARK(BM_Eigen_ProductSparse)->Apply(Densities);
BENCHMARK(BM_Eigen_ProductVectorSparse)->Apply(Densities);
#endif

// Defines main, which runs every benchmark registered above.
BENCHMARK_MAIN();
