// Multivariate statistics and special functions: the covariance and principal components
// of a small sample, the Mahalanobis distance of two points, a pseudo-inverse, ranks with
// ties, and a few values of the normal, gamma and beta functions.
#include <cstdio>
#include <vector>

#include "qelcore/qelcore.h"
#include "qelnumerics/qelnumerics.h"

namespace {

void Print(const char* title, const Qel_matrix::TMatrix& m) {
  std::printf("%s\n", title);
  for (int r = 1; r <= m.NrOfRows(); ++r) {
    for (int c = 1; c <= m.NrOfColumns(); ++c) std::printf(" %s", Qel_stringl::strff(m.GetVal(c, r), 10, 4).c_str());
    std::printf("\n");
  }
}

}  // namespace

int main() {
  using Qel_matrix::TMatrix;
  using Qel_vector::TVector;

  // Height (cm), weight (kg) and shoe size of eight people.
  const std::vector<std::vector<double>> people = {{172, 68, 42}, {165, 59, 39}, {181, 80, 44}, {158, 52, 37},
                                                   {176, 75, 43}, {169, 63, 41}, {185, 88, 46}, {162, 57, 38}};
  TMatrix data;
  data.Resize(3, static_cast<int>(people.size()));
  for (int r = 1; r <= data.NrOfRows(); ++r)
    for (int c = 1; c <= 3; ++c) data.SetVal(c, r, people[r - 1][c - 1]);

  TMatrix cov, corr;
  cov.Resize(3, 3);
  corr.Resize(3, 3);
  Qel_math2::CalcCovar(&data, &cov, 0, 0, 0, 0, 1);
  Qel_math2::CalcCovar(&data, &corr, 0, 0, 0, 0, 2);
  Print("covariance of height, weight and shoe size:", cov);
  Print("correlation:", corr);

  // Far from the origin the covariance is still that of the stored values: 1e15 + k and
  // 1e15 + 2k give var(x) = 9.1666..., and a correlation of exactly 1.
  TMatrix far, farCov, farCorr;
  far.Resize(2, 10);
  for (int k = 0; k < 10; ++k) {
    far.SetVal(1, k + 1, 1e15 + k);
    far.SetVal(2, k + 1, 1e15 + 2 * k);
  }
  farCov.Resize(2, 2);
  farCorr.Resize(2, 2);
  Qel_math2::CalcCovar(&far, &farCov, 0, 0, 0, 0, 1);
  Qel_math2::CalcCovar(&far, &farCorr, 0, 0, 0, 0, 2);
  std::printf("about 1e15: var(x) %.15g, correlation %.17g\n", farCov.GetVal(1, 1), farCorr.GetVal(2, 1));

  // Principal components of the correlation matrix: how much of the variation each
  // direction carries, and the direction itself.
  if (Qel_math2::CalcPrincComp(&data, 0, 0, 0, 0, 2)) {
    std::printf("principal components (share of the variance, loadings):\n");
    for (int i = 1; i <= Qel_math2::GetEigenSize(); ++i) {
      std::printf("  %d: %5.1f %%  ", i, 100 * Qel_math2::GetEigenResult(i, 0));
      for (int k = 1; k <= 3; ++k)
        std::printf(" %s", Qel_stringl::strff(Qel_math2::GetEigenResult(i, k), 8, 4).c_str());
      std::printf("\n");
    }
  }

  // Mahalanobis distance of the first two people under the inverse covariance.
  TMatrix inv;
  Qel_math2::PseudoInverse(&cov, &inv, 0);
  TVector a, b;
  a.Resize(3);
  b.Resize(3);
  for (int c = 1; c <= 3; ++c) {
    a.SetVal(c, data.GetVal(c, 1));
    b.SetVal(c, data.GetVal(c, 2));
  }
  std::printf("Mahalanobis distance of persons 1 and 2: %s\n",
              Qel_stringl::strff(Qel_math2::MahalanobisDistance(&a, &b, &inv), 1, 3).c_str());

  // Ranks of the shoe sizes with a tie.
  TVector sizes, ranks;
  const std::vector<double> shoes = {42, 39, 44, 39, 43};
  sizes.Resize(5);
  for (int i = 1; i <= 5; ++i) sizes.SetVal(i, shoes[i - 1]);
  const double ties = Qel_math2::CalcRanks(&sizes, &ranks);
  std::printf("ranks of 42 39 44 39 43:");
  for (int i = 1; i <= 5; ++i) std::printf(" %g", ranks.GetVal(i));
  std::printf("   (tie correction %g)\n", ties);

  std::printf("normal: phi(1) = %.6f, Phi(1.96) = %.6f, quantile(0.975) = %.6f\n", Qel_statis::nDistriDensity(1),
              Qel_statis::nDistriIntegral(1.96), Qel_statis::nDistriQuantile(0.975));
  std::printf("erf(0.5) = %.8f (fast form %.8f), ln Gamma(10) = %.6f, 10 over 4 = %d\n", Qel_statis::Erf(0.5),
              Qel_statis::ErfApprox(0.5), Qel_statis::LnGamma(10), Qel_statis::BinomCoeff(10, 4));
  std::printf("Student t, 10 degrees of freedom, two-sided p of t = 2.228: %.4f\n",
              Qel_statis::IncompleteBeta(10 / (10 + 2.228 * 2.228), 5, 0.5));
  std::printf("Fisher z of r = 0.8: %.6f, and back: %.6f\n", Qel_statis::FisherTransform(0.8),
              Qel_statis::FisherTransformInv(Qel_statis::FisherTransform(0.8)));
  return 0;
}
