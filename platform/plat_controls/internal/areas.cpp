// The rectangles of the surfaces and the areas marked on them (see surface.h). Compiled into
// the platform and into the desktop host.
#include <algorithm>

#include "platform/plat_controls/internal/surface.h"

namespace plat::ctl {

TRect Intersect(const TRect& A, const TRect& B) {
  TRect r{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right), std::min(A.Bottom, B.Bottom)};
  if (r.Right < r.Left) r.Right = r.Left;
  if (r.Bottom < r.Top) r.Bottom = r.Top;
  return r;
}

bool IsEmpty(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

TRect Union(const TRect& A, const TRect& B) {
  if (IsEmpty(A)) return B;
  if (IsEmpty(B)) return A;
  return {std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right), std::max(A.Bottom, B.Bottom)};
}

TRect Offset(const TRect& R, TPoint P) { return {R.Left + P.X, R.Top + P.Y, R.Right + P.X, R.Bottom + P.Y}; }

bool Contains(const TRect& R, TPoint P) { return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom; }

void TDirtyArea::Add(TRect R) {
  if (IsEmpty(R)) return;
  // Joining may make the rectangle meet others it did not meet before.
  for (bool joined = true; joined;) {
    joined = false;
    for (auto it = Rects.begin(); it != Rects.end(); ++it) {
      const TRect& r = *it;
      if (r.Left > R.Right || R.Left > r.Right || r.Top > R.Bottom || R.Top > r.Bottom) continue;
      R = Union(R, r);
      Rects.erase(it);
      joined = true;
      break;
    }
  }
  Rects.push_back(R);
  if (Rects.size() <= MaxRects) return;
  TRect all{};
  for (const TRect& r : Rects) all = Union(all, r);
  Rects.assign(1, all);
}

}  // namespace plat::ctl
