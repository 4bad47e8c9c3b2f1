#include "platform/plat_graphics/devices.h"

#include <cmath>
#include <cstdint>

#include "platform/plat_graphics/internal/clipboard.h"
#include "platform/plat_graphics/internal/text.h"
#include "platform/plat_graphics/images.h"
#include "platform/plat_sysutils.h"

namespace plat {

// ---- TClipboard ----

using gfx::SystemClipboard;

bool TClipboard::HasFormat(Word Format) const {
  std::lock_guard<TProcessLock> guard(FLock);
  if (Format == CF_TEXT) return SystemClipboard() != nullptr ? SystemClipboard()->HasText() : FHasText;
  if (Format == CF_BITMAP) return FBitmap != nullptr;
  return false;
}

String TClipboard::AsText() const {
  std::lock_guard<TProcessLock> guard(FLock);
  if (SystemClipboard() != nullptr) return SystemClipboard()->Text();
  return FHasText ? FText : String();
}

void TClipboard::SetAsText(const String& Value) {
  std::lock_guard<TProcessLock> guard(FLock);
  FBitmap.reset();
  FText = Value;
  FHasText = true;
  if (SystemClipboard() != nullptr) SystemClipboard()->SetText(Value);
}

void TClipboard::Clear() {
  std::lock_guard<TProcessLock> guard(FLock);
  FBitmap.reset();
  FText.clear();
  FHasText = false;
  if (SystemClipboard() != nullptr) SystemClipboard()->SetText(String());
}

void TClipboard::Assign(TPersistent* Source) {
  if (Source == nullptr) {
    Clear();
    return;
  }
  if (dynamic_cast<TGraphic*>(Source) != nullptr) {
    auto copy = std::make_unique<TBitmap>();
    copy->Assign(Source);
    std::lock_guard<TProcessLock> guard(FLock);
    FText.clear();
    FHasText = false;
    FBitmap = std::move(copy);
    // The bitmap stays in the process; the text other applications see goes.
    if (SystemClipboard() != nullptr) SystemClipboard()->SetText(String());
    return;
  }
  TPersistent::Assign(Source);
}

void TClipboard::AssignTo(TPersistent* Dest) {
  if (auto* bmp = dynamic_cast<TBitmap*>(Dest)) {
    std::lock_guard<TProcessLock> guard(FLock);
    if (!FBitmap) throw EClipboardException("Clipboard does not hold a bitmap");
    bmp->Assign(FBitmap.get());
    return;
  }
  TPersistent::AssignTo(Dest);
}

void TClipboard::Open() {
  std::lock_guard<TProcessLock> guard(FLock);
  ++FOpenCount;
}

void TClipboard::Close() {
  std::lock_guard<TProcessLock> guard(FLock);
  if (FOpenCount > 0) --FOpenCount;
}

namespace {

// The length of the well-formed UTF-8 sequence at Text[I] (1 for ASCII), or, when there is
// none, the negated length of its maximal subpart: the longest start of a well-formed
// sequence found there, at least one byte (Unicode's table of well-formed byte sequences).
int Utf8SequenceAt(const String& Text, size_t I) {
  const auto byte = [&](size_t K) { return static_cast<uint8_t>(Text[K]); };
  const uint8_t lead = byte(I);
  if (lead < 0x80) return 1;
  int need;                         // continuation bytes after the lead
  uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    if (lead == 0xF0) low = 0x90;   // no overlong forms
    if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return -1;
  }
  int k = 1;
  for (; k <= need && I + static_cast<size_t>(k) < Text.size(); ++k) {
    const uint8_t b = byte(I + static_cast<size_t>(k));
    const bool fits = k == 1 ? b >= low && b <= high : b >= 0x80 && b <= 0xBF;
    if (!fits) break;
  }
  return k == need + 1 ? k : -k;
}

}  // namespace

String ValidUtf8Text(const String& Text) {
  static constexpr char Replacement[] = "\xEF\xBF\xBD";  // U+FFFD
  String out;
  out.reserve(Text.size());
  for (size_t i = 0; i < Text.size();) {
    const int n = Utf8SequenceAt(Text, i);
    if (n > 0)
      out.append(Text, i, static_cast<size_t>(n));
    else
      out += Replacement;
    i += static_cast<size_t>(n > 0 ? n : -n);
  }
  return out;
}

TClipboard* Clipboard() {
  static TClipboard instance;
  return &instance;
}

namespace {
// Made as the library loads, for the reason the fonts are (see text.cpp): a child forked
// while another thread was making the clipboard would wait for ever for it.
[[maybe_unused]] const bool ClipboardMadeAtLoad = (Clipboard(), true);
}  // namespace

// ---- TScreen ----

TScreen::TScreen() = default;
TScreen::~TScreen() = default;

void TScreen::SetPixelsPerInch(Integer Value) {
  if (Value > 0) FPixelsPerInch = Value;
}

void TScreen::SetSize(Integer AWidth, Integer AHeight) {
  if (AWidth > 0) FWidth = AWidth;
  if (AHeight > 0) FHeight = AHeight;
}

TStrings* TScreen::Fonts() {
  std::lock_guard<TProcessLock> guard(FLock);
  if (!FFonts) {
    FFonts = std::make_unique<TStringList>();
    for (const String& name : gfx::FontNames()) FFonts->Add(name);
  }
  return FFonts.get();
}

TScreen* Screen() {
  static TScreen instance;
  return &instance;
}

namespace {
// Made as the library loads, for the reason the fonts are (see text.cpp): a child forked
// while another thread was making the screen would wait for ever for it.
[[maybe_unused]] const bool ScreenMadeAtLoad = (Screen(), true);
}  // namespace

// ---- TPrinter ----

TPrinter::TPrinter() : FCanvas(std::make_unique<TCanvas>()) { FCanvas->Font()->SetPixelsPerInch(FPixelsPerInch); }

TPrinter::~TPrinter() = default;

void TPrinter::CheckPrinting(bool Value) const {
  if (FPrinting != Value) throw EPrinter(Value ? "Printing not in progress" : "Printing in progress");
}

Integer TPrinter::PageWidth() const {
  const Integer tenths = FOrientation == poPortrait ? FPaperWidth : FPaperHeight;
  return static_cast<Integer>(std::lround(tenths / 254.0 * FPixelsPerInch));
}

Integer TPrinter::PageHeight() const {
  const Integer tenths = FOrientation == poPortrait ? FPaperHeight : FPaperWidth;
  return static_cast<Integer>(std::lround(tenths / 254.0 * FPixelsPerInch));
}

void TPrinter::StartPage() {
  auto page = std::make_unique<TBitmap>();
  page->SetSize(PageWidth(), PageHeight());
  FCanvas->SetBitmap(page.get());
  FCanvas->MoveTo(0, 0);
  FPages.push_back(std::move(page));
}

void TPrinter::BeginDoc() {
  CheckPrinting(false);
  FCanvas->SetBitmap(nullptr);
  FPages.clear();
  FAborted = false;
  FPrinting = true;
  FCanvas->Font()->SetPixelsPerInch(FPixelsPerInch);
  try {
    StartPage();
  } catch (...) {
    FPrinting = false;
    throw;
  }
}

void TPrinter::EndDoc() {
  CheckPrinting(true);
  FCanvas->SetBitmap(nullptr);
  FPrinting = false;
}

void TPrinter::NewPage() {
  CheckPrinting(true);
  StartPage();
}

void TPrinter::Abort() {
  CheckPrinting(true);
  FCanvas->SetBitmap(nullptr);
  FPages.clear();
  FPrinting = false;
  FAborted = true;
}

TBitmap* TPrinter::Pages(Integer Index) const {
  if (Index < 0 || Index >= PageCount()) throw EPrinter("Page index out of range");
  return FPages[static_cast<size_t>(Index)].get();
}

void TPrinter::SetPixelsPerInch(Integer Value) {
  CheckPrinting(false);
  if (Value > 0) FPixelsPerInch = Value;
  FCanvas->Font()->SetPixelsPerInch(FPixelsPerInch);
}

void TPrinter::SetPaperSize(Integer WidthTenthMM, Integer HeightTenthMM) {
  CheckPrinting(false);
  if (WidthTenthMM > 0) FPaperWidth = WidthTenthMM;
  if (HeightTenthMM > 0) FPaperHeight = HeightTenthMM;
}

void TPrinter::SetOrientation(TPrinterOrientation Value) {
  CheckPrinting(false);
  FOrientation = Value;
}

TPrinter* Printer() {
  static TPrinter instance;
  return &instance;
}

}  // namespace plat
