// The standard widgets driven through the test host: edits and memos, labels, combo
// boxes, panels and speed buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/plat_controls.h"
#include "platform/plat_graphics/devices.h"

using namespace plat;

namespace {

// An edit that counts its Change calls (the virtual, not only the event).
class TCountingEdit : public TEdit {
 public:
  using TEdit::TEdit;
  int Changes = 0;

 protected:
  void Change() override {
    ++Changes;
    TEdit::Change();
  }
};

struct TEditForm {
  TForm form;
  TCountingEdit* edit = new TCountingEdit(&form);
  TEdit* other = new TEdit(&form);
  TEditForm() {
    edit->SetParent(&form);
    edit->SetBounds(10, 10, 120, 21);
    other->SetParent(&form);
    other->SetBounds(10, 40, 120, 21);
  }
};

}  // namespace

TEST(Edit, EveryKeystrokeAndEveryTextSetInCodeRunsChangeOnce) {
  TEditForm f;
  int events = 0;
  f.edit->OnChange = [&](TObject*) { ++events; };
  THostDriver host(&f.form);
  host.Click(20, 20);
  ASSERT_TRUE(f.edit->Focused());
  host.Type("abc");
  EXPECT_EQ(f.edit->Text(), "abc");
  EXPECT_EQ(f.edit->Changes, 3);
  host.Press(VK_BACK, 8);
  EXPECT_EQ(f.edit->Text(), "ab");
  EXPECT_EQ(f.edit->Changes, 4);
  EXPECT_TRUE(f.edit->Modified());

  f.edit->SetText("set in code");
  EXPECT_EQ(f.edit->Changes, 5);
  f.edit->SetText("set in code");  // the same text: no change
  EXPECT_EQ(f.edit->Changes, 5);
  EXPECT_EQ(events, 5);
  // Keys that change nothing run nothing: Delete at the end, Backspace at the start.
  f.edit->SetSelStart(100);
  host.Press(VK_DELETE);
  f.edit->SetSelStart(0);
  host.Press(VK_BACK, 8);
  EXPECT_EQ(f.edit->Changes, 5);
}

TEST(Edit, CaretAndSelectionStayInsideTheText) {
  TEditForm f;
  THostDriver host(&f.form);
  f.edit->SetText("hello world");
  f.edit->SetSelStart(100);
  EXPECT_EQ(f.edit->SelStart(), 11);
  f.edit->SetSelStart(-3);
  EXPECT_EQ(f.edit->SelStart(), 0);
  f.edit->SetSelStart(6);
  f.edit->SetSelLength(50);
  EXPECT_EQ(f.edit->SelLength(), 5);
  EXPECT_EQ(f.edit->SelText(), "world");
  // A shorter text set in code pulls the caret back and drops the selection.
  f.edit->SetText("hi");
  EXPECT_EQ(f.edit->SelStart(), 2);
  EXPECT_EQ(f.edit->SelLength(), 0);

  // Shift+Left selects; a typed character replaces the selection.
  f.edit->SetText("abcdef");
  f.edit->SetFocus();
  f.edit->SetSelStart(6);
  host.KeyDown(VK_SHIFT);
  host.Press(VK_LEFT);
  host.Press(VK_LEFT);
  host.KeyUp(VK_SHIFT);
  EXPECT_EQ(f.edit->SelText(), "ef");
  host.Type("X");
  EXPECT_EQ(f.edit->Text(), "abcdX");
  EXPECT_EQ(f.edit->SelStart(), 5);
  host.Press(VK_HOME);
  host.Press(VK_DELETE);
  EXPECT_EQ(f.edit->Text(), "bcdX");
  EXPECT_EQ(f.edit->SelStart(), 0);
}

TEST(Edit, TheMousePlacesTheCaretAndDragsASelection) {
  TEditForm f;
  f.edit->SetText("some words");
  THostDriver host(&f.form);
  host.Click(125, 20);  // right of the text: the caret goes to its end
  EXPECT_TRUE(f.edit->Focused());
  EXPECT_EQ(f.edit->SelStart(), 10);
  EXPECT_EQ(f.edit->SelLength(), 0);  // a click does not select the whole text
  host.Click(11, 20);                 // before the first character
  EXPECT_EQ(f.edit->SelStart(), 0);
  host.MouseDown(mbLeft, 11, 20);
  host.MouseMove(125, 20);
  host.MouseUp(mbLeft, 125, 20);
  EXPECT_EQ(f.edit->SelText(), "some words");
  host.Click(11, 20);
  host.DoubleClick(40, 20);  // selects the word
  EXPECT_EQ(f.edit->SelText(), "some");
  // The focus reached by Tab selects the whole text.
  f.other->SetText("tabbed");
  host.Press(VK_TAB);
  EXPECT_TRUE(f.other->Focused());
  EXPECT_EQ(f.other->SelLength(), 6);
}

TEST(Edit, MaxLengthReadOnlyPasswordAndClipboard) {
  TEditForm f;
  THostDriver host(&f.form);
  f.edit->SetFocus();
  f.edit->SetMaxLength(4);
  host.Type("123456");
  EXPECT_EQ(f.edit->Text(), "1234");
  EXPECT_EQ(f.edit->Changes, 4);

  // Ctrl+A, Ctrl+C into the other edit with Ctrl+V.
  host.KeyDown(VK_CONTROL);
  host.Press('A');
  host.Press('C');
  host.KeyUp(VK_CONTROL);
  EXPECT_EQ(Clipboard()->AsText(), "1234");
  f.other->SetFocus();
  host.KeyDown(VK_CONTROL);
  host.Press('V');
  host.KeyUp(VK_CONTROL);
  EXPECT_EQ(f.other->Text(), "1234");

  // A password is neither shown nor copied.
  f.edit->SetPasswordChar('*');
  f.edit->SetFocus();
  f.edit->SelectAll();
  Clipboard()->SetAsText("kept");
  f.edit->CopyToClipboard();
  EXPECT_EQ(Clipboard()->AsText(), "kept");

  // A disabled edit writes in grey.
  f.other->SetEnabled(false);
  bool grey = false;
  for (Integer x = 12; x < 60 && !grey; ++x)
    for (Integer y = 42; y < 60; ++y) grey = grey || host.Pixel(x, y) == ColorToRGB(clGrayText);
  EXPECT_TRUE(grey);

  f.edit->SetReadOnly(true);
  host.Type("9");
  EXPECT_EQ(f.edit->Text(), "1234");
  f.edit->SetText("code");  // the program still can
  EXPECT_EQ(f.edit->Text(), "code");
}

// A grid that hosts an edit as a child editor: Enter and leaving commit, Esc cancels.
TEST(Edit, ServesAsAChildEditorOfAGrid) {
  TForm form;
  auto* grid = new TDrawGrid(&form);
  grid->SetParent(&form);
  grid->SetBounds(0, 0, 300, 200);
  auto* after = new TEdit(&form);
  after->SetParent(&form);
  after->SetBounds(0, 210, 80, 21);
  auto* editor = new TEdit(grid);
  editor->SetParent(grid);
  editor->SetVisible(false);
  String stored = "old";
  int commits = 0;
  bool active = false;
  // Marked closed before hiding: hiding takes the focus, which runs OnExit.
  auto close = [&](bool commit) {
    if (!active) return;
    active = false;
    if (commit) {
      stored = editor->Text();
      ++commits;
    }
    editor->Hide();
  };
  editor->OnKeyPress = [&](TObject*, char& Key) {
    if (Key == '\r' || Key == 27) {
      close(Key == '\r');
      Key = 0;
    }
  };
  editor->OnExit = [&](TObject*) { close(true); };
  auto open = [&] {
    editor->SetBounds(40, 30, 100, 21);
    editor->SetText(stored);
    editor->Show();
    editor->SetFocus();
    active = true;
  };
  THostDriver host(&form);

  open();
  EXPECT_EQ(editor->SelLength(), 3);  // focus selects the text: typing replaces it
  host.Type("new");
  host.Press(VK_RETURN, '\r');
  EXPECT_EQ(stored, "new");
  EXPECT_FALSE(editor->Visible());

  open();
  host.Type("dropped");
  host.Press(VK_ESCAPE, 27);
  EXPECT_EQ(stored, "new");
  EXPECT_EQ(commits, 1);

  open();
  host.Type("by leaving");
  host.Click(10, 215);  // clicking the other edit takes the focus
  EXPECT_EQ(stored, "by leaving");
  EXPECT_EQ(commits, 2);
}

TEST(Memo, LinesFollowTheTextAndEnterStartsALine) {
  TForm form;
  auto* memo = new TMemo(&form);
  memo->SetParent(&form);
  memo->SetBounds(10, 10, 200, 100);
  int changes = 0;
  memo->OnChange = [&](TObject*) { ++changes; };
  THostDriver host(&form);
  host.Click(20, 20);
  host.Type("ab");
  host.Press(VK_RETURN, '\r');
  host.Type("cd");
  EXPECT_EQ(memo->Text(), "ab\ncd");
  EXPECT_EQ(changes, 5);
  ASSERT_EQ(memo->Lines()->Count(), 2);
  EXPECT_EQ(memo->Lines()->Strings(1), "cd");
  // Up keeps the column; Backspace at a line's start joins the lines.
  host.Press(VK_UP);
  EXPECT_EQ(memo->CaretPos(), (TPoint{2, 0}));
  host.Press(VK_DOWN);
  host.Press(VK_HOME);
  host.Press(VK_BACK, 8);
  EXPECT_EQ(memo->Text(), "abcd");

  memo->Lines()->Add("tail");
  EXPECT_EQ(memo->Text(), "abcd\ntail");
  memo->Lines()->SetStrings(0, "head");
  EXPECT_EQ(memo->Text(), "head\ntail");
  EXPECT_THROW(memo->Lines()->Strings(2), EListError);
  memo->SetText("x\r\ny");
  EXPECT_EQ(memo->Lines()->Strings(0), "x");
  EXPECT_EQ(memo->Lines()->Count(), 2);

  // Without WantReturns, Enter is left to the handlers (a comment editor closes on it).
  memo->SetWantReturns(false);
  memo->SetSelStart(100);
  host.Press(VK_RETURN, '\r');
  EXPECT_EQ(memo->Text(), "x\r\ny");
}

// The wheel scrolls the memo by three lines a notch, within its lines, and leaves the caret
// where it is until it moves; a one-line edit leaves the wheel to its parent.
TEST(Memo, TheWheelScrollsByLines) {
  TForm form;
  auto* memo = new TMemo(&form);
  memo->SetParent(&form);
  memo->SetBounds(10, 10, 200, 100);
  auto* edit = new TEdit(&form);
  edit->SetParent(&form);
  edit->SetBounds(10, 120, 100, 21);
  String text;
  for (int i = 0; i < 100; ++i) text += (i ? "\n" : "") + ("line " + std::to_string(i));
  memo->SetText(text);
  THostDriver host(&form);
  // The line a click on the memo's top row lands on (the click moves the caret there).
  auto topLine = [&] {
    host.Click(12, 13);
    return memo->CaretPos().Y;
  };
  host.Click(12, 13);
  for (int notch = 0; notch < 5; ++notch) host.Wheel(-WHEEL_DELTA, 50, 50);
  EXPECT_EQ(memo->CaretPos(), (TPoint{0, 0}));
  EXPECT_EQ(topLine(), 15);
  host.Wheel(2 * WHEEL_DELTA, 50, 50);
  EXPECT_EQ(topLine(), 9);
  for (int notch = 0; notch < 10; ++notch) host.Wheel(WHEEL_DELTA, 50, 50);
  EXPECT_EQ(topLine(), 0);
  // At the end the last line stays at the bottom.
  for (int notch = 0; notch < 40; ++notch) host.Wheel(-WHEEL_DELTA, 50, 50);
  const Integer last = topLine();
  EXPECT_GT(last, 90);
  EXPECT_LT(last, 99);
  host.Wheel(-WHEEL_DELTA, 50, 50);
  EXPECT_EQ(topLine(), last);
  // Scrolled away from the caret, a key that moves it brings its line back.
  for (int notch = 0; notch < 40; ++notch) host.Wheel(WHEEL_DELTA, 50, 50);
  host.Press(VK_RIGHT);
  EXPECT_GT(topLine(), 80);

  int toForm = 0;
  form.OnMouseWheelDown = [&](TObject*, TShiftState, TPoint, bool& Handled) {
    ++toForm;
    Handled = true;
  };
  host.Wheel(-WHEEL_DELTA, 20, 130);
  EXPECT_EQ(toForm, 1);
  host.Wheel(-WHEEL_DELTA, 50, 50);
  EXPECT_EQ(toForm, 1);
}

namespace {

class TProbeLabel : public TLabel {
 public:
  using TLabel::TLabel;
  std::vector<Integer> Flags;
  bool KeepRect = false;

 protected:
  void DoDrawText(TRect& Rect, Integer DrawFlags) override {
    Flags.push_back(DrawFlags);
    if (KeepRect && (DrawFlags & DT_CALCRECT) != 0) return;
    TLabel::DoDrawText(Rect, DrawFlags);
  }
};

}  // namespace

TEST(Label, TransparentKeepsTheParentsPixelsAndOpaqueFills) {
  TForm form;
  form.SetColor(clYellow);
  auto* opaque = new TLabel(&form);
  opaque->SetParent(&form);
  opaque->SetAutoSize(false);
  opaque->SetBounds(10, 10, 100, 30);
  opaque->SetColor(clAqua);
  opaque->SetCaption("A");
  auto* clear = new TLabel(&form);
  clear->SetParent(&form);
  clear->SetAutoSize(false);
  clear->SetBounds(10, 50, 100, 30);
  clear->SetColor(clAqua);
  clear->SetTransparent(true);
  clear->SetCaption("A");
  THostDriver host(&form);
  EXPECT_EQ(host.Pixel(100, 35), clAqua);
  EXPECT_EQ(host.Pixel(100, 75), clYellow);
  // The caption is drawn on both.
  auto inked = [&](Integer top) {
    for (Integer y = top; y < top + 20; ++y)
      for (Integer x = 10; x < 30; ++x)
        if (host.Pixel(x, y) == clBlack) return true;
    return false;
  };
  EXPECT_TRUE(inked(10));
  EXPECT_TRUE(inked(50));
}

TEST(Label, AutoSizeMeasuresThroughDoDrawText) {
  TForm form;
  auto* label = new TProbeLabel(&form);
  label->SetParent(&form);
  label->SetLeft(50);
  label->SetCaption("Some caption");
  ASSERT_FALSE(label->Flags.empty());
  EXPECT_NE(label->Flags.back() & DT_CALCRECT, 0);
  const Integer w = label->Width();
  EXPECT_GT(w, 20);
  EXPECT_GT(label->Height(), 5);
  label->SetCaption("Some caption, longer");
  EXPECT_GT(label->Width(), w);

  // Right-justified: the right edge stays.
  label->SetAlignment(taRightJustify);
  const Integer right = label->Left() + label->Width();
  label->SetCaption("x");
  EXPECT_EQ(label->Left() + label->Width(), right);

  // A DoDrawText that leaves the rectangle alone leaves the size alone.
  label->KeepRect = true;
  label->SetBounds(0, 0, 77, 33);
  label->SetCaption("another caption");
  EXPECT_EQ(label->Width(), 77);
  EXPECT_EQ(label->Height(), 33);

  // Painting calls DoDrawText without the measuring flag.
  THostDriver host(&form);
  label->Flags.clear();
  host.Paint();
  ASSERT_FALSE(label->Flags.empty());
  EXPECT_EQ(label->Flags.back() & DT_CALCRECT, 0);
}

namespace {

struct TComboForm {
  TForm form;
  TComboBox* combo = new TComboBox(&form);
  std::vector<std::string> log;
  TComboForm(TComboBoxStyle Style) {
    combo->SetParent(&form);
    combo->SetBounds(10, 10, 145, 21);
    combo->SetStyle(Style);
    for (const char* s : {"red", "green", "blue", "grey", "black"}) combo->Items()->Add(s);
    combo->OnChange = [this](TObject*) { log.push_back("change " + combo->Text()); };
    combo->OnClick = [this](TObject*) { log.push_back("click"); };
    combo->OnSelect = [this](TObject*) { log.push_back("select"); };
    combo->OnDropDown = [this](TObject*) { log.push_back("dropdown"); };
    combo->OnCloseUp = [this](TObject*) { log.push_back("closeup"); };
  }
  // The middle of row Index of the dropped list (below the box, 1 pixel of frame).
  Integer RowY(Integer Index) const { return 31 + 1 + Index * combo->ItemHeight() + combo->ItemHeight() / 2; }
};

}  // namespace

TEST(ComboBox, DropDownListIsPickedWithKeysAndMouse) {
  TComboForm f(csDropDownList);
  THostDriver host(&f.form);
  f.combo->SetFocus();
  EXPECT_EQ(f.combo->ItemIndex(), -1);
  host.Press(VK_DOWN);
  EXPECT_EQ(f.combo->ItemIndex(), 0);
  EXPECT_EQ(f.log, (std::vector<std::string>{"click", "select", "change red"}));
  f.log.clear();
  host.Type("g");  // the next item beginning with g, then round to the other
  EXPECT_EQ(f.combo->Text(), "green");
  host.Type("g");
  EXPECT_EQ(f.combo->Text(), "grey");
  host.Press(VK_UP);
  EXPECT_EQ(f.combo->Text(), "blue");

  // The mouse: a click drops the list, a click on a row takes it.
  f.log.clear();
  host.Click(50, 20);
  EXPECT_TRUE(f.combo->DroppedDown());
  ASSERT_NE(f.combo->ListWindow(), nullptr);
  EXPECT_TRUE(f.combo->ListWindow()->Visible());
  host.Click(50, f.RowY(4));
  EXPECT_FALSE(f.combo->DroppedDown());
  EXPECT_EQ(f.combo->Text(), "black");
  EXPECT_EQ(f.log, (std::vector<std::string>{"dropdown", "closeup", "click", "select", "change black"}));

  // Keys in the dropped list: Down moves the highlight only; Enter takes it and is kept
  // from the form.
  int formKeys = 0;
  f.form.SetKeyPreview(true);
  f.form.OnKeyPress = [&](TObject*, char&) { ++formKeys; };
  host.Press(VK_F1 + 3);
  ASSERT_TRUE(f.combo->DroppedDown());
  host.Press(VK_UP);
  EXPECT_EQ(f.combo->Text(), "black");
  EXPECT_EQ(f.combo->ListIndex(), 3);
  host.Press(VK_RETURN, '\r');
  EXPECT_EQ(f.combo->Text(), "grey");
  EXPECT_FALSE(f.combo->DroppedDown());
  // Esc closes without a choice.
  host.KeyDown(VK_MENU);
  host.Press(VK_DOWN);
  host.KeyUp(VK_MENU);
  ASSERT_TRUE(f.combo->DroppedDown());
  host.Press(VK_DOWN);
  host.Press(VK_ESCAPE, 27);
  EXPECT_EQ(f.combo->Text(), "grey");
  EXPECT_EQ(formKeys, 0);
  // Enter on a closed list goes on to the form.
  host.Press(VK_RETURN, '\r');
  EXPECT_EQ(formKeys, 1);
}

TEST(ComboBox, DropDownStyleTypesFreeTextAndLimitsTheListRows) {
  TComboForm f(csDropDown);
  f.combo->SetDropDownCount(3);
  THostDriver host(&f.form);
  f.combo->SetFocus();
  host.Type("blu");
  EXPECT_EQ(f.combo->ItemIndex(), -1);
  host.Type("e");
  EXPECT_EQ(f.combo->ItemIndex(), 2);  // the typed text names an item
  EXPECT_EQ(f.log.size(), 4u);         // one change per keystroke
  f.combo->SetText("free text");
  EXPECT_EQ(f.combo->Text(), "free text");
  EXPECT_EQ(f.combo->ItemIndex(), -1);
  EXPECT_EQ(f.log.size(), 4u);  // set in code: no event

  // A click on the face leaves the list closed; the button drops it, 3 rows high.
  host.Click(30, 20);
  EXPECT_FALSE(f.combo->DroppedDown());
  host.Click(150, 20);
  ASSERT_TRUE(f.combo->DroppedDown());
  EXPECT_EQ(f.combo->ListWindow()->Height(), 3 * f.combo->ItemHeight() + 2);
  host.Click(50, f.RowY(1));
  EXPECT_EQ(f.combo->Text(), "green");

  // A list style drops a text that names no item.
  f.combo->SetText("nothing");
  f.combo->SetStyle(csDropDownList);
  EXPECT_EQ(f.combo->ItemIndex(), -1);
  EXPECT_EQ(f.combo->Text(), "");
  f.combo->SetText("blue");
  EXPECT_EQ(f.combo->ItemIndex(), 2);
  // Changing the items keeps the choice on its text.
  f.combo->Items()->Insert(0, "white");
  EXPECT_EQ(f.combo->ItemIndex(), 3);
  f.combo->Items()->Delete(3);
  EXPECT_EQ(f.combo->ItemIndex(), -1);
}

TEST(ComboBox, OwnerDrawnFixedDrawsEachItemThroughDrawItem) {
  TComboForm f(csOwnerDrawFixed);
  f.combo->SetItemHeight(18);
  std::vector<std::string> drawn;
  f.combo->OnDrawItem = [&](TWinControl* c, Integer Index, const TRect& R, TOwnerDrawState State) {
    auto* combo = static_cast<TComboBox*>(c);
    drawn.push_back(std::to_string(Index) + (State.Contains(odComboBoxEdit) ? " face" : "") +
                    (State.Contains(odSelected) ? " selected" : ""));
    // Each item paints a swatch of its own colour at the left of its rectangle.
    static const TColor colours[5] = {clRed, clLime, clBlue, clGray, clBlack};
    combo->Canvas()->Brush()->SetColor(colours[Index]);
    combo->Canvas()->FillRect({R.Left, R.Top, R.Left + 10, R.Bottom});
  };
  f.combo->SetItemIndex(2);
  THostDriver host(&f.form);
  host.Paint();
  EXPECT_EQ(drawn, (std::vector<std::string>{"2 face"}));
  EXPECT_EQ(host.Pixel(14, 20), clBlue);
  drawn.clear();
  host.Click(50, 20);
  host.Paint();
  // The list's rows draw on the list window: row 0 red below the box.
  EXPECT_EQ(host.Pixel(12, 31 + 1 + 9), clRed);
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), "2 selected"), drawn.end());
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), "4"), drawn.end());
  host.Click(50, 31 + 1 + 18 + 9);
  EXPECT_EQ(f.combo->ItemIndex(), 1);
}

TEST(Panel, PaintsItsColourAndCaptionAndHearsTheMouse) {
  TForm form;
  auto* panel = new TPanel(&form);
  panel->SetParent(&form);
  panel->SetBounds(10, 10, 120, 40);
  panel->SetColor(clNavy);
  panel->SetCaption("Panel");
  panel->Font()->SetColor(clWhite);
  std::vector<std::string> log;
  panel->OnMouseEnter = [&](TObject*) { log.push_back("enter"); };
  panel->OnMouseLeave = [&](TObject*) { log.push_back("leave"); };
  panel->OnClick = [&](TObject*) { log.push_back("click"); };
  THostDriver host(&form);
  EXPECT_EQ(host.Pixel(14, 14), clNavy);
  EXPECT_EQ(host.Pixel(10, 10), ColorToRGB(clBtnHighlight));  // raised bevel
  EXPECT_EQ(host.Pixel(129, 49), ColorToRGB(clBtnShadow));
  bool caption = false;
  for (Integer x = 40; x < 100 && !caption; ++x)
    for (Integer y = 20; y < 40; ++y) caption = caption || host.Pixel(x, y) == clWhite;
  EXPECT_TRUE(caption);
  host.Click(50, 30);
  host.MouseMove(200, 200);
  EXPECT_EQ(log, (std::vector<std::string>{"enter", "click", "leave"}));
}

TEST(SpeedButton, ClicksOnAReleaseInsideAndNeverTakesTheFocus) {
  TForm form;
  auto* edit = new TEdit(&form);
  edit->SetParent(&form);
  edit->SetBounds(0, 100, 80, 21);
  auto* button = new TSpeedButton(&form);
  button->SetParent(&form);
  button->SetBounds(10, 10, 60, 25);
  button->SetCaption("Go");
  int clicks = 0;
  button->OnClick = [&](TObject*) { ++clicks; };
  THostDriver host(&form);
  edit->SetFocus();
  host.Click(30, 20);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(edit->Focused());
  // Pressed, dragged off and released outside: no click; shown up again when off.
  host.MouseDown(mbLeft, 30, 20);
  EXPECT_EQ(button->State(), bsDown);
  host.MouseMove(150, 150);
  EXPECT_EQ(button->State(), bsUp);
  host.MouseUp(mbLeft, 150, 150);
  EXPECT_EQ(clicks, 1);
  button->SetEnabled(false);
  host.Click(30, 20);
  EXPECT_EQ(clicks, 1);
}

TEST(SpeedButton, GroupedButtonsStayDownOneAtATime) {
  TForm form;
  TSpeedButton* b[3];
  for (int i = 0; i < 3; ++i) {
    b[i] = new TSpeedButton(&form);
    b[i]->SetParent(&form);
    b[i]->SetBounds(10 + 30 * i, 10, 25, 25);
    b[i]->SetGroupIndex(1);
  }
  THostDriver host(&form);
  host.Click(20, 20);
  EXPECT_TRUE(b[0]->Down());
  host.Click(50, 20);
  EXPECT_FALSE(b[0]->Down());
  EXPECT_TRUE(b[1]->Down());
  host.Click(50, 20);  // without AllowAllUp the last one stays down
  EXPECT_TRUE(b[1]->Down());
  b[1]->SetAllowAllUp(true);
  host.Click(50, 20);
  EXPECT_FALSE(b[1]->Down());
  b[2]->SetDown(true);
  EXPECT_EQ(b[2]->State(), bsExclusive);
  b[2]->SetGroupIndex(0);  // out of the group: up
  EXPECT_FALSE(b[2]->Down());
  EXPECT_EQ(b[2]->State(), bsUp);
}
