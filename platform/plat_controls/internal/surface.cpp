// The surfaces of top-level controls and the host's input state (see surface.h).
#include "platform/plat_controls/internal/surface.h"

#include <algorithm>

#include "platform/plat_controls/forms.h"
#include "platform/plat_controls/windows.h"

namespace plat::ctl {

// A single hook per process, made on first call and empty until someone assigns it.
std::function<void(TCustomForm* Form, const std::vector<TRect>& Rects)>& PresentHook() {
  static std::function<void(TCustomForm * Form, const std::vector<TRect>& Rects)> hook;
  return hook;
}

namespace {
// Serials start at 1 and grow by one, so each TSurface made in the process gets its own.
uint64_t NextSerial() {
  static uint64_t serial = 0;
  return ++serial;
}

// The columns of row Y inside [X0, X1) that no excluded rectangle covers.
void RowIntervals(Integer Y, Integer X0, Integer X1, const std::vector<TRect>& Excluded,
                  std::vector<std::pair<Integer, Integer>>& Out) {
  // Starts from the whole half-open span and cuts out each excluded rectangle that covers row Y:
  // [0, 10) minus columns [3, 5) leaves [0, 3) and [5, 10).
  Out.assign(1, {X0, X1});
  for (const TRect& e : Excluded) {
    if (Y < e.Top || Y >= e.Bottom) continue;
    std::vector<std::pair<Integer, Integer>> next;
    for (auto [a, b] : Out) {
      if (e.Right <= a || e.Left >= b) {
        next.push_back({a, b});
        continue;
      }
      if (e.Left > a) next.push_back({a, e.Left});
      if (e.Right < b) next.push_back({e.Right, b});
    }
    Out.swap(next);
  }
}
}  // namespace

TRect CopyArea(TBitmap& Dest, TBitmap& Source, const TRect& Rect, const TRect& Limit,
               const std::vector<TRect>& Excluded, bool ToSource) {
  // The copy stays inside Rect, Limit and Dest, and inside Source once it is placed at Rect's
  // top-left corner.
  TRect r = Intersect(Intersect(Rect, Limit), TRect{0, 0, Dest.Width(), Dest.Height()});
  r = Intersect(r, Offset(TRect{0, 0, Source.Width(), Source.Height()}, Rect.TopLeft()));
  TRect changed{};
  if (IsEmpty(r)) return changed;
  std::vector<std::pair<Integer, Integer>> spans;
  for (Integer y = r.Top; y < r.Bottom; ++y) {
    RowIntervals(y, r.Left, r.Right, Excluded, spans);
    uint32_t* d = Dest.ScanLine(y);
    // s is shifted so that s[x] is the Source pixel under Dest column x: with Rect.Left 40, s[40]
    // is Source column 0.
    uint32_t* s = Source.ScanLine(y - Rect.Top) - Rect.Left;
    for (auto [a, b] : spans) {
      if (ToSource) {
        // Copying back to Source does no comparison and leaves changed empty.
        std::copy(d + a, d + b, s + a);
        continue;
      }
      // Only the run between the first and the last pixel that differ is copied.
      while (a < b && s[a] == d[a]) ++a;
      while (b > a && s[b - 1] == d[b - 1]) --b;
      if (a == b) continue;
      std::copy(s + a, s + b, d + a);
      changed = Union(changed, TRect{a, y, b, y + 1});
    }
  }
  return changed;
}

TSurface::TSurface() : Serial(NextSerial()) {}

TSurface::~TSurface() {
  // Clears the canvas's link back to this surface so that the canvas no longer refers to it.
  if (Pending != nullptr) Pending->FPendingOn = nullptr;
}

void TSurface::Flush() {
  if (Pending == nullptr) return;
  // Pending is cleared before Push, so a Flush reached from inside Push finds nothing pending.
  TControlCanvas* canvas = Pending;
  Pending = nullptr;
  canvas->FPendingOn = nullptr;
  canvas->Push();
}

void TSurface::Fill(const TRect& R, const std::vector<TRect>& Excluded, TColor Color) {
  Flush();
  const TRect r = Intersect(Clipping ? Intersect(R, Clip) : R, TRect{0, 0, Bitmap.Width(), Bitmap.Height()});
  if (IsEmpty(r)) return;
  // Only the 24 RGB bits of the colour are kept before Quantize maps them to the bitmap's pixel
  // value.
  const uint32_t c = Bitmap.Quantize(static_cast<uint32_t>(ColorToRGB(Color)) & 0xFFFFFFu);
  std::vector<std::pair<Integer, Integer>> spans;
  for (Integer y = r.Top; y < r.Bottom; ++y) {
    RowIntervals(y, r.Left, r.Right, Excluded, spans);
    uint32_t* row = Bitmap.ScanLine(y);
    for (auto [a, b] : spans) std::fill(row + a, row + b, c);
  }
  Changed(r);
}

void TSurface::Changed(const TRect& R) {
  // Generation goes up on every change, clipped or not, so canvases know to fetch the pixels
  // again.
  ++Generation;
  // A repaint's whole rectangle joins Painted when the repaint ends (TControl::Update).
  if (!Clipping) Painted.Add(Intersect(R, TRect{0, 0, Bitmap.Width(), Bitmap.Height()}));
}

THostState& Host() {
  static THostState state;
  return state;
}

void PaintMarked() {
  // Painting may mark again (a Paint that invalidates): each pass takes what is there.
  std::vector<TControl*> roots;
  // The swap empties MarkedRoots first, so roots marked during this pass wait for the next call.
  roots.swap(Host().MarkedRoots);
  for (TControl* root : roots) root->Update();
}

bool FormExists(const TCustomForm* Form) {
  const auto& forms = Host().Forms;
  return std::find(forms.begin(), forms.end(), Form) != forms.end();
}

void DeliverTimersAndPaint() {
  // Separate try blocks let painting run even when a timer handler throws.
  try {
    DeliverDueTimers();
  } catch (...) {
    Application()->HandleException(Application());
  }
  try {
    PaintMarked();
  } catch (...) {
    Application()->HandleException(Application());
  }
}

}  // namespace plat::ctl
