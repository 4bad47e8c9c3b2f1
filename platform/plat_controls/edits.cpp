// The one-line edit and the memo.
#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <tuple>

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
  for (;;) {
    const void* nl = std::memchr(S.data() + start, '\n', S.size() - static_cast<size_t>(start));
    const Integer i = nl == nullptr ? Len(S) : static_cast<Integer>(static_cast<const char*>(nl) - S.data());
    Integer end = i;
    if (end > start && S[static_cast<size_t>(end - 1)] == '\r') --end;
    lines.push_back({start, end});
    if (nl == nullptr) break;
    start = i + 1;
  }
  return lines;
}

Integer LineOf(const std::vector<std::pair<Integer, Integer>>& Lines, Integer Pos) {
  for (size_t i = 0; i < Lines.size(); ++i)
    if (Pos <= Lines[i].second || (i + 1 < Lines.size() && Pos < Lines[i + 1].first)) return static_cast<Integer>(i);
  return static_cast<Integer>(Lines.size()) - 1;
}

// The bytes a walk along a line measures at once before it looks where it stands, at first
// and at most (the steps grow as the walk goes on).
constexpr Integer WalkStep = 256, LongestStep = 65536;
// How far before the caret the remembered offset stands, so that the typing and deletion
// at the caret leave it valid.
constexpr Integer MarkLead = 64;
// The bytes after a remembered stop that must be unchanged for its offset to hold: the
// characters that end at it and the one that starts there.
constexpr Integer MarkTail = 4;
}  // namespace

// Caret stops with their offsets from their lines' starts, kept from key to key where the
// caret stood, so that measuring near the caret, or where it was a while ago, costs what lies
// between, not the whole line.
struct TCustomEdit::TXMark {
  struct TStop {
    Integer Line = -1;  // the start of the stop's line; -1: nothing remembered
    Integer Pos = 0;
    Integer X = 0;
  };
  static constexpr size_t Kept = 4;
  std::array<TStop, Kept> Stops;  // the latest first
  // The remembered stop of the line at Line, or the line's start, whose Pos or X (By) is
  // nearest to Value.
  TStop Nearest(Integer Line, Integer TStop::*By, Integer Value) const {
    TStop best{Line, Line, 0};
    for (const TStop& s : Stops)
      if (s.Line == Line && std::abs(Value - s.*By) < std::abs(Value - best.*By)) best = s;
    return best;
  }
  void Add(TStop Stop) {
    // One near it or a cleared one makes way, else the oldest.
    size_t k = 0;
    while (k + 1 < Kept && Stops[k].Line >= 0 &&
           !(Stops[k].Line == Stop.Line && std::abs(Stops[k].Pos - Stop.Pos) <= 2 * MarkLead))
      ++k;
    for (; k > 0; --k) Stops[k] = Stops[k - 1];
    Stops[0] = Stop;
  }
  // What the offsets were measured with: the measuring font (its height as the canvas
  // scaled it) and the password character. Another look forgets the stops.
  String FontName;
  Integer FontHeight = 0;
  TFontStyles FontStyle;
  TFontPitch FontPitch = fpDefault;
  TFontQuality FontQuality = fqDefault;
  char PasswordChar = 0;
  void Look(const TFont* F, char Pw) {
    if (FontName == F->Name() && FontHeight == F->Height() && FontStyle == F->Style() && FontPitch == F->Pitch() &&
        FontQuality == F->Quality() && PasswordChar == Pw)
      return;
    for (TStop& s : Stops) s.Line = -1;
    FontName = F->Name();
    FontHeight = F->Height();
    FontStyle = F->Style();
    FontPitch = F->Pitch();
    FontQuality = F->Quality();
    PasswordChar = Pw;
  }
};

// What the edit shows: its lines, where they stand and how wide their characters are. The
// widths are measured only where asked, from the line's start or from the remembered stop
// near the caret, whichever is nearer; every character is as wide as its code points' advances
// together (a password's as its one sign), so a stretch is measured as one piece.
class TCustomEdit::TView {
 public:
  explicit TView(TCustomEdit& Edit)
      : E(Edit),
        Lines(LineRanges(Edit.Text(), Edit.MultiLine())),
        H(Edit.LineHeight()),
        Top(Edit.MultiLine() ? 2 : std::max((Edit.Height() - H) / 2, 0)),
        C(Edit.Canvas()),
        Pw(Edit.FPasswordChar),
        PwWidth(Pw != 0 ? C->TextWidth(String(1, Pw)) : 0) {
    TXMark& m = *E.FMark;
    m.Look(C->Font(), Pw);
    const Integer changed = E.FEdit->TakeChangedFrom();
    for (TXMark::TStop& s : m.Stops)
      if (s.Pos + MarkTail > changed) s.Line = -1;
  }

  TCustomEdit& E;
  const std::vector<std::pair<Integer, Integer>> Lines;
  const Integer H;    // the height of a line
  const Integer Top;  // the top of the first line, unscrolled
  TCanvas* const C;   // measures with the edit's font (LineHeight gave it the font)
  const char Pw;
  const Integer PwWidth;

  Integer LineOf(Integer Pos) const { return plat::LineOf(Lines, Pos); }
  // The lines that the memo shows whole (at least one).
  Integer Rows() const { return std::max((E.Height() - 3) / H, 1); }
  // The width the caret may move in before the text scrolls.
  Integer Room() const { return E.Width() - 2 * TextMargin; }
  Integer LineTop(Integer Line) const { return Top + (Line - E.FTopLine) * H; }
  // The left of the text.
  Integer Left() const { return TextMargin - E.FScrollX; }

  // The caret stop at or before Pos, clamped into the line.
  Integer StopIn(Integer Line, Integer Pos) const {
    const auto [a, b] = Lines[static_cast<size_t>(Line)];
    return ctl::CharStart(E.Text(), std::clamp(Pos, a, b));
  }
  // The characters between the caret stops A <= B.
  Integer Count(Integer A, Integer B) const {
    return static_cast<Integer>(ctl::ClusterStops(E.Text(), A, B).size() - 1);
  }
  // The width of one character's bytes as shown.
  Integer CharWidth(const String& Piece) const { return Pw != 0 ? PwWidth : C->TextWidth(Piece); }
  // The width of the caret stops [A, B) as shown.
  Integer WidthOf(Integer A, Integer B) const {
    if (B <= A) return 0;
    if (Pw != 0) return PwWidth * Count(A, B);
    return C->TextWidth(E.Text().substr(static_cast<size_t>(A), static_cast<size_t>(B - A)));
  }
  // The offset of the stop at or before Pos (clamped into the line) from the line's start.
  // When the walk there leaves [Lo, Hi] the answer is a value beyond the bound it crossed:
  // the offsets grow along the line.
  Integer XOf(Integer Line, Integer Pos, Integer Lo = INT32_MIN, Integer Hi = INT32_MAX) const {
    const String& t = E.Text();
    const Integer p = StopIn(Line, Pos);
    const TXMark::TStop from = E.FMark->Nearest(Lines[static_cast<size_t>(Line)].first, &TXMark::TStop::Pos, p);
    Integer q = from.Pos, x = from.X;
    for (Integer step = WalkStep; q < p; step = std::min(2 * step, LongestStep)) {
      const Integer r = ctl::CharEnd(t, std::min(q + step, p));
      x += WidthOf(q, r);
      q = r;
      if (x > Hi && q < p) return x;
    }
    for (Integer step = WalkStep; q > p; step = std::min(2 * step, LongestStep)) {
      const Integer r = ctl::CharStart(t, std::max(q - step, p));
      x -= WidthOf(r, q);
      q = r;
      if (x < Lo && q > p) return x;
    }
    return x;
  }
  // The offsets of the stop at From and of its line's end, each as XOf gives it within what
  // shows: the stretch of the line that a key repaints.
  std::pair<Integer, Integer> ToLineEnd(Integer Line, Integer From) const {
    const auto [lo, hi] = E.ShownOffsets(H);
    return {XOf(Line, From, lo, hi), XOf(Line, Lines[static_cast<size_t>(Line)].second, lo, hi)};
  }
  // The offset of the caret's stop, remembered (a little before it) for the next keys.
  Integer CaretX(Integer Line, Integer Caret) const {
    const Integer a = Lines[static_cast<size_t>(Line)].first;
    const Integer p = StopIn(Line, Caret);
    const Integer x = XOf(Line, p);
    const Integer mark = ctl::CharStart(E.Text(), std::max(p - MarkLead, a));
    E.FMark->Add({a, mark, x - WidthOf(mark, p)});
    return x;
  }
  // The caret stops of the line that hold the offsets [X0, X1], from the last stop left of
  // X0 (and the characters of no width before it) to the first right of X1, or the line's
  // ends: what Nearest and CharAt need to answer as on the whole line.
  ctl::TLineStops Near(Integer Line, Integer X0, Integer X1) const {
    const auto [a, b] = Lines[static_cast<size_t>(Line)];
    const String& t = E.Text();
    // From the nearer known stop to a stop just left of X0, a stretch at a time.
    const TXMark::TStop from = E.FMark->Nearest(a, &TXMark::TStop::X, X0);
    Integer q = from.Pos, x = from.X;
    for (Integer step = WalkStep; x >= X0 && q > a; step = std::min(2 * step, LongestStep)) {
      const Integer r = ctl::CharStart(t, std::max(q - step, a));
      x -= WidthOf(r, q);
      q = r;
    }
    // Forward in stretches that stay left of X0, shorter again once one would not.
    for (Integer step = WalkStep; q < b;) {
      const Integer r = ctl::CharEnd(t, std::min(q + step, b));
      const Integer w = WidthOf(q, r);
      if (x + w >= X0 || r >= b) {
        if (step == WalkStep) break;
        step = WalkStep;
        continue;
      }
      x += w;
      q = r;
      step = std::min(2 * step, LongestStep);
    }
    ctl::TLineStops stops{{q}, {x}};
    for (bool more = q < b; more;) {
      const Integer r = ctl::CharEnd(t, std::min(q + WalkStep, b));
      const ctl::TLineStops piece = ctl::MeasureLine(t, q, r, [this](const String& P) { return CharWidth(P); });
      for (size_t k = 1; k < piece.Pos.size(); ++k) {
        stops.Pos.push_back(piece.Pos[k]);
        stops.X.push_back(x + piece.X[k]);
      }
      x += piece.Width();
      q = r;
      more = q < b && x <= X1;
    }
    // Of these, the last stop left of X0 (the last character's start when the line ends
    // before X0) to the first right of X1.
    size_t last = 0;
    while (last + 1 < stops.X.size() && stops.X[last] <= X1) ++last;
    size_t first = 0;
    while (first + 1 < last && stops.X[first + 1] < X0) ++first;
    // Characters of no width just before: Nearest answers with the first of equal offsets,
    // which may stand before the stops measured.
    while (first > 0 && stops.X[first - 1] == stops.X[first]) --first;
    ctl::TLineStops out;
    if (first == 0)
      for (Integer f = stops.Pos[0], e; f > a && WidthOf(e = ctl::PrevChar(t, f), f) == 0; f = e) out.Pos.push_back(e);
    std::reverse(out.Pos.begin(), out.Pos.end());
    out.X.assign(out.Pos.size(), stops.X[first]);
    const auto i0 = static_cast<std::ptrdiff_t>(first), i1 = static_cast<std::ptrdiff_t>(last) + 1;
    out.Pos.insert(out.Pos.end(), stops.Pos.begin() + i0, stops.Pos.begin() + i1);
    out.X.insert(out.X.end(), stops.X.begin() + i0, stops.X.begin() + i1);
    return out;
  }
  // The bytes [A, B) of the text as shown: a password shows one character for each.
  String Shown(Integer A, Integer B) const {
    if (Pw == 0) return E.Text().substr(static_cast<size_t>(A), static_cast<size_t>(B - A));
    return String(static_cast<size_t>(Count(A, B)), Pw);
  }
  Integer LineAt(Integer Y) const {
    if (!E.MultiLine()) return 0;
    return std::clamp((Y - 2) / H + E.FTopLine, 0, static_cast<Integer>(Lines.size()) - 1);
  }
};

// ---- TCustomEdit ----

TCustomEdit::TCustomEdit(TComponent* AOwner)
    : TCustomControl(AOwner), FEdit(std::make_unique<ctl::TTextEditor>()), FMark(std::make_unique<TXMark>()) {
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
  if (b.First == b.Last) std::tie(b.XFrom, b.XTo) = v.ToLineEnd(b.First, std::min(start, CaretIndex()));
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
    const auto [from, to] = v.ToLineEnd(first, std::min(start, CaretIndex()));
    area.Left = v.Left() + std::min(Before.XFrom, from) - v.H;
    area.Right = v.Left() + std::max(Before.XTo, to) + v.H;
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
  const Integer x = v.CaretX(line, caret);
  // The line's width counts only where its end would show.
  const Integer room = v.Room();
  const Integer width =
      v.XOf(line, v.Lines[static_cast<size_t>(line)].second, INT32_MIN, std::max(FScrollX, x) + std::abs(room) + 1);
  FScrollX = ctl::ScrollToShow(FScrollX, x, room, width);
}

std::pair<Integer, Integer> TCustomEdit::ShownOffsets(Integer LineHeight) const {
  return {FScrollX - TextMargin - LineHeight - 1, FScrollX + Width() + LineHeight + 1};
}

TPoint TCustomEdit::CaretPoint(Integer Pos) {
  if (FShowDue) ShowCaret();
  const TView v(*this);
  const Integer line = v.LineOf(Pos);
  return {v.Left() + v.XOf(line, Pos), v.LineTop(line)};
}

Integer TCustomEdit::PosAtPoint(Integer X, Integer Y) {
  if (FShowDue) ShowCaret();
  const TView v(*this);
  const Integer x = X - v.Left();
  return v.Near(v.LineAt(Y), x, x).Nearest(x);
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
  // Of each line only the characters in view are drawn, with room for ink that stands out of
  // a character's cell.
  TTextMetric metrics;
  c->GetTextMetrics(metrics);
  const Integer margin = 2 * (h + metrics.tmMaxCharWidth);
  const Integer viewFrom = FScrollX - margin, viewTo = FScrollX + Width() + margin;
  for (Integer i = MultiLine() ? FTopLine : 0; i < last; ++i) {
    const auto [a, b] = v.Lines[static_cast<size_t>(i)];
    const Integer y = v.LineTop(i);
    const ctl::TLineStops shown = v.Near(i, viewFrom, viewTo);
    const Integer p0 = shown.Pos.front(), p1 = shown.Pos.back();
    ink();
    c->Brush()->SetStyle(bsClear);
    c->TextRect(inner, v.Left() + shown.X.front(), y, v.Shown(p0, p1));
    // The selected part of the line in view, drawn again in the highlight colours.
    const Integer s0 = std::clamp(std::max(a, selStart), p0, p1), s1 = std::clamp(std::min(b, selEnd), p0, p1);
    if (s0 < s1 && Focused()) {
      const Integer x0 = v.Left() + shown.XOf(s0), x1 = v.Left() + shown.XOf(s1);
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
        const Integer x = X - v.Left();
        const auto [a, b] = ctl::WordAt(Text(), v.Near(line, x, x).CharAt(x));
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
    // The target line's stops as far as the column.
    std::vector<Integer> there{a};
    for (Integer q = a; q < b && there.size() < here.size();) {
      const Integer r = ctl::CharEnd(t, std::min(q + WalkStep, b));
      const auto piece = ctl::ClusterStops(t, q, r);
      there.insert(there.end(), piece.begin() + 1, piece.end());
      q = r;
    }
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
