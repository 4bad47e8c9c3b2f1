// The colour pickers driven through the host (the colour dialog answered by script),
// and the platform's colour names they use.
#include <gtest/gtest.h>

#include "platform/plat_controls.h"
#include "qelcontrols/Qel_colbut.h"
#include "qelcontrols/Qel_colsel.h"
#include "qelcore/Qel_qelcolors.h"

using namespace plat;
using namespace Qel_colsel;
using namespace Qel_colbut;
using Qel_qelcolors::PredefinedColors;

namespace {

// Clears the host's modal hook after a test.
struct ModalHook {
  // Clears the hook so that no later modal form is answered by a handler whose captured counter
  // has gone out of scope.
  ~ModalHook() { Application()->OnShowModal = nullptr; }
  // Answers the next colour dialogs by clicking basic swatch Index and OK.
  void PickSwatch(int Index, int* Shown = nullptr) {
    // The host calls this with each modal form; it counts through Shown when given, then clicks
    // the dialog's controls.
    Application()->OnShowModal = [Index, Shown](TCustomForm* form) {
      if (Shown) ++*Shown;
      // Finds the swatch by its component name built from the index, e.g. 13 gives "Swatch13".
      auto* swatch = static_cast<TControl*>(form->FindComponent("Swatch" + std::to_string(Index)));
      auto* ok = static_cast<TControl*>(form->FindComponent("OKButton"));
      // Drives the dialog form itself, clicking 5 pixels inside each control's top-left corner.
      THostDriver person(form);
      person.Click(swatch->Left() + 5, swatch->Top() + 5);
      person.Click(ok->Left() + 5, ok->Top() + 5);
    };
  }
};

// A 240 by 200 form owning a selector at (10, 10), 160 wide; the tests add 10 to x and y to reach
// points of the selector in form coordinates.
struct SelForm {
  TForm form;
  TColSel* sel;
  SelForm() {
    form.SetBounds(0, 0, 240, 200);
    sel = new TColSel(&form);
    sel->SetParent(&form);
    sel->SetBounds(10, 10, 160, 22);
  }
};

// Scans the first 47 table entries, the count the standard palette loads, from `from` and returns
// the first match or -1.
int IndexOf(TColor c, int from = 0) {
  for (int i = from; i < 47; ++i)
    if (PredefinedColors[i] == c) return i;
  return -1;
}

}  // namespace

// Known colours give their identifiers; others give "$" and eight upper-case hex digits, the top
// byte included, so 0xFF0000FF gives "$FF0000FF".
TEST(ColorToString, NamesKnownColoursAndWritesOthersInHex) {
  const std::pair<TColor, const char*> cases[] = {{clRed, "clRed"},
                                                  {clSilver, "clSilver"},
                                                  {clGray, "clGray"},
                                                  {clBtnFace, "clBtnFace"},
                                                  {clWindowText, "clWindowText"},
                                                  {clNone, "clNone"},
                                                  {clDefault, "clDefault"},
                                                  {clMoneyGreen, "clMoneyGreen"},
                                                  {0x123456, "$00123456"},
                                                  {static_cast<TColor>(0xFF0000FFu), "$FF0000FF"},
                                                  {0x0000FE, "$000000FE"}};
  for (const auto& [c, name] : cases) EXPECT_EQ(ColorToString(c), name);
  // Every colour of the pickers' table has a name.
  for (TColor c : PredefinedColors) EXPECT_NE(ColorToString(c)[0], '$') << c;
}

TEST(ColSel, ListIsFilledOnlyWhenAskedAndRunsBackwards) {
  TColSel sel;
  // Though NumColors reports 20, no items exist until a count is set.
  EXPECT_EQ(sel.Items()->Count(), 0);
  EXPECT_EQ(sel.Style(), csOwnerDrawFixed);
  EXPECT_EQ(sel.NumColors(), 20);
  EXPECT_EQ(sel.ColorBarWidth(), 30);
  // Counts of 0 and 48 are refused and leave 20.
  sel.SetNumColors(0);
  sel.SetNumColors(48);
  EXPECT_EQ(sel.NumColors(), 20);
  sel.SetNumColors(5);
  EXPECT_EQ(sel.Items()->Count(), 5);
  // Items run backwards: item 0 is named after table entry 4, item 4 after entry 0.
  EXPECT_EQ(sel.Items()->Strings(0), ColorToString(PredefinedColors[4]));
  EXPECT_EQ(sel.Items()->Strings(4), ColorToString(PredefinedColors[0]));
  EXPECT_EQ(sel.ItemIndex(), 0);
  EXPECT_EQ(sel.SelColor(), PredefinedColors[0]);
  EXPECT_EQ(sel.SelColorID(), ColorToString(PredefinedColors[0]));
  // Colors and ColorNames count from 1: entry 2 holds table colour 1, and 6, past the 5 entries,
  // gives 0, an empty name and no edit flag.
  EXPECT_EQ(sel.Colors(6), 0);
  EXPECT_EQ(sel.ColorNames(6), "");
  EXPECT_EQ(sel.ColorNames(2), ColorToString(PredefinedColors[1]));
  sel.SetColorEditAllowed(6, true);
  EXPECT_FALSE(sel.ColorEditAllowed(6));
  sel.SetAllColorEditFlags();
  EXPECT_TRUE(sel.ColorEditAllowed(5));
  sel.ResetAllColorEditFlags();
  EXPECT_FALSE(sel.ColorEditAllowed(5));
}

TEST(ColSel, SelColorSelectsByRgbOrOverwritesTheSelectedEntry) {
  TColSel sel;
  sel.LoadStandardPalette();
  EXPECT_EQ(sel.NumColors(), 47);
  // clBtnFace matches the first entry with the same RGB value.
  int expected = -1;
  // clBtnFace is compared by RGB, and SetSelColor selects the first entry whose RGB matches.
  for (int i = 0; i < 47 && expected < 0; ++i)
    if (ColorToRGB(PredefinedColors[i]) == ColorToRGB(clBtnFace)) expected = i;
  sel.SetSelColor(ColorToRGB(clBtnFace));
  EXPECT_EQ(sel.ItemIndex(), expected);
  EXPECT_EQ(sel.SelColor(), PredefinedColors[expected]);
  sel.SetNumColors(16);
  sel.SetSelColor(clRed);
  // With 16 entries the item index equals the table index of the colour.
  EXPECT_EQ(sel.ItemIndex(), IndexOf(clRed));
  // An unlisted colour replaces the selected entry, renamed (through the handler).
  sel.OnColorNameChange = [](TObject*, String& name) { name = "my " + name; };
  // 0x123456 is in no entry, so it overwrites the selected entry, numbered IndexOf(clRed) + 1 from
  // 1, and its name passes through OnColorNameChange.
  sel.SetSelColor(0x123456);
  EXPECT_EQ(sel.Colors(IndexOf(clRed) + 1), 0x123456);
  EXPECT_EQ(sel.SelColorID(), "my $00123456");
  // SetColors renames through the same handler.
  sel.SetColors(1, clLime);
  EXPECT_EQ(sel.ColorNames(1), "my clLime");
}

TEST(ColSel, PalettesTakeTheirSliceOfTheTable) {
  TColSel sel;
  sel.SetColorEditAllowed(3, true);
  // The system palette takes table entries 20 to 46 as its 27 entries; an edit flag set before
  // loading survives.
  sel.LoadWindowsSystemPalette();
  EXPECT_EQ(sel.NumColors(), 27);
  EXPECT_EQ(sel.Colors(1), PredefinedColors[20]);
  EXPECT_EQ(sel.Colors(27), PredefinedColors[46]);
  EXPECT_TRUE(sel.ColorEditAllowed(3));  // flags stay
  sel.LoadBasicVGAPalette();
  EXPECT_EQ(sel.NumColors(), 16);
  EXPECT_EQ(sel.Items()->Count(), 16);
  // The extended palette is the first 20 table entries, so entry 20 is table colour 19.
  sel.LoadExtendedPalette();
  EXPECT_EQ(sel.NumColors(), 20);
  EXPECT_EQ(sel.Colors(20), PredefinedColors[19]);
}

TEST(ColSel, FaceShowsTheBarAndTheEditSignInAContrastingColour) {
  SelForm f;
  f.sel->SetNumColors(16);
  f.sel->SetAllColorEditFlags();
  THostDriver d(&f.form);
  // The face's item rectangle starts at (2, 2) of the control: the bar is (5, 4) ..
  // (34, 19), the sign's left edge runs down column 2 + 5.
  f.sel->SetSelColor(clYellow);
  d.Paint();
  d.SaveToPng(std::string(QEL_TEST_OUT_DIR) + "/colsel_yellow.png");
  // Form point (30, 20) is control point (20, 10), inside the bar; (17, 20) is control x 7, on the
  // sign's left edge.
  EXPECT_EQ(d.Pixel(10 + 20, 10 + 10), clYellow);
  // The sign is black over light yellow and white over dark navy.
  EXPECT_EQ(d.Pixel(10 + 7, 10 + 10), clBlack);
  f.sel->SetSelColor(clNavy);
  d.Paint();
  EXPECT_EQ(d.Pixel(10 + 20, 10 + 10), clNavy);
  EXPECT_EQ(d.Pixel(10 + 7, 10 + 10), clWhite);
  // Not editable: no sign.
  f.sel->ResetAllColorEditFlags();
  d.Paint();
  // With no edit flags the sign column shows the bar colour.
  EXPECT_EQ(d.Pixel(10 + 7, 10 + 10), clNavy);
  // Disabled: silver and grey.
  f.sel->SetEnabled(false);
  d.Paint();
  d.SaveToPng(std::string(QEL_TEST_OUT_DIR) + "/colsel_disabled.png");
  // Disabled, the bar pixel is silver even though navy stays selected.
  EXPECT_EQ(d.Pixel(10 + 20, 10 + 10), 0xC0C0C0);
}

TEST(ColSel, DroppingDownOverTheBarEditsAnEditableColour) {
  ModalHook hook;
  SelForm f;
  f.sel->SetNumColors(20);
  f.sel->SetColorEditAllowed(1, true);
  int shown = 0, changed = 0;
  hook.PickSwatch(13, &shown);
  f.sel->OnChange = [&](TObject*) { ++changed; };
  f.sel->OnColorNameChange = [](TObject*, String& name) { name += "!"; };
  THostDriver d(&f.form);
  // Over the name column: a plain drop-down.
  d.MouseMove(10 + 80, 20);
  d.Click(10 + 80, 20);
  EXPECT_EQ(shown, 0);
  EXPECT_TRUE(f.sel->DroppedDown());
  d.Press(VK_ESCAPE);
  // Closes the list so the next click meets the closed face.
  f.sel->SetDroppedDown(false);
  // Over the bar column: the dialog edits entry 1.
  d.MouseMove(10 + 12, 20);
  d.Click(10 + 12, 20);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(changed, 1);
  const TColor picked = TColorDialog::BasicColor(13);
  EXPECT_EQ(f.sel->Colors(1), picked);
  // The new name is ColorToString of the picked colour's RGB, then the handler's "!".
  EXPECT_EQ(f.sel->ColorNames(1), ColorToString(ColorToRGB(picked)) + "!");
  f.sel->SetDroppedDown(false);
  // A colour that is not editable opens no dialog.
  f.sel->SetColorEditAllowed(1, false);
  d.MouseMove(10 + 12, 20);
  d.Click(10 + 12, 20);
  EXPECT_EQ(shown, 1);
  f.sel->SetDroppedDown(false);
  d.SaveToPng(std::string(QEL_TEST_OUT_DIR) + "/colsel_edited.png");
}

TEST(ColSel, ChoosingFromTheListSelectsTheEntryAtThatPosition) {
  SelForm f;
  f.sel->SetNumColors(10);
  THostDriver d(&f.form);
  d.Click(10 + 80, 20);
  ASSERT_TRUE(f.sel->DroppedDown());
  TCustomControl* list = f.sel->ListWindow();
  ASSERT_NE(list, nullptr);
  d.SaveToPng(std::string(QEL_TEST_OUT_DIR) + "/colsel_dropped.png");
  // The third row shows entry 3 (the drawing follows the position, not the item text).
  const TPoint at = list->ClientToScreen({40, 2 + 2 * f.sel->ItemHeight() + f.sel->ItemHeight() / 2});
  const TPoint formAt = f.form.ScreenToClient(at);
  // 20 pixels from the list's left edge lies the row's bar, which shows table colour 2.
  EXPECT_EQ(d.Pixel(formAt.X - 40 + 20, formAt.Y), ColorToRGB(PredefinedColors[2]));
  d.Click(formAt.X, formAt.Y);
  EXPECT_EQ(f.sel->SelColor(), PredefinedColors[2]);
}

TEST(ColorButton, LightensWhileHoveredAndRestoresOnLeave) {
  TForm form;
  form.SetBounds(0, 0, 200, 100);
  auto* b = new TColorButton(&form);
  b->SetParent(&form);
  b->SetBounds(20, 20, 60, 40);
  b->SetColor(clNavy);
  // ParentBackground is off, so the button paints its own colour.
  EXPECT_FALSE(b->ParentBackground());
  THostDriver d(&form);
  EXPECT_EQ(d.Pixel(50, 40), clNavy);
  d.MouseMove(50, 40);
  double h, s, l;
  Qel_qelcolors::ColorToHSL(clNavy, h, s, l);  // l = 0.25: lightened by 0.2
  const TColor lit = Qel_qelcolors::HSLtoColor(h, s, l + 0.2);
  EXPECT_EQ(b->Color(), lit);
  d.Paint();
  d.SaveToPng(std::string(QEL_TEST_OUT_DIR) + "/colorbutton_hover.png");
  EXPECT_EQ(d.Pixel(50, 40), ColorToRGB(lit));
  // Leaving restores the set colour.
  d.MouseMove(150, 80);
  EXPECT_EQ(b->Color(), clNavy);
  // A light colour moves halfway to white.
  b->SetColor(clSilver);
  d.MouseMove(50, 40);
  Qel_qelcolors::ColorToHSL(clSilver, h, s, l);
  EXPECT_EQ(b->Color(), Qel_qelcolors::HSLtoColor(h, s, (l + 1) / 2));
}

// No dialog is attached, so a click fires OnClick only; the hook's counter proves no modal form
// appeared.
TEST(ColorButton, ClickWithoutDialogOnlyFiresOnClick) {
  ModalHook hook;
  int shown = 0;
  hook.PickSwatch(0, &shown);
  TForm form;
  form.SetBounds(0, 0, 200, 100);
  auto* b = new TColorButton(&form);
  b->SetParent(&form);
  b->SetBounds(20, 20, 60, 40);
  int clicks = 0, changes = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  b->OnChange = [&](TObject*) { ++changes; };
  THostDriver d(&form);
  d.Click(50, 40);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(shown, 0);
}

TEST(ColorButton, PickedColourStaysAndSetsTheCaptionColour) {
  ModalHook hook;
  // A dark and a light basic colour.
  int dark = -1, light = -1;
  // Picks the first of the 48 basic colours with a gray value of at most 96 and the first above
  // 200.
  for (int i = 0; i < 48; ++i) {
    const int g = Qel_qelcolors::ColorToGray(TColorDialog::BasicColor(i));
    if (g <= 96 && dark < 0) dark = i;
    if (g > 200 && light < 0) light = i;
  }
  ASSERT_GE(dark, 0);
  ASSERT_GE(light, 0);
  TForm form;
  form.SetBounds(0, 0, 200, 100);
  auto* b = new TColorButton(&form);
  b->SetParent(&form);
  b->SetBounds(20, 20, 60, 40);
  b->SetCaption("Aa");
  TColorDialog dialog;
  b->SetColorDialog(&dialog);
  int changes = 0;
  b->OnChange = [&](TObject*) { ++changes; };
  THostDriver d(&form);
  hook.PickSwatch(dark);
  d.Click(50, 40);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(b->Color(), TColorDialog::BasicColor(dark));
  // The caption turns white on the dark colour and black on the light one.
  EXPECT_EQ(b->Font()->Color(), clWhite);
  d.MouseMove(150, 80);  // leaving keeps the picked colour
  EXPECT_EQ(b->Color(), TColorDialog::BasicColor(dark));
  hook.PickSwatch(light);
  d.Click(50, 40);
  EXPECT_EQ(b->Font()->Color(), clBlack);
  // With the parent's background, the caption takes clWindowText whatever colour is picked.
  b->SetParentBackground(true);
  d.Click(50, 40);
  EXPECT_EQ(b->Font()->Color(), clWindowText);
  d.SaveToPng(std::string(QEL_TEST_OUT_DIR) + "/colorbutton_picked.png");
}

// After the dialog is deleted the button reports no dialog, so it keeps no pointer to freed
// memory.
TEST(ColorButton, ForgetsAFreedDialog) {
  TColorButton b;
  auto* dialog = new TColorDialog;
  b.SetColorDialog(dialog);
  delete dialog;
  EXPECT_EQ(b.ColorDialog(), nullptr);
}
