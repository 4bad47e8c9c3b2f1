// TMat4D reductions over layers and time slots (mean, maximum, minimum, standard deviation
// per pixel) on 1 to N worker threads, beside Eigen's row-wise reductions of the same block
// seen as a (pixels x layer-slot values) matrix. Each benchmark first checks that both
// sides give the same pixel values.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/plat_random.h"
#include "platform/plat_threads.h"
#include "qelnumerics/Qel_matrix.h"

#ifdef QEL_HAVE_EIGEN
#include <Eigen/Dense>
#endif

namespace {

using Qel_matrix::TMat4D;
using Qel_matrix::TMatrix;

constexpr int NX = 256, NY = 256, NZ = 16, NT = 8;  // 8.4 million cells, 64 MB

const TMat4D& Block() {
  static TMat4D* block = [] {
    auto* m = new TMat4D;
    m->Resize(NX, NY, NZ, NT);
    plat::RandSeed = 4242;
    m->FillRandomUniform(-1, 1);
    return m;
  }();
  return *block;
}

using TReduction = void (TMat4D::*)(TMatrix*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                    int32_t) const;
const TReduction Reductions[] = {&TMat4D::MeanOfLayersToMatrix, &TMat4D::MaximumOfLayersToMatrix,
                                 &TMat4D::MinimumOfLayersToMatrix, &TMat4D::StdDevOfLayersToMatrix};

void Reduce(int kind, TMatrix& dest, int threads) {
  (Block().*Reductions[kind])(&dest, 0, 0, 0, 0, 0, 0, 0, 0, threads);
}

#ifdef QEL_HAVE_EIGEN
// Rows are the pixels (column fastest), columns the layer-slot values: the block's own
// layout, so Eigen reads the same memory order.
const Eigen::MatrixXd& EigenBlock() {
  static const Eigen::MatrixXd e = [] {
    Eigen::MatrixXd m(NX * NY, NZ * NT);
    for (int t = 1; t <= NT; ++t)
      for (int z = 1; z <= NZ; ++z)
        for (int y = 1; y <= NY; ++y)
          for (int x = 1; x <= NX; ++x) m((y - 1) * NX + x - 1, (t - 1) * NZ + z - 1) = Block().GetVal(x, y, z, t);
    return m;
  }();
  return e;
}

Eigen::VectorXd EigenReduce(int kind) {
  const Eigen::MatrixXd& e = EigenBlock();
  switch (kind) {
    case 0:
      return e.rowwise().mean();
    case 1:
      return e.rowwise().maxCoeff();
    case 2:
      return e.rowwise().minCoeff();
    default: {
      const Eigen::VectorXd mean = e.rowwise().mean();
      return ((e.colwise() - mean).array().square().rowwise().sum() / e.cols()).sqrt().matrix();
    }
  }
}

bool Agree(int kind) {
  TMatrix dest;
  Reduce(kind, dest, 1);
  const Eigen::VectorXd ref = EigenReduce(kind);
  for (int y = 1; y <= NY; ++y)
    for (int x = 1; x <= NX; ++x)
      if (std::fabs(dest.GetVal(x, y) - ref((y - 1) * NX + x - 1)) > 1e-12) return false;
  return true;
}
#endif

// range(0): the reduction (0 mean, 1 maximum, 2 minimum, 3 standard deviation);
// range(1): the number of threads.
void BM_TMat4D_LayersToMatrix(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0)), threads = static_cast<int>(state.range(1));
  TMatrix dest, serial;
  Reduce(kind, serial, 1);
  Reduce(kind, dest, threads);
  for (int x = 1; x <= NX; ++x)
    for (int y = 1; y <= NY; ++y)
      if (dest.GetVal(x, y) != serial.GetVal(x, y)) {
        state.SkipWithError("threaded pixels differ from the serial ones");
        return;
      }
#ifdef QEL_HAVE_EIGEN
  if (!Agree(kind)) {
    state.SkipWithError("pixels differ from Eigen's");
    return;
  }
#endif
  for (auto _ : state) {
    Reduce(kind, dest, threads);
    benchmark::DoNotOptimize(dest.GetVal(1, 1));
  }
  state.SetItemsProcessed(state.iterations() * int64_t{NX} * NY * NZ * NT);
}

void ThreadArgs(benchmark::internal::Benchmark* b) {
  for (int kind = 0; kind < 4; ++kind)
    for (int threads = 1; threads <= plat::CPUCount(); threads *= 2) b->Args({kind, threads});
}
BENCHMARK(BM_TMat4D_LayersToMatrix)->Apply(ThreadArgs)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef QEL_HAVE_EIGEN
void BM_Eigen_RowwiseReduction(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  if (!Agree(kind)) {
    state.SkipWithError("pixels differ from TMat4D's");
    return;
  }
  for (auto _ : state) {
    Eigen::VectorXd v = EigenReduce(kind);
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t{NX} * NY * NZ * NT);
}
BENCHMARK(BM_Eigen_RowwiseReduction)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace

BENCHMARK_MAIN();
