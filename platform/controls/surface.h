// Internal to the controls: the surface of a top-level control and the host's input state.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/plat_controls/controls.h"

namespace plat::ctl {

// The pixels of a top-level control (or of a PaintTo under way). Control canvases draw
// into buffers of their own and copy them here lazily: the canvas that drew last stays
// Pending until someone else needs the surface, and every change of the surface bumps
// Generation so that canvases know when to fetch its pixels again.
struct TSurface {
  TSurface();
  ~TSurface();
  TSurface(const TSurface&) = delete;
  TSurface& operator=(const TSurface&) = delete;

  // Puts the pending canvas's drawing on the surface.
  void Flush();
  // Fills R minus Excluded with Color (after Flush).
  void Fill(const TRect& R, const std::vector<TRect>& Excluded, TColor Color);

  TBitmap Bitmap;
  const uint64_t Serial;
  uint64_t Generation = 1;
  TControlCanvas* Pending = nullptr;
  // While the host repaints, drawing lands only inside Clip.
  bool Clipping = false;
  TRect Clip;
  // The area marked for repainting (top-level surfaces only).
  bool HasUpdate = false;
  TRect UpdateRect;
};

// Copies the pixels of Source (a picture of Rect's size placed at Rect) into Dest inside
// Rect minus the Excluded rectangles (all in Dest's coordinates), or the other way round
// when ToSource is set.
void CopyArea(TBitmap& Dest, TBitmap& Source, const TRect& Rect, const TRect& Limit,
              const std::vector<TRect>& Excluded, bool ToSource);

TRect Intersect(const TRect& A, const TRect& B);
TRect Union(const TRect& A, const TRect& B);
bool IsEmpty(const TRect& R);
TRect Offset(const TRect& R, TPoint P);
bool Contains(const TRect& R, TPoint P);

// The host's input state, cleared when the control it names is freed.
struct THostState {
  TWinControl* Focused = nullptr;
  TControl* Capture = nullptr;
  TControl* MouseControl = nullptr;  // the control under the mouse
  std::vector<TControl*> MarkedRoots;  // top-level controls with an area marked for repainting
};
THostState& Host();

// Repaints the marked area of every top-level control.
void PaintMarked();

}  // namespace plat::ctl
