#include "platform/plat_controls/internal/textedit.h"

#include <unictype.h>
#include <unigbrk.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/plat_graphics/devices.h"
#include "platform/plat_sysutils.h"

namespace plat::ctl {

namespace {

Integer Len(const String& S) { return static_cast<Integer>(S.size()); }

// The bytes of UTF-8 as a person's typing brings them: below AsciiEnd a character of its own;
// a byte with the top bits ContinuationMask equal to ContinuationBits goes on a character; a
// character starts with a lead byte from FirstLead (0xC0 and 0xC1 would only begin overlong
// forms) to LastLead (past it, code points beyond U+10FFFF), one of ThreeByteLead or more
// starts three bytes, one of FourByteLead or more four.
constexpr unsigned char AsciiEnd = 0x80;
constexpr unsigned char ContinuationMask = 0xC0, ContinuationBits = 0x80;
constexpr unsigned char FirstLead = 0xC2, LastLead = 0xF4;
constexpr unsigned char ThreeByteLead = 0xE0, FourByteLead = 0xF0;
// Typed bytes that are no text: Backspace, which deletes, and the control characters (below
// FirstPrintable, and Delete).
constexpr unsigned char Backspace = 8;
constexpr unsigned char FirstPrintable = 32, DeleteChar = 127;
// What a stray byte counts as among the code points of a paragraph.
constexpr char32_t ReplacementChar = 0xFFFD;

// The code point at I and its length in bytes: a byte that starts no valid sequence is a
// code point of its own (Valid false).
struct TCode {
  char32_t Cp = 0;
  Integer Length = 1;
  bool Valid = true;
};

TCode DecodeAt(const String& S, Integer I) {
  size_t len = 0;
  const char32_t cp = DecodeUtf8At(S, static_cast<size_t>(I), len);
  return {cp, static_cast<Integer>(len), len > 1 || cp < AsciiEnd};
}

// Clusters never reach across a line feed: the text after each "\n" is segmented on its
// own. Inside a paragraph, segmentation starts afresh where the boundary and everything after
// it are certain whatever lies before: between two code points of the plain classes (the
// control characters and any character that is no mark, joiner, prepended sign, Hangul jamo
// or syllable, or regional indicator), except inside "\r\n". A character of a plain class
// neither joins the one before nor carries any run of characters over to the ones after, so
// the clusters of a window between two such places are those of the whole paragraph there.
// Plain text has such places every few bytes, and a key segments only the few characters
// around it.

// The code point of the unit that ends at I (First < I): a stray byte counts as U+FFFD.
char32_t CodeBefore(const String& S, Integer First, Integer I) {
  for (Integer k = I - 1; k >= std::max(First, I - 4); --k) {
    if ((static_cast<unsigned char>(S[static_cast<size_t>(k)]) & ContinuationMask) == ContinuationBits) continue;
    const TCode c = DecodeAt(S, k);
    return k + c.Length == I && c.Valid ? c.Cp : ReplacementChar;
  }
  return ReplacementChar;  // a continuation byte of no character
}

bool PlainClass(int Prop) { return Prop == GBP_OTHER || Prop == GBP_CONTROL || Prop == GBP_CR || Prop == GBP_LF; }

// Whether segmentation may start afresh at I (0 < I < size).
bool FreshStart(const String& S, Integer I) {
  // A byte that goes on a character is a stray one only when nothing before takes it.
  const auto byte = static_cast<unsigned char>(S[static_cast<size_t>(I)]);
  if ((byte & ContinuationMask) == ContinuationBits) return false;
  const TCode here = DecodeAt(S, I);
  const int after = uc_graphemeclusterbreak_property(here.Valid ? here.Cp : ReplacementChar);
  if (!PlainClass(after)) return false;
  const int before = uc_graphemeclusterbreak_property(CodeBefore(S, std::max(I - 4, 0), I));
  return PlainClass(before) && !(before == GBP_CR && after == GBP_LF);
}

bool ParagraphStart(const String& S, Integer P) { return P == 0 || S[static_cast<size_t>(P - 1)] == '\n'; }

// The place at or before I (0 <= I <= size) where segmentation starts afresh or a paragraph
// starts, and the one at or after I (0 < I <= size) where it starts afresh or a paragraph ends.
Integer FreshBefore(const String& S, Integer I) {
  while (!ParagraphStart(S, I) && (I == Len(S) || !FreshStart(S, I))) --I;
  return I;
}
Integer FreshAfter(const String& S, Integer I) {
  while (I < Len(S) && !ParagraphStart(S, I) && !FreshStart(S, I)) ++I;
  return I;
}

// Code points handed to the segmentation, for tests that check that a key segments no more
// than the text around it.
std::atomic<int64_t> SegmentedCount{0};

}  // namespace

std::vector<Integer> ParagraphStops(const String& S, Integer First, Integer Last) {
  std::vector<ucs4_t> cps;
  std::vector<Integer> at;
  for (Integer i = First; i < Last;) {
    const TCode c = DecodeAt(S, i);
    // A stray byte is no character of any script: a cluster of its own unless marks follow.
    cps.push_back(c.Valid ? c.Cp : ReplacementChar);
    at.push_back(i);
    i += c.Length;
  }
  SegmentedCount.fetch_add(static_cast<int64_t>(cps.size()), std::memory_order_relaxed);
  std::vector<char> breaks(cps.size());
  uc_grapheme_breaks(cps.data(), cps.size(), breaks.data());
  std::vector<Integer> stops{First};
  for (size_t k = 1; k < cps.size(); ++k)
    if (breaks[k]) stops.push_back(at[k]);
  if (Last > First) stops.push_back(Last);
  return stops;
}

int64_t SegmentedCodePoints() { return SegmentedCount.load(std::memory_order_relaxed); }

namespace {

// The stops of a stretch of the paragraph that holds the byte at I (0 <= I < size), from a
// fresh start at or before I to one after it.
std::vector<Integer> StopsAround(const String& S, Integer I) {
  return ParagraphStops(S, FreshBefore(S, I), FreshAfter(S, I + 1));
}

enum TCharClass { ccBlank, ccWord, ccPunct, ccBreak };

// A cluster counts as what its first code point is: letters, digits, marks and connectors
// make words, white space and control characters blanks, the rest punctuation.
TCharClass ClassAt(const String& S, Integer I) {
  const TCode c = DecodeAt(S, I);
  if (!c.Valid) return ccWord;
  if (c.Cp == '\n' || c.Cp == '\r') return ccBreak;
  if (uc_is_property_white_space(c.Cp) || uc_is_general_category_withtable(c.Cp, UC_CATEGORY_MASK_Cc)) return ccBlank;
  if (uc_is_general_category_withtable(
          c.Cp, UC_CATEGORY_MASK_L | UC_CATEGORY_MASK_N | UC_CATEGORY_MASK_M | UC_CATEGORY_MASK_Pc))
    return ccWord;
  return ccPunct;
}

// Index of the last stop at or before P in ascending Stops (P not before the first).
size_t StopIndex(const std::vector<Integer>& Stops, Integer P) {
  return static_cast<size_t>(std::upper_bound(Stops.begin(), Stops.end(), P) - Stops.begin()) - 1;
}

}  // namespace

// ---- stepping ----

std::vector<Integer> ClusterStops(const String& S, Integer Start, Integer End) {
  Start = std::clamp(Start, 0, Len(S));
  End = std::clamp(End, Start, Len(S));
  std::vector<Integer> stops{Start};
  for (Integer p = Start; p < End;) {
    // The rest of the range within this paragraph, widened to fresh starts.
    const void* nl = std::memchr(S.data() + p, '\n', static_cast<size_t>(End - p));
    const Integer last =
        nl != nullptr ? static_cast<Integer>(static_cast<const char*>(nl) - S.data()) + 1 : FreshAfter(S, End);
    for (Integer q : ParagraphStops(S, FreshBefore(S, p), last))
      if (q > p && q < End) stops.push_back(q);
    p = last;
  }
  if (End > Start) stops.push_back(End);
  return stops;
}

Integer NextChar(const String& S, Integer Pos) {
  const Integer n = Len(S);
  if (Pos >= n) return n;
  if (Pos < 0) return 0;
  const std::vector<Integer> stops = StopsAround(S, Pos);
  return *std::upper_bound(stops.begin(), stops.end(), Pos);
}

Integer PrevChar(const String& S, Integer Pos) {
  Pos = std::min(Pos, Len(S));
  if (Pos <= 0) return 0;
  const std::vector<Integer> stops = StopsAround(S, Pos - 1);
  return *(std::lower_bound(stops.begin(), stops.end(), Pos) - 1);
}

Integer CharStart(const String& S, Integer Pos) {
  Pos = std::clamp(Pos, 0, Len(S));
  if (Pos == 0 || Pos == Len(S)) return Pos;
  const std::vector<Integer> stops = StopsAround(S, Pos);
  return stops[StopIndex(stops, Pos)];
}

Integer CharEnd(const String& S, Integer Pos) {
  Pos = std::clamp(Pos, 0, Len(S));
  const Integer s = CharStart(S, Pos);
  return s == Pos ? Pos : NextChar(S, s);
}

Integer NextWord(const String& S, Integer Pos) {
  const Integer n = Len(S);
  if (Pos >= n) return n;
  Integer p = CharStart(S, std::max(Pos, 0));
  // A run never reaches past a line end, whose class is a run of its own.
  const TCharClass c = ClassAt(S, p);
  if (c == ccBreak) return NextChar(S, p);
  if (c != ccBlank)
    while (p < n && ClassAt(S, p) == c) p = NextChar(S, p);
  while (p < n && ClassAt(S, p) == ccBlank) p = NextChar(S, p);
  return p;
}

namespace {

// P moved back over the characters of class C right before it, within its paragraph.
Integer BackOver(const String& S, Integer P, TCharClass C) {
  for (Integer q; !ParagraphStart(S, P) && ClassAt(S, q = PrevChar(S, P)) == C;) P = q;
  return P;
}

}  // namespace

Integer PrevWord(const String& S, Integer Pos) {
  Pos = std::min(Pos, Len(S));
  if (Pos <= 0) return 0;
  const Integer p = BackOver(S, CharStart(S, Pos), ccBlank);
  // At the paragraph's start: the line end before it is a step of its own.
  const Integer before = PrevChar(S, p);
  if (ParagraphStart(S, p)) return before;
  const TCharClass c = ClassAt(S, before);
  if (c == ccBreak) return before;
  return BackOver(S, p, c);
}

std::pair<Integer, Integer> WordAt(const String& S, Integer Pos) {
  const Integer n = Len(S);
  Pos = CharStart(S, Pos);
  if (Pos >= n) {
    if (n == 0) return {0, 0};
    Pos = PrevChar(S, n);
  }
  const TCharClass c = ClassAt(S, Pos);
  if (c == ccBreak) return {Pos, Pos};
  Integer b = NextChar(S, Pos);
  while (b < n && ClassAt(S, b) == c) b = NextChar(S, b);
  return {BackOver(S, Pos, c), b};
}

String HeadOf(const String& S, Integer Bytes) {
  if (Bytes >= Len(S)) return S;
  if (Bytes <= 0) return String();
  return S.substr(0, static_cast<size_t>(CharStart(S, Bytes)));
}

// ---- measuring ----

Integer TLineStops::XOf(Integer P) const {
  const auto at = std::upper_bound(Pos.begin(), Pos.end(), P);
  return at == Pos.begin() ? X.front() : X[static_cast<size_t>(at - Pos.begin() - 1)];
}

// The offsets ascend (a character is never narrower than nothing), and stops of equal
// offset (characters of no width) answer with the first of them.
Integer TLineStops::Nearest(Integer AtX) const {
  // The first stop at or right of the offset, and the first of those just left of it.
  const auto right = std::lower_bound(X.begin(), X.end(), AtX);
  if (right == X.begin()) return Pos.front();
  const auto left = std::lower_bound(X.begin(), right, *(right - 1));
  const auto best = right == X.end() || AtX - *left <= *right - AtX ? left : right;
  return Pos[static_cast<size_t>(best - X.begin())];
}

Integer TLineStops::CharAt(Integer AtX) const {
  // The first stop right of the offset ends the character that holds it.
  const auto end = std::upper_bound(X.begin() + 1, X.end(), AtX);
  if (end != X.end()) return Pos[static_cast<size_t>(end - X.begin()) - 1];
  return Pos.size() >= 2 ? Pos[Pos.size() - 2] : Pos.front();
}

TLineStops MeasureLine(const String& S, Integer Start, Integer End,
                       const std::function<Integer(const String&)>& Width) {
  TLineStops stops;
  stops.Pos = ClusterStops(S, Start, End);
  stops.X.push_back(0);
  Integer x = 0;
  for (size_t k = 1; k < stops.Pos.size(); ++k) {
    const Integer p = stops.Pos[k - 1], q = stops.Pos[k];
    const Integer width = Width(S.substr(static_cast<size_t>(p), static_cast<size_t>(q - p)));
    // The searches of Nearest and CharAt need ascending offsets.
    QEL_ASSERT(width >= 0);
    x += width;
    stops.X.push_back(x);
  }
  return stops;
}

Integer ScrollToShow(Integer Scroll, Integer CaretX, Integer Visible, Integer TextWidth) {
  if (CaretX - Scroll > Visible) Scroll = CaretX - Visible;
  if (CaretX - Scroll < 0) Scroll = CaretX;
  Scroll = std::min(Scroll, std::max(TextWidth - Visible, 0));
  return std::max(Scroll, 0);
}

// ---- TTextEditor ----

void TTextEditor::Clamp() {
  const Integer n = Len(FText);
  FSelStart = std::clamp(FSelStart, 0, n);
  FSelLength = std::clamp(FSelLength, 0, n - FSelStart);
  FAnchor = std::clamp(FAnchor, 0, n);
}

void TTextEditor::SetText(const String& Value) {
  FChangedFrom = 0;
  FText = MaxLength > 0 ? HeadOf(Value, MaxLength) : Value;
  FSelStart = CharStart(FText, FSelStart);
  FSelLength = 0;
  FAnchor = FSelStart;
  FCanUndo = false;
  FTypingRun = false;
  FPending.clear();
}

void TTextEditor::SetSelStart(Integer Value) {
  FSelStart = CharStart(FText, Value);
  FSelLength = 0;
  FAnchor = FSelStart;
  FTypingRun = false;
}

void TTextEditor::SetSelLength(Integer Value) {
  // Clamped before it is added: a length up to the largest Integer selects to the end.
  const Integer end = CharEnd(FText, FSelStart + std::clamp(Value, 0, Len(FText) - FSelStart));
  FSelLength = end - FSelStart;
  FAnchor = FSelStart;
  FTypingRun = false;
}

void TTextEditor::SelectAll() {
  FSelStart = 0;
  FSelLength = Len(FText);
  FAnchor = 0;
  FTypingRun = false;
}

void TTextEditor::Select(Integer Start, Integer End) {
  MoveCaret(Start, false);
  MoveCaret(End, true);
}

void TTextEditor::MoveCaret(Integer Pos, bool Extend) {
  Pos = CharStart(FText, Pos);
  if (!Extend) {
    FSelStart = Pos;
    FSelLength = 0;
    FAnchor = Pos;
  } else {
    FSelStart = std::min(FAnchor, Pos);
    FSelLength = std::abs(Pos - FAnchor);
  }
  FTypingRun = false;
  CheckSelection();
}

void TTextEditor::Remember() {
  FUndoText = FText;
  FUndoStart = FSelStart;
  FUndoLength = FSelLength;
  FCanUndo = true;
}

bool TTextEditor::Replace(Integer Start, Integer Length, const String& Value, bool Typing) {
  if (ReadOnly) return false;
  // Whole characters inside the text, whatever the caller gave.
  Start = CharStart(FText, Start);
  Length = CharEnd(FText, Start + std::clamp(Length, 0, Len(FText) - Start)) - Start;
  String v = Value;
  if (MaxLength > 0) v = HeadOf(v, std::max(MaxLength - (Len(FText) - Length), 0));
  if (Length == 0 && v.empty()) return false;
  // A run of typing, each character after the one before, is undone as one.
  if (!(Typing && FTypingRun && FCanUndo && Length == 0 && Start == FRunEnd)) Remember();
  FText.replace(static_cast<size_t>(Start), static_cast<size_t>(Length), v);
  FChangedFrom = std::min(FChangedFrom, Start);
  // The new text may join the characters around it into one (a letter typed before a
  // mark, a line end deleted before one): the caret goes after the joined character.
  FSelStart = CharEnd(FText, Start + Len(v));
  FSelLength = 0;
  FAnchor = FSelStart;
  FTypingRun = Typing;
  FRunEnd = FSelStart;
  CheckSelection();
  return true;
}

bool TTextEditor::ReplaceSelection(const String& Value) {
  String t = FText;
  t.replace(static_cast<size_t>(FSelStart), static_cast<size_t>(FSelLength), Value);
  const Integer caret = FSelStart + Len(Value);
  if (MaxLength > 0) t = HeadOf(t, MaxLength);
  const bool changed = t != FText;
  FText.swap(t);
  if (changed) FChangedFrom = std::min({FChangedFrom, FSelStart, Len(FText)});
  FSelStart = CharEnd(FText, caret);
  FSelLength = 0;
  FAnchor = FSelStart;
  FCanUndo = false;
  FTypingRun = false;
  CheckSelection();
  return changed;
}

bool TTextEditor::Undo() {
  if (!FCanUndo || ReadOnly) return false;
  FText.swap(FUndoText);
  FChangedFrom = 0;
  std::swap(FSelStart, FUndoStart);
  std::swap(FSelLength, FUndoLength);
  FAnchor = FSelStart;
  FTypingRun = false;
  Clamp();
  return FText != FUndoText;
}

void TTextEditor::Copy() const {
  if (Secret || FSelLength == 0) return;
  Clipboard()->SetAsText(SelText());
}

bool TTextEditor::Cut() {
  if (Secret || FSelLength == 0 || ReadOnly) return false;
  Copy();
  return Replace(FSelStart, FSelLength, "");
}

bool TTextEditor::Paste() {
  if (ReadOnly) return false;
  // The clipboard's bytes come from anywhere: what is not UTF-8 enters as U+FFFD.
  String t = ValidUtf8Text(Clipboard()->AsText());
  // A one-line box takes the first line of what is pasted.
  if (!MultiLine) t = t.substr(0, t.find_first_of("\r\n"));
  // Nothing to insert (no text on the clipboard, a picture only): the selection stays.
  if (t.empty()) return false;
  return Replace(FSelStart, FSelLength, t);
}

TTextEditor::TResult TTextEditor::KeyDown(Word Key, TShiftState Shift) {
  const bool extend = Shift.Contains(ssShift), ctrl = Shift.Contains(ssCtrl);
  const Integer caret = Caret();
  const Integer n = Len(FText);
  TResult r;
  r.Handled = true;
  auto lineStart = [&] {
    if (!MultiLine || caret == 0) return 0;
    const void* nl = memrchr(FText.data(), '\n', static_cast<size_t>(caret));
    return nl == nullptr ? 0 : static_cast<Integer>(static_cast<const char*>(nl) - FText.data()) + 1;
  };
  auto lineEnd = [&] {
    if (!MultiLine) return n;
    const size_t nl = FText.find('\n', static_cast<size_t>(caret));
    Integer e = nl == String::npos ? n : static_cast<Integer>(nl);
    if (e > caret && FText[static_cast<size_t>(e - 1)] == '\r') --e;
    return e;
  };
  switch (Key) {
    case VK_LEFT:
      if (FSelLength > 0 && !extend && !ctrl)
        MoveCaret(FSelStart, false);
      else
        MoveCaret(ctrl ? PrevWord(FText, caret) : PrevChar(FText, caret), extend);
      break;
    case VK_RIGHT:
      if (FSelLength > 0 && !extend && !ctrl)
        MoveCaret(FSelStart + FSelLength, false);
      else
        MoveCaret(ctrl ? NextWord(FText, caret) : NextChar(FText, caret), extend);
      break;
    case VK_HOME:
      MoveCaret(ctrl ? 0 : lineStart(), extend);
      break;
    case VK_END:
      MoveCaret(ctrl ? n : lineEnd(), extend);
      break;
    case VK_DELETE:
      if (extend && !ctrl)
        r.Changed = Cut();
      else if (FSelLength > 0)
        r.Changed = Replace(FSelStart, FSelLength, "");
      else if (FSelStart < n)
        r.Changed = Replace(FSelStart, NextChar(FText, FSelStart) - FSelStart, "");
      break;
    case VK_INSERT:
      if (extend && !ctrl)
        r.Changed = Paste();
      else if (ctrl && !extend)
        Copy();
      else
        r.Handled = false;
      break;
    case 'A':
    case 'C':
    case 'X':
    case 'V':
    case 'Z':
      r.Handled = false;
      if (!ctrl || Shift.Contains(ssAlt)) break;
      if (Key == 'A')
        SelectAll();
      else if (Key == 'C')
        Copy();
      else if (Key == 'X')
        r.Changed = Cut();
      else if (Key == 'V')
        r.Changed = Paste();
      else
        r.Changed = Undo();
      break;
    default:
      r.Handled = false;
      break;
  }
  return r;
}

TTextEditor::TResult TTextEditor::Char(unsigned char Byte) {
  TResult r;
  if (Byte == Backspace) {
    FPending.clear();
    r.Handled = true;
    if (FSelLength > 0)
      r.Changed = Replace(FSelStart, FSelLength, "");
    else if (FSelStart > 0) {
      const Integer p = PrevChar(FText, FSelStart);
      r.Changed = Replace(p, FSelStart - p, "");
    }
    return r;
  }
  if (Byte < AsciiEnd) {
    FPending.clear();
    // Control characters (Enter, Esc, Tab, Ctrl+letter) are not text here.
    if (Byte < FirstPrintable || Byte == DeleteChar) return r;
    r.Handled = true;
    r.Changed = Replace(FSelStart, FSelLength, String(1, static_cast<char>(Byte)), true);
    return r;
  }
  r.Handled = true;
  if ((Byte & ContinuationMask) != ContinuationBits) {
    // A lead byte starts a character (and drops one left unfinished).
    FPending.assign(1, static_cast<char>(Byte));
    if (Byte < FirstLead || Byte > LastLead) FPending.clear();
    return r;
  }
  if (FPending.empty()) return r;  // a continuation byte of no character
  FPending += static_cast<char>(Byte);
  const uint8_t lead = static_cast<uint8_t>(FPending[0]);
  const size_t need = lead >= FourByteLead ? 4 : lead >= ThreeByteLead ? 3 : 2;
  if (FPending.size() < need) return r;
  const String ch = FPending;
  FPending.clear();
  const TCode c = DecodeAt(ch, 0);
  if (c.Valid && c.Length == Len(ch)) r.Changed = Replace(FSelStart, FSelLength, ch, true);
  return r;
}

TTextEditor::TResult TTextEditor::Type(const String& Bytes) {
  TResult r;
  for (char b : Bytes) {
    const TResult one = Char(static_cast<unsigned char>(b));
    r.Handled = r.Handled || one.Handled;
    r.Changed = r.Changed || one.Changed;
  }
  return r;
}

}  // namespace plat::ctl
