// Integer matrices, sparse and dense: counting which page of a small web site visitors go
// to next, then two-step paths, statistics and sorting.
#include <cstdio>
#include <memory>
#include <utility>

#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_vector.h"

using Qel_matrix::TIntMatrix;

namespace {

const char* const Pages[] = {"home", "news", "shop", "cart", "help"};
constexpr int NPages = 5;

void Print(const char* title, const TIntMatrix& m) {
  std::printf("%s (%d x %d):\n        ", title, m.NrOfColumns(), m.NrOfRows());
  for (int c = 1; c <= m.NrOfColumns(); ++c) std::printf("%6s", c <= NPages ? Pages[c - 1] : "?");
  std::printf("\n");
  for (int r = 1; r <= m.NrOfRows(); ++r) {
    std::printf("  %-6s", r <= NPages ? Pages[r - 1] : "?");
    for (int c = 1; c <= m.NrOfColumns(); ++c) std::printf("%6d", m.GetVal(c, r));
    std::printf("\n");
  }
}

}  // namespace

int main() {
  // Clicks from page (row) to page (column), as a log would deliver them. A sparse matrix
  // stores only the pairs that occur and grows as they come.
  const int clicks[][2] = {{1, 2}, {1, 3}, {2, 1}, {3, 4}, {1, 3}, {4, 1}, {3, 4}, {1, 5},
                           {5, 1}, {3, 4}, {1, 2}, {2, 3}, {1, 3}, {4, 3}, {3, 1}};
  std::unique_ptr<TIntMatrix> counts(TIntMatrix::CreateSparse(nullptr, 8));
  counts->SetName("Clicks");
  for (const auto& click : clicks) {
    const int from = click[0], to = click[1];
    counts->SetVal(to, from, counts->GetVal(to, from) + 1);
  }
  std::printf("%d clicks; checksum of the counts %s\n", counts->Sum(0, 0, 0, 0), counts->CRCofData().c_str());
  double mean = 0, variance = 0;
  counts->MeanVar(0, 0, 0, 0, mean, variance);
  int32_t lo = 0, hi = 0;
  counts->MinMax(0, 0, 0, 0, lo, hi);
  std::printf("per pair of pages: mean %.3f, variance %.3f; stored counts from %d to %d\n\n", mean, variance, lo, hi);

  // The remaining operations work on dense storage.
  counts->SparseToArray();
  std::printf("%d of %d pairs of pages were used\n", counts->CountValues(0, 0, 0, 0, 1, 2147483647), NPages * NPages);
  Print("Clicks, from row to column", *counts);

  // Paths of two clicks: row -> any page -> column, the matrix squared.
  TIntMatrix paths;
  counts->Multiply(counts.get(), &paths);
  Print("\nTwo-click paths, from row to column", paths);

  // Clicks into each page: the column sums.
  Qel_vector::TVector into;
  counts->EdgeVector(Qel_qelbase::orHoriz, Qel_qelbase::eopSum, &into);
  std::printf("\nclicks into each page:");
  for (int c = 1; c <= NPages; ++c) std::printf(" %s %.0f", Pages[c - 1], into.GetVal(c));
  int32_t col = 0, row = 0;
  counts->Find(0, 0, 0, 0, hi, col, row);
  std::printf("\nthe busiest step: %s -> %s (%d clicks)\n", Pages[row - 1], Pages[col - 1], hi);
  double q1, q2, q3;
  counts->Quartiles(0, 0, 0, 0, q1, q2, q3);
  std::printf("quartiles of all %d cells: %.2f %.2f %.2f\n", NPages * NPages, q1, q2, q3);

  // Sort the pages (rows) by how often they lead to the shop; the exchange event keeps the
  // row labels in step.
  int order[NPages] = {0, 1, 2, 3, 4};
  counts->OnSortExchange = [&order](plat::TObject*, uint8_t, int32_t i1, int32_t i2, int32_t, int32_t) {
    std::swap(order[i1 - 1], order[i2 - 1]);
  };
  counts->SortRows(3, false, 0, 0, 0, 0);
  std::printf("\npages by clicks into the shop:");
  for (int r = 1; r <= NPages; ++r) std::printf(" %s %d", Pages[order[r - 1]], counts->GetVal(3, r));
  std::printf("\n");
}
