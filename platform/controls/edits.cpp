// The one-line edit and the memo.
#include <algorithm>

#include "platform/controls/surface.h"
#include "platform/plat_controls/stdctrls.h"
#include "platform/plat_graphics/devices.h"

namespace plat {

namespace {
// The left inset of the text in pixels; CaretPoint, PosAtPoint and Paint all add it, so a clicked
// point, the drawn text and the caret agree.
constexpr Integer TextMargin = 3;

Integer Len(const String& S) { return static_cast<Integer>(S.size()); }
}  // namespace

// ---- TCustomEdit ----

TCustomEdit::TCustomEdit(TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(0, 0, 121, 21);
  SetColor(clWindow);
  SetTabStop(true);
  SetCursor(crIBeam);
}

// Sets the text without firing OnChange. The text is cut to FMaxLength when that is positive, the
// caret is pulled back inside it and the selection collapses. For example, "hello" with the caret
// at 5 and FMaxLength 3 becomes "hel" with the caret at 3.
void TCustomEdit::StoreText(const String& Value) {
  FText = Value;
  if (FMaxLength > 0 && Len(FText) > FMaxLength) FText.resize(static_cast<size_t>(FMaxLength));
  FSelStart = std::min(FSelStart, Len(FText));
  FSelLength = 0;
  FAnchor = FSelStart;
  Invalidate();
}

// An equal value returns early, so there is no repaint and no OnChange. SetText never sets
// FModified; only UserReplace does.
void TCustomEdit::SetText(const String& Value) {
  if (Value == FText) return;
  StoreText(Value);
  Change();
}

// A negative limit becomes 0, and 0 means no limit, because every check tests FMaxLength > 0.
void TCustomEdit::SetMaxLength(Integer Value) { FMaxLength = std::max(Value, 0); }

void TCustomEdit::SetPasswordChar(char Value) {
  FPasswordChar = Value;
  Invalidate();
}

void TCustomEdit::SetSelStart(Integer Value) {
  FSelStart = std::clamp(Value, 0, Len(FText));
  FSelLength = 0;
  FAnchor = FSelStart;
  Invalidate();
}

// The length is clamped so that the selection ends at the text's end at most: with 10 bytes and
// SelStart 7, SetSelLength(5) gives 3. The anchor moves to the start, so a later Shift move
// extends from there.
void TCustomEdit::SetSelLength(Integer Value) {
  FSelLength = std::clamp(Value, 0, Len(FText) - FSelStart);
  FAnchor = FSelStart;
  Invalidate();
}

String TCustomEdit::SelText() const { return FText.substr(static_cast<size_t>(FSelStart), static_cast<size_t>(FSelLength)); }

// The selection is replaced in a copy. The caret is computed before the copy is cut to FMaxLength,
// then clamped: "abcdef" with "cd" selected, Value "XYZ" and limit 6 gives "abXYZef", cut to
// "abXYZe", with the caret at 5. Unlike UserReplace, this ignores FReadOnly and leaves FModified
// alone.
void TCustomEdit::SetSelText(const String& Value) {
  String t = FText;
  t.replace(static_cast<size_t>(FSelStart), static_cast<size_t>(FSelLength), Value);
  const Integer caret = FSelStart + Len(Value);
  if (FMaxLength > 0 && Len(t) > FMaxLength) t.resize(static_cast<size_t>(FMaxLength));
  FSelStart = std::min(caret, Len(t));
  FText.swap(t);
  FSelLength = 0;
  FAnchor = FSelStart;
  Invalidate();
  // After the swap, t holds the old text, so OnChange fires only when the text really changed.
  if (t != FText) Change();
}

void TCustomEdit::SelectAll() {
  FSelStart = 0;
  FSelLength = Len(FText);
  FAnchor = 0;
  Invalidate();
}

void TCustomEdit::CopyToClipboard() {
  // A password edit never copies, and an empty selection leaves the clipboard as it was.
  if (FPasswordChar != 0 || FSelLength == 0) return;
  Clipboard()->SetAsText(SelText());
}

void TCustomEdit::CutToClipboard() {
  if (FPasswordChar != 0 || FSelLength == 0 || FReadOnly) return;
  CopyToClipboard();
  // Removing through UserReplace marks the edit modified and fires OnChange.
  UserReplace(FSelStart, FSelLength, "");
}

void TCustomEdit::PasteFromClipboard() {
  if (FReadOnly) return;
  String t = Clipboard()->AsText();
  // A one-line edit takes the first line of what is pasted.
  if (!MultiLine()) t = t.substr(0, t.find_first_of("\r\n"));
  UserReplace(FSelStart, FSelLength, t);
}

// The path of every user edit. The inserted value is cut so that the result fits FMaxLength: room
// = limit - (length - removed). With limit 5, text "abcd" and one byte replaced by "XYZ", room is
// 2, so "XY" goes in and the text reaches exactly 5. A negative room inserts nothing.
void TCustomEdit::UserReplace(Integer Start, Integer Length, const String& Value) {
  if (FReadOnly) return;
  String v = Value;
  if (FMaxLength > 0) {
    const Integer room = FMaxLength - (Len(FText) - Length);
    if (room < Len(v)) v.resize(static_cast<size_t>(std::max(room, 0)));
  }
  // Nothing removed and nothing inserted (for example a paste at the limit) changes nothing, so
  // there is no OnChange and FModified is not set.
  if (Length == 0 && v.empty()) return;
  FText.replace(static_cast<size_t>(Start), static_cast<size_t>(Length), v);
  FSelStart = Start + Len(v);
  FSelLength = 0;
  FAnchor = FSelStart;
  FModified = true;
  Invalidate();
  Change();
}

// Without Extend the caret collapses at Pos and becomes the new anchor. With Extend the anchor
// stays and the selection spans from it to Pos in either order: anchor 5 and Pos 2 give SelStart 2
// and SelLength 3.
void TCustomEdit::MoveCaret(Integer Pos, bool Extend) {
  Pos = std::clamp(Pos, 0, Len(FText));
  if (!Extend) {
    FSelStart = Pos;
    FSelLength = 0;
    FAnchor = Pos;
  } else {
    FSelStart = std::min(FAnchor, Pos);
    FSelLength = std::abs(Pos - FAnchor);
  }
  Invalidate();
}

void TCustomEdit::Change() {
  if (OnChange) OnChange(this);
}

String TCustomEdit::ShownText() const {
  // The mask has one character per byte, so a position in FText is the same position in the shown
  // text.
  return FPasswordChar != 0 ? String(FText.size(), FPasswordChar) : FText;
}

// The canvas font is set before measuring. The result is at least 1, so the division in PosAtPoint
// can never be by zero.
Integer TCustomEdit::LineHeight() {
  Canvas()->Font()->Assign(Font());
  return std::max(Canvas()->TextHeight("Ag"), 1);
}

namespace {
// The lines of a text as [start, end) byte ranges; a line ends before its "\n" (a "\r"
// before it is part of no line).
std::vector<std::pair<Integer, Integer>> LineRanges(const String& S, bool MultiLine) {
  std::vector<std::pair<Integer, Integer>> lines;
  // A one-line edit is one range over the whole text, line breaks included.
  if (!MultiLine) {
    lines.push_back({0, Len(S)});
    return lines;
  }
  Integer start = 0;
  // The loop runs to i == Len, so the last line is always emitted. An empty text gives {0,0}, and
  // a trailing "\n" gives a final empty line. For example, "ab\r\ncd" gives {0,2} and {4,6}.
  for (Integer i = 0; i <= Len(S); ++i) {
    if (i == Len(S) || S[static_cast<size_t>(i)] == '\n') {
      Integer end = i;
      if (end > start && S[static_cast<size_t>(end - 1)] == '\r') --end;
      lines.push_back({start, end});
      start = i + 1;
    }
  }
  return lines;
}

Integer LineOf(const std::vector<std::pair<Integer, Integer>>& Lines, Integer Pos) {
  for (size_t i = 0; i < Lines.size(); ++i)
    if (Pos <= Lines[i].second || (i + 1 < Lines.size() && Pos < Lines[i + 1].first)) return static_cast<Integer>(i);
  return static_cast<Integer>(Lines.size()) - 1;
}
}  // namespace

// x is the width of the shown line from its start up to Pos, capped at the line end so a position
// inside "\r\n" sits at the line's end. A memo's lines start 2 pixels down; a one-line edit is
// centred, so height 21 with lines of 13 gives top 4.
TPoint TCustomEdit::CaretPoint(Integer Pos) {
  const String shown = ShownText();
  const auto lines = LineRanges(shown, MultiLine());
  const Integer line = LineOf(lines, Pos);
  const auto [a, b] = lines[static_cast<size_t>(line)];
  Canvas()->Font()->Assign(Font());
  const Integer x = TextMargin + Canvas()->TextWidth(shown.substr(static_cast<size_t>(a),
                                                                  static_cast<size_t>(std::min(Pos, b) - a)));
  const Integer top = MultiLine() ? 2 : std::max((Height() - LineHeight()) / 2, 0);
  return {x, top + line * LineHeight()};
}

// The line comes from Y only in a memo, clamped to the existing lines. Then every boundary of that
// line is measured, one TextWidth per byte. Because of the strict <, a tie keeps the earlier
// boundary.
Integer TCustomEdit::PosAtPoint(Integer X, Integer Y) {
  const String shown = ShownText();
  const auto lines = LineRanges(shown, MultiLine());
  Integer line = 0;
  // Y above the text gives a negative quotient that rounds toward zero; the clamp keeps any value
  // on the first line.
  if (MultiLine()) line = std::clamp((Y - 2) / LineHeight(), 0, static_cast<Integer>(lines.size()) - 1);
  const auto [a, b] = lines[static_cast<size_t>(line)];
  Canvas()->Font()->Assign(Font());
  // The boundary nearest to X.
  Integer best = a;
  Integer bestDistance = std::abs(X - TextMargin);
  for (Integer p = a + 1; p <= b; ++p) {
    const Integer x = TextMargin + Canvas()->TextWidth(shown.substr(static_cast<size_t>(a), static_cast<size_t>(p - a)));
    if (std::abs(X - x) < bestDistance) {
      best = p;
      bestDistance = std::abs(X - x);
    }
  }
  return best;
}

void TCustomEdit::Paint() {
  TCanvas* c = Canvas();
  const String shown = ShownText();
  const auto lines = LineRanges(shown, MultiLine());
  const Integer h = LineHeight();
  const Integer top = MultiLine() ? 2 : std::max((Height() - h) / 2, 0);
  const TRect inner{1, 1, Width() - 1, Height() - 1};
  // The text's ink (measuring the text resets the canvas font).
  auto ink = [&] {
    c->Font()->Assign(Font());
    if (!Enabled()) c->Font()->SetColor(clGrayText);
  };
  // The background and frame are drawn first. Each line is then drawn, and its selected part is
  // drawn over it only while the edit is focused.
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->Pen()->SetColor(clBtnShadow);
  c->Rectangle(ClientRect());
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto [a, b] = lines[i];
    const Integer y = top + static_cast<Integer>(i) * h;
    ink();
    // The clear brush draws text over the filled background without boxing each line.
    c->Brush()->SetStyle(bsClear);
    c->TextRect(inner, TextMargin, y, shown.substr(static_cast<size_t>(a), static_cast<size_t>(b - a)));
    // The selected part of the line, drawn again in the highlight colours.
    const Integer s0 = std::max(a, FSelStart), s1 = std::min(b, FSelStart + FSelLength);
    if (FSelLength > 0 && s0 < s1 && Focused()) {
      // CaretPoint reassigns the canvas font, so the highlight font colour is set only after both
      // calls.
      const Integer x0 = CaretPoint(s0).X, x1 = CaretPoint(s1).X;
      c->Brush()->SetStyle(bsSolid);
      c->Brush()->SetColor(clHighlight);
      c->Font()->SetColor(clHighlightText);
      // The highlight is clipped to inside the frame, so a long selection never paints over the
      // border.
      const TRect sel = ctl::Intersect(TRect{x0, y, x1, y + h}, inner);
      c->TextRect(sel, x0, y, shown.substr(static_cast<size_t>(s0), static_cast<size_t>(s1 - s0)));
    }
  }
  // The caret line shows only while focused with no selection, and it is capped so it never runs
  // past the control's bottom.
  if (Focused() && FSelLength == 0) {
    const TPoint p = CaretPoint(FSelStart);
    c->Pen()->SetColor(Font()->Color());
    c->MoveTo(p.X, p.Y);
    c->LineTo(p.X, std::min(p.Y + h, Height() - 1));
  }
}

void TCustomEdit::WndProc(TMessage& Message) {
  if (Message.Msg == WM_GETDLGCODE) {
    // Asks for arrow keys and characters but not Tab, so Tab still leaves a one-line edit.
    Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
    return;
  }
  TCustomControl::WndProc(Message);
}

void TCustomEdit::KeyDown(Word& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  const bool extend = Shift.Contains(ssShift);
  const Integer caret = CaretIndex();
  // Lines come from FText; the positions match the shown text byte for byte.
  const auto lines = LineRanges(FText, MultiLine());
  const auto [lineStart, lineEnd] = lines[static_cast<size_t>(LineOf(lines, caret))];
  switch (Key) {
    case VK_LEFT:
      // Left or Right without Shift on a selection collapses it to its start or end instead of
      // moving the caret.
      if (FSelLength > 0 && !extend) MoveCaret(FSelStart, false);
      else MoveCaret(caret - 1, extend);
      break;
    case VK_RIGHT:
      if (FSelLength > 0 && !extend) MoveCaret(FSelStart + FSelLength, false);
      else MoveCaret(caret + 1, extend);
      break;
    case VK_HOME:
      MoveCaret(Shift.Contains(ssCtrl) ? 0 : lineStart, extend);
      break;
    case VK_END:
      MoveCaret(Shift.Contains(ssCtrl) ? Len(FText) : lineEnd, extend);
      break;
    case VK_DELETE:
      if (FSelLength > 0) UserReplace(FSelStart, FSelLength, "");
      else if (FSelStart < Len(FText)) UserReplace(FSelStart, 1, "");
      break;
    // The letter shortcuts return without clearing Key, even with Ctrl held; only the navigation
    // and Delete cases reach Key = 0.
    case 'A':
      if (Shift.Contains(ssCtrl)) SelectAll();
      return;
    case 'C':
      if (Shift.Contains(ssCtrl)) CopyToClipboard();
      return;
    case 'X':
      if (Shift.Contains(ssCtrl)) CutToClipboard();
      return;
    case 'V':
      if (Shift.Contains(ssCtrl)) PasteFromClipboard();
      return;
    default:
      return;
  }
  Key = 0;
}

void TCustomEdit::KeyPress(char& Key) {
  TCustomControl::KeyPress(Key);
  const unsigned char k = static_cast<unsigned char>(Key);
  // A handler that set Key to 0 has consumed the key.
  if (k == 0) return;
  // Code 8 (Backspace) deletes the selection, or else the byte or "\r\n" before the caret.
  if (k == 8) {
    if (FSelLength > 0) UserReplace(FSelStart, FSelLength, "");
    else if (FSelStart > 0) {
      // A "\r\n" line end goes as one.
      const Integer n = MultiLine() && FSelStart >= 2 && FText[static_cast<size_t>(FSelStart - 1)] == '\n' &&
                                FText[static_cast<size_t>(FSelStart - 2)] == '\r'
                            ? 2
                            : 1;
      UserReplace(FSelStart - n, n, "");
    }
    return;
  }
  // Control characters (Enter, Esc, Tab, Ctrl+letter) are not text here.
  if (k < 32 || k == 127) return;
  // A typed character replaces any selection.
  UserReplace(FSelStart, FSelLength, String(1, Key));
}

void TCustomEdit::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (Button == mbLeft) {
    const bool hadFocus = Focused();
    if (!hadFocus && CanFocus()) SetFocus();
    if (Shift.Contains(ssDouble)) SelectAll();
    else MoveCaret(PosAtPoint(X, Y), Shift.Contains(ssShift) && hadFocus);
    // A double click selects all and starts no drag, so a following move cannot shrink that
    // selection.
    FDragging = !Shift.Contains(ssDouble);
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomEdit::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  // Any move without the left button held ends a drag.
  if (FDragging && Shift.Contains(ssLeft)) MoveCaret(PosAtPoint(X, Y), true);
  else FDragging = false;
  TCustomControl::MouseMove(Shift, X, Y);
}

void TCustomEdit::DoEnter() {
  // A click places the caret itself; the focus by keyboard selects the whole text.
  if (FAutoSelect && !MultiLine() && GetKeyState(VK_LBUTTON) >= 0) SelectAll();
  Invalidate();
  TCustomControl::DoEnter();
}

void TCustomEdit::DoExit() {
  // Paint draws the caret and highlight only while focused, so this repaint hides them.
  FDragging = false;
  Invalidate();
  TCustomControl::DoExit();
}

// ---- TMemo ----

TMemo::TMemo(TComponent* AOwner) : TCustomEdit(AOwner), FLines(std::make_unique<TMemoStrings>(this)) {
  SetBounds(0, 0, 185, 89);
  // A memo never selects all on entry; DoEnter also skips any multi-line edit.
  SetAutoSelect(false);
}

TMemo::~TMemo() = default;

TPoint TMemo::CaretPos() {
  const auto lines = LineRanges(Text(), true);
  const Integer caret = CaretIndex();
  const Integer line = LineOf(lines, caret);
  return {std::min(caret, lines[static_cast<size_t>(line)].second) - lines[static_cast<size_t>(line)].first, line};
}

void TMemo::WndProc(TMessage& Message) {
  if (Message.Msg == WM_GETDLGCODE) {
    // Tab is wanted only with FWantTabs; otherwise it moves focus as in the edit.
    Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | (FWantTabs ? DLGC_WANTTAB : 0);
    return;
  }
  TCustomEdit::WndProc(Message);
}

// Up and Down skip TCustomEdit::KeyDown and go straight to the base handlers. If a handler clears
// Key, nothing moves.
void TMemo::KeyDown(Word& Key, TShiftState Shift) {
  if (Key != VK_UP && Key != VK_DOWN) {
    TCustomEdit::KeyDown(Key, Shift);
    return;
  }
  TWinControl::KeyDown(Key, Shift);
  if (Key == 0) return;
  const auto lines = LineRanges(Text(), true);
  const Integer caret = CaretIndex();
  const Integer line = LineOf(lines, caret);
  const Integer target = line + (Key == VK_UP ? -1 : 1);
  // At the first or last line the caret stays, but Key is still cleared.
  if (target >= 0 && target < static_cast<Integer>(lines.size())) {
    // The same column, or the end of a shorter line.
    const Integer column = caret - lines[static_cast<size_t>(line)].first;
    const auto [a, b] = lines[static_cast<size_t>(target)];
    // The column is in bytes, not pixels: in "abcd\nx", column 3 moving down gives min(5+3, 6),
    // the end of "x".
    MoveCaret(std::min(a + column, b), Shift.Contains(ssShift));
  }
  Key = 0;
}

void TMemo::KeyPress(char& Key) {
  // Enter and wanted Tabs skip TCustomEdit::KeyPress, which drops control characters. Enter
  // inserts "\n" only with FWantReturns, and inserts nothing otherwise. A handler that zeroes Key
  // stops both.
  if (Key == '\r' || (Key == '\t' && FWantTabs)) {
    TWinControl::KeyPress(Key);
    if (Key == '\r' && FWantReturns) UserReplace(SelStart(), SelLength(), "\n");
    else if (Key == '\t') UserReplace(SelStart(), SelLength(), "\t");
    return;
  }
  TCustomEdit::KeyPress(Key);
}

// ---- TMemoStrings ----

std::vector<String> TMemoStrings::Split() const {
  std::vector<String> out;
  const String& t = FMemo->Text();
  if (t.empty()) return out;
  for (auto [a, b] : LineRanges(t, true)) out.push_back(t.substr(static_cast<size_t>(a), static_cast<size_t>(b - a)));
  return out;
}

// Joins with "\n", so any Put, Insert or Delete turns "\r\n" line ends into "\n". Going through
// SetText fires OnChange only if the text changed, and never sets FModified.
void TMemoStrings::Join(const std::vector<String>& Lines) {
  String t;
  for (size_t i = 0; i < Lines.size(); ++i) {
    if (i > 0) t += '\n';
    t += Lines[i];
  }
  FMemo->SetText(t);
}

Integer TMemoStrings::Count() const { return static_cast<Integer>(Split().size()); }

String TMemoStrings::Get(Integer Index) const {
  const auto lines = Split();
  if (Index < 0 || Index >= static_cast<Integer>(lines.size())) IndexError(Index);
  return lines[static_cast<size_t>(Index)];
}

void TMemoStrings::Put(Integer Index, const String& S) {
  auto lines = Split();
  if (Index < 0 || Index >= static_cast<Integer>(lines.size())) IndexError(Index);
  lines[static_cast<size_t>(Index)] = S;
  Join(lines);
}

// Index may equal the count, to append. Inserting "" into an empty memo joins back to "", so Count
// stays 0.
void TMemoStrings::Insert(Integer Index, const String& S) {
  auto lines = Split();
  if (Index < 0 || Index > static_cast<Integer>(lines.size())) IndexError(Index);
  lines.insert(lines.begin() + Index, S);
  Join(lines);
}

void TMemoStrings::Delete(Integer Index) {
  auto lines = Split();
  if (Index < 0 || Index >= static_cast<Integer>(lines.size())) IndexError(Index);
  lines.erase(lines.begin() + Index);
  Join(lines);
}

void TMemoStrings::Clear() { FMemo->SetText(""); }

}  // namespace plat
