// Editing UTF-8 text in the edit, the memo, the combo box's edit part and the grid's
// in-place editor, driven through the test host: whole characters for the caret, deletion,
// selection and typing; scrolling to keep the caret in view; the editing keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/plat_controls.h"
#include "platform/plat_graphics/devices.h"
#include "tests/platform/controls_helpers.h"

using namespace plat;
using controls_helpers::ValidUtf8;

namespace {

// Exposes where the edit shows its caret.
class TProbeEdit : public TEdit {
 public:
  using TEdit::TEdit;
  using TCustomEdit::CaretIndex;
  using TCustomEdit::CaretPoint;
  using TCustomEdit::LineHeight;
};

class TProbeMemo : public TMemo {
 public:
  using TMemo::TMemo;
  using TCustomEdit::CaretIndex;
  using TCustomEdit::CaretPoint;
  using TCustomEdit::LineHeight;
};

struct TEditForm {
  TForm form;
  TProbeEdit* edit = new TProbeEdit(&form);
  TProbeMemo* memo = new TProbeMemo(&form);
  std::vector<std::string> changes;
  TEditForm() {
    edit->SetParent(&form);
    edit->SetBounds(10, 10, 120, 21);
    memo->SetParent(&form);
    memo->SetBounds(10, 40, 185, 89);
    edit->OnChange = [this](TObject*) { changes.push_back(edit->Text()); };
  }
};

// Key with Modifier held (VK_SHIFT, VK_CONTROL).
void With(THostDriver& Host, Word Modifier, Word Key, int Times = 1) {
  Host.KeyDown(Modifier);
  for (int i = 0; i < Times; ++i) Host.Press(Key);
  Host.KeyUp(Modifier);
}

}  // namespace

// The caret stops of texts: Right and Left visit them in turn, Delete and Backspace take
// away one character between two of them.
TEST(TextEditing, CaretAndDeletionStepByWholeCharacters) {
  struct Case {
    const char* Name;
    std::string Text;
    bool Memo;
    std::vector<Integer> Stops;
  };
  const std::vector<Case> cases = {
      {"ASCII", "ab c", false, {0, 1, 2, 3, 4}},
      {"two-byte letters", "Gr\xC3\xBC\xC3\x9F" "e", false, {0, 1, 2, 4, 6, 7}},
      {"three-byte sign", "\xE2\x88\x91x", false, {0, 3, 4}},
      {"four-byte emoji", "a\xF0\x9F\x98\x80" "b", false, {0, 1, 5, 6}},
      {"combining mark stays with its letter", "e\xCC\x81x", false, {0, 3, 4}},
      {"two marks on one letter", "a\xCC\x81\xCC\xA7" "b", false, {0, 5, 6}},
      {"a mark at the start stands alone", "\xCC\x81" "a", false, {0, 2, 3}},
      {"stray and cut bytes are one each", "a\xBC\xC3" "b", false, {0, 1, 2, 3, 4}},
      {"CR LF is one", "a\r\n\xC3\xA9", true, {0, 1, 3, 5}},
      {"a mark after a line end stands alone", "x\n\xCC\x81", true, {0, 1, 2, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TEditForm f;
    TCustomEdit* e = c.Memo ? static_cast<TCustomEdit*>(f.memo) : f.edit;
    THostDriver host(&f.form);
    e->SetFocus();
    e->SetText(c.Text);
    e->SetSelStart(0);
    std::vector<Integer> right{e->SelStart()};
    for (size_t i = 1; i < c.Stops.size() + 2; ++i) {
      host.Press(VK_RIGHT);
      if (e->SelStart() != right.back()) right.push_back(e->SelStart());
    }
    EXPECT_EQ(right, c.Stops);
    std::vector<Integer> left{e->SelStart()};
    for (size_t i = 1; i < c.Stops.size() + 2; ++i) {
      host.Press(VK_LEFT);
      if (e->SelStart() != left.back()) left.push_back(e->SelStart());
    }
    std::reverse(left.begin(), left.end());
    EXPECT_EQ(left, c.Stops);

    // Delete from the start and Backspace from the end.
    for (size_t k = 1; k < c.Stops.size(); ++k) {
      host.Press(VK_DELETE);
      EXPECT_EQ(e->Text(), c.Text.substr(static_cast<size_t>(c.Stops[k])));
    }
    e->SetText(c.Text);
    e->SetSelStart(1000);
    for (size_t k = c.Stops.size() - 1; k > 0; --k) {
      host.Press(VK_BACK, 8);
      EXPECT_EQ(e->Text(), c.Text.substr(0, static_cast<size_t>(c.Stops[k - 1])));
    }
    // A position set in code inside a character goes back to its start.
    e->SetText(c.Text);
    for (Integer p = 0; p <= static_cast<Integer>(c.Text.size()); ++p) {
      e->SetSelStart(p);
      EXPECT_TRUE(std::binary_search(c.Stops.begin(), c.Stops.end(), e->SelStart())) << p;
      EXPECT_LE(e->SelStart(), p);
    }
  }
}

// Typed bytes come as one character message each: the text, and OnChange, see only whole
// characters; bytes that make no character are dropped.
TEST(TextEditing, TypingChangesTheTextOncePerWholeCharacter) {
  TEditForm f;
  THostDriver host(&f.form);
  f.edit->SetFocus();
  host.Type("Gr\xC3\xBC\xC3\x9F" "e \xE2\x88\x91");
  EXPECT_EQ(f.changes, (std::vector<std::string>{"G", "Gr", "Gr\xC3\xBC", "Gr\xC3\xBC\xC3\x9F", "Gr\xC3\xBC\xC3\x9F" "e",
                                                  "Gr\xC3\xBC\xC3\x9F" "e ", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x88\x91"}));
  // Backspace takes the whole sign.
  host.Press(VK_BACK, 8);
  EXPECT_EQ(f.edit->Text(), "Gr\xC3\xBC\xC3\x9F" "e ");

  struct Case {
    const char* Name;
    std::string Bytes;
    std::string Typed;  // what reaches the text
  };
  const std::vector<Case> cases = {
      {"a lone continuation byte", "\xBC", ""},
      {"a lead byte cut by an ASCII letter", "\xC3" "a", "a"},
      {"a lead byte cut by another character", "\xE2\x88\xC3\xA9", "\xC3\xA9"},
      {"an overlong form", "\xC0\xAF", ""},
      {"an encoded surrogate", "\xED\xA0\x80", ""},
      {"beyond the code space", "\xF4\x90\x80\x80", ""},
      {"a four-byte character", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    f.edit->SetText("");
    f.changes.clear();
    host.Type(c.Bytes);
    EXPECT_EQ(f.edit->Text(), c.Typed);
    EXPECT_EQ(f.changes.size(), c.Typed.empty() ? 0u : 1u);
  }
  // The focus leaving drops a character half typed.
  f.edit->SetText("");
  host.Type("\xC3");
  f.memo->SetFocus();
  f.edit->SetFocus();
  host.Type("\xBC");
  EXPECT_EQ(f.edit->Text(), "");

  // MaxLength counts bytes and never cuts a character.
  f.edit->SetMaxLength(3);
  host.Type("a\xC3\xBC\xE2\x88\x91");
  EXPECT_EQ(f.edit->Text(), "a\xC3\xBC");
  f.edit->SetText("ab\xE2\x88\x91");
  EXPECT_EQ(f.edit->Text(), "ab");
}

// Shift with the arrows and the mouse select whole characters; what is copied is valid.
TEST(TextEditing, SelectionsHoldWholeCharacters) {
  TEditForm f;
  const std::string text = "\xC3\xBC\xC3\xBC\xE2\x88\x91\xE2\x88\x91 ab";
  const std::vector<Integer> stops = {0, 2, 4, 7, 10, 11, 12, 13};
  f.edit->SetText(text);
  THostDriver host(&f.form);
  f.edit->SetFocus();
  f.edit->SetSelStart(1000);
  With(host, VK_SHIFT, VK_LEFT, 4);
  EXPECT_EQ(f.edit->SelText(), "\xE2\x88\x91 ab");
  With(host, VK_CONTROL, 'C');
  EXPECT_EQ(Clipboard()->AsText(), "\xE2\x88\x91 ab");
  // In code: the end of a selection takes in the character it falls into.
  f.edit->SetSelStart(2);
  f.edit->SetSelLength(1);
  EXPECT_EQ(f.edit->SelText(), "\xC3\xBC");

  // Every click and every drag ends on a caret stop.
  auto isStop = [&](Integer p) { return std::binary_search(stops.begin(), stops.end(), p); };
  for (Integer x = 8; x < 132; ++x) {
    host.Click(x, 20);
    EXPECT_TRUE(isStop(f.edit->SelStart())) << x;
    host.MouseDown(mbLeft, x, 20);
    host.MouseMove(140 - x, 20);
    host.MouseUp(mbLeft, 140 - x, 20);
    EXPECT_TRUE(isStop(f.edit->SelStart()) && isStop(f.edit->SelStart() + f.edit->SelLength())) << x;
    EXPECT_TRUE(ValidUtf8(f.edit->SelText()));
  }
  // Clicks left and right of the text, then Shift+click, select the whole text.
  host.Click(11, 20);
  EXPECT_EQ(f.edit->SelStart(), 0);
  host.KeyDown(VK_SHIFT);
  host.Click(128, 20);
  host.KeyUp(VK_SHIFT);
  EXPECT_EQ(f.edit->SelText(), text);
}

// Ctrl+Left and Ctrl+Right stop at the starts of words and runs of punctuation; a double
// click selects the word (or punctuation, or blanks) under the mouse.
TEST(TextEditing, WordsForCtrlArrowsAndDoubleClick) {
  TEditForm f;
  // "Grüße, Welt  ∑x"
  const std::string text = "Gr\xC3\xBC\xC3\x9F" "e, Welt  \xE2\x88\x91x";
  f.edit->SetText(text);
  THostDriver host(&f.form);
  f.edit->SetFocus();
  f.edit->SetSelStart(0);
  const Integer comma = static_cast<Integer>(text.find(',')), welt = static_cast<Integer>(text.find('W')),
                sum = static_cast<Integer>(text.find('\xE2')), end = static_cast<Integer>(text.size());
  std::vector<Integer> right{0};
  for (int i = 0; i < 6; ++i) {
    With(host, VK_CONTROL, VK_RIGHT);
    right.push_back(f.edit->SelStart());
  }
  EXPECT_EQ(right, (std::vector<Integer>{0, comma, comma + 2, sum, end - 1, end, end}));
  std::vector<Integer> left{end};
  for (int i = 0; i < 6; ++i) {
    With(host, VK_CONTROL, VK_LEFT);
    left.push_back(f.edit->SelStart());
  }
  EXPECT_EQ(left, (std::vector<Integer>{end, end - 1, sum, welt, comma, 0, 0}));
  // With Shift, by words into a selection.
  f.edit->SetSelStart(0);
  host.KeyDown(VK_SHIFT);
  With(host, VK_CONTROL, VK_RIGHT, 2);
  host.KeyUp(VK_SHIFT);
  EXPECT_EQ(f.edit->SelText(), "Gr\xC3\xBC\xC3\x9F" "e, ");

  struct Case {
    Integer At;  // the character double-clicked
    std::string Selected;
  };
  const std::vector<Case> cases = {
      {2, "Gr\xC3\xBC\xC3\x9F" "e"}, {comma, ","}, {welt + 1, "Welt"}, {welt + 4, "  "}, {sum, "\xE2\x88\x91"}, {end - 1, "x"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Selected);
    const Integer x = f.edit->Left() + f.edit->CaretPoint(c.At).X + 2;
    host.Click(11, 20);
    host.DoubleClick(x, 20);
    EXPECT_EQ(f.edit->SelText(), c.Selected);
  }
  // A password hides its words: the whole text.
  f.edit->SetPasswordChar('*');
  host.DoubleClick(20, 20);
  EXPECT_EQ(f.edit->SelLength(), end);
}

// Ctrl+Z undoes the last change (a run of typing as one) and, pressed again, redoes it.
TEST(TextEditing, CtrlZUndoesOneStep) {
  TEditForm f;
  THostDriver host(&f.form);
  f.edit->SetFocus();
  auto undo = [&] { With(host, VK_CONTROL, 'Z'); };
  host.Type("abc");
  undo();
  EXPECT_EQ(f.edit->Text(), "");
  undo();
  EXPECT_EQ(f.edit->Text(), "abc");
  EXPECT_EQ(f.edit->SelStart(), 3);
  EXPECT_EQ(f.changes.back(), "abc");

  struct Case {
    const char* Name;
    void (*Act)(THostDriver&, TProbeEdit*);
    std::string After;
    std::string Undone;
  };
  const std::vector<Case> cases = {
      {"typing over a selection",
       [](THostDriver& h, TProbeEdit* e) {
         e->SetSelStart(6);
         e->SetSelLength(5);
         h.Type("X");
       },
       "hello X", "hello world"},
      {"a moved caret ends the run of typing",
       [](THostDriver& h, TProbeEdit*) {
         h.Type("1");
         h.Press(VK_LEFT);
         h.Type("2");
       },
       "hello world21", "hello world1"},
      {"Backspace",
       [](THostDriver& h, TProbeEdit*) { h.Press(VK_BACK, 8); },
       "hello worl", "hello world"},
      {"Shift+Delete",
       [](THostDriver& h, TProbeEdit* e) {
         e->SetSelStart(0);
         e->SetSelLength(6);
         With(h, VK_SHIFT, VK_DELETE);
       },
       "world", "hello world"},
      {"Shift+Insert",
       [](THostDriver& h, TProbeEdit* e) {
         Clipboard()->SetAsText("\xE2\x88\x91");
         e->SetSelStart(0);
         With(h, VK_SHIFT, VK_INSERT);
       },
       "\xE2\x88\x91hello world", "hello world"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    f.edit->SetText("");
    f.edit->SetText("hello world");
    f.edit->SetSelStart(11);
    EXPECT_FALSE(f.edit->CanUndo());  // a text set in code cannot be undone
    c.Act(host, f.edit);
    EXPECT_EQ(f.edit->Text(), c.After);
    undo();
    EXPECT_EQ(f.edit->Text(), c.Undone);
  }
  // The selection comes back with the text it held.
  f.edit->SetText("hello world");
  f.edit->SetSelStart(6);
  f.edit->SetSelLength(5);
  host.Type("X");
  undo();
  EXPECT_EQ(f.edit->SelText(), "world");
  // Read-only: nothing to undo.
  f.edit->SetText("kept");
  f.edit->SetReadOnly(true);
  host.Type("x");
  undo();
  EXPECT_EQ(f.edit->Text(), "kept");
}

// The clipboard keys of the platform's edits beside Ctrl+C, X and V; a password is neither
// copied nor cut.
TEST(TextEditing, InsertAndDeleteClipboardKeys) {
  TEditForm f;
  THostDriver host(&f.form);
  f.edit->SetFocus();
  f.edit->SetText("a\xE2\x88\x91" "b");
  f.edit->SetSelStart(1);
  f.edit->SetSelLength(3);
  With(host, VK_CONTROL, VK_INSERT);
  EXPECT_EQ(Clipboard()->AsText(), "\xE2\x88\x91");
  EXPECT_EQ(f.edit->Text(), "a\xE2\x88\x91" "b");
  With(host, VK_SHIFT, VK_DELETE);
  EXPECT_EQ(f.edit->Text(), "ab");
  With(host, VK_SHIFT, VK_INSERT);
  With(host, VK_SHIFT, VK_INSERT);
  EXPECT_EQ(f.edit->Text(), "a\xE2\x88\x91\xE2\x88\x91" "b");
  // Shift+Delete without a selection deletes nothing.
  With(host, VK_SHIFT, VK_DELETE);
  EXPECT_EQ(f.edit->Text(), "a\xE2\x88\x91\xE2\x88\x91" "b");

  f.edit->SetPasswordChar('*');
  Clipboard()->SetAsText("kept");
  f.edit->SelectAll();
  With(host, VK_CONTROL, VK_INSERT);
  With(host, VK_SHIFT, VK_DELETE);
  EXPECT_EQ(Clipboard()->AsText(), "kept");
  EXPECT_EQ(f.edit->Text(), "a\xE2\x88\x91\xE2\x88\x91" "b");
}

// A text longer than the edit scrolls to keep the caret in view, and clicks hit what is
// shown; the memo scrolls by lines and sideways.
TEST(TextEditing, EditAndMemoKeepTheCaretInView) {
  TEditForm f;
  THostDriver host(&f.form);
  f.edit->SetFocus();
  // The caret's pixel in the form's picture is ink.
  auto caretShown = [&](TCustomControl* c, TPoint p) {
    return p.X >= 1 && p.X < c->Width() - 1 && host.Pixel(c->Left() + p.X, c->Top() + p.Y + 2) == clBlack;
  };
  host.Type(std::string(30, 'w') + "\xE2\x88\x91");
  EXPECT_TRUE(caretShown(f.edit, f.edit->CaretPoint(f.edit->CaretIndex())));
  EXPECT_LT(f.edit->CaretPoint(0).X, 0);  // the start is scrolled off
  // A click near the right edge lands near the end of the text.
  host.Click(f.edit->Left() + 115, 20);
  EXPECT_GE(f.edit->SelStart(), 28);
  host.Press(VK_HOME);
  EXPECT_EQ(f.edit->CaretPoint(0).X, 3);
  EXPECT_TRUE(caretShown(f.edit, f.edit->CaretPoint(0)));
  host.Press(VK_END);
  EXPECT_TRUE(caretShown(f.edit, f.edit->CaretPoint(f.edit->CaretIndex())));
  // Shortened again, the text scrolls back into the box.
  f.edit->SetText("short");
  host.Press(VK_END);
  EXPECT_EQ(f.edit->CaretPoint(0).X, 3);

  f.memo->SetFocus();
  for (int i = 0; i < 12; ++i) {
    host.Type("line " + std::to_string(i));
    host.Press(VK_RETURN, '\r');
  }
  host.Type("last");
  f.edit->SetText("Gr\xC3\xBC\xC3\x9F" "e \xE2\x88\x91 and a text that runs past the edge");
  f.edit->SetFocus();
  f.edit->SetSelStart(2);
  f.edit->SetSelLength(4);
  host.SaveToPng(QEL_TEST_OUT_DIR "/text_editing_scrolled.png");
  f.memo->SetFocus();
  const Integer h = f.memo->LineHeight();
  TPoint p = f.memo->CaretPoint(f.memo->CaretIndex());
  EXPECT_LE(p.Y + h, f.memo->Height() - 1);
  EXPECT_TRUE(caretShown(f.memo, p));
  With(host, VK_CONTROL, VK_HOME);
  EXPECT_EQ(f.memo->CaretPoint(0).Y, 2);
  EXPECT_TRUE(caretShown(f.memo, f.memo->CaretPoint(0)));
  // Down past the bottom line scrolls one line at a time.
  const Integer rows = (f.memo->Height() - 3) / h;
  for (int i = 0; i < rows; ++i) host.Press(VK_DOWN);
  EXPECT_EQ(f.memo->CaretPoint(f.memo->CaretIndex()).Y, 2 + (rows - 1) * h);
  EXPECT_EQ(f.memo->CaretPoint(0).Y, 2 - h);
  // A long line scrolls sideways, and back for a short one.
  With(host, VK_CONTROL, VK_END);
  host.Type(std::string(40, 'm'));
  p = f.memo->CaretPoint(f.memo->CaretIndex());
  EXPECT_TRUE(caretShown(f.memo, p));
  host.Press(VK_UP);
  EXPECT_TRUE(caretShown(f.memo, f.memo->CaretPoint(f.memo->CaretIndex())));
  // A click on the top row hits the line scrolled there.
  host.Click(f.memo->Left() + 2, f.memo->Top() + 2 + h / 2);
  EXPECT_EQ(f.memo->CaretPos(), (TPoint{0, 13 - rows}));
}

// The combo box's edit part edits as an edit: the caret moves, deletes and selects whole
// characters; the mouse places it; Home and End stay in the text.
TEST(TextEditing, ComboBoxEditPartEditsAsAnEdit) {
  TForm form;
  auto* combo = new TComboBox(&form);
  combo->SetParent(&form);
  combo->SetBounds(10, 10, 145, 21);
  for (const char* s : {"red", "Gr\xC3\xBC\xC3\x9F" "e"}) combo->Items()->Add(s);
  std::vector<std::string> changes;
  combo->OnChange = [&](TObject*) { changes.push_back(combo->Text()); };
  THostDriver host(&form);
  combo->SetFocus();
  host.Type("Gr\xC3\xBC\xC3\x9F" "e");
  EXPECT_EQ(changes, (std::vector<std::string>{"G", "Gr", "Gr\xC3\xBC", "Gr\xC3\xBC\xC3\x9F", "Gr\xC3\xBC\xC3\x9F" "e"}));
  EXPECT_EQ(combo->ItemIndex(), 1);
  host.Press(VK_LEFT);
  host.Press(VK_LEFT);
  host.Type("x");
  EXPECT_EQ(combo->Text(), "Gr\xC3\xBCx\xC3\x9F" "e");
  EXPECT_EQ(combo->ItemIndex(), -1);
  host.Press(VK_BACK, 8);
  host.Press(VK_BACK, 8);
  EXPECT_EQ(combo->Text(), "Gr\xC3\x9F" "e");
  host.Press(VK_DELETE);
  EXPECT_EQ(combo->Text(), "Gre");
  // Home and End move the caret; they choose no item.
  host.Press(VK_HOME);
  EXPECT_EQ(combo->Text(), "Gre");
  host.Type("\xE2\x88\x91");
  EXPECT_EQ(combo->Text(), "\xE2\x88\x91Gre");
  host.KeyDown(VK_SHIFT);
  host.Press(VK_END);
  host.KeyUp(VK_SHIFT);
  host.Type("r");
  EXPECT_EQ(combo->Text(), "\xE2\x88\x91r");
  With(host, VK_CONTROL, 'Z');
  EXPECT_EQ(combo->Text(), "\xE2\x88\x91Gre");
  // A click left of the text puts the caret at its start; a double click selects a word.
  host.Click(12, 20);
  host.Type("(");
  EXPECT_EQ(combo->Text(), "(\xE2\x88\x91Gre");
  host.DoubleClick(60, 20);  // right of the text: the last word
  host.Type("ed");
  EXPECT_EQ(combo->Text(), "(\xE2\x88\x91" "ed");
  for (const std::string& c : changes) EXPECT_TRUE(ValidUtf8(c)) << c;
  // Up and Down still choose items.
  host.Press(VK_DOWN);
  EXPECT_EQ(combo->Text(), "red");
}

// The grid's in-place editor: a character typed on a cell opens it, the caret keys,
// Backspace and Delete work on whole characters, Shift selects.
TEST(TextEditing, GridInplaceEditorEditsWholeCharacters) {
  TForm form;
  auto* grid = new TDrawGrid(&form);
  grid->SetParent(&form);
  grid->SetBounds(0, 0, 300, 150);
  grid->SetOptions(grid->Options() + TGridOptions{goEditing});
  String stored = "old";
  grid->OnGetEditText = [&](TObject*, Integer, Integer, String& V) { V = stored; };
  grid->OnSetEditText = [&](TObject*, Integer, Integer, const String& V) { stored = V; };
  THostDriver host(&form);
  grid->SetFocus();
  host.Type("\xC3\xBC");  // the first byte opens the editor, the second completes the letter
  ASSERT_TRUE(grid->EditorMode());
  TInplaceEdit* e = grid->InplaceEditor();
  EXPECT_EQ(e->Text(), "\xC3\xBC");
  host.Type("\xC3\x9F\xE2\x88\x91");
  host.Press(VK_LEFT);
  EXPECT_EQ(e->SelStart(), 4);
  host.Press(VK_BACK, 8);
  EXPECT_EQ(e->Text(), "\xC3\xBC\xE2\x88\x91");
  host.KeyDown(VK_SHIFT);
  host.Press(VK_RIGHT);
  host.KeyUp(VK_SHIFT);
  EXPECT_EQ(e->SelLength(), 3);
  host.Type("e");
  EXPECT_EQ(e->Text(), "\xC3\xBC" "e");
  host.Press(VK_HOME);
  host.Press(VK_DELETE);
  EXPECT_EQ(e->Text(), "e");
  host.Press(VK_RETURN, '\r');
  EXPECT_EQ(stored, "e");

  // A sign of three bytes opens the editor too; a long text scrolls in it.
  host.Type("\xE2\x88\x91");
  EXPECT_EQ(grid->InplaceEditor()->Text(), "\xE2\x88\x91");
  host.Type(std::string(30, 'w'));
  host.Press(VK_RETURN, '\r');
  EXPECT_EQ(stored, "\xE2\x88\x91" + std::string(30, 'w'));
}
