// The standard text controls, drawn by us: the one-line edit and the memo, the label and
// the combo box.
//
// Edits. The text is UTF-8; SelStart and SelLength count bytes and are always kept inside
// the text and on whole characters as a person sees them (Unicode's extended grapheme
// clusters: a letter with its marks, an emoji with its modifiers and joined parts, a flag;
// a "\r\n" line end counts as one), whatever an edit joined: the caret, Backspace and
// Delete, the selection by keys and by mouse and the mouse's hit test all step by them.
// Bytes typed one at a time (the hosts send a character's UTF-8 bytes as WM_CHAR messages
// in turn) are put together first, so the text changes, and OnChange fires, once per whole
// code point; a byte that belongs to no character is dropped. A text set in code keeps the
// caret where it was, moved back to the end when the text got shorter, and drops the
// selection. The virtual Change runs after every change of the text, whether typed,
// pasted, deleted or set in code, and fires OnChange; setting the same text again changes
// nothing. Keys: printable characters replace the selection, Left and Right (Ctrl: by
// word; with Shift: extend the selection), Home, End, Backspace, Delete, Ctrl+A, Ctrl+C
// and Ctrl+Insert (copy), Ctrl+X and Shift+Delete (cut), Ctrl+V and Shift+Insert (paste;
// the process clipboard, or the system's on the desktop), Ctrl+Z (undoes the last change,
// a run of typing as one; again redoes it). A double click selects the word under the
// mouse. The edit scrolls its text sideways, the memo also by lines, to keep the caret in
// view; the wheel scrolls the memo by lines. The edit leaves Enter, Esc and Tab to its handlers and its form, so that a
// control that hosts it as a child editor (a grid's heading editor) commits on Enter or on OnExit and cancels on Esc
// from OnKeyPress.
//
// Labels draw their caption on their parent's pixels: Paint fills the background with
// Color unless Transparent, then calls DoDrawText; with AutoSize the label takes the size
// that DoDrawText reports when called with DT_CALCRECT.
//
// Combo boxes: drop-down (an edit part with a list), drop-down list (the text is always an
// item) and owner-drawn fixed (as drop-down list, the items drawn by DrawItem). The list
// drops below the box on its form as a window of its own; a click on an item chooses it,
// Up and Down move the choice (in the dropped list: the highlight, taken with Enter; Esc
// closes; both are then kept from the form), F4 and Alt+Down drop the list, a letter
// chooses the next item that begins with it (list styles). The edit part of the drop-down
// style edits as an edit does (caret, selection by keys and mouse, the editing keys, undo);
// its text chooses the equal item.
#pragma once

#include <memory>
#include <utility>

#include "platform/plat_classes.h"
#include "platform/plat_controls/controls.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace plat {

namespace ctl {
class TTextEditor;
}

// Flags of DoDrawText (the host's text drawing flags that the label uses).
inline constexpr Integer DT_LEFT = 0x0000;
inline constexpr Integer DT_CENTER = 0x0001;
inline constexpr Integer DT_RIGHT = 0x0002;
inline constexpr Integer DT_VCENTER = 0x0004;
inline constexpr Integer DT_BOTTOM = 0x0008;
inline constexpr Integer DT_WORDBREAK = 0x0010;
inline constexpr Integer DT_SINGLELINE = 0x0020;
inline constexpr Integer DT_EXPANDTABS = 0x0040;
inline constexpr Integer DT_NOCLIP = 0x0100;
// Only measure: the rectangle's right and bottom are set to the size of the text.
inline constexpr Integer DT_CALCRECT = 0x0400;
inline constexpr Integer DT_NOPREFIX = 0x0800;

enum TTextLayout { tlTop, tlCenter, tlBottom };

// ---- edits ----

class TCustomEdit : public TCustomControl {
 public:
  // 121 x 21, white, with a tab stop.
  explicit TCustomEdit(TComponent* AOwner = nullptr);
  ~TCustomEdit() override;
  String ClassName() const override { return "TCustomEdit"; }

  const String& Text() const;
  // Sets the text (cut to MaxLength, on a whole character, when that is above 0); Change
  // runs when it differs. Forgets what Ctrl+Z would undo.
  void SetText(const String& Value);

  Integer SelStart() const;
  // Puts the caret at Value (kept inside the text, moved back to a character's start) and
  // drops the selection.
  void SetSelStart(Integer Value);
  Integer SelLength() const;
  // Selects Value bytes from SelStart on (kept inside the text, taking in the whole
  // character where it ends; negative counts as 0).
  void SetSelLength(Integer Value);
  String SelText() const;
  // Replaces the selection (or inserts at the caret) as the program's change (MaxLength
  // applies, ReadOnly does not), then runs Change.
  void SetSelText(const String& Value);
  void SelectAll();
  void ClearSelection() { SetSelText(""); }
  void CopyToClipboard() const;
  void CutToClipboard();
  void PasteFromClipboard();
  void Clear() { SetText(""); }
  // Ctrl+Z: back to the text before the user's last change.
  void Undo();
  bool CanUndo() const;

  // At most this many bytes can be typed (0: no limit); a character is never cut.
  Integer MaxLength() const;
  void SetMaxLength(Integer Value);
  // Typing and pasting change nothing; the program still can.
  bool ReadOnly() const;
  void SetReadOnly(bool Value);
  // Not 0: every character is shown as this one, and the text cannot be copied or cut.
  char PasswordChar() const { return FPasswordChar; }
  void SetPasswordChar(char Value);
  // The text was changed by the user since Modified was last cleared.
  bool Modified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }
  // Taking the focus selects the whole text (true by default).
  bool AutoSelect() const { return FAutoSelect; }
  void SetAutoSelect(bool Value) { FAutoSelect = Value; }

  TNotifyEvent OnChange;

 protected:
  // Runs after every change of the text; fires OnChange.
  virtual void Change();
  void Paint() override;
  void WndProc(TMessage& Message) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void DoEnter() override;
  void DoExit() override;
  // The memo scrolls by lines (the caret stays where it is); a one-line edit leaves the
  // wheel to its parent.
  bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override;

  // Multi-line editing (the memo).
  virtual bool MultiLine() const { return false; }
  // The caret position nearest to the point (X, Y) of the control.
  Integer PosAtPoint(Integer X, Integer Y);
  // The caret's place on the screen of the control: its left and the top of its line.
  TPoint CaretPoint(Integer Pos);
  // Replaces [Start, Start + Length) by Value as the user does (within MaxLength and
  // ReadOnly), puts the caret after it, marks the text modified and runs Change.
  void UserReplace(Integer Start, Integer Length, const String& Value);
  // Moves the caret to Pos; with Extend the selection grows from its anchor.
  void MoveCaret(Integer Pos, bool Extend);
  // Where the caret stands: the end of the selection away from its anchor.
  Integer CaretIndex() const;
  Integer LineHeight();

 private:
  class TView;
  // After the user's change: modified, repainted, reported.
  QEL_HIDDEN void Edited();
  // Where the text stood before a key: the memo repaints only the lines a key changed.
  struct TBeforeKey {
    bool Known = false;  // the picture shows this state (the caret was scrolled into view)
    size_t Lines = 0;
    Integer TopLine = 0, ScrollX = 0;
    Integer First = 0, Last = 0;  // the lines of the selection and the caret
    Integer XFrom = 0, XTo = 0;   // on one line: from the selection or caret to the line's end
  };
  QEL_HIDDEN TBeforeKey BeforeKey();
  // Marks what a key changed for repainting: the lines it touched when no line came or
  // went and nothing scrolled, the whole control otherwise.
  QEL_HIDDEN void InvalidateKeyed(const TBeforeKey& Before);
  // Scrolls the text so that the caret's line and the caret are in view.
  QEL_HIDDEN void ShowCaret();
  // Offsets from a line's start beyond which nothing shows, whatever a line of LineHeight
  // marks for repainting around them: below the first, right of the second.
  QEL_HIDDEN std::pair<Integer, Integer> ShownOffsets(Integer LineHeight) const;

  std::unique_ptr<ctl::TTextEditor> FEdit;
  struct TXMark;
  std::unique_ptr<TXMark> FMark;  // a measured stop near the caret (edits.cpp)
  char FPasswordChar = 0;
  bool FModified = false;
  bool FAutoSelect = true;
  bool FDragging = false;
  bool FShowDue = false;  // the caret moved since it was last scrolled into view
  Integer FScrollX = 0;   // pixels of the text scrolled off the left
  Integer FTopLine = 0;   // the memo's first line in view
  bool FWheeled = false;  // the wheel scrolled the memo since the caret last moved
};

class TEdit : public TCustomEdit {
 public:
  using TCustomEdit::TCustomEdit;
  String ClassName() const override { return "TEdit"; }
};

class TMemo;

// The lines of a memo: a view of its text split at line ends; changing a line changes
// the text (and so runs the memo's Change).
class TMemoStrings : public TStrings {
 public:
  explicit TMemoStrings(TMemo* Memo) : FMemo(Memo) {}
  String ClassName() const override { return "TMemoStrings"; }
  Integer Count() const override;
  void Insert(Integer Index, const String& S) override;
  void Delete(Integer Index) override;
  void Clear() override;

 protected:
  String Get(Integer Index) const override;
  void Put(Integer Index, const String& S) override;

 private:
  std::vector<String> Split() const;
  QEL_HIDDEN void Join(const std::vector<String>& Lines);
  TMemo* FMemo;
};

// A multi-line edit: lines end with "\n" (typed Enter inserts one, a pasted "\r\n" stays
// as it is given); Up and Down move between lines. Its Text has no line end after the
// last line.
class TMemo : public TCustomEdit {
 public:
  // 185 x 89.
  explicit TMemo(TComponent* AOwner = nullptr);
  ~TMemo() override;
  String ClassName() const override { return "TMemo"; }

  TStrings* Lines() const { return FLines.get(); }
  // Enter inserts a line end (true by default); otherwise it is left to the handlers
  // and the form.
  bool WantReturns() const { return FWantReturns; }
  void SetWantReturns(bool Value) { FWantReturns = Value; }
  // Tab inserts a tab character instead of moving the focus (false by default).
  bool WantTabs() const { return FWantTabs; }
  void SetWantTabs(bool Value) { FWantTabs = Value; }
  // The line the caret is on (0-based) and the caret's column in it.
  TPoint CaretPos() const;

 protected:
  bool MultiLine() const override { return true; }
  void WndProc(TMessage& Message) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;

 private:
  std::unique_ptr<TMemoStrings> FLines;
  bool FWantReturns = true;
  bool FWantTabs = false;
};

// ---- labels ----

class TCustomLabel : public TGraphicControl {
 public:
  // Auto-sized, left-justified, opaque, following its parent's colour.
  explicit TCustomLabel(TComponent* AOwner = nullptr);
  String ClassName() const override { return "TCustomLabel"; }

  const String& Caption() const { return FCaption; }
  void SetCaption(const String& Value);
  // The label's text (its caption).
  const String& Text() const { return FCaption; }
  void SetText(const String& Value) { SetCaption(Value); }

  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TTextLayout Layout() const { return FLayout; }
  void SetLayout(TTextLayout Value);
  // The background is left as the parent drew it.
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);

 protected:
  // Fills the background unless Transparent, then DoDrawText over the client area.
  void Paint() override;
  // Draws the caption in Rect with the flags (alignment, layout, word wrap); with
  // DT_CALCRECT draws nothing and sets Rect's right and bottom to the text's extent.
  virtual void DoDrawText(TRect& Rect, Integer Flags);
  // With AutoSize: sizes the label to DoDrawText's measure (the right edge stays for a
  // right-justified label, the middle for a centred one).
  virtual void AdjustBounds();
  void FontChanged() override;
  // The flags that Paint and AdjustBounds pass to DoDrawText.
  Integer DrawTextFlags() const;

 private:
  String FCaption;
  bool FAutoSize = true;
  TAlignment FAlignment = taLeftJustify;
  TTextLayout FLayout = tlTop;
  bool FTransparent = false;
  bool FWordWrap = false;
};

class TLabel : public TCustomLabel {
 public:
  using TCustomLabel::TCustomLabel;
  String ClassName() const override { return "TLabel"; }
};

// ---- combo boxes ----

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };
enum TOwnerDrawStateItem { odSelected, odGrayed, odDisabled, odChecked, odFocused, odDefault, odComboBoxEdit };
using TOwnerDrawState = Set<TOwnerDrawStateItem>;
using TDrawItemEvent =
    std::function<void(TWinControl* Control, Integer Index, const TRect& Rect, TOwnerDrawState State)>;

class TCustomComboBox : public TCustomControl {
 public:
  // 145 x 21, white, drop-down style, 8 rows in the dropped list.
  explicit TCustomComboBox(TComponent* AOwner = nullptr);
  ~TCustomComboBox() override;
  String ClassName() const override { return "TCustomComboBox"; }

  // Where the combo box draws: its own canvas, or while an item of the dropped list is
  // drawn, the list's (DrawItem draws on it).
  TCanvas* Canvas() const { return FDrawCanvas; }

  TComboBoxStyle Style() const { return FStyle; }
  // csSimple and csOwnerDrawVariable behave as csDropDown and csOwnerDrawFixed.
  void SetStyle(TComboBoxStyle Value);
  // The items; changing them keeps the choice on the same text when it is still there.
  TStrings* Items() const { return FItems.get(); }
  // The chosen item, -1 for none. Setting it in code fires nothing.
  Integer ItemIndex() const { return FItemIndex; }
  void SetItemIndex(Integer Value);
  // The text: the chosen item's, or (drop-down style) what was typed. Setting it in a list
  // style chooses the equal item (none when there is none); in the drop-down style it is
  // stored and the equal item, if any, becomes the choice. Fires nothing.
  String Text() const;
  void SetText(const String& Value);
  Integer DropDownCount() const { return FDropDownCount; }
  void SetDropDownCount(Integer Value) { FDropDownCount = Value < 1 ? 1 : Value; }
  // Height of one item of the list (and of the owner-drawn face), 16 by default.
  Integer ItemHeight() const { return FItemHeight; }
  void SetItemHeight(Integer Value);
  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);
  // Drops the list down (DropDown first) or closes it (CloseUp after).
  bool DroppedDown() const { return FDroppedDown; }
  void SetDroppedDown(bool Value);
  // The highlighted row of the dropped list.
  Integer ListIndex() const { return FListIndex; }
  // The dropped list's window (nullptr before the first drop).
  TCustomControl* ListWindow() const;

  // A user's choice of an item fires OnClick, OnSelect and OnChange, in this order; typing
  // into the edit part fires OnChange per keystroke.
  TNotifyEvent OnChange;
  TNotifyEvent OnSelect;
  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;
  TDrawItemEvent OnDrawItem;

 protected:
  // The user changed the text (typing, or choosing an item).
  virtual void Change();
  virtual void Select();
  // Called before the list drops; fires OnDropDown.
  virtual void DropDown();
  virtual void CloseUp();
  // Draws item Index into Rect of Canvas(); OnDrawItem in the owner-drawn style, else the
  // item's text on the highlight colour when selected.
  virtual void DrawItem(Integer Index, const TRect& Rect, TOwnerDrawState State);
  void Paint() override;
  void WndProc(TMessage& Message) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void DoExit() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  bool IsListStyle() const { return FStyle != csDropDown && FStyle != csSimple; }
  bool IsOwnerDraw() const { return FStyle == csOwnerDrawFixed || FStyle == csOwnerDrawVariable; }

 private:
  class TComboList;
  friend class TComboList;
  // The user picked item Index: the text follows, then the events.
  QEL_HIDDEN void UserChoose(Integer Index);
  // Sets the canvas's font and brush for drawing an item in State (the highlight colours
  // for a selected one), as the host does before DrawItem.
  QEL_HIDDEN void PrepareItem(TOwnerDrawState State);
  QEL_HIDDEN void ItemsChanged();
  QEL_HIDDEN void PlaceList();
  // Sets the text with the caret at its end.
  QEL_HIDDEN void StoreText(const String& Value);
  // After the user changed the edit part's text: the equal item is chosen, OnChange fires.
  QEL_HIDDEN void Typed();
  // The edit part's area.
  QEL_HIDDEN TRect EditFace() const;
  // The caret stop nearest to X, and the start of the character under X.
  QEL_HIDDEN Integer EditPosAt(Integer X);
  QEL_HIDDEN Integer EditCharAt(Integer X);
  // Scrolls the edit part's text to keep the caret in view.
  QEL_HIDDEN void ShowCaret();

  TComboBoxStyle FStyle = csDropDown;
  std::unique_ptr<TStringList> FItems;
  Integer FItemIndex = -1;
  std::unique_ptr<ctl::TTextEditor> FEdit;  // the text, and the edit part's editing
  Integer FScrollX = 0;
  bool FDragging = false;
  Integer FDropDownCount = 8;
  Integer FItemHeight = 16;
  bool FSorted = false;
  bool FDroppedDown = false;
  Integer FListIndex = -1;
  TComboList* FList = nullptr;  // owned as a component; placed on the form while dropped
  TCanvas* FDrawCanvas = nullptr;
};

class TComboBox : public TCustomComboBox {
 public:
  using TCustomComboBox::TCustomComboBox;
  String ClassName() const override { return "TComboBox"; }
};

}  // namespace plat

QEL_API_END
