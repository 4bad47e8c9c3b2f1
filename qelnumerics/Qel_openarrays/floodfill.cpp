#include "qelnumerics/Qel_openarrays/floodfill.h"

#include <cmath>
#include <limits>
#include <utility>

#include "qelnumerics/Qel_openarrays/internal/detail.h"

namespace Qel_openarrays {

using namespace internal;

namespace {

struct TFillBox {
  int32_t LowCol, HighCol, LowRow, HighRow;
};

// Scan-line fill with an explicit work list, so that no region shape can exhaust the
// stack. Region supplies Match(x, y) (the cell belongs to the region and is not yet set)
// and Set(x, y). Each run of matching cells above or below a filled span is queued once;
// a queued cell that has been set meanwhile is skipped. Returns the number of cells set.
template <class Region>
int64_t ScanlineFill(Region& region, int32_t cols, int32_t rows, int32_t x0, int32_t y0, TFillBox& box) {
  int64_t count = 0;
  std::vector<std::pair<int32_t, int32_t>> todo{{x0, y0}};
  while (!todo.empty()) {
    const auto [x, y] = todo.back();
    todo.pop_back();
    if (!region.Match(x, y)) continue;
    int32_t left = x;
    while (left >= 0 && region.Match(left, y)) {
      region.Set(left, y);
      ++count;
      --left;
    }
    ++left;
    int32_t right = x + 1;
    while (right < cols && region.Match(right, y)) {
      region.Set(right, y);
      ++count;
      ++right;
    }
    --right;
    box.LowCol = std::min(box.LowCol, left);
    box.HighCol = std::max(box.HighCol, right);
    for (const int32_t ny : {y - 1, y + 1}) {
      if (ny < 0 || ny >= rows) continue;
      bool inRun = false, queued = false;
      for (int32_t nx = left; nx <= right; ++nx) {
        const bool match = region.Match(nx, ny);
        if (match && !inRun) {
          todo.emplace_back(nx, ny);
          queued = true;
        }
        inRun = match;
      }
      if (queued) {
        box.LowRow = std::min(box.LowRow, ny);
        box.HighRow = std::max(box.HighRow, ny);
      }
    }
  }
  return count;
}

// Cells equal to the seed's former value; they cease to match once set.
struct TIntRegion {
  TInt2DArray& Data;
  int32_t Target, NewValue;
  bool Match(int32_t x, int32_t y) const {
    const TIntArray& col = Data[static_cast<size_t>(x)];
    return static_cast<size_t>(y) < col.size() && col[static_cast<size_t>(y)] == Target;
  }
  void Set(int32_t x, int32_t y) { Data[static_cast<size_t>(x)][static_cast<size_t>(y)] = NewValue; }
};

// Cells within [Low, High]. When the new value lies in that band a set cell would match
// again, so the set cells are then remembered.
struct TDoubleRegion {
  TDouble2DArray& Data;
  double Low, High, NewValue;
  size_t Rows;
  std::vector<uint8_t> Done;
  bool Match(int32_t x, int32_t y) const {
    const TDoubleArray& col = Data[static_cast<size_t>(x)];
    if (static_cast<size_t>(y) >= col.size()) return false;
    const double v = col[static_cast<size_t>(y)];
    return Low <= v && v <= High && (Done.empty() || !Done[Index(x, y)]);
  }
  void Set(int32_t x, int32_t y) {
    Data[static_cast<size_t>(x)][static_cast<size_t>(y)] = NewValue;
    if (!Done.empty()) Done[Index(x, y)] = 1;
  }
  size_t Index(int32_t x, int32_t y) const { return static_cast<size_t>(x) * Rows + static_cast<size_t>(y); }
};

template <class A>
bool SeedInside(const A& Data, int32_t SeedCol, int32_t SeedRow) {
  const Shape<2> s = ShapeOf(Data);
  return SeedCol >= 0 && SeedRow >= 0 && static_cast<size_t>(SeedCol) < s[0] && static_cast<size_t>(SeedRow) < s[1] &&
         static_cast<size_t>(SeedRow) < Data[static_cast<size_t>(SeedCol)].size();
}

template <class Region, class A>
int32_t Fill(Region& region, const A& Data, int32_t SeedCol, int32_t SeedRow, int32_t& HighRow, int32_t& LowRow,
             int32_t& LowCol, int32_t& HighCol) {
  const Shape<2> s = ShapeOf(Data);
  TFillBox box{SeedCol, SeedCol, SeedRow, SeedRow};
  const int64_t count = ScanlineFill(region, static_cast<int32_t>(std::min<size_t>(s[0], INT32_MAX)),
                                     static_cast<int32_t>(std::min<size_t>(s[1], INT32_MAX)), SeedCol, SeedRow, box);
  HighRow = box.HighRow;
  LowRow = box.LowRow;
  LowCol = box.LowCol;
  HighCol = box.HighCol;
  return static_cast<int32_t>(std::min<int64_t>(count, std::numeric_limits<int32_t>::max()));
}

}  // namespace

int32_t FloodFillArray(int32_t SeedCol, int32_t SeedRow, int32_t NewValue, TInt2DArray& Data, int32_t& HighRow,
                       int32_t& LowRow, int32_t& LowCol, int32_t& HighCol) {
  int32_t status = 0, target = 0;
  if (SeedInside(Data, SeedCol, SeedRow))
    target = Data[static_cast<size_t>(SeedCol)][static_cast<size_t>(SeedRow)];
  else
    status = -1;
  if (target == NewValue) status = -2;
  if (status != 0) return status;
  TIntRegion region{Data, target, NewValue};
  return Fill(region, Data, SeedCol, SeedRow, HighRow, LowRow, LowCol, HighCol);
}

int32_t FloodFillArray(int32_t SeedCol, int32_t SeedRow, double Tolerance, double NewValue, TDouble2DArray& Data,
                       int32_t& HighRow, int32_t& LowRow, int32_t& LowCol, int32_t& HighCol) {
  if (!SeedInside(Data, SeedCol, SeedRow)) return -1;
  const double seed = Data[static_cast<size_t>(SeedCol)][static_cast<size_t>(SeedRow)];
  const double tol = std::fabs(Tolerance);
  const Shape<2> s = ShapeOf(Data);
  TDoubleRegion region{Data, seed - tol, seed + tol, NewValue, s[1], {}};
  if (region.Low <= NewValue && NewValue <= region.High) region.Done.assign(s[0] * s[1], 0);
  return Fill(region, Data, SeedCol, SeedRow, HighRow, LowRow, LowCol, HighCol);
}

}  // namespace Qel_openarrays
