// The table editor's popup menus and its heading and comment editors, driven by mouse
// and keys, with the menus answered by script.
#include <gtest/gtest.h>

#include <deque>

#include "platform/plat_controls.h"
#include "platform/plat_graphics.h"
#include "qelcontrols/Qel_ntabed.h"
#include "qelcontrols/internal/resources.h"
#include "qelcore/Qel_stringl.h"

using namespace plat;
using Qel_ntabed::TNTabEd;

namespace {

// Answers each popup menu with the next scripted choice: a caption, or "sub/caption" for an
// item of a submenu; "" or an exhausted script chooses nothing. Every popup is logged.
struct MenuScript {
  std::deque<std::string> choices;
  struct Seen {
    std::string menu;
    TPoint at;
  };
  std::vector<Seen> seen;
  std::function<void(TPopupMenu*)> onOpen;
  MenuScript() {
    Application()->OnPopupMenu = [this](TPopupMenu* m, TPoint p) {
      seen.push_back({m->Name(), p});
      if (onOpen) onOpen(m);
      if (choices.empty()) return;
      const std::string c = choices.front();
      choices.pop_front();
      if (c.empty()) return;
      TMenuItem* item = m->Items();
      size_t from = 0;
      for (size_t slash; (slash = c.find('/', from)) != std::string::npos; from = slash + 1)
        item = item->Find(c.substr(from, slash - from));
      item = item->Find(c.substr(from));
      ASSERT_NE(item, nullptr) << c;
      EXPECT_TRUE(m->Choose(item)) << c;
    };
  }
  ~MenuScript() { Application()->OnPopupMenu = nullptr; }
};

struct Editor {
  TForm form;
  TNTabEd* ed;
  Editor() {
    form.SetBounds(0, 0, 420, 220);
    ed = new TNTabEd(&form);
    ed->SetParent(&form);
    ed->SetAlign(alClient);
    ed->Redimension(4, 5);
    for (int c = 1; c <= 4; ++c)
      for (int r = 1; r <= 5; ++r) ed->SetElem(c, r, 10 * c + r);
  }
  // The middle of the grid cell of data column c, data row r (0: the heading).
  TPoint At(int c, int r) const {
    const TRect rc = ed->CellRect(c + 1, r);
    return {(rc.Left + rc.Right) / 2, (rc.Top + rc.Bottom) / 2};
  }
};

TMenuItem* Item(TPopupMenu* m, const char* caption) { return m->Items()->Find(caption); }

bool SameBitmap(TBitmap* a, const char* resource) {
  TBitmap b;
  LoadBitmapResource(&b, qelcontrols_internal::ResourceModule, resource);
  if (a->Width() != b.Width() || a->Height() != b.Height()) return false;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (a->Canvas()->Pixels(x, y) != b.Canvas()->Pixels(x, y)) return false;
  return true;
}

}  // namespace

TEST(NTabEdMenus, TheDataMenuOpensOnARightClickWithItsStatesAndBitmap) {
  Editor e;
  THostDriver d(&e.form);
  TNTabEd& ed = *e.ed;
  MenuScript script;
  TPopupMenu* menu = ed.DataPopupMenu();
  EXPECT_EQ(menu->Name(), "PopupDTAction");
  EXPECT_EQ(menu->Items()->Count(), 12);
  EXPECT_EQ(menu->Items()->Items(8)->Name(), "DIt9");
  EXPECT_FALSE(Item(menu, "Paste")->Enabled());

  const TPoint p = e.At(2, 2);
  script.choices = {"Copy"};
  d.Click(p.X, p.Y, mbRight);
  ASSERT_EQ(script.seen.size(), 1u);
  EXPECT_EQ(script.seen[0].menu, "PopupDTAction");
  EXPECT_EQ(script.seen[0].at, ed.ClientToScreen({p.X + 10, p.Y - 20}));
  EXPECT_TRUE(SameBitmap(Item(menu, "Data Read-Only")->Bitmap(), "EMPTYBOX"));
  // A right click leaves the selection where it was: the cursor cell (1, 1).
  EXPECT_EQ(Clipboard()->AsText(), " " + Qel_stringl::strff(11, 22, -1) + "\r\n");
  EXPECT_EQ(Qel_ntabed::LastClickedCell, (TGridCoord{3, 2}));

  // Paste opens enabled once a copy exists; read-only takes it, Clear and Extract away.
  int before = 0;
  ed.OnBeforePopup = [&](TObject* S, TPopupMenu* m) {
    EXPECT_EQ(S, &ed);
    EXPECT_EQ(m, menu);
    ++before;
  };
  script.choices = {"Data Read-Only"};
  d.Click(p.X, p.Y, mbRight);
  EXPECT_EQ(before, 1);
  EXPECT_TRUE(Item(menu, "Paste")->Enabled());
  EXPECT_TRUE(ed.DataReadOnly());
  script.choices = {""};
  d.Click(p.X, p.Y, mbRight);
  EXPECT_TRUE(SameBitmap(Item(menu, "Data Read-Only")->Bitmap(), "CHECKEDBOX"));
  EXPECT_FALSE(Item(menu, "Paste")->Enabled());
  EXPECT_FALSE(Item(menu, "Clear")->Enabled());
  EXPECT_FALSE(Item(menu, "Extract from Clipboard")->Enabled());
  EXPECT_TRUE(Item(menu, "Copy")->Enabled());
  ed.SetDataReadOnly(false);

  // A cleared mask bit keeps its item disabled, also when the menu opens.
  ed.SetPopupDMask(~(1 << 7) & ~(1 << 5));
  script.choices = {""};
  d.Click(p.X, p.Y, mbRight);
  EXPECT_FALSE(Item(menu, "Paste")->Enabled());
  EXPECT_FALSE(Item(menu, "Clear")->Enabled());
  EXPECT_TRUE(Item(menu, "Extract from Clipboard")->Enabled());

  // No built-in menu with BlockInternalPopup or a PopupMenu of the application's own.
  ed.SetBlockInternalPopup(true);
  d.Click(p.X, p.Y, mbRight);
  EXPECT_EQ(script.seen.size(), 4u);
}

TEST(NTabEdMenus, MarkingFromTheMenuPaintsTheMarks) {
  Editor e;
  THostDriver d(&e.form);
  TNTabEd& ed = *e.ed;
  MenuScript script;
  ed.SetPopupMCaptions(2, "Col");
  ed.SetPopupMCaptions(5, "ignored");
  EXPECT_EQ(ed.PopupMCaptions(2), "Col");
  EXPECT_EQ(ed.PopupMCaptions(5), "");
  EXPECT_EQ(ed.DataPopupMenu()->Items()->Items(1)->Items(1)->Caption(), "Col");
  EXPECT_EQ(ed.PopupUCaptions(4), "All");
  ed.SetPopupDCaptions(7, std::string(60, 'x'));
  EXPECT_EQ(ed.PopupDCaptions(7).size(), 50u);
  ed.SetPopupDCaptions(7, "Copy");

  d.MouseDown(mbLeft, e.At(1, 1).X, e.At(1, 1).Y);
  d.MouseMove(e.At(2, 2).X, e.At(2, 2).Y);
  d.MouseUp(mbLeft, e.At(2, 2).X, e.At(2, 2).Y);
  script.choices = {"Mark as type A/Range"};
  d.Click(e.At(2, 2).X, e.At(2, 2).Y, mbRight);
  EXPECT_EQ(ed.NrOfMarkedDataA(), 4);
  script.choices = {"Mark as type B/Col"};
  d.Click(e.At(2, 2).X, e.At(2, 2).Y, mbRight);
  EXPECT_EQ(ed.NrOfMarkedDataB(), 10);
  script.choices = {"Unmark type B/Row"};
  d.Click(e.At(2, 2).X, e.At(2, 2).Y, mbRight);
  EXPECT_EQ(ed.NrOfMarkedDataB(), 6);

  // Marked text takes the marks' colours on the screen.
  ed.SetSelection({4, 4, 4, 4});
  auto shows = [&](int c, int r, TColor colour) {
    d.Paint();
    const TRect rc = ed.CellRect(c + 1, r);
    for (int y = rc.Top; y < rc.Bottom; ++y)
      for (int x = rc.Left; x < rc.Right; ++x)
        if (d.Pixel(x, y) == ColorToRGB(colour)) return true;
    return false;
  };
  EXPECT_TRUE(shows(1, 1, ed.ColorMarkedA()));
  EXPECT_TRUE(shows(2, 5, ed.ColorMarkedB()));
  EXPECT_FALSE(shows(3, 3, ed.ColorMarkedB()));
  d.SaveToPng(QEL_TEST_OUT_DIR "/ntabed_marked.png");
  script.choices = {"Unmark All"};
  d.Click(e.At(2, 2).X, e.At(2, 2).Y, mbRight);
  EXPECT_FALSE(ed.IfAnyMarked());
}

TEST(NTabEdMenus, TheHeadingMenuFitsColumnsAndRowsAndInvertsTheHeading) {
  Editor e;
  THostDriver d(&e.form);
  TNTabEd& ed = *e.ed;
  MenuScript script;
  TPopupMenu* menu = ed.HeadingPopupMenu();
  EXPECT_EQ(menu->Name(), "PopupHTAction");
  const TRect head = ed.CellRect(3 + 1, 0);
  const TColor face = ColorToRGB(ed.FixedColor());
  TColor during = 0;
  script.onOpen = [&](TPopupMenu*) { during = ed.Canvas()->Pixels(head.Left + 2, head.Top + 2); };
  d.Paint();
  script.choices = {"Select Column"};
  d.Click(e.At(3, 0).X, e.At(3, 0).Y, mbRight);
  EXPECT_EQ(script.seen.back().at, ed.ClientToScreen({head.Left + 20, head.Top + 20}));
  EXPECT_EQ(ColorToRGB(during), ~face & 0xFFFFFF);
  EXPECT_EQ(ed.Selection(), (TGridRect{4, 1, 4, 5}));
  EXPECT_TRUE(Item(menu, "Change Precision")->Enabled());
  EXPECT_EQ(d.Pixel(head.Left + 2, head.Top + 2), face);  // the next paint restores it

  script.onOpen = nullptr;
  script.choices = {"Delete Row"};
  d.Click(e.At(-1, 2).X, e.At(-1, 2).Y, mbRight);  // the name of data row 2
  EXPECT_EQ(ed.NrOfRows(), 4);
  EXPECT_FALSE(Item(menu, "Change Precision")->Enabled());
  EXPECT_EQ(ed.PopupHCaptions(3), "Select Row");
  EXPECT_EQ(ed.Elem(1, 2), 13);

  // Read-only takes Insert and Delete away; the mask takes the others.
  ed.SetDataReadOnly(true);
  ed.SetPopupHMask(~(1 << 2));
  script.choices = {""};
  d.Click(e.At(3, 0).X, e.At(3, 0).Y, mbRight);
  EXPECT_FALSE(Item(menu, "Insert Column")->Enabled());
  EXPECT_FALSE(Item(menu, "Delete Column")->Enabled());
  EXPECT_FALSE(Item(menu, "Select Column")->Enabled());
  EXPECT_TRUE(Item(menu, "Edit Heading")->Enabled());
}

TEST(NTabEdMenus, ChangePrecisionReopensTheMenuToStepOn) {
  Editor e;
  THostDriver d(&e.form);
  TNTabEd& ed = *e.ed;
  MenuScript script;
  ed.SetPrecision(2, 1);
  int layouts = 0;
  ed.OnLayoutChanged = [&](TObject*) { ++layouts; };
  script.choices = {"Change Precision", "Change Precision", "Change Precision", "Change Precision", ""};
  d.Click(e.At(2, 0).X, e.At(2, 0).Y, mbRight);
  EXPECT_EQ(ed.Precision(2), 9);  // 1, 0, -1, 10, 9
  ASSERT_EQ(script.seen.size(), 5u);
  for (const auto& s : script.seen) EXPECT_EQ(s.at, script.seen[0].at);
  EXPECT_EQ(layouts, 8);  // each step: the decimals and the closing
}

TEST(NTabEdMenus, TheHeadingEditorStoresNamesAndAttributesOnEnterOnly) {
  Editor e;
  THostDriver d(&e.form);
  TNTabEd& ed = *e.ed;
  MenuScript script;
  int headings = 0;
  ed.OnHeadingChanged = [&](TObject*) { ++headings; };
  ASSERT_NE(ed.HeadingEditor(), nullptr);
  EXPECT_FALSE(ed.HeadingEditor()->Visible());
  EXPECT_EQ(ed.HeadingEditor()->Parent(), &ed);
  script.choices = {"Edit Heading"};
  d.Click(e.At(2, 0).X, e.At(2, 0).Y, mbRight);
  ASSERT_TRUE(ed.HeadingEditorActive());
  EXPECT_TRUE(ed.HeadingEditor()->Visible());
  EXPECT_EQ(ed.HeadingEditor()->Text(), ed.ColName(2));
  const TRect rc = ed.CellRect(3, 0);
  EXPECT_EQ(ed.HeadingEditor()->Left(), rc.Left + 30);
  EXPECT_EQ(ed.HeadingEditor()->Top(), rc.Top + 5);
  d.Type("Weight");
  d.Press(VK_RETURN, '\r');
  EXPECT_FALSE(ed.HeadingEditorActive());
  EXPECT_FALSE(ed.HeadingEditor()->Visible());
  EXPECT_EQ(ed.ColName(2), "Weight");
  EXPECT_EQ(headings, 1);

  script.choices = {"Edit Heading"};
  d.Click(e.At(-1, 3).X, e.At(-1, 3).Y, mbRight);  // the name of row 3
  d.Type("gone");
  d.Press(VK_ESCAPE, 27);
  EXPECT_FALSE(ed.HeadingEditorActive());
  EXPECT_NE(ed.RowName(3), "gone");

  // Attributes: read as numbers, clamped to 0..255 and rounded; other texts are ignored.
  ed.SetAttribColVisible(true);
  struct Case {
    const char* text;
    int stored;
  };
  for (const Case& c : {Case{"300", 255}, Case{"7.6", 8}, Case{"x", 8}, Case{"-4", 0}}) {
    script.choices = {"Edit Heading"};
    const TRect a = ed.CellRect(1 + 1, 1);
    d.Click((a.Left + a.Right) / 2, (a.Top + a.Bottom) / 2, mbRight);
    ASSERT_TRUE(ed.HeadingEditorActive());
    d.Type(c.text);
    d.Press(VK_RETURN, '\r');
    EXPECT_EQ(ed.ColAttrib(1), c.stored) << c.text;
  }
  // The row attribute in the attribute column.
  script.choices = {"Edit Heading"};
  const TRect a = ed.CellRect(1, 1 + 2);
  d.Click((a.Left + a.Right) / 2, (a.Top + a.Bottom) / 2, mbRight);
  d.Type("12");
  d.Press(VK_RETURN, '\r');
  EXPECT_EQ(ed.RowAttrib(2), 12);
}

TEST(NTabEdMenus, TheCommentEditorOpensFromTheCornerAndStoresOnEnter) {
  Editor e;
  THostDriver d(&e.form);
  TNTabEd& ed = *e.ed;
  MenuScript script;
  ed.Data->SetComment("old");
  int changes = 0;
  ed.OnChange = [&](TObject*) { ++changes; };
  ASSERT_NE(ed.CommentEditor(), nullptr);
  EXPECT_FALSE(ed.CommentEditor()->Visible());
  d.Click(5, 5, mbRight);
  EXPECT_TRUE(script.seen.empty());
  ASSERT_TRUE(ed.CommentEditorActive());
  EXPECT_TRUE(ed.CommentEditor()->Visible());
  EXPECT_EQ(ed.CommentEditor()->Text(), "old");
  EXPECT_EQ(ed.CommentEditor()->BoundsRect(), (TRect{80, 0, 420 - 20, 80}));
  EXPECT_EQ(ed.CommentEditor()->Color(), 0x808000);
  d.Paint();
  EXPECT_EQ(d.Pixel(1, 1), 0x808000);  // the corner's "Comment:" label
  bool white = false;
  for (int x = 3; x < 60; ++x) white = white || d.Pixel(x, 10) == 0xFFFFFF;
  EXPECT_TRUE(white);

  d.Press(VK_END);
  d.Type(" new");
  d.Press(VK_RETURN, '\r');
  EXPECT_FALSE(ed.CommentEditorActive());
  EXPECT_EQ(ed.Comment(), "old new");
  EXPECT_EQ(changes, 1);
  d.Paint();
  EXPECT_NE(d.Pixel(1, 1), 0x808000);

  d.Click(5, 5, mbRight);
  d.Type("x");
  d.Press(VK_ESCAPE, 27);
  EXPECT_FALSE(ed.CommentEditorActive());
  EXPECT_EQ(ed.Comment(), "old new");

  // A click on the corner closes it as Esc does; without permission it does not open.
  d.Click(5, 5, mbRight);
  ASSERT_TRUE(ed.CommentEditorActive());
  d.Click(5, 5);
  EXPECT_FALSE(ed.CommentEditorActive());
  ed.SetCommentEditingAllowed(false);
  d.Click(5, 5, mbRight);
  EXPECT_FALSE(ed.CommentEditorActive());
}

// Text typed into the comment editor is kept when the editor loses the keyboard, however
// it loses it, as the cell editor keeps its value; Esc alone drops it.
TEST(NTabEdMenus, TheCommentEditorStoresItsTextWhenItLosesTheKeyboard) {
  struct Case {
    const char* how;
    std::function<void(Editor&, THostDriver&)> leave;
    const char* kept;
  };
  const Case cases[] = {
      {"a click on a data cell", [](Editor& e, THostDriver& d) { d.Click(e.At(2, 3).X, e.At(2, 3).Y); }, "old typed"},
      {"the window closes", [](Editor& e, THostDriver&) { e.form.Close(); }, "old typed"},
      {"Esc", [](Editor&, THostDriver& d) { d.Press(VK_ESCAPE, 27); }, "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Editor e;
    THostDriver d(&e.form);
    e.ed->Data->SetComment("old");
    d.Click(5, 5, mbRight);
    ASSERT_TRUE(e.ed->CommentEditorActive());
    d.Press(VK_END);
    d.Type(" typed");
    c.leave(e, d);
    EXPECT_FALSE(e.ed->CommentEditorActive());
    EXPECT_FALSE(e.ed->CommentEditor()->Visible());
    EXPECT_EQ(e.ed->Comment(), c.kept);
  }
}

namespace {
// The table editor with an edit below it that can take the keyboard away.
struct EditorAndEdit {
  Editor e;
  TEdit* other = new TEdit(&e.form);
  EditorAndEdit() {
    e.form.SetBounds(0, 0, 420, 250);
    e.ed->SetAlign(alNone);
    e.ed->SetBounds(0, 0, 420, 220);
    other->SetParent(&e.form);
    other->SetBounds(10, 225, 100, 21);
  }
};
}  // namespace

// "Breadth" typed over the heading "Width" is kept however the heading editor loses the
// keyboard, and the table takes the mouse again; Esc alone drops it.
TEST(NTabEdMenus, TheHeadingEditorStoresItsTextWhenItLosesTheKeyboard) {
  struct Case {
    const char* how;
    std::function<void(EditorAndEdit&, THostDriver&)> leave;
    const char* kept;
  };
  const Case cases[] = {
      {"a click on another control",
       [](EditorAndEdit& f, THostDriver& d) { d.Click(f.other->Left() + 5, f.other->Top() + 5); }, "Breadth"},
      {"a click on a data cell", [](EditorAndEdit& f, THostDriver& d) { d.Click(f.e.At(1, 4).X, f.e.At(1, 4).Y); },
       "Breadth"},
      {"a right click on a heading",
       [](EditorAndEdit& f, THostDriver& d) { d.Click(f.e.At(1, 0).X, f.e.At(1, 0).Y, mbRight); }, "Breadth"},
      {"the window closes", [](EditorAndEdit& f, THostDriver&) { f.e.form.Close(); }, "Breadth"},
      {"Esc", [](EditorAndEdit&, THostDriver& d) { d.Press(VK_ESCAPE, 27); }, "Width"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    EditorAndEdit f;
    THostDriver d(&f.e.form);
    MenuScript script;
    TNTabEd& ed = *f.e.ed;
    ed.SetColName(2, "Width");
    int headings = 0;
    ed.OnHeadingChanged = [&](TObject*) { ++headings; };
    script.choices = {"Edit Heading"};
    d.Click(f.e.At(2, 0).X, f.e.At(2, 0).Y, mbRight);
    ASSERT_TRUE(ed.HeadingEditorActive());
    d.Type("Breadth");
    c.leave(f, d);
    EXPECT_FALSE(ed.HeadingEditorActive());
    EXPECT_FALSE(ed.HeadingEditor()->Visible());
    EXPECT_EQ(ed.ColName(2), c.kept);
    EXPECT_EQ(headings, std::string(c.kept) == "Breadth" ? 1 : 0);
    if (!f.e.form.Visible()) continue;
    d.Click(f.e.At(3, 3).X, f.e.At(3, 3).Y);
    EXPECT_EQ(ed.Col(), 4);
    EXPECT_EQ(ed.Row(), 3);
  }

  // An attribute is read, clamped and rounded as on Enter.
  EditorAndEdit f;
  THostDriver d(&f.e.form);
  MenuScript script;
  TNTabEd& ed = *f.e.ed;
  ed.SetAttribColVisible(true);
  script.choices = {"Edit Heading"};
  const TRect a = ed.CellRect(1 + 1, 1);
  d.Click((a.Left + a.Right) / 2, (a.Top + a.Bottom) / 2, mbRight);
  ASSERT_TRUE(ed.HeadingEditorActive());
  d.Type("7.6");
  d.Click(f.other->Left() + 5, f.other->Top() + 5);
  EXPECT_FALSE(ed.HeadingEditorActive());
  EXPECT_EQ(ed.ColAttrib(1), 8);
}

// A click on a data cell closes the heading or comment editor with its text kept, and the
// keys typed next edit that cell, not the text of the closed editor.
TEST(NTabEdMenus, AClickOnACellClosesTheHeadingAndCommentEditorsAndTheKeysGoToTheCell) {
  for (const bool comment : {false, true}) {
    SCOPED_TRACE(comment ? "comment" : "heading");
    Editor e;
    THostDriver d(&e.form);
    MenuScript script;
    TNTabEd& ed = *e.ed;
    ed.SetAutoAdvance(false);
    ed.SetColName(2, "Width");
    ed.Data->SetComment("old");
    if (comment) {
      d.Click(5, 5, mbRight);
      ASSERT_TRUE(ed.CommentEditorActive());
      d.Press(VK_END);
      d.Type(" typed");
    } else {
      script.choices = {"Edit Heading"};
      d.Click(e.At(2, 0).X, e.At(2, 0).Y, mbRight);
      ASSERT_TRUE(ed.HeadingEditorActive());
      d.Type("Breadth");
    }
    d.Click(e.At(3, 5).X, e.At(3, 5).Y);
    EXPECT_FALSE(ed.HeadingEditorActive() || ed.CommentEditorActive());
    EXPECT_TRUE(ed.Focused());
    EXPECT_EQ(ed.Col(), 4);
    EXPECT_EQ(ed.Row(), 5);
    d.Type("7");
    d.Press(VK_RETURN, '\r');
    EXPECT_EQ(ed.Elem(3, 5), 7.0);
    EXPECT_EQ(ed.ColName(2), comment ? "Width" : "Breadth");
    EXPECT_EQ(ed.Comment(), comment ? "old typed" : "old");
  }
}

// Enter and Esc in the heading and comment editors give the keyboard back to the table, as
// the cell editor does: the arrows move the cursor at once.
TEST(NTabEdMenus, TheHeadingAndCommentEditorsGiveTheKeysBackToTheTable) {
  struct Case {
    const char* what;
    bool comment;
    Word key;
    char ch;
  };
  const Case cases[] = {{"heading, Enter", false, VK_RETURN, '\r'},
                        {"heading, Esc", false, VK_ESCAPE, 27},
                        {"comment, Enter", true, VK_RETURN, '\r'},
                        {"comment, Esc", true, VK_ESCAPE, 27}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Editor e;
    THostDriver d(&e.form);
    MenuScript script;
    TNTabEd& ed = *e.ed;
    if (c.comment) {
      d.Click(5, 5, mbRight);
      ASSERT_TRUE(ed.CommentEditorActive());
    } else {
      script.choices = {"Edit Heading"};
      d.Click(e.At(2, 0).X, e.At(2, 0).Y, mbRight);
      ASSERT_TRUE(ed.HeadingEditorActive());
    }
    d.Press(c.key, c.ch);
    EXPECT_FALSE(ed.CommentEditorActive() || ed.HeadingEditorActive());
    EXPECT_TRUE(ed.Focused());
    const int row = ed.Row();
    d.Press(VK_DOWN);
    EXPECT_EQ(ed.Row(), row + 1);
  }
}
