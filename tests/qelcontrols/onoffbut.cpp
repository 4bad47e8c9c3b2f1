// The glyph button driven through the host: radio groups, where a click counts, speed
// mode, and the painted glyphs, captions and transparency.
#include <gtest/gtest.h>

#include "platform/plat_controls.h"
#include "qelcontrols/Qel_onoffbut.h"
#include "qelcontrols/internal/resources.h"

using namespace plat;
using namespace Qel_onoffbut;

namespace {

// A form of 300 x 60 with three buttons side by side, each 100 x 60 (glyph centred at
// (35, 21) for the default 30 x 18 glyphs).
struct ButtonForm {
  TForm form;
  TOnOffBut* b[3];
  ButtonForm() {
    form.SetBounds(0, 0, 300, 60);
    form.SetColor(clAqua);
    for (int i = 0; i < 3; ++i) {
      b[i] = new TOnOffBut(&form);
      b[i]->SetParent(&form);
      b[i]->SetBounds(100 * i, 0, 100, 60);
    }
  }
  // Clicks the middle of button i's glyph.
  void ClickGlyph(THostDriver& d, int i) { d.Click(100 * i + b[i]->LeftSpace() + 15, b[i]->TopSpace() + 9); }
};

// The glyph quadrant (qx, qy) of the sheet.
TColor SheetPixel(TBitmap& sheet, int qx, int qy, int x, int y) {
  return sheet.Canvas()->Pixels(qx * sheet.Width() / 2 + x, qy * sheet.Height() / 2 + y);
}

}  // namespace

TEST(OnOffBut, DefaultButton) {
  TOnOffBut b;
  EXPECT_EQ(b.ButtonStyle(), oobsColSlideLR);
  EXPECT_EQ(b.GlyphWidth(), 30);
  EXPECT_EQ(b.GlyphHeight(), 18);
  EXPECT_TRUE(b.OnOff());
  EXPECT_TRUE(b.Enabled());
  EXPECT_EQ(b.FrameStyle(), Qel_qelbase::fsLowered);
  EXPECT_EQ(b.Width(), 100);
  EXPECT_EQ(b.Height(), 50);
  EXPECT_EQ(b.LeftSpace(), 35);
  EXPECT_EQ(b.TopSpace(), 18);
}

TEST(OnOffBut, RadioGroupWithoutAllOff) {
  ButtonForm f;
  for (auto* b : f.b) b->SetAllowAllOff(false);
  for (auto* b : f.b) b->SetGroupIndex(1);
  THostDriver d(&f.form);
  // Each button announced itself on joining: only the last one stays on.
  EXPECT_FALSE(f.b[0]->OnOff());
  EXPECT_FALSE(f.b[1]->OnOff());
  EXPECT_TRUE(f.b[2]->OnOff());
  f.ClickGlyph(d, 0);
  EXPECT_TRUE(f.b[0]->OnOff());
  EXPECT_FALSE(f.b[1]->OnOff());
  EXPECT_FALSE(f.b[2]->OnOff());
  f.ClickGlyph(d, 0);  // the one that is on stays on
  EXPECT_TRUE(f.b[0]->OnOff());
  f.b[0]->SetOnOff(false);  // nor can code switch it off
  EXPECT_TRUE(f.b[0]->OnOff());
}

TEST(OnOffBut, RadioGroupWithAllOffHandsTheRuleToTheGroup) {
  ButtonForm f;
  for (auto* b : f.b) b->SetGroupIndex(1);
  f.b[1]->SetAllowAllOff(false);
  f.b[1]->SetAllowAllOff(true);  // announced to the group: every button takes it
  THostDriver d(&f.form);
  for (auto* b : f.b) EXPECT_TRUE(b->AllowAllOff());
  f.ClickGlyph(d, 2);  // the one that is on
  for (auto* b : f.b) EXPECT_FALSE(b->OnOff());
  f.ClickGlyph(d, 1);
  EXPECT_TRUE(f.b[1]->OnOff());
  EXPECT_FALSE(f.b[2]->OnOff());
  // Another group is left alone.
  f.b[0]->SetGroupIndex(2);
  f.b[0]->SetOnOff(true);
  EXPECT_TRUE(f.b[1]->OnOff());
}

TEST(OnOffBut, WhereAClickCountsForEachMouseAction) {
  struct Case {
    TOOButMouseAction action;
    int x, y;  // in the button, glyph pixels (36, 22) .. (65, 39) for LeftSpace 35, TopSpace 21
    bool toggles;
  };
  const Case cases[] = {
      {oomaFocused, 50, 30, true},  {oomaFocused, 64, 30, true},  {oomaFocused, 65, 30, false},
      {oomaFocused, 36, 30, true},  {oomaFocused, 35, 30, false}, {oomaFocused, 50, 38, true},
      {oomaFocused, 50, 39, false}, {oomaFocused, 50, 22, true},  {oomaFocused, 50, 21, false},
      {oomaFocused, 5, 5, false},   {oomaPlain, 5, 5, true},      {oomaPlain, 65, 30, true},
      {oomaNone, 50, 30, false},
  };
  for (const Case& c : cases) {
    ButtonForm f;
    THostDriver d(&f.form);
    ASSERT_EQ(f.b[0]->LeftSpace(), 35);
    ASSERT_EQ(f.b[0]->TopSpace(), 21);
    f.b[0]->SetMouseAction(c.action);
    int clicks = 0;
    f.b[0]->OnClick = [&](TObject*) { ++clicks; };
    d.Click(c.x, c.y);
    EXPECT_EQ(!f.b[0]->OnOff(), c.toggles) << c.action << " at " << c.x << "," << c.y;
    EXPECT_EQ(clicks, c.toggles ? 1 : 0) << c.action << " at " << c.x << "," << c.y;
    // The right button never counts.
    const bool before = f.b[0]->OnOff();
    d.Click(c.x, c.y, mbRight);
    EXPECT_EQ(f.b[0]->OnOff(), before);
  }
}

TEST(OnOffBut, SpeedButtonIsOnOnlyWhilePressed) {
  ButtonForm f;
  THostDriver d(&f.form);
  f.b[0]->SetMode(oobmSpeedBut);
  EXPECT_FALSE(f.b[0]->OnOff());
  int clicks = 0;
  f.b[0]->OnClick = [&](TObject*) { ++clicks; };
  d.MouseDown(mbLeft, 50, 30);
  EXPECT_TRUE(f.b[0]->OnOff());
  d.MouseUp(mbLeft, 50, 30);
  EXPECT_FALSE(f.b[0]->OnOff());
  EXPECT_EQ(clicks, 1);
}

TEST(OnOffBut, GlyphQuadrantsAreDrawnWithTheKeyColourShowingTheBackground) {
  ButtonForm f;
  f.b[0]->SetColorBackgnd(clYellow);
  THostDriver d(&f.form);
  TBitmap sheet;
  LoadBitmapResource(&sheet, qelcontrols_internal::ResourceModule, "COLSLIDELR");
  // (qx, qy) quadrant for: on enabled, off enabled, on disabled, off disabled.
  struct State {
    bool on, enabled;
    int qx, qy;
  };
  for (const State& s :
       {State{true, true, 0, 0}, State{false, true, 1, 0}, State{true, false, 0, 1}, State{false, false, 1, 1}}) {
    f.b[0]->SetOnOff(s.on);
    f.b[0]->SetEnabled(s.enabled);
    d.Paint();
    int keyed = 0;
    for (int y = 0; y < 18; ++y)
      for (int x = 0; x < 30; ++x) {
        const TColor src = SheetPixel(sheet, s.qx, s.qy, x, y);
        const TColor shown = d.Pixel(36 + x, 22 + y);
        if (src == GlyphKeyColor) {
          ++keyed;
          ASSERT_EQ(shown, clYellow) << x << "," << y;
        } else {
          ASSERT_EQ(shown, src) << x << "," << y;
        }
      }
    EXPECT_GT(keyed, 0);
  }
  d.SaveToPng(std::string(QEL_TEST_OUT_DIR) + "/onoffbut_glyphs.png");
}

TEST(OnOffBut, TransparentButtonShowsTheParent) {
  ButtonForm f;
  f.b[1]->SetTransparent(true);
  f.b[1]->SetFrameStyle(Qel_qelbase::fsNone);
  f.b[1]->SetTopText("Top");
  THostDriver d(&f.form);
  d.SaveToPng(std::string(QEL_TEST_OUT_DIR) + "/onoffbut_transparent.png");
  TBitmap sheet;
  LoadBitmapResource(&sheet, qelcontrols_internal::ResourceModule, "COLSLIDELR");
  EXPECT_EQ(d.Pixel(105, 55), clAqua);  // empty area
  int keyed = 0, text = 0;
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x < 30; ++x) {
      const TColor src = SheetPixel(sheet, 0, 0, x, y);
      const TColor shown = d.Pixel(136 + x, 22 + y);
      if (src == GlyphKeyColor) {
        ++keyed;
        ASSERT_EQ(shown, clAqua);
      } else {
        ASSERT_EQ(shown, src);
      }
    }
  EXPECT_GT(keyed, 0);
  for (int y = 0; y < 21; ++y)
    for (int x = 100; x < 200; ++x) text += d.Pixel(x, y) == clBlack;
  EXPECT_GT(text, 0);  // the caption, black on the parent
  // Toggling repaints over the parent, not over the old picture.
  d.Click(150, 30);
  d.Paint();
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x < 30; ++x) {
      const TColor src = SheetPixel(sheet, 1, 0, x, y);
      ASSERT_EQ(d.Pixel(136 + x, 22 + y), src == GlyphKeyColor ? clAqua : src);
    }
  // The opaque neighbour keeps its background.
  EXPECT_EQ(d.Pixel(5, 55), ColorToRGB(clBtnFace));
}

TEST(OnOffBut, DisabledCaptionsAreGreyWithAWhiteShadow) {
  ButtonForm f;
  f.b[0]->SetLeftText("Off");
  f.b[0]->SetEnabled(false);
  THostDriver d(&f.form);
  d.SaveToPng(std::string(QEL_TEST_OUT_DIR) + "/onoffbut_disabled.png");
  int grey = 0, white = 0, black = 0;
  for (int y = 3; y < 57; ++y)
    for (int x = 3; x < 34; ++x) {
      const TColor c = d.Pixel(x, y);
      grey += c == 0x808080;
      white += c == 0xFFFFFF;
      black += c == 0;
    }
  EXPECT_GT(grey, 0);
  EXPECT_GT(white, 0);
  EXPECT_EQ(black, 0);
}

TEST(OnOffBut, PlacementFollowsAutoCenterAndTheSize) {
  ButtonForm f;
  TOnOffBut& b = *f.b[0];
  b.SetLeftSpace(5);  // only re-centres
  EXPECT_EQ(b.LeftSpace(), 35);
  int resized = 0;
  b.OnResize = [&](TObject*) { ++resized; };
  b.SetBounds(0, 0, 80, 40);
  EXPECT_EQ(resized, 1);
  EXPECT_EQ(b.LeftSpace(), 25);  // the application's handler does not stop the centring
  EXPECT_EQ(b.TopSpace(), 11);
  b.SetAutoCenter(false);
  b.SetTopSpace(500);
  EXPECT_EQ(b.TopSpace(), 40);
  b.SetLeftSpace(-3);
  EXPECT_EQ(b.LeftSpace(), 25);
  b.SetLeftSpace(7);
  EXPECT_EQ(b.LeftSpace(), 7);
  b.SetAutoCenter(true);
  EXPECT_EQ(b.LeftSpace(), 25);
}

TEST(OnOffBut, AssignCopiesTheLookButNotTheGroup) {
  TOnOffBut a, b;
  a.SetButtonStyle(oobsCheckbox);
  a.SetOnOff(false);
  a.SetLeftText("L");
  a.SetBottomText("B");
  a.SetGroupIndex(3);
  a.SetColorBackgnd(clRed);
  b.Assign(&a);
  EXPECT_EQ(b.ButtonStyle(), oobsCheckbox);
  EXPECT_EQ(b.GlyphWidth(), 16);
  EXPECT_FALSE(b.OnOff());
  EXPECT_EQ(b.LeftText(), "L");
  EXPECT_EQ(b.BottomText(), "");
  EXPECT_EQ(b.GroupIndex(), 0);
  EXPECT_EQ(b.ColorBackgnd(), clRed);
}

TEST(OnOffBut, UserStyleDrawsItsOwnImages) {
  ButtonForm f;
  f.b[0]->SetButtonStyle(oobsUser);
  EXPECT_EQ(f.b[0]->GlyphWidth(), 20);
  THostDriver d(&f.form);
  // On and enabled: a circle, drawn black inside the glyph at (LeftSpace + 1, TopSpace + 1).
  const int gx = f.b[0]->LeftSpace() + 1, gy = f.b[0]->TopSpace() + 1;
  EXPECT_EQ(d.Pixel(gx + 10, gy + 5), clBlack);
  EXPECT_EQ(d.Pixel(gx + 10, gy + 10), clWhite);
  f.b[0]->SetOnOff(false);  // a cross
  d.Paint();
  EXPECT_EQ(d.Pixel(gx + 10, gy + 10), clBlack);
  EXPECT_EQ(d.Pixel(gx, gy), clBlack);
}
