// The tree view, popup menus, the date-time picker, modal forms and the colour dialog
// answered by script, and a picture of every widget.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/plat_controls.h"
#include "platform/plat_graphics/images.h"

using namespace plat;

namespace {

// A hook that a test installs for its own lifetime only.
struct THooks {
  // Clears both application hooks when the test ends, because the lambdas the tests install
  // capture that test's locals by reference and would dangle if a later test triggered them.
  ~THooks() {
    Application()->OnPopupMenu = nullptr;
    Application()->OnShowModal = nullptr;
  }
};

// A form holding one tree at (10, 10), 200 by 200 pixels, whose OnChange records each new
// selection in log, so tests can check both which nodes were selected and in what order.
struct TTreeForm {
  TForm form;
  // Created with the form as owner and then parented to it in the constructor; the tests never
  // delete it themselves.
  TTreeView* tree = new TTreeView(&form);
  std::vector<std::string> log;
  TTreeForm() {
    tree->SetParent(&form);
    tree->SetBounds(10, 10, 200, 200);
    // A change to no selection is logged as "change none", so clearing the selection is still
    // visible in log.
    tree->OnChange = [this](TObject*, TTreeNode* n) { log.push_back("change " + (n ? n->Text() : "none")); };
  }
  // The middle of visible row Row.
  Integer RowY(Integer Row) { return 10 + Row * tree->ItemHeight() + tree->ItemHeight() / 2; }
};

}  // namespace

// Add(a, ...) appends a sibling of a at the top level and Insert(c, ...) puts b before c. So the
// top level is a b c, a's children are a1 a2, and Item walks depth first: a a1 a2 b c.
TEST(TreeView, NodesKeepTheirOrderAndPlaces) {
  TTreeView tree;
  TTreeNodes* n = tree.Items();
  TTreeNode* a = n->Add(nullptr, "a");
  TTreeNode* c = n->Add(a, "c");
  TTreeNode* b = n->Insert(c, "b");
  TTreeNode* a2 = n->AddChild(a, "a2");
  TTreeNode* a1 = n->AddChildFirst(a, "a1");
  EXPECT_EQ(n->Count(), 5);
  std::string order;
  for (Integer i = 0; i < n->Count(); ++i) order += n->Item(i)->Text() + " ";
  EXPECT_EQ(order, "a a1 a2 b c ");
  EXPECT_EQ(a2->Level(), 1);
  EXPECT_EQ(a2->Index(), 1);
  // b is the fourth node in that walk, after a, a1 and a2, so its absolute index is 3.
  EXPECT_EQ(b->AbsoluteIndex(), 3);
  EXPECT_EQ(a1->getNextSibling(), a2);
  EXPECT_EQ(b->GetPrev(), a2);
  EXPECT_EQ(a->Item(0), a1);
  // a has only two children, so index 2 is out of range, as is 5 for the five nodes of the whole
  // tree.
  EXPECT_THROW(a->Item(2), EListError);
  EXPECT_THROW(n->Item(5), EListError);
  // Deleting a takes its two children with it: 5 - 3 leaves b and c, and b becomes the first node.
  a->Delete();
  EXPECT_EQ(n->Count(), 2);
  EXPECT_EQ(n->GetFirstNode(), b);
}

TEST(TreeView, OnExpandingMayVetoOrFillTheNodeLazily) {
  TTreeForm f;
  TTreeNode* root = f.tree->Items()->Add(nullptr, "root");
  f.tree->Items()->AddChild(root, "Child");  // a placeholder that shows the button
  TTreeNode* locked = f.tree->Items()->Add(nullptr, "locked");
  f.tree->Items()->AddChild(locked, "hidden");
  int expanded = 0;
  f.tree->OnExpanded = [&](TObject*, TTreeNode*) { ++expanded; };
  // The handler vetoes locked outright. For any other node it fills the children on the first
  // expansion only, using Data as the mark that this was done.
  f.tree->OnExpanding = [&](TObject*, TTreeNode* node, bool& allow) {
    if (node == locked) {
      allow = false;
      return;
    }
    // A null Data means the node still holds only its placeholder; setting Data to the node itself
    // is just a non-null mark, so a second expansion keeps x, y and z.
    if (node->Data() == nullptr) {
      // Replace the placeholder by the real children, once.
      node->DeleteChildren();
      for (const char* s : {"x", "y", "z"}) f.tree->Items()->AddChild(node, s);
      node->SetData(node);
    }
  };
  THostDriver host(&f.form);
  // A click on the button of the first row expands it.
  host.Click(10 + 2 + f.tree->Indent() / 2, f.RowY(0));
  EXPECT_TRUE(root->Expanded());
  ASSERT_EQ(root->Count(), 3);
  EXPECT_EQ(root->Item(0)->Text(), "x");
  EXPECT_EQ(expanded, 1);
  EXPECT_TRUE(f.log.empty());  // expanding selects nothing
  // The vetoed node stays closed: by double click and by keys.
  host.DoubleClick(60, f.RowY(4));
  EXPECT_FALSE(locked->Expanded());
  f.tree->SetFocus();
  f.tree->SetSelected(locked);
  // Right on a collapsed node tries to expand it; the veto keeps it shut and OnExpanded stays at
  // its one earlier call.
  host.Press(VK_RIGHT);
  EXPECT_FALSE(locked->Expanded());
  EXPECT_EQ(expanded, 1);
  // Expanding the node for the selection's sake asks too.
  f.tree->SetSelected(locked->Item(0));
  EXPECT_EQ(f.tree->Selected(), locked->Item(0));
  EXPECT_FALSE(locked->Expanded());
}

TEST(TreeView, ClicksAndKeysMoveTheSelection) {
  TTreeForm f;
  TTreeNodes* n = f.tree->Items();
  TTreeNode* a = n->Add(nullptr, "a");
  TTreeNode* a1 = n->AddChild(a, "a1");
  n->AddChild(a, "a2");
  TTreeNode* b = n->Add(nullptr, "b");
  int clicks = 0;
  f.tree->OnClick = [&](TObject*) { ++clicks; };
  THostDriver host(&f.form);
  // a is collapsed, so only a and b are visible and row 1 is b.
  host.Click(60, f.RowY(1));  // row 1 is b while a is collapsed
  EXPECT_EQ(f.tree->Selected(), b);
  EXPECT_TRUE(f.tree->Focused());
  EXPECT_EQ(clicks, 1);
  host.Press(VK_UP);
  EXPECT_EQ(f.tree->Selected(), a);
  host.Press(VK_RIGHT);  // expands
  EXPECT_TRUE(a->Expanded());
  host.Press(VK_RIGHT);  // into the first child
  EXPECT_EQ(f.tree->Selected(), a1);
  host.Press(VK_END);
  EXPECT_EQ(f.tree->Selected(), b);
  // Each step logs one change, and the first Right, which only expands a, logs none.
  EXPECT_EQ(f.log, (std::vector<std::string>{"change b", "change a", "change a1", "change b"}));

  // Collapsing over the selection moves it onto the collapsed node.
  f.tree->SetSelected(a1);
  a->Collapse(false);
  EXPECT_EQ(f.tree->Selected(), a);
  // OnChanging can refuse; freeing the selected node leaves none and fires nothing.
  f.tree->OnChanging = [&](TObject*, TTreeNode* node, bool& allow) { allow = node != b; };
  f.tree->SetSelected(b);
  EXPECT_EQ(f.tree->Selected(), a);
  f.log.clear();
  // a is selected here; deleting it clears the selection without an OnChange entry.
  a->Delete();
  EXPECT_EQ(f.tree->Selected(), nullptr);
  EXPECT_TRUE(f.log.empty());
  // The selection stays in view: walking down a long list scrolls it.
  f.tree->OnChanging = nullptr;
  // With a gone, the top level is b followed by n0 to n39.
  for (int i = 0; i < 40; ++i) n->Add(nullptr, "n" + std::to_string(i));
  f.tree->SetSelected(n->GetFirstNode());
  EXPECT_EQ(f.tree->TopItem()->Text(), "b");
  // From b, 30 steps down reach n29, the 31st top-level node; the tree is only 200 pixels high, so
  // the view has to scroll.
  for (int i = 0; i < 30; ++i) host.Press(VK_DOWN);
  EXPECT_EQ(f.tree->Selected()->Text(), "n29");
  const TRect r = f.tree->NodeRect(f.tree->Selected());
  EXPECT_GE(r.Top, 0);
  EXPECT_LE(r.Bottom, f.tree->Height());
  EXPECT_NE(f.tree->TopItem()->Text(), "b");
  // GetNodeAt one pixel below the row's top edge has to hit the same node that NodeRect reported.
  EXPECT_EQ(f.tree->GetNodeAt(5, r.Top + 1), f.tree->Selected());
  n->Clear();
  EXPECT_EQ(n->Count(), 0);
  host.Press(VK_DOWN);  // nothing to select: nothing happens
  EXPECT_EQ(f.tree->Selected(), nullptr);
}

namespace {

// A panel whose popup menu holds Copy, a disabled Paste, a separator line and Mark, with Range as
// Mark's only subitem. Clicks on Copy, Paste and Range log their captions, and OnPopup logs
// "popup".
struct TMenuForm {
  TForm form;
  TPanel* panel = new TPanel(&form);
  TPopupMenu* menu = new TPopupMenu(&form);
  TMenuItem* copy = new TMenuItem(&form);
  TMenuItem* paste = new TMenuItem(&form);
  TMenuItem* mark = new TMenuItem(&form);
  TMenuItem* range = new TMenuItem(&form);
  std::vector<std::string> log;
  TMenuForm() {
    panel->SetParent(&form);
    panel->SetBounds(10, 10, 100, 100);
    panel->SetPopupMenu(menu);
    copy->SetCaption("&Copy");
    paste->SetCaption("Paste");
    paste->SetEnabled(false);
    mark->SetCaption("Mark");
    range->SetCaption("Range");
    auto* line = new TMenuItem(&form);
    line->SetCaption("-");
    menu->Items()->Add(copy);
    menu->Items()->Add(paste);
    menu->Items()->Add(line);
    menu->Items()->Add(mark);
    mark->Add(range);
    for (TMenuItem* m : {copy, paste, range})
      m->OnClick = [this](TObject* Sender) { log.push_back(static_cast<TMenuItem*>(Sender)->Caption()); };
    menu->OnPopup = [this](TObject*) { log.push_back("popup"); };
  }
};

}  // namespace

// Application()->OnPopupMenu plays the person: it runs while the menu is open, and Choose returns
// whether the item could be taken.
TEST(PopupMenu, TheHostChoosesAnItemAndItsClickRunsAfterTheMenuClosed) {
  TMenuForm f;
  THooks hooks;
  THostDriver host(&f.form);
  std::vector<TPoint> points;
  bool openInClick = true;
  f.copy->OnClick = [&](TObject*) {
    openInClick = f.menu->IsOpen();
    f.log.push_back("copy");
  };
  Application()->OnPopupMenu = [&](TPopupMenu* m, TPoint p) {
    points.push_back(p);
    EXPECT_TRUE(m->IsOpen());
    EXPECT_FALSE(m->Choose(f.paste));  // disabled
    EXPECT_FALSE(m->Choose(f.mark));   // opens a submenu only
    // The test expects Find("copy") to return the item captioned "&Copy".
    EXPECT_TRUE(m->Choose(m->Items()->Find("copy")));
  };
  // A right click on the panel opens its popup menu at the clicked point.
  host.Click(50, 50, mbRight);
  EXPECT_EQ(f.log, (std::vector<std::string>{"popup", "copy"}));
  // The hook chose Copy while the menu was open, but the click handler saw it closed, so the click
  // ran only after the menu shut.
  EXPECT_FALSE(openInClick);
  EXPECT_EQ(points.at(0), (TPoint{50, 50}));  // the form lies at the screen's origin
  EXPECT_EQ(f.menu->PopupComponent(), f.panel);

  // A submenu item; Popup at screen coordinates in code.
  f.log.clear();
  // Range lies in Mark's submenu, so choosing it goes through Mark.
  Application()->OnPopupMenu = [&](TPopupMenu* m, TPoint) { m->Choose(f.range); };
  f.menu->Popup(300, 200);
  EXPECT_EQ(f.menu->PopupPoint(), (TPoint{300, 200}));
  EXPECT_EQ(f.log, (std::vector<std::string>{"popup", "Range"}));
  // Disabling the submenu's item above it makes it unreachable; no answer chooses nothing.
  f.mark->SetEnabled(false);
  f.log.clear();
  // The hook still tries Range, but with Mark disabled nothing is chosen, and only the popup is
  // logged.
  f.menu->Popup(0, 0);
  EXPECT_EQ(f.log, (std::vector<std::string>{"popup"}));
  EXPECT_FALSE(f.menu->Choose(f.copy));  // closed
}

// Each Copy click opens the menu again from inside its own handler. The hook chooses Copy for its
// first three answers and nothing on the fourth, which ends the chain with 3 steps, 4 answers and
// the menu closed.
TEST(PopupMenu, AnItemsClickHandlerMayOpenTheMenuAgain) {
  TMenuForm f;
  THooks hooks;
  // Stepping a value through the menu, as a person clicks the same item three times.
  int steps = 0;
  int answers = 0;
  f.copy->OnClick = [&](TObject*) {
    ++steps;
    f.menu->Popup(10, 10);
  };
  Application()->OnPopupMenu = [&](TPopupMenu* m, TPoint) {
    if (++answers <= 3) m->Choose(f.copy);
  };
  f.menu->Popup(10, 10);
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(answers, 4);
  EXPECT_FALSE(f.menu->IsOpen());
}

// The item and its subitem belong to owner while the menu only holds them, so freeing owner has to
// take them out of the menu.
TEST(PopupMenu, ItemsFreedByTheirOwnerLeaveTheMenu) {
  auto* owner = new TComponent(nullptr);
  TPopupMenu menu;
  auto* item = new TMenuItem(owner);
  auto* sub = new TMenuItem(owner);
  item->Add(sub);
  menu.Items()->Add(item);
  EXPECT_EQ(sub->GetParentMenu(), &menu);
  // item already contains sub, so putting item under sub would make a cycle, and the call throws.
  EXPECT_THROW(sub->Add(item), EInvalidOperation);
  delete owner;
  EXPECT_EQ(menu.Items()->Count(), 0);
  // Items the menu holds go with it.
  auto* kept = new TMenuItem(nullptr);
  menu.Items()->Add(kept);
  menu.Items()->Delete(0);
  EXPECT_EQ(menu.Items()->Count(), 0);
}

TEST(DateTimePicker, ShowsItsDateInThePictureCodes) {
  // Thursday 7 March 2024 at 19:05:09, so every code in the table below has both a date part and a
  // time part to show.
  const TDateTime d = EncodeDate(2024, 3, 7) + EncodeTime(19, 5, 9, 0);
  struct TCase {
    const char* Format;
    const char* Text;
  };
  const TCase cases[] = {
      {"yyyy-MM-dd", "2024-03-07"},
      {"d.M.yy", "7.3.24"},
      {"dddd, dd MMM yyyy", "Thursday, 07 Mar 2024"},
      {"MMMM d, yyyy", "March 7, 2024"},
      {"HH:mm:ss", "19:05:09"},
      {"hh:mm tt", "07:05 PM"},
      {"h:m:s t", "7:5:9 P"},
      {"'Date '''yyyy", "Date '2024"},
      {"yyy-ddddd", "yyy-ddddd"},  // runs that are no code stand as they are
  };
  for (const TCase& c : cases) EXPECT_EQ(TDateTimePicker::FormatPicture(c.Format, d), c.Text) << c.Format;
  TDateTimePicker picker;
  picker.SetDateTime(d);
  picker.SetFormat("yyyy-MM-dd");
  EXPECT_EQ(picker.Text(), "2024-03-07");
  // One field each for yyyy, MM and dd; the dashes are literals.
  EXPECT_EQ(picker.FieldCount(), 3);
  // SetDate replaces only the date, and the time of day is kept, as the check below shows.
  picker.SetDate(EncodeDate(1999, 12, 31));
  EXPECT_EQ(picker.Text(), "1999-12-31");
  EXPECT_NEAR(picker.Time(), EncodeTime(19, 5, 9, 0), 1e-9);
  // An empty format shows the short date of the settings; a format of literals alone has
  // no field to change.
  picker.SetFormat("");
  EXPECT_EQ(picker.Text(), "1999-12-31");
  picker.SetFormat("'no fields'");
  EXPECT_EQ(picker.Text(), "no fields");
  // With no field at all, Field reports -1.
  EXPECT_EQ(picker.Field(), -1);
}

TEST(DateTimePicker, KeysChangeTheFieldsAndEveryChangeFiresOnce) {
  TForm form;
  auto* picker = new TDateTimePicker(&form);
  picker->SetParent(&form);
  picker->SetBounds(10, 10, 180, 21);
  picker->SetFormat("yyyy-MM-dd");
  // January 31 is chosen so that moving to February has to clamp the day.
  picker->SetDateTime(EncodeDate(2024, 1, 31));
  int changes = 0;
  picker->OnChange = [&](TObject*) { ++changes; };
  THostDriver host(&form);
  picker->SetFocus();
  host.Press(VK_RIGHT);  // the month
  EXPECT_EQ(picker->Field(), 1);
  // 2024 is a leap year, so the day is clamped to 29.
  host.Press(VK_UP);  // February: the 31st becomes the 29th
  EXPECT_EQ(picker->Text(), "2024-02-29");
  host.Press(VK_DOWN);
  // Stepping down from January wraps to December without changing the year. The three month steps
  // give the three changes checked below.
  host.Press(VK_DOWN);  // January, then round to December of the same year
  EXPECT_EQ(picker->Text(), "2024-12-29");
  EXPECT_EQ(changes, 3);
  host.Press(VK_RIGHT);
  host.Type("05");  // typed digits fill the day
  EXPECT_EQ(picker->Text(), "2024-12-05");
  host.Press(VK_HOME);
  host.Type("1987");
  EXPECT_EQ(picker->Text(), "1987-12-05");
  // Home moved to the year field, and typing 1987 replaced the year.
  const int typed = changes;
  picker->SetDateTime(EncodeDate(2000, 1, 1));  // in code: no event
  EXPECT_EQ(changes, typed);
  // A click picks the field under the mouse: the year lies at the left.
  host.Click(14, 20);
  EXPECT_EQ(picker->Field(), 0);
}

TEST(ModalForms, AreAnsweredByScriptThroughTheirWidgets) {
  THooks hooks;
  TForm dialog;
  auto* name = new TEdit(&dialog);
  name->SetParent(&dialog);
  name->SetBounds(10, 10, 120, 21);
  auto* kind = new TComboBox(&dialog);
  kind->SetParent(&dialog);
  kind->SetBounds(10, 40, 120, 21);
  kind->SetStyle(csDropDownList);
  for (const char* s : {"one", "two", "three"}) kind->Items()->Add(s);
  auto* ok = new TSpeedButton(&dialog);
  ok->SetParent(&dialog);
  ok->SetBounds(10, 80, 60, 25);
  ok->SetCaption("OK");
  ok->OnClick = [&](TObject*) { dialog.SetModalResult(mrOk); };
  // ShowModal calls this hook with the form, and the script drives it like a person. Clicking OK
  // sets the modal result, and ShowModal returns it.
  Application()->OnShowModal = [&](TCustomForm* form) {
    THostDriver person(form);
    // (20, 20) lies in the name edit at (10, 10).
    person.Click(20, 20);
    person.Type("Ada");
    person.Press(VK_TAB);
    // Each typed "t" moves to the next item starting with t: first "two", then round to "three".
    person.Type("t");
    person.Type("t");
    // (30, 90) lies in the OK button at (10, 80), whose handler sets mrOk.
    person.Click(30, 90);
  };
  EXPECT_EQ(dialog.ShowModal(), mrOk);
  EXPECT_EQ(name->Text(), "Ada");
  EXPECT_EQ(kind->Text(), "three");
  EXPECT_FALSE(dialog.Visible());
}

TEST(ColorDialog, IsAnsweredByScriptAndCancelledWithoutAHook) {
  THooks hooks;
  TColorDialog dialog;
  dialog.SetColor(clRed);
  // No OnShowModal hook is installed, so Execute reports a cancel and the colour stays red.
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.Color(), clRed);

  // Clicking a swatch and OK.
  Application()->OnShowModal = [&](TCustomForm* form) {
    EXPECT_EQ(form, dialog.Form());
    EXPECT_EQ(form->Caption(), "Color");
    auto* edit = static_cast<TEdit*>(form->FindComponent("RedEdit"));
    // clRed has a full red part, shown as 255 in the red edit.
    EXPECT_EQ(edit->Text(), "255");  // starts on the present colour
    auto* swatch = static_cast<TControl*>(form->FindComponent("Swatch13"));
    auto* ok = static_cast<TControl*>(form->FindComponent("OKButton"));
    THostDriver person(form);
    person.Click(swatch->Left() + 5, swatch->Top() + 5);
    person.Click(ok->Left() + 5, ok->Top() + 5);
  };
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.Color(), TColorDialog::BasicColor(13));
  // The dialog's form exists only while Execute runs.
  EXPECT_EQ(dialog.Form(), nullptr);

  // Typing the parts and Enter; a part that is no number refuses OK, and the person gives up.
  Application()->OnShowModal = [&](TCustomForm* form) {
    THostDriver person(form);
    person.Type("16");  // the red part has the focus, its text selected
    person.Press(VK_TAB);
    // A green part of "x" is no number, so the Enter below does not close with OK. The hook
    // returns, and Execute reports a cancel.
    person.Type("x");
    person.Press(VK_TAB);
    person.Type("48");
    person.Press(VK_RETURN, '\r');
  };
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.Color(), TColorDialog::BasicColor(13));
  Application()->OnShowModal = [&](TCustomForm* form) {
    THostDriver person(form);
    person.Type("16");
    person.Press(VK_TAB);
    person.Type("32");
    person.Press(VK_TAB);
    person.Type("48");
    person.Press(VK_RETURN, '\r');
  };
  EXPECT_TRUE(dialog.Execute());
  // Red takes the low byte, green the next and blue the third: 16 + 32*256 + 48*65536 = 3153936.
  EXPECT_EQ(dialog.Color(), static_cast<TColor>(16 | 32 << 8 | 48 << 16));
  // Esc cancels and keeps the colour.
  Application()->OnShowModal = [&](TCustomForm* form) {
    THostDriver person(form);
    person.Click(15, 15);
    person.Press(VK_ESCAPE, 27);
  };
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.Color(), static_cast<TColor>(16 | 32 << 8 | 48 << 16));
}

TEST(Widgets, PicturesOfEveryWidgetAreSaved) {
  // Pictures go into a platform_widgets folder under the test output directory, which is created
  // first if missing.
  const std::filesystem::path dir = std::filesystem::path(QEL_TEST_OUT_DIR) / "platform_widgets";
  std::filesystem::create_directories(dir);
  TForm form;
  form.SetBounds(0, 0, 460, 330);
  std::vector<std::pair<std::string, TControl*>> widgets;
  // Sets only the position; each widget keeps the size it already has.
  auto place = [&](const std::string& name, TControl* c, Integer x, Integer y) {
    c->SetParent(&form);
    c->SetLeft(x);
    c->SetTop(y);
    widgets.push_back({name, c});
  };
  auto* edit = new TEdit(&form);
  edit->SetText("An edit");
  place("edit", edit, 10, 10);
  auto* password = new TEdit(&form);
  password->SetText("secret");
  password->SetPasswordChar('*');
  place("password", password, 10, 40);
  auto* memo = new TMemo(&form);
  memo->SetText("First line\nSecond line\nThird");
  place("memo", memo, 10, 70);
  auto* label = new TLabel(&form);
  label->SetCaption("A label");
  place("label", label, 10, 170);
  auto* panel = new TPanel(&form);
  panel->SetCaption("A panel");
  place("panel", panel, 10, 195);
  auto* button = new TSpeedButton(&form);
  button->SetCaption("Button");
  button->SetWidth(70);
  TBitmap glyph(12, 12);
  glyph.Canvas()->Brush()->SetColor(clGreen);
  glyph.Canvas()->Ellipse(1, 1, 11, 11);
  button->SetGlyph(&glyph);
  place("speedbutton", button, 10, 245);
  auto* combo = new TComboBox(&form);
  combo->SetStyle(csDropDownList);
  for (const char* s : {"alpha", "beta", "gamma"}) combo->Items()->Add(s);
  combo->SetItemIndex(1);
  place("combobox", combo, 220, 10);
  auto* picker = new TDateTimePicker(&form);
  picker->SetFormat("dddd, dd MMMM yyyy");
  picker->SetDateTime(EncodeDate(2024, 3, 7));
  place("datetimepicker", picker, 220, 40);
  auto* tree = new TTreeView(&form);
  // The size set here stays; place then moves the tree to (220, 70).
  tree->SetBounds(0, 0, 220, 150);
  TTreeNode* root = tree->Items()->Add(nullptr, "Root");
  TTreeNode* child = tree->Items()->AddChild(root, "Child one");
  tree->Items()->AddChild(child, "Grandchild");
  tree->Items()->AddChild(root, "Child two");
  tree->Items()->Add(nullptr, "Second root");
  tree->FullExpand();
  tree->SetSelected(child);
  place("treeview", tree, 220, 70);

  THostDriver host(&form);
  // Paints the whole form once before each widget is copied into its own bitmap at its own origin.
  host.Paint();
  for (auto& [name, c] : widgets) {
    TBitmap b(c->Width(), c->Height());
    c->PaintTo(b.Canvas(), 0, 0);
    TPngImage png;
    png.Assign(&b);
    png.SaveToFile((dir / (name + ".png")).string());
  }
  combo->SetFocus();
  // Drops the combo's list before the whole form is saved, so form.png shows it open.
  combo->SetDroppedDown(true);
  host.SaveToPng((dir / "form.png").string());
  TPopupMenu menu;
  for (const char* s : {"Copy", "Paste", "-", "Checked"}) {
    auto* m = new TMenuItem(&menu);
    m->SetCaption(s);
    menu.Items()->Add(m);
  }
  menu.Items()->Items(1)->SetEnabled(false);
  menu.Items()->Items(3)->SetChecked(true);
  menu.Items()->Items(0)->SetBitmap(&glyph);
  // Gives Copy an empty subitem.
  menu.Items()->Items(0)->Add(new TMenuItem(&menu));
  TBitmap picture;
  // picture starts empty; the test expects PaintItems to size it to hold all four rows, more than
  // 40 pixels high.
  menu.Items()->PaintItems(&picture);
  EXPECT_GT(picture.Height(), 40);
  // Ten pixels above the bottom lies the last row, the checked item.
  EXPECT_EQ(menu.Items()->ItemAtY(picture.Height() - 10), menu.Items()->Items(3));
  TPngImage png;
  png.Assign(&picture);
  png.SaveToFile((dir / "popupmenu.png").string());
  THooks hooks;
  // The hook saves the dialog's picture and answers nothing, so Execute reports a cancel.
  Application()->OnShowModal = [&](TCustomForm* f) { THostDriver(f).SaveToPng((dir / "colordialog.png").string()); };
  TColorDialog dialog;
  dialog.SetColor(clTeal);
  EXPECT_FALSE(dialog.Execute());
  for (const char* name : {"edit", "memo", "label", "panel", "speedbutton", "combobox", "datetimepicker", "treeview",
                           "form", "popupmenu", "colordialog"})
    EXPECT_TRUE(std::filesystem::exists(dir / (std::string(name) + ".png"))) << name;
}
