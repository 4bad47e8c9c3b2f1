// FindNearestNeighbors on every instruction set the processor has: the rows, the bits of
// their distances and the order of ties of the plain loop of the set's kind (each row's sum
// of squares in column order, each square added as the set's kernels form a term, its root,
// and the list of the 101 smallest, a new value before the equal ones), over several blocks
// of rows, and for distances whose squares are too small or too large to be compared as
// squares.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "qelcore/Qel_univconst.h"
#include "qelnumerics/Qel_math2.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_vector.h"
#include "qelnumerics/internal/tiles.h"
#include "tests/shared/isa_helpers.h"
#include "tests/qelnumerics/matrix_helpers.h"

using matrix_helpers::SameBits;
using Qel_matrix::TMatrix;
using Qel_vector::TVector;
namespace tiles = qelnumerics_internal::tiles;

namespace {

const double MaxDouble = static_cast<double>(Qel_univconst::uc_MaxDouble);

struct TNeighbour {
  int Row;
  double Dist;
};

// The plain loop over the rows FirstRow..LastRow (in the matrix); the query may be longer
// than a row (the cells beyond read 0). It runs on the data moved back by Scale, a power of
// two, and moves its distances by it again: the answer of data whose squares would leave
// the range, as every distance made again scaled must give.
std::vector<TNeighbour> PlainNeighbours(const TMatrix& m, int FirstRow, int LastRow, const std::vector<double>& q,
                                        int k, double Scale) {
  std::vector<TNeighbour> list(101, {0, MaxDouble});
  for (int r = FirstRow; r <= LastRow; ++r) {
    double s = 0;
    for (size_t c = 0; c < q.size(); ++c) {
      const double diff = m.GetVal(static_cast<int>(c + 1), r) / Scale - q[c] / Scale;
      s = isa_helpers::MulAdd(s, diff, diff);
    }
    const double d = std::sqrt(s) * Scale;
    if (!(d <= list.back().Dist)) continue;
    size_t at = 0;
    while (list[at].Dist < d) ++at;
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), {r, d});
    list.pop_back();
  }
  list.resize(static_cast<size_t>(k));
  return list;
}

class KnnIsa : public isa_helpers::TIsaTest {};

}  // namespace

TEST_P(KnnIsa, RowsDistancesAndTiesAreThoseOfThePlainLoop) {
  std::mt19937_64 rng(21);
  const int rows = 9000, cols = 5;
  // Cells on a coarse grid, so that many distances tie; scaled so that the distances lie
  // around 1, around 2^-500 and 2^500 (where the squares stop being compared before the
  // roots), with squares below the normal numbers, and with squares near the largest Double.
  // Then cells of full precision, whose sums round differently fused, around 1 and around
  // 2^-500 (where each sum is made again, scaled, though some squares would have fitted).
  std::uniform_real_distribution<double> fine(0, 4);
  struct TCase {
    double Scale;
    bool Grid;
  };
  for (const TCase& t : {TCase{1.0, true}, TCase{0x1p-502, true}, TCase{0x1p-515, true}, TCase{0x1p498, true},
                         TCase{0x1p505, true}, TCase{1.0, false}, TCase{0x1p-502, false}}) {
    const double scale = t.Scale;
    auto cell = [&](double Coarse) { return scale * (t.Grid ? Coarse : fine(rng)); };
    TMatrix m;
    m.Resize(cols, rows);
    for (int c = 1; c <= cols; ++c)
      for (int r = 1; r <= rows; ++r) m.SetVal(c, r, cell(static_cast<double>(rng() % 4)));
    for (int n : {cols, cols + 2})
      for (auto [first, last] : {std::pair{1, rows}, {37, 8191}, {-3, 50}}) {
        std::vector<double> q(static_cast<size_t>(n));
        for (double& x : q) x = cell(static_cast<double>(rng() % 7) / 2 - 0.25);
        TVector query;
        query.Resize(n);
        for (int c = 1; c <= n; ++c) query.SetVal(c, q[static_cast<size_t>(c - 1)]);
        const int k = 100;
        TMatrix res;
        res.Resize(2, k);
        Qel_math2::FindNearestNeighbors(k, &m, first, last, &query, &res, nullptr);
        const std::vector<TNeighbour> want = PlainNeighbours(m, std::max(first, 1), std::min(last, rows), q, k, scale);
        for (int i = 1; i <= k; ++i) {
          const TNeighbour& w = want[static_cast<size_t>(i - 1)];
          ASSERT_TRUE(res.GetVal(1, i) == w.Row && SameBits(res.GetVal(2, i), w.Dist))
              << "scale " << scale << (t.Grid ? " grid" : " fine") << ", " << n << " query values, rows " << first
              << ".." << last << ", place " << i << ": row " << res.GetVal(1, i) << " at " << res.GetVal(2, i)
              << ", want row " << w.Row << " at " << w.Dist;
        }
      }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryInstructionSet, KnnIsa, isa_helpers::EveryIsa(), isa_helpers::IsaName);
