// Builds qelnumerics/Qel_statis/tables.cpp, the critical-value tables of the outlier,
// serial-correlation and signed-rank tests, from their defining mathematics (table_math.h):
//   - Dean-Dixon: the ratio distributions of normal samples by numerical integration;
//   - Durbin-Watson: the exact 5 % bounds for n = 6 .. 100, and the correction polynomials
//     (100 < n <= 200 and 200 < n <= 500) and asymptotic pairs (n > 500) fitted to exact
//     bounds computed the same way;
//   - Wilcoxon: exact enumeration of the signed-rank distribution;
// and checks the library's Kolmogorov-Smirnov table (held whole as published) against
// Kolmogorov's exact distribution.
// The published cells that the library must reproduce are checked against the generated
// values (a difference of more than one unit in the last published digit is reported on
// stderr) and then written as published.
//
// Build and run from the repository root (about five minutes):
//   g++ -O2 -std=c++20 -I. tools/statis_tables/gen_statis_tables.cpp -o /tmp/gen_statis_tables
//   /tmp/gen_statis_tables > qelnumerics/Qel_statis/tables.cpp
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/statis_tables/table_math.h"

using namespace statis_tables;

namespace {

// The nine significance levels of the Dean-Dixon columns, in the order of each TDixonRow's v and
// of the printed columns Dot001 .. Dot500.
constexpr double DixonLevels[9] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5};
// Two-sided levels of the Wilcoxon columns, from the loosest to the strictest; each TWilcoxonRow's
// v follows this order.
constexpr double WilcoxonLevels[5] = {0.1, 0.05, 0.02, 0.01, 0.001};
// The lower 5 % quantile of the standard normal distribution, which Base uses for the large-sample
// Durbin-Watson centre line.
constexpr double NormalQuantile05 = -1.6448536269514722;

// Counts the published cells that Check finds off by more than one unit; main reports it on stderr
// at the end but still returns 0.
int Mismatches = 0;

// Rounds the generated value to the published unit, then accepts a gap of at most one unit (the
// factor 1.0001 absorbs floating error). Example: generated 0.6364 with unit 0.001 rounds to
// 0.636; printed 0.636 or 0.637 passes, printed 0.638 is 0.002 away and counts as a mismatch.
// Every call writes one line to stderr, passing or not.
void Check(const char* what, double generated, double printed, double unit) {
  const double rounded = std::round(generated / unit) * unit;
  const bool ok = std::fabs(rounded - printed) <= unit * 1.0001;
  std::fprintf(stderr, "%-34s published %-12.9g generated %-14.9g %s\n", what, printed, generated,
               ok ? "ok" : "DIFFERS BY MORE THAN ONE UNIT");
  if (!ok) ++Mismatches;
}

// ---- Published cells ----

struct TDixonRow {
  // The sample size of the row.
  int n;
  // One value per entry of DixonLevels, in the same order.
  double v[9];
};
// Published Dean-Dixon rows; main checks each against the computed row and then writes the
// published values in its place.
constexpr TDixonRow DixonPrinted[] = {
    {3, {0.999, 0.998, 0.994, 0.988, 0.976, 0.941, 0.886, 0.782, 0.501}},
    {7, {0.763, 0.731, 0.681, 0.636, 0.587, 0.507, 0.433, 0.344, 0.184}},
    {8, {0.799, 0.769, 0.724, 0.682, 0.633, 0.554, 0.480, 0.386, 0.211}},
    {11, {0.770, 0.746, 0.708, 0.674, 0.636, 0.575, 0.518, 0.445, 0.304}},
    {14, {0.732, 0.708, 0.672, 0.640, 0.603, 0.546, 0.491, 0.422, 0.287}},
    {25, {0.574, 0.550, 0.517, 0.489, 0.457, 0.406, 0.359, 0.302, 0.197}},
    {100, {0.387, 0.368, 0.341, 0.317, 0.292, 0.253, 0.219, 0.179, 0.111}},
};

// One published Durbin-Watson cell: sample size n, regressor count k, and the lower and upper
// bounds.
struct TDurbinCell {
  int n, k;
  double dL, dU;
};
// Each of these is checked and then replaces the computed bounds for its (n, k).
constexpr TDurbinCell DurbinPrinted[] = {{6, 1, 0.610, 1.400},
                                         {15, 1, 1.077, 1.361},
                                         {30, 5, 1.071, 1.833},
                                         {100, 1, 1.654, 1.694},
                                         {100, 20, 1.229, 2.164}};

// The sample size of the row.
struct TWilcoxonRow {
  int n;
  // One critical value per entry of WilcoxonLevels, in the same order.
  int v[5];
};
// Published Wilcoxon rows; checked with a unit of 1 and then written as published.
constexpr TWilcoxonRow WilcoxonPrinted[] = {{8, {5, 3, 1, 0, 0}},
                                            {9, {8, 5, 3, 1, 0}},
                                            {12, {17, 13, 9, 7, 1}},
                                            {20, {60, 52, 43, 37, 21}},
                                            {50, {466, 434, 397, 373, 304}},
                                            {100, {2045, 1955, 1850, 1779, 1578}}};

// The first three dL coefficients of the first correction range for k = 1, and the
// asymptotic pairs for k = 1.
constexpr double DurbinPolyPrinted[3] = {-0.0117024, 7.2534e-05, -4.54802e-07};
// One unit in the last published digit of each coefficient: -0.0117024 ends at 1e-7, 7.2534e-05 at
// 1e-9 and -4.54802e-07 at 1e-12.
constexpr double DurbinPolyUnit[3] = {1e-7, 1e-9, 1e-12};
// Units for A and B: -12.4106 ends at 1e-4, -0.512356 at 1e-6.
constexpr double DurbinAsymUnit[2] = {1e-4, 1e-6};
// A and B of base + 1/(A + n B) for the lower bound; the upper bound's pair follows.
constexpr double DurbinAsymLowPrinted[2] = {-12.4106, -0.512356};
constexpr double DurbinAsymHighPrinted[2] = {-13.3122, 0.490158};

// Massey's table of the one-sample Kolmogorov-Smirnov statistic, held whole by the
// library; checked here against the exact distribution only.
constexpr double KSLevels[5] = {0.20, 0.15, 0.10, 0.05, 0.01};
// Rows n = 1 .. 20, columns in KSLevels order; never written out, only checked.
constexpr double KSPrinted[20][5] = {
    {0.900, 0.925, 0.950, 0.975, 0.995}, {0.684, 0.726, 0.776, 0.842, 0.929}, {0.565, 0.597, 0.642, 0.708, 0.828},
    {0.494, 0.525, 0.564, 0.624, 0.733}, {0.446, 0.474, 0.510, 0.565, 0.669}, {0.410, 0.436, 0.470, 0.521, 0.618},
    {0.381, 0.405, 0.438, 0.486, 0.577}, {0.358, 0.381, 0.411, 0.457, 0.543}, {0.339, 0.360, 0.388, 0.432, 0.514},
    {0.322, 0.342, 0.368, 0.410, 0.490}, {0.307, 0.326, 0.352, 0.391, 0.468}, {0.295, 0.313, 0.338, 0.375, 0.450},
    {0.284, 0.302, 0.325, 0.361, 0.433}, {0.274, 0.292, 0.314, 0.349, 0.418}, {0.266, 0.283, 0.304, 0.338, 0.404},
    {0.258, 0.274, 0.295, 0.328, 0.392}, {0.250, 0.266, 0.286, 0.318, 0.381}, {0.244, 0.259, 0.278, 0.309, 0.371},
    {0.237, 0.252, 0.272, 0.301, 0.363}, {0.231, 0.246, 0.264, 0.294, 0.356}};

// ---- Least squares ----

// Coefficients c[first..degree] of Σ c_j x^j fitted to y by least squares (normal
// equations in extended precision; the abscissae are scaled to about [-1, 1] by callers).
std::vector<double> FitPowers(const std::vector<double>& x, const std::vector<double>& y, int first, int degree) {
  // One unknown per power first .. degree; the matrix carries the right-hand side as its extra
  // column m.
  const int m = degree - first + 1;
  std::vector<std::vector<long double>> a(m, std::vector<long double>(m + 1, 0));
  for (size_t i = 0; i < x.size(); ++i)
    for (int r = 0; r < m; ++r) {
      // Builds the normal equations: a[r][c] sums x^(r+first) x^(c+first) and a[r][m] sums
      // x^(r+first) y.
      const long double pr = std::pow(static_cast<long double>(x[i]), r + first);
      for (int c = 0; c < m; ++c) a[r][c] += pr * std::pow(static_cast<long double>(x[i]), c + first);
      a[r][m] += pr * y[i];
    }
  // Gauss-Jordan elimination with partial pivoting: each column is cleared in every other row, so
  // the matrix ends diagonal and each unknown is one division.
  for (int col = 0; col < m; ++col) {
    int piv = col;
    for (int r = col + 1; r < m; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[piv][col])) piv = r;
    std::swap(a[col], a[piv]);
    for (int r = 0; r < m; ++r)
      if (r != col) {
        const long double f = a[r][col] / a[col][col];
        for (int c = col; c <= m; ++c) a[r][c] -= f * a[col][c];
      }
  }
  // Powers below first stay zero, so callers can index the result by exponent directly.
  std::vector<double> out(degree + 1, 0.0);
  for (int r = 0; r < m; ++r) out[r + first] = static_cast<double>(a[r][m] / a[r][r]);
  return out;
}

double Base(int n) { return 2 + std::sqrt(4.0 / n) * NormalQuantile05; }

// Correction polynomial in t = n - centre over the sample ns: Σ c_j t^j fitted to bound -
// base, with the coefficients below fixedCount taken from fixed.
std::vector<double> FitCorrection(const std::vector<int>& ns, const std::vector<double>& bounds, int centre,
                                  double scale, const double* fixed, int fixedCount) {
  // The fit works on the residual bound - base - Σ fixed_j t^j, so only the free coefficients
  // absorb what remains.
  std::vector<double> x, y;
  for (size_t i = 0; i < ns.size(); ++i) {
    const double t = ns[i] - centre;
    double r = bounds[i] - Base(ns[i]);
    for (int j = 0; j < fixedCount; ++j) r -= fixed[j] * std::pow(t, j);
    // Scaling keeps the powers near 1: with centre 150 and scale 50, n = 100 .. 200 maps to -1 ..
    // 1; with 350 and 150, n = 200 .. 500 does.
    x.push_back(t / scale);
    y.push_back(r);
  }
  std::vector<double> c = FitPowers(x, y, fixedCount, 6);
  // Undoes the scaling (c_j / scale^j) so the coefficients apply to t = n - centre directly; fixed
  // ones are kept as given, giving seven in all.
  for (int j = 0; j < 7; ++j) c[j] = j < fixedCount ? fixed[j] : c[j] / std::pow(scale, j);
  return c;
}

// Writes decl = { {..}, .. }; with each value through fmt, one brace row per inner vector.
void PrintRows(const char* decl, const std::vector<std::vector<double>>& rows, const char* fmt) {
  std::printf("%s = {\n", decl);
  for (const auto& row : rows) {
    std::printf("    {");
    for (size_t j = 0; j < row.size(); ++j) {
      std::printf(fmt, row[j]);
      if (j + 1 < row.size()) std::printf(", ");
    }
    std::printf("},\n");
  }
  std::printf("};\n\n");
}

}  // namespace

int main() {
  // ---- Kolmogorov-Smirnov (check only) ----
  for (int n = 1; n <= 20; ++n)
    for (int j = 0; j < 5; ++j)
      Check(("Kolmogorov-Smirnov n=" + std::to_string(n) + " alpha=" + std::to_string(KSLevels[j])).c_str(),
            KolmogorovCritical(n, KSLevels[j]), KSPrinted[n - 1][j], 0.001);

  // ---- Dean-Dixon ----
  std::vector<std::vector<double>> dixon;
  // 98 rows for n = 3 .. 100, matching the declared DeanDixonTable[98][9].
  for (int n = 3; n <= 100; ++n) {
    std::vector<double> row;
    for (double a : DixonLevels) row.push_back(DixonCritical(n, a));
    for (const auto& p : DixonPrinted)
      if (p.n == n)
        for (int j = 0; j < 9; ++j) {
          Check(("Dean-Dixon n=" + std::to_string(n) + " level=" + std::to_string(DixonLevels[j])).c_str(), row[j],
                p.v[j], 0.001);
          // The published value wins, so the library keeps reproducing the published cell exactly.
          row[j] = p.v[j];
        }
    // Rounded to three decimals, as %.3f prints them.
    for (double& v : row) v = std::round(v * 1000) / 1000;
    dixon.push_back(row);
  }

  // ---- Durbin-Watson, exact bounds ----
  std::vector<std::vector<double>> dwLow, dwHigh;
  // 95 rows for n = 6 .. 100; k runs only while n - k >= 5 and the rest stay 0, so n = 6 fills
  // just k = 1.
  for (int n = 6; n <= 100; ++n) {
    std::vector<double> lo(20, 0.0), hi(20, 0.0);
    for (int k = 1; k <= 20 && n - k >= 5; ++k) {
      double l, u;
      DurbinWatsonBounds(n, k, l, u);
      for (const auto& p : DurbinPrinted)
        if (p.n == n && p.k == k) {
          const std::string cell = "Durbin-Watson n=" + std::to_string(n) + " k=" + std::to_string(k);
          Check((cell + " dL").c_str(), l, p.dL, 0.001);
          Check((cell + " dU").c_str(), u, p.dU, 0.001);
          l = p.dL;
          u = p.dU;
        }
      lo[k - 1] = std::round(l * 1000) / 1000;
      hi[k - 1] = std::round(u * 1000) / 1000;
    }
    dwLow.push_back(lo);
    dwHigh.push_back(hi);
  }

  // ---- Durbin-Watson, correction polynomials and asymptotic pairs ----
  std::vector<int> range1, range2;
  // 21 points each: 100 .. 200 by 5 and 200 .. 500 by 15 (200 + 20 × 15 = 500); the shared
  // endpoints tie neighbouring ranges together.
  for (int n = 100; n <= 200; n += 5) range1.push_back(n);
  for (int n = 200; n <= 500; n += 15) range2.push_back(n);
  const std::vector<int> far = {500, 600, 750, 1000, 1250, 1500, 1750, 2000};
  std::vector<std::vector<double>> poly1L, poly1H, poly2L, poly2H, asymL, asymH;
  // Each k gets its own exact bounds at all three sets of sample sizes, which feed its two
  // polynomial ranges and its asymptotic pair.
  for (int k = 1; k <= 20; ++k) {
    auto bounds = [&](const std::vector<int>& ns, std::vector<double>& l, std::vector<double>& u) {
      for (int n : ns) {
        double a, b;
        DurbinWatsonBounds(n, k, a, b);
        l.push_back(a);
        u.push_back(b);
      }
    };
    std::vector<double> l1, u1, l2, u2, lf, uf;
    bounds(range1, l1, u1);
    bounds(range2, l2, u2);
    bounds(far, lf, uf);
    // For k = 1 a free fit checks the published c0 .. c2, then the refit holds them fixed so c3 ..
    // c6 make up the difference; the largest miss over range1 is reported.
    if (k == 1) {
      const std::vector<double> free = FitCorrection(range1, l1, 150, 50, nullptr, 0);
      for (int j = 0; j < 3; ++j)
        Check(("Durbin-Watson dL poly k=1 c" + std::to_string(j)).c_str(), free[j], DurbinPolyPrinted[j],
              DurbinPolyUnit[j]);
      poly1L.push_back(FitCorrection(range1, l1, 150, 50, DurbinPolyPrinted, 3));
      double worst = 0;
      for (size_t i = 0; i < range1.size(); ++i) {
        double fit = Base(range1[i]);
        // Evaluates the written form: base + Σ c_j (n - 150)^j.
        for (int j = 0; j < 7; ++j) fit += poly1L.back()[j] * std::pow(range1[i] - 150.0, j);
        worst = std::max(worst, std::fabs(fit - l1[i]));
      }
      std::fprintf(stderr, "Durbin-Watson dL poly k=1 with the published c0..c2: largest miss %.2g\n", worst);
    } else {
      poly1L.push_back(FitCorrection(range1, l1, 150, 50, nullptr, 0));
    }
    poly1H.push_back(FitCorrection(range1, u1, 150, 50, nullptr, 0));
    poly2L.push_back(FitCorrection(range2, l2, 350, 150, nullptr, 0));
    poly2H.push_back(FitCorrection(range2, u2, 350, 150, nullptr, 0));
    // bound = base + 1/(A + n B): a straight line in n through 1/(bound - base).
    auto asym = [&](const std::vector<double>& b) {
      std::vector<double> x, y;
      for (size_t i = 0; i < far.size(); ++i) {
        x.push_back(far[i] / 1000.0);
        y.push_back(1 / (b[i] - Base(far[i])));
      }
      std::vector<double> c = FitPowers(x, y, 0, 1);
      return std::vector<double>{c[0], c[1] / 1000};
    };
    std::vector<double> al = asym(lf), ah = asym(uf);
    // For k = 1 the fitted pair is checked, the published pair's largest miss on the far points is
    // reported, and the published pair is written instead.
    if (k == 1) {
      for (int j = 0; j < 2; ++j) {
        Check(("Durbin-Watson dL asymptotic k=1 " + std::string(j ? "B" : "A")).c_str(), al[j], DurbinAsymLowPrinted[j],
              DurbinAsymUnit[j]);
        Check(("Durbin-Watson dU asymptotic k=1 " + std::string(j ? "B" : "A")).c_str(), ah[j],
              DurbinAsymHighPrinted[j], DurbinAsymUnit[j]);
      }
      double worstL = 0, worstH = 0;
      for (size_t i = 0; i < far.size(); ++i) {
        worstL = std::max(
            worstL, std::fabs(Base(far[i]) + 1 / (DurbinAsymLowPrinted[0] + far[i] * DurbinAsymLowPrinted[1]) - lf[i]));
        worstH = std::max(
            worstH,
            std::fabs(Base(far[i]) + 1 / (DurbinAsymHighPrinted[0] + far[i] * DurbinAsymHighPrinted[1]) - uf[i]));
      }
      std::fprintf(stderr, "Durbin-Watson asymptotic k=1, published pairs: largest miss dL %.2g, dU %.2g\n", worstL,
                   worstH);
      al = {DurbinAsymLowPrinted[0], DurbinAsymLowPrinted[1]};
      ah = {DurbinAsymHighPrinted[0], DurbinAsymHighPrinted[1]};
    }
    asymL.push_back(al);
    asymH.push_back(ah);
  }

  // ---- Wilcoxon ----
  std::vector<std::vector<double>> wilcoxon;
  // 93 rows for n = 8 .. 100, matching WilcoxonTable[93][5].
  for (int n = 8; n <= 100; ++n) {
    const std::vector<double> dist = WilcoxonDistribution(n);
    std::vector<double> row;
    for (double a : WilcoxonLevels) row.push_back(WilcoxonCritical(dist, a));
    for (const auto& p : WilcoxonPrinted)
      if (p.n == n)
        for (int j = 0; j < 5; ++j) {
          Check(("Wilcoxon n=" + std::to_string(n) + " level=" + std::to_string(WilcoxonLevels[j])).c_str(), row[j],
                p.v[j], 1);
          row[j] = p.v[j];
        }
    wilcoxon.push_back(row);
  }

  // The generated file's head; stdout carries only the table source, while every check goes to
  // stderr.
  std::printf(
      "// Critical-value tables of the outlier, serial-correlation and signed-rank tests.\n"
      "// Written by tools/statis_tables/gen_statis_tables.cpp, which computes them from their\n"
      "// defining mathematics: edit the generator, not this file.\n"
      "#include \"qelnumerics/Qel_statis/tables.h\"\n"
      "// The tables keep their columns as laid out.\n"
      "// clang-format off\n\n"
      "namespace Qel_statis::internal {\n\n");
  std::printf("// Rows n = 3 .. 100; columns Dot001 .. Dot500.\n");
  PrintRows("const double DeanDixonTable[98][9]", dixon, "%.3f");
  std::printf("// Rows n = 6 .. 100; columns k = 1 .. 20; 0 where k > n - 5.\n");
  PrintRows("const double DurbinWatsonLow[95][20]", dwLow, "%.3f");
  PrintRows("const double DurbinWatsonHigh[95][20]", dwHigh, "%.3f");
  std::printf("// Rows k = 1 .. 20; c0 .. c6 of ascending powers of n - 150 (100 < n <= 200).\n");
  PrintRows("const double DurbinWatsonPolyLow1[20][7]", poly1L, "%.9g");
  PrintRows("const double DurbinWatsonPolyHigh1[20][7]", poly1H, "%.9g");
  std::printf("// Rows k = 1 .. 20; c0 .. c6 of ascending powers of n - 350 (200 < n <= 500).\n");
  PrintRows("const double DurbinWatsonPolyLow2[20][7]", poly2L, "%.9g");
  PrintRows("const double DurbinWatsonPolyHigh2[20][7]", poly2H, "%.9g");
  std::printf("// Rows k = 1 .. 20; (A, B) of base + 1/(A + n B) for n > 500.\n");
  PrintRows("const double DurbinWatsonAsymLow[20][2]", asymL, "%.9g");
  PrintRows("const double DurbinWatsonAsymHigh[20][2]", asymH, "%.9g");
  std::printf("// Rows n = 8 .. 100; two-sided levels 0.10, 0.05, 0.02, 0.01, 0.001.\n");
  std::vector<std::vector<double>> w = wilcoxon;
  std::printf("const int32_t WilcoxonTable[93][5] = {\n");
  // The values are whole numbers held as double, so %g prints them without a decimal point, as an
  // int32_t initializer needs.
  for (const auto& row : w) std::printf("    {%g, %g, %g, %g, %g},\n", row[0], row[1], row[2], row[3], row[4]);
  std::printf("};\n\n}  // namespace Qel_statis::internal\n");
  // The summary of mismatches; the exit code does not reflect it.
  std::fprintf(stderr, "%d published cells differ by more than one unit\n", Mismatches);
  return 0;
}
