#include "platform/plat_controls/internal/textedit.h"

#include <algorithm>

#include "platform/plat_graphics/devices.h"
#include "platform/plat_sysutils.h"

namespace plat::ctl {

namespace {

Integer Len(const String& S) { return static_cast<Integer>(S.size()); }
uint8_t Byte(const String& S, Integer I) { return static_cast<uint8_t>(S[static_cast<size_t>(I)]); }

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
  return {cp, static_cast<Integer>(len), len > 1 || cp < 0x80};
}

// The start of the code point that ends at Pos (> 0).
Integer CodeBefore(const String& S, Integer Pos) {
  for (Integer k = 1; k <= 4 && Pos - k >= 0; ++k) {
    const Integer i = Pos - k;
    if ((Byte(S, i) & 0xC0) == 0x80) continue;
    const TCode c = DecodeAt(S, i);
    if (c.Valid && i + c.Length == Pos) return i;
    break;
  }
  return Pos - 1;
}

bool IsBreak(char32_t Cp) { return Cp == '\n' || Cp == '\r'; }

// The combining marks that are common in Latin, Greek and Cyrillic text, and the
// variation selectors: they stay with the character before them.
bool IsMark(char32_t Cp) {
  return (Cp >= 0x0300 && Cp <= 0x036F) || (Cp >= 0x0483 && Cp <= 0x0489) || (Cp >= 0x1AB0 && Cp <= 0x1AFF) ||
         (Cp >= 0x1DC0 && Cp <= 0x1DFF) || (Cp >= 0x20D0 && Cp <= 0x20FF) || (Cp >= 0xFE00 && Cp <= 0xFE0F) ||
         (Cp >= 0xFE20 && Cp <= 0xFE2F);
}

bool MarkAt(const String& S, Integer I) {
  const TCode c = DecodeAt(S, I);
  return c.Valid && IsMark(c.Cp);
}

enum TCharClass { ccBlank, ccWord, ccPunct, ccBreak };

TCharClass ClassOf(char32_t Cp, bool Valid) {
  if (!Valid) return ccWord;
  if (IsBreak(Cp)) return ccBreak;
  if (Cp <= 0x20 || Cp == 0x7F || Cp == 0xA0 || Cp == 0x1680 || (Cp >= 0x2000 && Cp <= 0x200B) || Cp == 0x202F ||
      Cp == 0x205F || Cp == 0x3000)
    return ccBlank;
  if (Cp < 0x80) {
    const bool alnum = (Cp >= '0' && Cp <= '9') || (Cp >= 'A' && Cp <= 'Z') || (Cp >= 'a' && Cp <= 'z');
    return alnum || Cp == '_' ? ccWord : ccPunct;
  }
  // Latin-1 signs, general punctuation, arrows, mathematical and technical signs, box
  // drawing, shapes and dingbats; every other character counts as a letter.
  if ((Cp >= 0x80 && Cp <= 0xBF && Cp != 0xAA && Cp != 0xB5 && Cp != 0xBA) || Cp == 0xD7 || Cp == 0xF7 ||
      (Cp >= 0x2010 && Cp <= 0x205E) || (Cp >= 0x2190 && Cp <= 0x23FF) || (Cp >= 0x2500 && Cp <= 0x27BF) ||
      (Cp >= 0x3001 && Cp <= 0x3003))
    return ccPunct;
  return ccWord;
}

TCharClass ClassAt(const String& S, Integer I) {
  const TCode c = DecodeAt(S, I);
  return ClassOf(c.Cp, c.Valid);
}

}  // namespace

// ---- stepping ----

Integer NextChar(const String& S, Integer Pos) {
  const Integer n = Len(S);
  if (Pos >= n) return n;
  if (Pos < 0) return 0;
  if (Byte(S, Pos) == '\r' && Pos + 1 < n && Byte(S, Pos + 1) == '\n') return Pos + 2;
  const TCode c = DecodeAt(S, Pos);
  Integer p = Pos + c.Length;
  if (c.Valid && IsBreak(c.Cp)) return p;
  while (p < n && MarkAt(S, p)) p += DecodeAt(S, p).Length;
  return p;
}

Integer PrevChar(const String& S, Integer Pos) {
  Pos = std::min(Pos, Len(S));
  if (Pos <= 0) return 0;
  if (Pos >= 2 && Byte(S, Pos - 1) == '\n' && Byte(S, Pos - 2) == '\r') return Pos - 2;
  Integer p = CodeBefore(S, Pos);
  while (p > 0 && MarkAt(S, p)) {
    const Integer q = CodeBefore(S, p);
    if (IsBreak(Byte(S, q))) break;
    p = q;
  }
  return p;
}

Integer CharStart(const String& S, Integer Pos) {
  Pos = std::clamp(Pos, 0, Len(S));
  // After a line end is always a stop: step on from there.
  Integer p = 0;
  if (Pos > 0) {
    const size_t nl = S.rfind('\n', static_cast<size_t>(Pos - 1));
    if (nl != String::npos) p = static_cast<Integer>(nl) + 1;
  }
  for (;;) {
    const Integer q = NextChar(S, p);
    if (q > Pos || q == p) return p;
    p = q;
  }
}

Integer CharEnd(const String& S, Integer Pos) {
  Pos = std::clamp(Pos, 0, Len(S));
  const Integer s = CharStart(S, Pos);
  return s == Pos ? Pos : NextChar(S, s);
}

Integer NextWord(const String& S, Integer Pos) {
  const Integer n = Len(S);
  if (Pos >= n) return n;
  const TCharClass c = ClassAt(S, Pos);
  Integer p = Pos;
  if (c == ccBreak) p = NextChar(S, p);
  else if (c != ccBlank)
    while (p < n && ClassAt(S, p) == c) p = NextChar(S, p);
  while (p < n && ClassAt(S, p) == ccBlank) p = NextChar(S, p);
  return p;
}

Integer PrevWord(const String& S, Integer Pos) {
  Integer p = std::min(Pos, Len(S));
  while (p > 0 && ClassAt(S, PrevChar(S, p)) == ccBlank) p = PrevChar(S, p);
  if (p == 0) return 0;
  const TCharClass c = ClassAt(S, PrevChar(S, p));
  if (c == ccBreak) return PrevChar(S, p);
  while (p > 0 && ClassAt(S, PrevChar(S, p)) == c) p = PrevChar(S, p);
  return p;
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
  Integer a = Pos, b = NextChar(S, Pos);
  while (a > 0 && ClassAt(S, PrevChar(S, a)) == c) a = PrevChar(S, a);
  while (b < n && ClassAt(S, b) == c) b = NextChar(S, b);
  return {a, b};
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

Integer TLineStops::Nearest(Integer AtX) const {
  size_t best = 0;
  for (size_t i = 1; i < X.size(); ++i)
    if (std::abs(AtX - X[i]) < std::abs(AtX - X[best])) best = i;
  return Pos[best];
}

Integer TLineStops::CharAt(Integer AtX) const {
  for (size_t i = 0; i + 1 < X.size(); ++i)
    if (AtX < X[i + 1]) return Pos[i];
  return Pos.size() >= 2 ? Pos[Pos.size() - 2] : Pos.front();
}

TLineStops MeasureLine(const String& S, Integer Start, Integer End, const std::function<Integer(const String&)>& Width) {
  TLineStops stops;
  stops.Pos.push_back(Start);
  stops.X.push_back(0);
  Integer x = 0;
  for (Integer p = Start; p < End;) {
    const Integer q = std::min(NextChar(S, p), End);
    x += Width(S.substr(static_cast<size_t>(p), static_cast<size_t>(q - p)));
    stops.Pos.push_back(q);
    stops.X.push_back(x);
    p = q;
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
  const Integer end = CharEnd(FText, std::clamp(FSelStart + std::max(Value, 0), FSelStart, Len(FText)));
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
}

void TTextEditor::Remember() {
  FUndoText = FText;
  FUndoStart = FSelStart;
  FUndoLength = FSelLength;
  FCanUndo = true;
}

bool TTextEditor::Replace(Integer Start, Integer Length, const String& Value, bool Typing) {
  if (ReadOnly) return false;
  String v = Value;
  if (MaxLength > 0) v = HeadOf(v, std::max(MaxLength - (Len(FText) - Length), 0));
  if (Length == 0 && v.empty()) return false;
  // A run of typing, each character after the one before, is undone as one.
  if (!(Typing && FTypingRun && FCanUndo && Length == 0 && Start == FRunEnd)) Remember();
  FText.replace(static_cast<size_t>(Start), static_cast<size_t>(Length), v);
  FSelStart = Start + Len(v);
  FSelLength = 0;
  FAnchor = FSelStart;
  FTypingRun = Typing;
  FRunEnd = FSelStart;
  return true;
}

bool TTextEditor::ReplaceSelection(const String& Value) {
  String t = FText;
  t.replace(static_cast<size_t>(FSelStart), static_cast<size_t>(FSelLength), Value);
  const Integer caret = FSelStart + Len(Value);
  if (MaxLength > 0) t = HeadOf(t, MaxLength);
  const bool changed = t != FText;
  FText.swap(t);
  FSelStart = CharStart(FText, caret);
  FSelLength = 0;
  FAnchor = FSelStart;
  FCanUndo = false;
  FTypingRun = false;
  return changed;
}

bool TTextEditor::Undo() {
  if (!FCanUndo || ReadOnly) return false;
  FText.swap(FUndoText);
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
  String t = Clipboard()->AsText();
  // A one-line box takes the first line of what is pasted.
  if (!MultiLine) t = t.substr(0, t.find_first_of("\r\n"));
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
    const size_t nl = FText.rfind('\n', static_cast<size_t>(caret - 1));
    return nl == String::npos ? 0 : static_cast<Integer>(nl) + 1;
  };
  auto lineEnd = [&] {
    if (!MultiLine) return n;
    const size_t nl = FText.find('\n', static_cast<size_t>(caret));
    Integer e = nl == String::npos ? n : static_cast<Integer>(nl);
    if (e > caret && Byte(FText, e - 1) == '\r') --e;
    return e;
  };
  switch (Key) {
    case VK_LEFT:
      if (FSelLength > 0 && !extend && !ctrl) MoveCaret(FSelStart, false);
      else MoveCaret(ctrl ? PrevWord(FText, caret) : PrevChar(FText, caret), extend);
      break;
    case VK_RIGHT:
      if (FSelLength > 0 && !extend && !ctrl) MoveCaret(FSelStart + FSelLength, false);
      else MoveCaret(ctrl ? NextWord(FText, caret) : NextChar(FText, caret), extend);
      break;
    case VK_HOME:
      MoveCaret(ctrl ? 0 : lineStart(), extend);
      break;
    case VK_END:
      MoveCaret(ctrl ? n : lineEnd(), extend);
      break;
    case VK_DELETE:
      if (extend && !ctrl) r.Changed = Cut();
      else if (FSelLength > 0) r.Changed = Replace(FSelStart, FSelLength, "");
      else if (FSelStart < n) r.Changed = Replace(FSelStart, NextChar(FText, FSelStart) - FSelStart, "");
      break;
    case VK_INSERT:
      if (extend && !ctrl) r.Changed = Paste();
      else if (ctrl && !extend) Copy();
      else r.Handled = false;
      break;
    case 'A':
    case 'C':
    case 'X':
    case 'V':
    case 'Z':
      r.Handled = false;
      if (!ctrl || Shift.Contains(ssAlt)) break;
      if (Key == 'A') SelectAll();
      else if (Key == 'C') Copy();
      else if (Key == 'X') r.Changed = Cut();
      else if (Key == 'V') r.Changed = Paste();
      else r.Changed = Undo();
      break;
    default:
      r.Handled = false;
      break;
  }
  return r;
}

TTextEditor::TResult TTextEditor::Char(unsigned char Byte) {
  TResult r;
  if (Byte == 8) {
    FPending.clear();
    r.Handled = true;
    if (FSelLength > 0) r.Changed = Replace(FSelStart, FSelLength, "");
    else if (FSelStart > 0) {
      const Integer p = PrevChar(FText, FSelStart);
      r.Changed = Replace(p, FSelStart - p, "");
    }
    return r;
  }
  if (Byte < 0x80) {
    FPending.clear();
    // Control characters (Enter, Esc, Tab, Ctrl+letter) are not text here.
    if (Byte < 32 || Byte == 127) return r;
    r.Handled = true;
    r.Changed = Replace(FSelStart, FSelLength, String(1, static_cast<char>(Byte)), true);
    return r;
  }
  r.Handled = true;
  if ((Byte & 0xC0) != 0x80) {
    // A lead byte starts a character (and drops one left unfinished).
    FPending.assign(1, static_cast<char>(Byte));
    if (Byte < 0xC2 || Byte > 0xF4) FPending.clear();
    return r;
  }
  if (FPending.empty()) return r;  // a continuation byte of no character
  FPending += static_cast<char>(Byte);
  const uint8_t lead = static_cast<uint8_t>(FPending[0]);
  const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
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
