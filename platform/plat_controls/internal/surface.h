// Internal to the controls: the surface of a top-level control and the host's input state.
// The desktop host, a library of its own, reaches what it needs of them through the
// THostLink the platform hands it when it opens; nothing here leaves the platform's library
// by name (the tests' builds export it).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/plat_controls/controls.h"
#include "platform/plat_controls/internal/fingerprint.h"
#include "platform/plat_export.h"

QEL_TEST_API_BEGIN

namespace plat::gfx {
class TSystemClipboard;
}  // namespace plat::gfx

namespace plat::ctl {

// An area of a picture as a few rectangles: one that meets another joins it, and past
// MaxRects they all join into their bounding box. Two small changes far apart (the cursor
// cell and the corner of a large grid) stay two small rectangles.
struct TDirtyArea {
  static constexpr size_t MaxRects = 8;
  std::vector<TRect> Rects;

  void Add(TRect R);
  bool Empty() const { return Rects.empty(); }
  void Clear() { Rects.clear(); }
};

// The pixels of a top-level control (or of a PaintTo under way). Control canvases draw
// into buffers of their own and copy them here lazily: the canvas that drew last stays
// Pending until someone else needs the surface, and every change of the surface bumps
// Generation so that canvases know when to fetch its pixels again.
struct TSurface {
  TSurface();
  ~TSurface();
  TSurface(const TSurface&) = delete;
  TSurface& operator=(const TSurface&) = delete;

  // The surface a top-level control's window shows (made on first use).
  static TSurface* RootOf(TControl* Control);

  // Puts the pending canvas's drawing on the surface.
  void Flush();
  // Fills R minus Excluded with Color (after Flush).
  void Fill(const TRect& R, const std::vector<TRect>& Excluded, TColor Color);
  // The pixels inside R changed. Outside a repaint (a control that draws at once when its
  // state changes, not in the paint cycle), R joins Painted, so that the window shows the
  // drawing at its next present as it shows what the cycle repaints.
  void Changed(const TRect& R);

  TBitmap Bitmap;
  const uint64_t Serial;
  uint64_t Generation = 1;
  TControlCanvas* Pending = nullptr;
  // While the host repaints, drawing lands only inside Clip.
  bool Clipping = false;
  TRect Clip;
  // The area marked for repainting (top-level surfaces only).
  TDirtyArea Update;
  // The area repainted or drawn on since a window last showed the surface (top-level
  // surfaces only).
  TDirtyArea Painted;
};

// Told of every picture the desktop host sends to a form's window, with the rectangles
// of the window that it sends (for tests).
std::function<void(TCustomForm* Form, const std::vector<TRect>& Rects)>& PresentHook();

// While a control paints, its canvas draws only inside Area (in the control's coordinates),
// the area of it being repainted.
class TPaintClip {
 public:
  TPaintClip(TControl* Control, const TRect& Area);
  ~TPaintClip();
  TPaintClip(const TPaintClip&) = delete;
  TPaintClip& operator=(const TPaintClip&) = delete;

 private:
  TCanvas* FCanvas;
};

// Copies the pixels of Source (a picture of Rect's size placed at Rect) into Dest inside
// Rect minus the Excluded rectangles (all in Dest's coordinates), or the other way round
// when ToSource is set. Returns the bounding box of the pixels of Dest the copy changed
// (empty when none, and always when ToSource is set).
TRect CopyArea(TBitmap& Dest, TBitmap& Source, const TRect& Rect, const TRect& Limit,
               const std::vector<TRect>& Excluded, bool ToSource);

TRect Intersect(const TRect& A, const TRect& B);
TRect Union(const TRect& A, const TRect& B);
bool IsEmpty(const TRect& R);
TRect Offset(const TRect& R, TPoint P);
bool Contains(const TRect& R, TPoint P);

// A host that shows top-level forms in windows of the screen (the desktop host). The
// control layer calls on it where a person's answer is needed; without one, the hooks of
// Application() answer as before.
class TWindowHost {
 public:
  virtual ~TWindowHost() = default;
  // Form is being freed: its window goes.
  virtual void FormDestroyed(TCustomForm* Form) = 0;
  // Shows Form as a modal window and handles events until its ModalResult is set or the
  // form is hidden.
  virtual void RunModal(TCustomForm* Form) = 0;
  // Shows the menu at the screen point and handles events until it closes (choosing the
  // item the person picked).
  virtual void PopupMenu(TPopupMenu* Menu, TPoint Pos) = 0;
  // Raises the form's window above the others and gives it the keyboard.
  virtual void BringToFront(TCustomForm* Form) = 0;
  // Shows Control, a top-level control, in a borderless window at the screen point (a
  // dropped list). The keyboard stays where it was; a press outside the window calls
  // Dismiss.
  virtual void ShowPopup(TWinControl* Control, TPoint Pos, std::function<void()> Dismiss) = 0;
  // Takes the window of ShowPopup away (nothing when Control has none).
  virtual void HidePopup(TWinControl* Control) = 0;
  // Handles the events waiting; with Wait, first sleeps until an event comes or a timer is
  // due. Timers and repainting run as in ProcessMessages.
  virtual void HandleEvents(bool Wait) = 0;
};

// Opens the desktop host (once; later calls return the same one) and makes it
// Host().Windows. Raises Exception("no display available") when there is no display.
TWindowHost* OpenDesktopHost();
// Host().Windows, opening the desktop host first when a display is named and opens (a
// message box before Run); null without one.
TWindowHost* DesktopHostOnNeed();

// The time of the real or test clock at which the next timer is due; -1 when none runs.
Int64 NextTimerDue();

// For the hosts: the window of Form became the one that takes the keys (the person switched
// to it, it showed, or the window above it went). Unless the focus lies inside the form
// already, the form's ActiveControl gets it back as it had it (not entered anew: OnEnter
// does not fire, an edit keeps its selection). A form without one that can take the focus
// takes it from the control of another form that has it, for its first control in tab order
// that can take it, as Tab would (with no control focused anywhere, the keys go to the form).
void FormActivated(TCustomForm* Form);

// The host's input state, cleared when the control it names is freed.
struct THostState {
  TWinControl* Focused = nullptr;
  TControl* Capture = nullptr;
  TControl* MouseControl = nullptr;    // the control under the mouse
  std::vector<TControl*> MarkedRoots;  // top-level controls with an area marked for repainting
  std::vector<TCustomForm*> Forms;     // every form, in the order made
  TWindowHost* Windows = nullptr;      // the desktop host, while it runs
  // The focus goes back to the control that had it before a modal form: the control is
  // not entered anew (OnEnter does not fire, an edit keeps its selection).
  bool FocusReturning = false;
};
THostState& Host();
// Form is one of Host().Forms (not freed).
bool FormExists(const TCustomForm* Form);

// Repaints the marked area of every top-level control.
void PaintMarked();
// Delivers the due timers and repaints what is marked; exceptions of handlers go to
// Application()->HandleException.
void DeliverTimersAndPaint();

// The desktop host's file, by the name of its version, which the platform opens beside itself.
inline constexpr char HostLibrary[] = "libqelhost.so.1";

// The version of THostLink and of what it hands over (THostState, TSurface, TWindowHost,
// gfx::TSystemClipboard, the rectangles, TDirtyArea and TInputRouter): raised with every
// change of one of them, so that a host built with another platform refuses the link before
// it reads more of it than this number.
inline constexpr uint32_t HostLinkVersion = 3;
// The fingerprint of THostLink's and THostState's members at HostLinkVersion, checked below
// THostLink: a change of them fails to compile until the version is raised and this number
// is set to the one GCC's note on the failed check then gives.
inline constexpr uint64_t HostLinkFingerprint = 7832953808120130623ull;

// What the desktop host calls of the platform beyond its public interface, handed to it when
// it opens (desktophost.cpp). The rectangles, TDirtyArea and TInputRouter are built into both
// libraries. Version comes first and stays first: the host reads it before anything else and
// refuses a link of another version with Exception("Cannot load the desktop host
// libqelhost.so.1: it was built for version H of the platform's link, and the platform's is
// version P").
struct THostLink {
  uint32_t Version;
  THostState& (*Host)();
  bool (*FormExists)(const TCustomForm* Form);
  Int64 (*NextTimerDue)();
  void (*DeliverTimersAndPaint)();
  void (*FormActivated)(TCustomForm* Form);
  // The surface of a top-level control, with the drawing of its pending canvas on it.
  TSurface* (*FlushedSurfaceOf)(TControl* Control);
  std::function<void(TCustomForm* Form, const std::vector<TRect>& Rects)>& (*PresentHook)();
  // From now on Clipboard()'s text is the window system's, which the host's Clipboard
  // (platform/plat_graphics/internal/clipboard.h) reads and offers to the end of the process.
  void (*UseSystemClipboard)(gfx::TSystemClipboard* Clipboard);
};

// The members of THostLink and THostState as they are (fingerprint.h): HostLinkFingerprint.
inline constexpr uint64_t HostLinkShape = fingerprint::Of<THostLink>(fingerprint::Of<THostState>());
static_assert(HostLinkShape == HostLinkFingerprint,
              "THostLink or THostState changed: raise HostLinkVersion, and set HostLinkFingerprint to the new "
              "fingerprint");

}  // namespace plat::ctl

QEL_TEST_API_END
