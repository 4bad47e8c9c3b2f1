// The label.
#include <algorithm>

#include "platform/plat_controls/stdctrls.h"

namespace plat {

namespace {
// The caption's lines, split at "\n" (a "\r" before it dropped); with a width above 0,
// each line is also broken at blanks so that it fits the width where it can.
std::vector<String> CaptionLines(TCanvas* C, const String& Text, Integer WrapWidth) {
  // Each pass takes the text up to the next "\n" (or its end) as one line; a text without "\n"
  // gives one line, and a text ending in "\n" gives an empty last line.
  std::vector<String> lines;
  size_t start = 0;
  for (;;) {
    size_t end = Text.find('\n', start);
    String line = Text.substr(start, end == String::npos ? String::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (WrapWidth > 0) {
      // While the line is too wide, the last blank whose head fits is sought: with a width of 50,
      // "aa bb cc" too wide and "aa bb" fitting, "aa bb" becomes a line and "cc" goes on.
      while (C->TextWidth(line) > WrapWidth) {
        size_t cut = line.rfind(' ');
        while (cut != String::npos && cut > 0 && C->TextWidth(line.substr(0, cut)) > WrapWidth)
          cut = line.rfind(' ', cut - 1);
        // When no blank past the first byte leaves a head that fits, the line is kept whole, wider
        // than the width.
        if (cut == String::npos || cut == 0) break;
        lines.push_back(line.substr(0, cut));
        // Only the one blank at the break is dropped; any further blanks start the next line.
        line.erase(0, cut + 1);
      }
    }
    lines.push_back(line);
    if (end == String::npos) break;
    start = end + 1;
  }
  return lines;
}
}  // namespace

// The default size stands unless AutoSize is on, when AdjustBounds measures the caption at once.
TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetBounds(0, 0, 65, 17);
  AdjustBounds();
}

void TCustomLabel::SetCaption(const String& Value) {
  if (Value == FCaption) return;
  FCaption = Value;
  Invalidate();
  AdjustBounds();
}

void TCustomLabel::SetAutoSize(bool Value) {
  if (Value == FAutoSize) return;
  FAutoSize = Value;
  AdjustBounds();
}

void TCustomLabel::SetAlignment(TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout Value) {
  if (Value == FLayout) return;
  FLayout = Value;
  Invalidate();
}

void TCustomLabel::SetTransparent(bool Value) {
  if (Value == FTransparent) return;
  FTransparent = Value;
  Invalidate();
}

void TCustomLabel::SetWordWrap(bool Value) {
  if (Value == FWordWrap) return;
  FWordWrap = Value;
  Invalidate();
  AdjustBounds();
}

// A new font changes the caption's size, so an auto-sized label is measured again.
void TCustomLabel::FontChanged() {
  TGraphicControl::FontChanged();
  AdjustBounds();
}

Integer TCustomLabel::DrawTextFlags() const {
  Integer flags = DT_EXPANDTABS;
  if (FAlignment == taCenter)
    flags |= DT_CENTER;
  else if (FAlignment == taRightJustify)
    flags |= DT_RIGHT;
  if (FLayout == tlCenter)
    flags |= DT_VCENTER;
  else if (FLayout == tlBottom)
    flags |= DT_BOTTOM;
  if (FWordWrap) flags |= DT_WORDBREAK;
  return flags;
}

void TCustomLabel::Paint() {
  TCanvas* c = Canvas();
  if (!FTransparent) {
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(Color());
    c->FillRect(ClientRect());
  }
  c->Brush()->SetStyle(bsClear);
  TRect r = ClientRect();
  DoDrawText(r, DrawTextFlags());
}

void TCustomLabel::DoDrawText(TRect& Rect, Integer Flags) {
  TCanvas* c = Canvas();
  c->Font()->Assign(Font());
  // Wrapping follows the flags, not FWordWrap, and breaks at the rectangle's width.
  const Integer wrap = (Flags & DT_WORDBREAK) != 0 ? Rect.Width() : 0;
  const std::vector<String> lines = CaptionLines(c, FCaption, wrap);
  // Every line takes the height of "Ag" in the label's font.
  const Integer h = c->TextHeight("Ag");
  // With DT_CALCRECT nothing is drawn: Rect keeps its top-left corner and takes the widest line's
  // width and the lines' total height.
  if ((Flags & DT_CALCRECT) != 0) {
    Integer w = 0;
    for (const String& line : lines) w = std::max(w, c->TextWidth(line));
    Rect.Right = Rect.Left + w;
    Rect.Bottom = Rect.Top + h * static_cast<Integer>(lines.size());
    return;
  }
  const Integer total = h * static_cast<Integer>(lines.size());
  // Centring a text taller than the rectangle starts it above the top: 2 lines of 13 in a height
  // of 17 give y = Top + (17 - 26) / 2 = Top - 4.
  Integer y = Rect.Top;
  if ((Flags & DT_VCENTER) != 0)
    y = Rect.Top + (Rect.Height() - total) / 2;
  else if ((Flags & DT_BOTTOM) != 0)
    y = Rect.Bottom - total;
  const bool enabled = Enabled();
  for (const String& line : lines) {
    const Integer w = c->TextWidth(line);
    Integer x = Rect.Left;
    if ((Flags & DT_CENTER) != 0)
      x = Rect.Left + (Rect.Width() - w) / 2;
    else if ((Flags & DT_RIGHT) != 0)
      x = Rect.Right - w;
    // The highlight copy, one pixel down and right, is drawn first so that the shadow copy lies
    // over it.
    if (enabled) {
      c->TextRect(Rect, x, y, line);
    } else {
      // Disabled text: engraved, as the host draws it.
      c->Font()->SetColor(clBtnHighlight);
      c->TextRect(Rect, x + 1, y + 1, line);
      c->Font()->SetColor(clBtnShadow);
      c->TextRect(Rect, x, y, line);
    }
    y += h;
  }
}

void TCustomLabel::AdjustBounds() {
  if (!FAutoSize) return;
  // A DoDrawText that leaves the rectangle as it is leaves the size as it is.
  TRect r = ClientRect();
  // Measuring starts from the client rectangle, so a wrapped caption wraps at the label's present
  // width.
  DoDrawText(r, DrawTextFlags() | DT_CALCRECT);
  const Integer w = r.Width(), h = r.Height();
  Integer left = Left();
  // Left moves so that the aligned edge stays put: a right-aligned label 65 wide whose caption
  // needs 40 moves 25 to the right.
  if (FAlignment == taRightJustify)
    left += Width() - w;
  else if (FAlignment == taCenter)
    left += (Width() - w) / 2;
  // With word wrap the width stays and only the height follows the caption.
  SetBounds(left, Top(), FWordWrap ? Width() : w, h);
}

}  // namespace plat
