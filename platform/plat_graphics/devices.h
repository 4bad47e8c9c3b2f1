// The devices around the canvas: the clipboard, the screen and a printer
// whose pages are bitmaps.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/plat_classes.h"
#include "platform/plat_graphics/bitmap.h"
#include "platform/plat_graphics/canvas.h"
#include "platform/plat_threads.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace plat {

class EClipboardException : public Exception {
 public:
  using Exception::Exception;
};
class EPrinter : public Exception {
 public:
  using Exception::Exception;
};

// Clipboard formats.
inline constexpr Word CF_TEXT = 1;
inline constexpr Word CF_BITMAP = 2;

// The clipboard: it holds one text or one bitmap at a time (putting one removes the
// other, as a new clipboard content does). Without the desktop host it lives inside the
// process and is safe to use from any thread. While the desktop host runs, its text is the
// system clipboard's, shared with other applications (bytes and line ends pass unchanged;
// use it from the user-interface thread then), and bitmaps stay inside the process.
class TClipboard : public TPersistent {
 public:
  String ClassName() const override { return "TClipboard"; }

  // True when the clipboard holds data of that format.
  bool HasFormat(Word Format) const;
  // The text held; empty when the clipboard holds no text.
  String AsText() const;
  void SetAsText(const String& Value);
  // Empties the clipboard.
  void Clear();
  // Puts a copy of a bitmap or picture (PNG, JPEG) on the clipboard; a nullptr source
  // empties it.
  void Assign(TPersistent* Source) override;
  // Open and Close bracket several changes; they nest and only count here.
  void Open();
  void Close();

 protected:
  // Gives the bitmap held to a TBitmap (the bitmap's Assign calls it); raises
  // EClipboardException ("Clipboard does not hold a bitmap") when there is none.
  void AssignTo(TPersistent* Dest) override;

 private:
  mutable TProcessLock FLock;
  Integer FOpenCount = 0;
  bool FHasText = false;
  String FText;
  std::unique_ptr<TBitmap> FBitmap;
};

// The process's clipboard.
TClipboard* Clipboard();

// Text from the clipboard as the controls take it in: valid UTF-8, each byte or cut
// sequence that is not UTF-8 replaced by U+FFFD (one for each maximal subpart, as Unicode
// recommends: "ab\xFF\xFE\xC3cd" gives "ab", three U+FFFD, "cd"), so that neighbouring
// pieces never join without a trace. Whole characters, line ends and other control
// characters stay.
String ValidUtf8Text(const String& Text);

// The screen: its resolution, size and installed fonts.
class TScreen : public TObject {
 public:
  TScreen();
  ~TScreen() override;
  String ClassName() const override { return "TScreen"; }

  // Pixels per logical inch (96 unless the host sets another).
  Integer PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(Integer Value);
  Integer Width() const { return FWidth; }
  Integer Height() const { return FHeight; }
  // The host's screen size in pixels (1920 x 1080 unless set).
  void SetSize(Integer AWidth, Integer AHeight);

  // Names of the installed font families plus the usual platform names that the font
  // table maps to installed families, sorted without regard to case.
  TStrings* Fonts();

 private:
  Integer FPixelsPerInch = 96;
  Integer FWidth = 1920;
  Integer FHeight = 1080;
  std::unique_ptr<TStringList> FFonts;
  TProcessLock FLock;
};

TScreen* Screen();

enum TPrinterOrientation { poPortrait, poLandscape };

// A printer whose pages are white bitmaps: BeginDoc starts the first page, NewPage
// starts another, EndDoc finishes the document and keeps its pages until the next
// BeginDoc so that a host can save them. The canvas draws on the current page while
// printing and refuses to draw otherwise.
class TPrinter : public TObject {
 public:
  TPrinter();
  ~TPrinter() override;
  String ClassName() const override { return "TPrinter"; }

  // Raises EPrinter ("Printing in progress") when already printing.
  void BeginDoc();
  // EndDoc, NewPage and Abort raise EPrinter ("Printing not in progress") when not printing.
  void EndDoc();
  void NewPage();
  // Ends printing and drops the pages of the document.
  void Abort();
  bool Printing() const { return FPrinting; }
  bool Aborted() const { return FAborted; }

  TCanvas* Canvas() { return FCanvas.get(); }
  // 1-based number of the current page (0 when no document was started).
  Integer PageNumber() const { return static_cast<Integer>(FPages.size()); }
  Integer PageWidth() const;
  Integer PageHeight() const;

  // Pages of the current or last document, 0-based.
  Integer PageCount() const { return static_cast<Integer>(FPages.size()); }
  // Raises EPrinter ("Page index out of range") outside 0..PageCount-1.
  TBitmap* Pages(Integer Index) const;

  const String& Title() const { return FTitle; }
  void SetTitle(const String& Value) { FTitle = Value; }
  // Resolution (dots per inch, 300 unless set), paper size in tenths of a millimetre
  // (A4, 2100 x 2970, unless set) and orientation. Their writers raise EPrinter
  // ("Printing in progress") while printing.
  Integer PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(Integer Value);
  void SetPaperSize(Integer WidthTenthMM, Integer HeightTenthMM);
  TPrinterOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TPrinterOrientation Value);

 private:
  QEL_HIDDEN void StartPage();
  QEL_HIDDEN void CheckPrinting(bool Value) const;

  std::unique_ptr<TCanvas> FCanvas;
  std::vector<std::unique_ptr<TBitmap>> FPages;
  bool FPrinting = false;
  bool FAborted = false;
  String FTitle;
  Integer FPixelsPerInch = 300;
  Integer FPaperWidth = 2100;
  Integer FPaperHeight = 2970;
  TPrinterOrientation FOrientation = poPortrait;
};

// The process's printer.
TPrinter* Printer();

}  // namespace plat

QEL_API_END
