// KernelConvolve (edge replication, [column][row] arrays of Doubles) beside Eigen's tensor
// convolution, which a user would pick instead: the data copied into a tensor padded by
// replicating the edges, then convolved (Eigen's convolution, like ours, does not mirror
// the kernel). Square data of 256 to 2048 cells a side, kernels of 3, 5 and 9. The Eigen
// side first checks that both give the same cells to 1e-12.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "qelnumerics/Qel_math2.h"

#ifdef QEL_HAVE_EIGEN
#include <unsupported/Eigen/CXX11/Tensor>
#endif

namespace {

using Qel_qelbase::TDouble2DArray;
using Qel_qelbase::TDoubleArray;

TDouble2DArray Random2D(int64_t nc, int64_t nr, uint64_t seed) {
  TDouble2DArray a(static_cast<size_t>(nc), TDoubleArray(static_cast<size_t>(nr)));
  for (auto& col : a)
    for (double& v : col) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      v = static_cast<double>(seed >> 11) / 9007199254740992.0 - 0.5;
    }
  return a;
}

void BM_Qel_KernelConvolve(benchmark::State& state) {
  const int64_t n = state.range(0), k = state.range(1);
  const TDouble2DArray data = Random2D(n, n, 1), kernel = Random2D(k, k, 2);
  TDouble2DArray result;
  Qel_math2::KernelConvolve(kernel, data, result, nullptr);  // sizes the result once, as Eigen's side does
  for (auto _ : state) {
    Qel_math2::KernelConvolve(kernel, data, result, nullptr);
    benchmark::DoNotOptimize(result.data());
  }
  state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(BM_Qel_KernelConvolve)->ArgsProduct({{256, 1024, 2048}, {3, 5, 9}})->Unit(benchmark::kMillisecond);

#ifdef QEL_HAVE_EIGEN
using Tensor2 = Eigen::Tensor<double, 2>;  // (column, row): a column of ours is contiguous in rows

void EigenConvolve(const TDouble2DArray& data, const Tensor2& kernel, Tensor2& padded, Tensor2& out) {
  const Eigen::Index nc = static_cast<Eigen::Index>(data.size()), nr = static_cast<Eigen::Index>(data[0].size());
  const Eigen::Index h = kernel.dimension(0) / 2;
  // Row index first in memory (Eigen's tensors are column-major): cell (y, x).
  for (Eigen::Index x = 0; x < nc + 2 * h; ++x) {
    const TDoubleArray& col = data[static_cast<size_t>(std::clamp<Eigen::Index>(x - h, 0, nc - 1))];
    for (Eigen::Index y = 0; y < nr + 2 * h; ++y)
      padded(y, x) = col[static_cast<size_t>(std::clamp<Eigen::Index>(y - h, 0, nr - 1))];
  }
  const Eigen::array<Eigen::Index, 2> dims{0, 1};
  out = padded.convolve(kernel, dims);
}

void BM_Eigen_TensorConvolve(benchmark::State& state) {
  const int64_t n = state.range(0), k = state.range(1);
  const TDouble2DArray data = Random2D(n, n, 1), kernel = Random2D(k, k, 2);
  Tensor2 kt(k, k);  // (i, p): kernel[p][i]
  for (int64_t p = 0; p < k; ++p)
    for (int64_t i = 0; i < k; ++i) kt(i, p) = kernel[static_cast<size_t>(p)][static_cast<size_t>(i)];
  Tensor2 padded(n + k - 1, n + k - 1), out;

  // Agreement first.
  TDouble2DArray ours;
  Qel_math2::KernelConvolve(kernel, data, ours, nullptr);
  EigenConvolve(data, kt, padded, out);
  double maxDiff = 0;
  for (int64_t x = 0; x < n; ++x)
    for (int64_t y = 0; y < n; ++y)
      maxDiff = std::max(maxDiff, std::fabs(out(y, x) - ours[static_cast<size_t>(x)][static_cast<size_t>(y)]));
  if (maxDiff > 1e-12) {
    std::fprintf(stderr, "results differ by %g\n", maxDiff);
    std::abort();
  }

  for (auto _ : state) {
    EigenConvolve(data, kt, padded, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(BM_Eigen_TensorConvolve)->ArgsProduct({{256, 1024, 2048}, {3, 5, 9}})->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
