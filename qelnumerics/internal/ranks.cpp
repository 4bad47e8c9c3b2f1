#include "qelnumerics/internal/ranks.h"

#include <cstddef>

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

}  // namespace qelnumerics_internal::ranks
