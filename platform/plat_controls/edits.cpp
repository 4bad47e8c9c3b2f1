// The one-line edit and the memo.
#include <algorithm>

#include "platform/plat_controls/internal/surface.h"
#include "platform/plat_controls/internal/textedit.h"
#include "platform/plat_controls/stdctrls.h"
#include "platform/plat_graphics/devices.h"

namespace plat {

namespace {
constexpr Integer TextMargin = 3;
// Lines the memo scrolls for each notch of the wheel.
constexpr Integer WheelLines = 3;

Integer Len(const String& S) { return static_cast<Integer>(S.size()); }
}  // namespace

namespace {
// The lines of a text as [start, end) byte ranges; a line ends before its "\n" (a "\r"
// before it is part of no line).
std::vector<std::pair<Integer, Integer>> LineRanges(const String& S, bool MultiLine) {
  std::vector<std::pair<Integer, Integer>> lines;
  if (!MultiLine) {
    lines.push_back({0, Len(S)});
    return lines;
  }
  Integer start = 0;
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

// What the edit shows: its lines, where they stand and how wide their characters are.
class TCustomEdit::TView {
 public:
  explicit TView(TCustomEdit& Edit)
      : E(Edit),
        Lines(LineRanges(Edit.Text(), Edit.MultiLine())),
        H(Edit.LineHeight()),
        Top(Edit.MultiLine() ? 2 : std::max((Edit.Height() - H) / 2, 0)) {}

  TCustomEdit& E;
  const std::vector<std::pair<Integer, Integer>> Lines;
  const Integer H;    // the height of a line
  const Integer Top;  // the top of the first line, unscrolled

  Integer LineOf(Integer Pos) const { return plat::LineOf(Lines, Pos); }
  // The lines that the memo shows whole (at least one).
  Integer Rows() const { return std::max((E.Height() - 3) / H, 1); }
  // The width the caret may move in before the text scrolls.
  Integer Room() const { return E.Width() - 2 * TextMargin; }
  Integer LineTop(Integer Line) const { return Top + (Line - E.FTopLine) * H; }
  // The left of the text.
  Integer Left() const { return TextMargin - E.FScrollX; }
  ctl::TLineStops Stops(Integer Line) const {
    const auto [a, b] = Lines[static_cast<size_t>(Line)];
    TCanvas* c = E.Canvas();
    c->Font()->Assign(E.Font());
    const char pw = E.FPasswordChar;
    const Integer pwWidth = pw != 0 ? c->TextWidth(String(1, pw)) : 0;
    return ctl::MeasureLine(E.Text(), a, b,
                            [&](const String& Piece) { return pw != 0 ? pwWidth : c->TextWidth(Piece); });
  }
  // The bytes [A, B) of the text as shown: a password shows one character for each.
  String Shown(Integer A, Integer B) const {
    const String& t = E.Text();
    if (E.FPasswordChar == 0) return t.substr(static_cast<size_t>(A), static_cast<size_t>(B - A));
    const size_t n = ctl::ClusterStops(t, A, B).size() - 1;
    return String(n, E.FPasswordChar);
  }
  Integer LineAt(Integer Y) const {
    if (!E.MultiLine()) return 0;
    return std::clamp((Y - 2) / H + E.FTopLine, 0, static_cast<Integer>(Lines.size()) - 1);
  }
};

// ---- TCustomEdit ----

TCustomEdit::TCustomEdit(TComponent* AOwner) : TCustomControl(AOwner), FEdit(std::make_unique<ctl::TTextEditor>()) {
  SetBounds(0, 0, 121, 21);
  SetColor(clWindow);
  SetTabStop(true);
  SetCursor(crIBeam);
}

TCustomEdit::~TCustomEdit() = default;

const String& TCustomEdit::Text() const { return FEdit->Text(); }
Integer TCustomEdit::SelStart() const { return FEdit->SelStart(); }
Integer TCustomEdit::SelLength() const { return FEdit->SelLength(); }
String TCustomEdit::SelText() const { return FEdit->SelText(); }
Integer TCustomEdit::CaretIndex() const { return FEdit->Caret(); }
Integer TCustomEdit::MaxLength() const { return FEdit->MaxLength; }
bool TCustomEdit::ReadOnly() const { return FEdit->ReadOnly; }
void TCustomEdit::SetReadOnly(bool Value) { FEdit->ReadOnly = Value; }
bool TCustomEdit::CanUndo() const { return FEdit->CanUndo(); }

void TCustomEdit::SetText(const String& Value) {
  if (Value == Text()) return;
  FEdit->SetText(Value);
  FShowDue = true;
  Invalidate();
  Change();
}

void TCustomEdit::SetMaxLength(Integer Value) { FEdit->MaxLength = std::max(Value, 0); }

void TCustomEdit::SetPasswordChar(char Value) {
  FPasswordChar = Value;
  FEdit->Secret = Value != 0;
  FShowDue = true;
  Invalidate();
}

void TCustomEdit::SetSelStart(Integer Value) {
  FEdit->SetSelStart(Value);
  FShowDue = true;
  Invalidate();
}

void TCustomEdit::SetSelLength(Integer Value) {
  FEdit->SetSelLength(Value);
  FShowDue = true;
  Invalidate();
}

void TCustomEdit::SetSelText(const String& Value) {
  const bool changed = FEdit->ReplaceSelection(Value);
  FShowDue = true;
  Invalidate();
  if (changed) Change();
}

void TCustomEdit::SelectAll() {
  FEdit->SelectAll();
  FShowDue = true;
  Invalidate();
}

void TCustomEdit::CopyToClipboard() const { FEdit->Copy(); }

void TCustomEdit::CutToClipboard() {
  if (FEdit->Cut()) Edited();
}

void TCustomEdit::PasteFromClipboard() {
  FEdit->MultiLine = MultiLine();
  if (FEdit->Paste()) Edited();
}

void TCustomEdit::Undo() {
  if (FEdit->Undo()) Edited();
}

void TCustomEdit::UserReplace(Integer Start, Integer Length, const String& Value) {
  if (FEdit->Replace(Start, Length, Value)) Edited();
}

void TCustomEdit::Edited() {
  FModified = true;
  FShowDue = true;
  Invalidate();
  Change();
}

TCustomEdit::TBeforeKey TCustomEdit::BeforeKey() {
  TBeforeKey b;
  if (!MultiLine() || FShowDue) return b;
  const TView v(*this);
  b.Known = true;
  b.Lines = v.Lines.size();
  b.TopLine = FTopLine;
  b.ScrollX = FScrollX;
  const Integer start = SelStart(), end = start + SelLength();
  b.First = std::min(v.LineOf(start), v.LineOf(CaretIndex()));
  b.Last = std::max(v.LineOf(end), v.LineOf(CaretIndex()));
  if (b.First == b.Last) {
    const ctl::TLineStops stops = v.Stops(b.First);
    b.XFrom = stops.XOf(std::min(start, CaretIndex()));
    b.XTo = stops.Width();
  }
  return b;
}

void TCustomEdit::InvalidateKeyed(const TBeforeKey& Before) {
  FShowDue = true;
  if (!Before.Known) {
    Invalidate();
    return;
  }
  ShowCaret();
  const TView v(*this);
  if (v.Lines.size() != Before.Lines || FTopLine != Before.TopLine || FScrollX != Before.ScrollX) {
    Invalidate();
    return;
  }
  const Integer start = SelStart(), end = start + SelLength();
  const Integer first = std::min({Before.First, v.LineOf(start), v.LineOf(CaretIndex())});
  const Integer last = std::max({Before.Last, v.LineOf(end), v.LineOf(CaretIndex())});
  // A line's height either side: glyphs of a fallback font may stand out of their line.
  TRect area{0, v.LineTop(first) - v.H, Width(), v.LineTop(last) + 2 * v.H};
  if (first == last && Before.First == Before.Last) {
    // Within one line, what lies before the change keeps its look.
    const ctl::TLineStops stops = v.Stops(first);
    area.Left = v.Left() + std::min(Before.XFrom, stops.XOf(std::min(start, CaretIndex()))) - v.H;
    area.Right = v.Left() + std::max(Before.XTo, stops.Width()) + v.H;
  }
  InvalidateArea(area);
}

void TCustomEdit::MoveCaret(Integer Pos, bool Extend) {
  const TBeforeKey before = BeforeKey();
  FEdit->MoveCaret(Pos, Extend);
  InvalidateKeyed(before);
}

void TCustomEdit::Change() {
  if (OnChange) OnChange(this);
}

Integer TCustomEdit::LineHeight() {
  Canvas()->Font()->Assign(Font());
  return std::max(Canvas()->TextHeight("Ag"), 1);
}

void TCustomEdit::ShowCaret() {
  // The lines the wheel brought into view stay until the caret moves.
  if (FShowDue) FWheeled = false;
  FShowDue = false;
  const TView v(*this);
  const Integer caret = CaretIndex();
  const Integer line = v.LineOf(caret);
  if (MultiLine()) {
    const Integer rows = v.Rows();
    if (!FWheeled) {
      if (line < FTopLine)
        FTopLine = line;
      else if (line >= FTopLine + rows)
        FTopLine = line - rows + 1;
    }
    FTopLine = std::clamp(FTopLine, 0, std::max(static_cast<Integer>(v.Lines.size()) - rows, 0));
  }
  const ctl::TLineStops stops = v.Stops(line);
  FScrollX = ctl::ScrollToShow(FScrollX, stops.XOf(caret), v.Room(), stops.Width());
}

TPoint TCustomEdit::CaretPoint(Integer Pos) {
  if (FShowDue) ShowCaret();
  const TView v(*this);
  const Integer line = v.LineOf(Pos);
  return {v.Left() + v.Stops(line).XOf(Pos), v.LineTop(line)};
}

Integer TCustomEdit::PosAtPoint(Integer X, Integer Y) {
  if (FShowDue) ShowCaret();
  const TView v(*this);
  return v.Stops(v.LineAt(Y)).Nearest(X - v.Left());
}

void TCustomEdit::Paint() {
  // The control may have been resized or given another font since the caret last moved.
  ShowCaret();
  TCanvas* c = Canvas();
  const TView v(*this);
  const Integer h = v.H;
  const Integer selStart = SelStart(), selEnd = SelStart() + SelLength();
  const TRect inner{1, 1, Width() - 1, Height() - 1};
  // The text's ink (measuring the text resets the canvas font).
  auto ink = [&] {
    c->Font()->Assign(Font());
    if (!Enabled()) c->Font()->SetColor(clGrayText);
  };
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->Pen()->SetColor(clBtnShadow);
  c->Rectangle(ClientRect());
  const Integer last = MultiLine() ? std::min(static_cast<Integer>(v.Lines.size()), FTopLine + v.Rows() + 1)
                                   : static_cast<Integer>(v.Lines.size());
  for (Integer i = MultiLine() ? FTopLine : 0; i < last; ++i) {
    const auto [a, b] = v.Lines[static_cast<size_t>(i)];
    const Integer y = v.LineTop(i);
    ink();
    c->Brush()->SetStyle(bsClear);
    c->TextRect(inner, v.Left(), y, v.Shown(a, b));
    // The selected part of the line, drawn again in the highlight colours.
    const Integer s0 = std::max(a, selStart), s1 = std::min(b, selEnd);
    if (s0 < s1 && Focused()) {
      const ctl::TLineStops stops = v.Stops(i);
      const Integer x0 = v.Left() + stops.XOf(s0), x1 = v.Left() + stops.XOf(s1);
      ink();
      c->Brush()->SetStyle(bsSolid);
      c->Brush()->SetColor(clHighlight);
      c->Font()->SetColor(clHighlightText);
      const TRect sel = ctl::Intersect(TRect{x0, y, x1, y + h}, inner);
      c->TextRect(sel, x0, y, v.Shown(s0, s1));
    }
  }
  if (Focused() && SelLength() == 0) {
    const TPoint p = CaretPoint(SelStart());
    // Scrolled away by the wheel, the caret is not drawn on the border.
    if (p.Y < 0 || p.Y >= Height() - 1) return;
    c->Pen()->SetColor(Font()->Color());
    c->MoveTo(p.X, p.Y);
    c->LineTo(p.X, std::min(p.Y + h, Height() - 1));
  }
}

void TCustomEdit::WndProc(TMessage& Message) {
  if (Message.Msg == WM_GETDLGCODE) {
    Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
    return;
  }
  TCustomControl::WndProc(Message);
}

void TCustomEdit::KeyDown(Word& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  if (Key == 0) return;
  const Integer start = SelStart(), length = SelLength(), caret = CaretIndex();
  const TBeforeKey before = BeforeKey();
  FEdit->MultiLine = MultiLine();
  const ctl::TTextEditor::TResult r = FEdit->KeyDown(Key, Shift);
  if (r.Changed) {
    FModified = true;
    InvalidateKeyed(before);
    Change();
  } else if (start != SelStart() || length != SelLength() || caret != CaretIndex()) {
    InvalidateKeyed(before);
  }
  if (r.Handled) Key = 0;
}

void TCustomEdit::KeyPress(char& Key) {
  TCustomControl::KeyPress(Key);
  if (Key == 0) return;
  const TBeforeKey before = BeforeKey();
  if (FEdit->Char(static_cast<unsigned char>(Key)).Changed) {
    FModified = true;
    InvalidateKeyed(before);
    Change();
  }
}

void TCustomEdit::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (Button == mbLeft) {
    const bool hadFocus = Focused();
    if (!hadFocus && CanFocus()) SetFocus();
    if (Shift.Contains(ssDouble)) {
      // The word under the mouse; a password shows no words.
      if (FPasswordChar != 0) {
        SelectAll();
      } else {
        if (FShowDue) ShowCaret();
        const TView v(*this);
        const Integer line = v.LineAt(Y);
        const auto [a, b] = ctl::WordAt(Text(), v.Stops(line).CharAt(X - v.Left()));
        FEdit->Select(a, b);
        FShowDue = true;
        Invalidate();
      }
    } else {
      MoveCaret(PosAtPoint(X, Y), Shift.Contains(ssShift) && hadFocus);
    }
    FDragging = !Shift.Contains(ssDouble);
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomEdit::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  if (FDragging && Shift.Contains(ssLeft))
    MoveCaret(PosAtPoint(X, Y), true);
  else
    FDragging = false;
  TCustomControl::MouseMove(Shift, X, Y);
}

void TCustomEdit::DoEnter() {
  // A click places the caret itself; the focus by keyboard selects the whole text.
  if (FAutoSelect && !MultiLine() && GetKeyState(VK_LBUTTON) >= 0) SelectAll();
  Invalidate();
  TCustomControl::DoEnter();
}

bool TCustomEdit::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
  if (TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  if (!MultiLine()) return false;
  if (FShowDue) ShowCaret();
  const TView v(*this);
  const Integer last = std::max(static_cast<Integer>(v.Lines.size()) - v.Rows(), 0);
  FTopLine = std::clamp(FTopLine - WheelLines * WheelDelta / WHEEL_DELTA, 0, last);
  FWheeled = true;
  Invalidate();
  return true;
}

void TCustomEdit::DoExit() {
  FDragging = false;
  FEdit->ForgetTyping();
  Invalidate();
  TCustomControl::DoExit();
}

// ---- TMemo ----

TMemo::TMemo(TComponent* AOwner) : TCustomEdit(AOwner), FLines(std::make_unique<TMemoStrings>(this)) {
  SetBounds(0, 0, 185, 89);
  SetAutoSelect(false);
}

TMemo::~TMemo() = default;

TPoint TMemo::CaretPos() const {
  const auto lines = LineRanges(Text(), true);
  const Integer caret = CaretIndex();
  const Integer line = LineOf(lines, caret);
  return {std::min(caret, lines[static_cast<size_t>(line)].second) - lines[static_cast<size_t>(line)].first, line};
}

void TMemo::WndProc(TMessage& Message) {
  if (Message.Msg == WM_GETDLGCODE) {
    Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | (FWantTabs ? DLGC_WANTTAB : 0);
    return;
  }
  TCustomEdit::WndProc(Message);
}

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
  if (target >= 0 && target < static_cast<Integer>(lines.size())) {
    // The same column (in characters), or the end of a shorter line.
    const String& t = Text();
    const auto [a, b] = lines[static_cast<size_t>(target)];
    const auto here = ctl::ClusterStops(t, lines[static_cast<size_t>(line)].first, caret);
    const auto there = ctl::ClusterStops(t, a, b);
    MoveCaret(there[std::min(here.size(), there.size()) - 1], Shift.Contains(ssShift));
  }
  Key = 0;
}

void TMemo::KeyPress(char& Key) {
  if (Key == '\r' || (Key == '\t' && FWantTabs)) {
    TWinControl::KeyPress(Key);
    if (Key == '\r' && FWantReturns)
      UserReplace(SelStart(), SelLength(), "\n");
    else if (Key == '\t')
      UserReplace(SelStart(), SelLength(), "\t");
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
