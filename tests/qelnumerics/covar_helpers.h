// Columns with large means for the covariance routines, and the covariance of their
// stored values worked out without the rounding of a mean.
#pragma once

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace covar_test {

struct TLargeMeanPair {
  std::string Name;
  std::vector<double> x, y;
  double Correlation;  // exactly, for these exactly linear pairs
};

inline std::vector<TLargeMeanPair> LargeMeanPairs() {
  auto linear = [](int count, double slope) {
    TLargeMeanPair p{"1e15 + k, slope " + std::to_string(slope) + ", " + std::to_string(count) + " rows",
                     {},
                     {},
                     slope > 0 ? 1.0 : -1.0};
    for (int k = 0; k < count; ++k) {
      p.x.push_back(1e15 + k);
      p.y.push_back(1e15 + slope * k);
    }
    return p;
  };
  // NumAcc4 of the statistical reference data is 10000000.2 followed by 500 pairs
  // 10000000.1, 10000000.3; the same pattern about 1e12 leaves fewer digits still.
  auto numAcc = [](const std::string& name, double centre) {
    TLargeMeanPair p{name + " with itself", {centre + 0.2}, {}, 1.0};
    for (int k = 0; k < 500; ++k) {
      p.x.push_back(centre + 0.1);
      p.x.push_back(centre + 0.3);
    }
    p.y = p.x;
    return p;
  };
  return {linear(10, 2), linear(100, 2), linear(100, -3), numAcc("NumAcc4", 10000000), numAcc("1e12 + 0.2", 1e12)};
}

// Σ (x - mx)(y - my) / (n - 1) of the values as stored: their differences to the first
// value are exact (each column's values lie within a factor of two of it) and small, and
// long double carries the two passes over them.
inline double StoredCovariance(const std::vector<double>& x, const std::vector<double>& y) {
  const size_t n = x.size();
  long double mx = 0, my = 0;
  for (size_t i = 0; i < n; ++i) {
    mx += x[i] - x[0];
    my += y[i] - y[0];
  }
  mx /= n;
  my /= n;
  long double s = 0;
  for (size_t i = 0; i < n; ++i) s += ((x[i] - x[0]) - mx) * ((y[i] - y[0]) - my);
  return static_cast<double>(s / (n - 1));
}

// Four columns of 50 values about 2^(20 + trial % 30) whose correlations are ±1 or
// nearly: x, x one ulp nearer 0, -x and 3x. Sums about a shift alone take such pairs a
// few ulps beyond 1.
inline std::vector<std::vector<double>> NearlyEqualColumns(int trial, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> unit(-1, 1);
  const double centre = std::ldexp(1.0, 20 + trial % 30);
  std::vector<std::vector<double>> cols(4);
  for (int r = 0; r < 50; ++r) {
    const double x = centre + unit(rng);
    cols[0].push_back(x);
    cols[1].push_back(std::nextafter(x, 0.0));
    cols[2].push_back(-x);
    cols[3].push_back(x * 3);
  }
  return cols;
}

}  // namespace covar_test
