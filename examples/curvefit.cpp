// Curve fitting: pairs collected in a TCurveFit, fitted by a straight line, a parabola
// and a cubic (with the significance of each coefficient), a circle through points on an
// arc, the descriptive and rank statistics of the pairs, and a round trip through an ASC
// file.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "qelcore/qelcore.h"
#include "qelnumerics/qelnumerics.h"

namespace {

std::string Num(double x) { return Qel_stringl::strff(x, 10, 4); }

}  // namespace

int main() {
  using Qel_math2::TCurveFit;

  // Braking distance (m) of a car against its speed (km/h), measured with some scatter.
  const std::vector<std::pair<double, double>> braking = {{20, 5.1},  {30, 10.4}, {40, 16.9}, {50, 26.3}, {60, 36.2},
                                                          {70, 49.8}, {80, 63.1}, {90, 81.4}, {100, 99.0}};
  TCurveFit fit;
  for (const auto& [speed, distance] : braking) fit.EnterStatValue(speed, distance);

  double k, d, q;
  fit.CalcLinFit(k, d, q);
  std::printf("straight line : distance = %s * speed + %s   r2 = %s\n", Num(k).c_str(), Num(d).c_str(), Num(q).c_str());
  double k0, k1, k2;
  fit.CalcParabolFit(k0, k1, k2, q);
  std::printf("parabola      : %s + %s v + %s v^2   r2 = %s\n", Num(k0).c_str(), Num(k1).c_str(), Num(k2).c_str(),
              Num(q).c_str());

  std::vector<double> coef, alpha;
  bool nearSingular;
  if (fit.CalcPolyFit(3, coef, alpha, q, nearSingular)) {
    std::printf("cubic         : r2 = %s\n", Num(q).c_str());
    for (size_t i = 0; i < coef.size(); ++i)
      std::printf("   v^%zu  %14.6g   significance %s\n", i, coef[i], Num(alpha[i]).c_str());
  }
  double shift = 0;
  if (fit.CalcCenteredPolyFit(2, coef, alpha, shift, q, nearSingular))
    std::printf("centred quadratic about %s: %s + %s u + %s u^2\n", Num(shift).c_str(), Num(coef[0]).c_str(),
                Num(coef[1]).c_str(), Num(coef[2]).c_str());

  std::printf("\nmean speed %s (sd %s), mean distance %s (sd %s)\n", Num(fit.MeanX()).c_str(),
              Num(fit.StdDevX()).c_str(), Num(fit.MeanY()).c_str(), Num(fit.StdDevY()).c_str());
  double p;
  const double tau = fit.KendallsTau(p);
  std::printf("Pearson r %s, Spearman %s, Kendall tau %s (p = %s), gamma %s\n", Num(fit.CorrCoeff()).c_str(),
              Num(fit.SpearmanRankCorr()).c_str(), Num(tau).c_str(), Num(p).c_str(), Num(fit.KruskalGamma()).c_str());
  double q1, q2, q3;
  fit.QuartilesY(q1, q2, q3);
  std::printf("distance quartiles %s %s %s\n", Num(q1).c_str(), Num(q2).c_str(), Num(q3).c_str());

  // A circle through points on a quarter arc around (3, -1) with radius 2.
  TCurveFit arc;
  for (int i = 0; i <= 6; ++i) {
    const double a = i * M_PI / 12;
    arc.EnterStatValue(3 + 2 * std::cos(a) + 0.01 * std::sin(9.0 * i), -1 + 2 * std::sin(a));
  }
  double r, cx, cy;
  arc.CalcCircleFit(r, cx, cy);
  std::printf("\ncircle: centre (%s, %s), radius %s\n", Num(cx).c_str(), Num(cy).c_str(), Num(r).c_str());

  // Wind directions average on the circle: 350 and 20 degrees give 5, not 185.
  TCurveFit wind;
  wind.EnterStatValue(350, 0);
  wind.EnterStatValue(20, 0);
  std::printf("mean wind direction of 350 and 20 degrees: %s\n", Num(wind.MeanAngleX()).c_str());

  // The pairs travel as an ASC file and come back whole.
  const std::string file = (std::filesystem::temp_directory_path() / "qel_curvefit_example.asc").string();
  const std::string failure = fit.ExportAsASC(file, "braking distances", 2);
  if (!failure.empty()) {
    std::printf("export failed: %s\n", failure.c_str());
    return 1;
  }
  TCurveFit back;
  const int status = back.ImportASC(file);
  std::printf("\nexported to %s and read back: status %d, %d pairs, mean distance %s\n", file.c_str(), status,
              back.NumData(), Num(back.MeanY()).c_str());
  std::filesystem::remove(file);
  return 0;
}
