#include "qelnumerics/internal/ranks.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <vector>

namespace qelnumerics_internal::ranks {

double MeanRanksOfRuns(std::span<const double> Sorted, std::span<double> Ranks, double Divisor) {
  const size_t n = Sorted.size();
  double ties = 0;
  for (size_t first = 0; first < n;) {
    size_t last = first;
    while (last + 1 < n && Sorted[last + 1] == Sorted[first]) ++last;
    const double rank = (static_cast<double>(first + 1) + static_cast<double>(last + 1)) / 2;
    for (size_t i = first; i <= last; ++i) Ranks[i] = rank;
    if (last > first) {
      const double t = static_cast<double>(last - first + 1);
      ties += t * (t * t - 1) / Divisor;
    }
    first = last + 1;
  }
  return ties;
}

double MeanRanks(std::span<const double> Data, std::span<double> Ranks, double Divisor) {
  const size_t n = Data.size();
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), size_t{0});
  // A comparison with NaN is false both ways, which would let a sort place it anywhere and
  // split the numbers around it: NaN is ordered after every number here.
  std::stable_sort(order.begin(), order.end(), [Data](size_t a, size_t b) {
    return !std::isnan(Data[a]) && (std::isnan(Data[b]) || Data[a] < Data[b]);
  });
  std::vector<double> sorted(n), sortedRanks(n);
  for (size_t i = 0; i < n; ++i) sorted[i] = Data[order[i]];
  const double ties = MeanRanksOfRuns(sorted, sortedRanks, Divisor);
  for (size_t i = 0; i < n; ++i) Ranks[order[i]] = sortedRanks[i];
  return ties;
}

}  // namespace qelnumerics_internal::ranks
