// Statistical tests on small, realistic data: outliers in repeated measurements, serial
// correlation of regression residuals, normality, a 2 x 2 table and a larger contingency
// table, a one-way analysis of variance, random numbers of a tabulated distribution and the
// evaluation of a binary classifier with its ROC curve.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "qelcore/qelcore.h"
#include "qelnumerics/qelnumerics.h"

namespace {

std::string Num(double x, int decimals = 4) { return Qel_stringl::strff(x, 1, decimals); }

Qel_vector::TVector* VectorOf(const std::vector<double>& values) {
  auto* v = new Qel_vector::TVector();
  v->Resize(static_cast<int32_t>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) v->SetVal(static_cast<int32_t>(i + 1), values[i]);
  return v;
}

}  // namespace

int main() {
  using namespace Qel_statis;

  // Ten titrations of one sample (ml); the eighth looks suspicious.
  const std::vector<double> titrations = {10.12, 10.15, 10.09, 10.14, 10.11, 10.13, 10.10, 10.42, 10.12, 10.16};
  std::unique_ptr<Qel_vector::TVector> t(VectorOf(titrations));
  double ratio = 0, g = 0;
  const int32_t dixon = DeanDixonTest(t.get(), Dot050, ratio);
  const int32_t grubbs = GrubbsTest(t.get(), 0.05, g);
  std::printf("Outliers: Dean-Dixon ratio %s (critical %s) flags position %d; Grubbs G %s (critical %s) flags %d\n",
              Num(ratio).c_str(), Num(DeanDixonCriticalValues(10, Dot050)).c_str(), dixon, Num(g).c_str(),
              Num(GrubbsCriticalValues(10, 0.05, true)).c_str(), grubbs);

  // Residuals of a straight-line fit that leaves a slow wave behind.
  std::vector<double> residuals;
  for (int i = 0; i < 40; ++i) residuals.push_back(0.8 * std::sin(i / 4.0) + 0.3 * std::sin(i * 2.7));
  double dL = 0, dU = 0;
  DurbinWatsonCrit5pct(40, 1, dL, dU);
  std::printf("Durbin-Watson d = %s, 5%% bounds for n = 40, k = 1: dL %s, dU %s\n",
              Num(DurbinWatson(residuals)).c_str(), Num(dL, 3).c_str(), Num(dU, 3).c_str());

  // Normality of the titrations without the outlier, and of a skewed sample.
  std::vector<double> clean = titrations;
  clean.erase(clean.begin() + 7);
  std::unique_ptr<Qel_vector::TVector> c(VectorOf(clean));
  const double lillie = PerformLillieforsTest(c.get(), false);
  std::vector<double> skewed;
  for (int i = 1; i <= 30; ++i) skewed.push_back(-std::log(1 - (i - 0.5) / 30));  // exponential scores
  std::unique_ptr<Qel_vector::TVector> s(VectorOf(skewed));
  const double lillieSkewed = PerformLillieforsTest(s.get(), false);
  std::printf("Lilliefors D: clean titrations %s (p %s), exponential sample %s (p %s)\n", Num(lillie).c_str(),
              Num(LillieforsPValue(9, lillie)).c_str(), Num(lillieSkewed).c_str(),
              Num(LillieforsPValue(30, lillieSkewed)).c_str());

  // A treatment trial: 2 x 2 table of (treated, control) x (recovered, not recovered).
  // The chi-square tests take the table with its margins (sums in the last column and row).
  const Qel_qelbase::TInt2DArray trial = {{12, 3}, {5, 10}};
  const Qel_qelbase::TInt2DArray withMargins = {{12, 3, 15}, {5, 10, 15}, {17, 13, 30}};
  double pLow = 0, pHigh = 0, pTwo = 0, chi2 = 0, p = 0;
  FisherExactTest(trial, pLow, pHigh, pTwo);
  Chi2OfContTabYates(withMargins, chi2, p);
  std::printf("Trial: Fisher two-sided p %s; chi-square with Yates' correction %s (p %s)\n", Num(pTwo).c_str(),
              Num(chi2).c_str(), Num(p).c_str());

  // Yield of three fertilisers, one-way analysis of variance.
  const std::vector<double> yields = {20.1, 21.4, 19.8, 20.6, 22.9, 23.4, 22.1, 23.0, 20.9, 21.2, 21.8, 20.5};
  std::unique_ptr<Qel_vector::TVector> y(VectorOf(yields));
  Qel_vector::TIntVector groups;
  groups.Resize(12);
  for (int32_t i = 1; i <= 12; ++i) groups.SetVal(i, (i - 1) / 4 + 1);
  double ssB = 0, ssW = 0, ssT = 0, f = 0;
  int32_t dfB = 0, dfW = 0, dfT = 0;
  const double pAnova = Anova1F(y.get(), &groups, ssB, ssW, ssT, dfB, dfW, dfT, f);
  std::printf("ANOVA: SS between %s (df %d), within %s (df %d), F %s, p %s\n", Num(ssB).c_str(), dfB, Num(ssW).c_str(),
              dfW, Num(f).c_str(), Num(pAnova, 6).c_str());

  // Random numbers of a tabulated normal distribution.
  TRandGen gen;
  gen.SetLowBorder(40);
  gen.SetHighBorder(160);
  gen.NormalDistri(100, 15);
  double sum = 0, sum2 = 0;
  const int draws = 20000;
  for (int i = 0; i < draws; ++i) {
    const double x = gen.GetRandNum();
    sum += x;
    sum2 += x * x;
  }
  const double mean = sum / draws;
  std::printf("Tabulated normal(100, 15): mean of %d draws %s, standard deviation %s\n", draws, Num(mean, 2).c_str(),
              Num(std::sqrt(sum2 / draws - mean * mean), 2).c_str());

  // A classifier's scores for 12 cases, 1 = positive.
  const std::vector<std::pair<double, double>> cases = {{1, 0.92}, {1, 0.81}, {0, 0.77}, {1, 0.70},
                                                        {1, 0.66}, {0, 0.52}, {1, 0.49}, {0, 0.41},
                                                        {0, 0.33}, {0, 0.28}, {1, 0.21}, {0, 0.10}};
  TCFEvaluator eval;
  eval.SetNData(static_cast<int32_t>(cases.size()));
  for (size_t i = 0; i < cases.size(); ++i) {
    eval.SetTrueData(static_cast<int32_t>(i + 1), cases[i].first);
    eval.SetEstimData(static_cast<int32_t>(i + 1), cases[i].second);
  }
  Qel_qelbase::TDouble2DArray roc;
  int32_t best = 0;
  double auc = 0, tMcc = 0, tAcc = 0, tInf = 0;
  eval.OptimizeThresholds(roc, best, auc, tMcc, tAcc, tInf);
  eval.CalcConfusionMatrix(tAcc);
  std::printf("Classifier: AUC %s; best accuracy at threshold %s: accuracy %s, sensitivity %s, specificity %s\n",
              Num(auc).c_str(), Num(tAcc, 3).c_str(), Num(eval.Accuracy()).c_str(), Num(eval.TpRate()).c_str(),
              Num(eval.TnRate()).c_str());
  return 0;
}
