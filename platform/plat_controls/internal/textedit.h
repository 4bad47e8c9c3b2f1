// Internal to the controls: the text editing that the edit, the memo, the combo box's
// edit part and the grid's in-place editor share.
//
// Text is UTF-8 and positions count bytes, but the caret and both ends of the selection
// only ever stand between whole characters as a person sees them: Unicode's extended
// grapheme clusters (a letter with its marks, an emoji with its modifiers and joined
// parts, a flag, a "\r\n" line end), found by libunistring. A byte that starts no valid
// sequence (as the canvas draws it) counts as a character of its own. Typed bytes are put
// together into whole code points before they reach the text, so a control never holds
// half a character that the user typed.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/plat_assert.h"
#include "platform/plat_controls/controls.h"
#include "platform/plat_export.h"

QEL_TEST_API_BEGIN

namespace plat::ctl {

// ---- stepping through UTF-8 text ----

// The caret stops of [Start, End) of S (both clamped into the text): Start, the cluster
// boundaries inside, and End. Only the characters of the range and a few around it are
// segmented.
std::vector<Integer> ClusterStops(const String& S, Integer Start, Integer End);
// The cluster boundaries of [First, Last) of S segmented as a text of its own: First, the
// boundaries inside, and Last (First when the range is empty).
std::vector<Integer> ParagraphStops(const String& S, Integer First, Integer Last);
// The code points segmented so far by this process, all threads together.
int64_t SegmentedCodePoints();

// The caret stop after Pos (the end of the text stays), and the one before it (0 stays).
Integer NextChar(const String& S, Integer Pos);
Integer PrevChar(const String& S, Integer Pos);
// Pos (clamped to the text) moved back to the caret stop at or before it.
Integer CharStart(const String& S, Integer Pos);
// Pos (clamped to the text) moved on to the caret stop at or after it.
Integer CharEnd(const String& S, Integer Pos);
// Ctrl+Right: past the word (or run of punctuation) at Pos and the blanks after it. A
// character belongs to a word when it is a letter, digit, mark or connector (such as "_"),
// to the blanks when it is white space or a control character.
Integer NextWord(const String& S, Integer Pos);
// Ctrl+Left: back over blanks, then to the start of the word (or punctuation) before.
Integer PrevWord(const String& S, Integer Pos);
// The run of word characters, punctuation or blanks that holds the character at Pos, as
// [first, second); empty at a line end.
std::pair<Integer, Integer> WordAt(const String& S, Integer Pos);
// The longest head of S that is at most Bytes long and ends on a caret stop.
String HeadOf(const String& S, Integer Bytes);

// ---- measuring a line ----

// The caret stops of one line of text and their offsets from the line's left.
struct TLineStops {
  std::vector<Integer> Pos;  // ascending, the line's start first and its end last
  std::vector<Integer> X;    // the offset of each stop
  Integer Width() const { return X.back(); }
  // The offset of the stop at or before P.
  Integer XOf(Integer P) const;
  // The stop nearest to the offset (the earlier one on a tie).
  Integer Nearest(Integer AtX) const;
  // The character whose cell holds the offset: its stop (the last character's when right of
  // the line, the line's start when left of it).
  Integer CharAt(Integer AtX) const;
};
// Measures [Start, End) of S by the caret stops; Width gives the width of one character's
// bytes as shown (the canvas measures text as the sum of its characters).
TLineStops MeasureLine(const String& S, Integer Start, Integer End, const std::function<Integer(const String&)>& Width);

// The horizontal scroll that keeps an offset (the caret's) inside a view of Visible pixels:
// Scroll changes only when the offset would be outside, and never leaves blank space right
// of a text of TextWidth that could be filled by scrolling back.
Integer ScrollToShow(Integer Scroll, Integer CaretX, Integer Visible, Integer TextWidth);

// ---- the editing state ----

// The text of a text box with its selection, one step of undo and the bytes of a character
// still being typed. It knows nothing of painting; the control repaints and reports
// changes after each call that says the text changed.
class TTextEditor {
 public:
  // Settings the control keeps in step.
  bool MultiLine = false;
  Integer MaxLength = 0;  // in bytes; 0: no limit
  bool ReadOnly = false;
  bool Secret = false;  // a password: never copied or cut

  const String& Text() const { return FText; }
  Integer SelStart() const { return FSelStart; }
  Integer SelLength() const { return FSelLength; }
  String SelText() const {
    CheckSelection();
    return FText.substr(static_cast<size_t>(FSelStart), static_cast<size_t>(FSelLength));
  }
  // Where the caret stands: the end of the selection away from its anchor.
  Integer Caret() const { return FSelLength > 0 && FSelStart != FAnchor ? FSelStart : FSelStart + FSelLength; }

  // As the program sets it: cut to MaxLength, the caret kept where it was (moved back to a
  // caret stop inside the text), no selection, undo and a half-typed character forgotten.
  void SetText(const String& Value);
  // The caret at Value (clamped into the text, moved back to a caret stop), no selection.
  void SetSelStart(Integer Value);
  // Selects from SelStart on to the caret stop at or after SelStart + Value (Value clamped
  // to what the text holds after SelStart; below 0: nothing).
  void SetSelLength(Integer Value);
  void SelectAll();
  // Selects [Start, End) (each moved to a caret stop), the caret at End.
  void Select(Integer Start, Integer End);
  // Moves the caret to the caret stop at or before Pos; with Extend the selection grows
  // from its anchor.
  void MoveCaret(Integer Pos, bool Extend);

  // Replaces [Start, Start + Length) (clamped into the text and widened to whole
  // characters) by Value as the user does: nothing when ReadOnly,
  // Value cut to whole characters within MaxLength, the caret after it (after the whole
  // character where Value joined the text around it into one), the former state kept for
  // Undo (a run of typing is one step). True when the text changed.
  bool Replace(Integer Start, Integer Length, const String& Value, bool Typing = false);
  // The program's replacement of the selection: as Replace, within MaxLength only.
  bool ReplaceSelection(const String& Value);
  // Back to the text before the last change (again: the change is made again).
  bool Undo();
  bool CanUndo() const { return FCanUndo; }
  // The first byte of the text that changed since the last call (the text's length or more
  // when none did); what lies before it is as it was.
  Integer TakeChangedFrom() { return std::exchange(FChangedFrom, INT32_MAX); }

  void Copy() const;
  bool Cut();
  bool Paste();

  struct TResult {
    bool Handled = false;  // the key was the editor's (the control clears it)
    bool Changed = false;  // the text changed: the control marks it modified and reports it
  };
  // The keys every text box shares: Left and Right (Ctrl: by word), Home and End (Ctrl: of
  // the text), with Shift extending the selection; Delete (Shift: cut), Insert (Shift:
  // paste, Ctrl: copy), Ctrl+A, Ctrl+C, Ctrl+X, Ctrl+V and Ctrl+Z. The Ctrl+letter keys
  // change nothing of the key (Handled stays false), as before.
  TResult KeyDown(Word Key, TShiftState Shift);
  // A typed byte: Backspace deletes the selection or the character before the caret;
  // other control characters are not the editor's; the rest is put together into whole
  // characters, each replacing the selection as it is complete (a byte that cannot belong
  // to a character is dropped).
  TResult Char(unsigned char Byte);
  // Takes typed text as Char would, byte by byte (a grid that opens its editor with the
  // first byte of a character).
  TResult Type(const String& Bytes);
  // Drops the bytes of a character not yet complete (the focus left).
  void ForgetTyping() { FPending.clear(); }

 private:
  void Remember();
  void Clamp();
  // The selection and its anchor lie inside the text: every editing step keeps them so.
  void CheckSelection() const {
    QEL_ASSERT(FSelStart >= 0 && FSelLength >= 0 && FSelStart + FSelLength <= static_cast<Integer>(FText.size()));
    QEL_ASSERT(FAnchor >= 0 && FAnchor <= static_cast<Integer>(FText.size()));
  }

  String FText;
  Integer FSelStart = 0;
  Integer FSelLength = 0;
  Integer FAnchor = 0;  // the fixed end of the selection while it is extended
  String FPending;      // the lead bytes of a character being typed
  // One step of undo: the text and selection before the last change.
  bool FCanUndo = false;
  String FUndoText;
  Integer FUndoStart = 0;
  Integer FUndoLength = 0;
  bool FTypingRun = false;  // the last change was typing that ended at FRunEnd
  Integer FRunEnd = 0;
  Integer FChangedFrom = 0;  // see TakeChangedFrom
};

}  // namespace plat::ctl

QEL_TEST_API_END
