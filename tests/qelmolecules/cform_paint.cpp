// The formula control painted on a form through the headless host: where the ink of each
// symbol, raised mass number and lowered count lands, alignment, cutting, transparency,
// and a picture of several formulas saved under the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/plat_controls.h"
#include "platform/plat_math.h"
#include "qelmolecules/Qel_cform.h"

using namespace plat;
using Qel_cform::TMolForm;

namespace {

constexpr TColor Parent = clLime;
constexpr TColor Bkg = clYellow;
constexpr TColor Ink = clBlue;

// A form in the parent colour with one formula control at (10, 10), blue on yellow in a
// 12-point font.
struct FormulaForm {
  TForm form;
  TMolForm* mf;
  explicit FormulaForm(Integer Width = 200) {
    form.SetBounds(0, 0, Width + 40, 80);
    form.SetColor(Parent);
    mf = new TMolForm(&form);
    mf->SetParent(&form);
    mf->SetBounds(10, 10, Width, 28);
    mf->Font()->SetSize(12);
    mf->SetColorBkg(Bkg);
    mf->SetColorTxt(Ink);
  }
};

enum Place { Super, Normal, Sub };
struct Piece {
  std::string text;
  Place place;
};

// Where each piece is written on the control when left justified: from x = 1, raised
// mass numbers at the top in the small size, symbols a fifth of the height down, counts
// a quarter down plus the small size.
std::vector<TRect> Layout(TMolForm* mf, const std::vector<Piece>& pieces, Integer* End = nullptr) {
  TBitmap probe(1, 1);
  TCanvas* c = probe.Canvas();
  c->Font()->Assign(mf->Font());
  const Integer s = mf->Font()->Size();
  const auto t = static_cast<Integer>(Round(0.8 * s)) + 1;
  const Integer h = mf->Height();
  std::vector<TRect> rects;
  Integer x = 1;
  for (const Piece& p : pieces) {
    c->Font()->SetSize(p.place == Normal ? s : t);
    const Integer y = p.place == Super ? 0 : p.place == Normal ? h / 5 : h / 4 + t;
    const TSize e = c->TextExtent(p.text);
    rects.push_back({x, y, x + e.cx, y + e.cy});
    x += e.cx;
  }
  if (End) *End = x;
  return rects;
}

// The ink pixels of the control, in its own coordinates.
std::vector<TPoint> InkOf(THostDriver& d, TMolForm* mf, TColor Color = Ink) {
  d.Paint();
  std::vector<TPoint> ink;
  for (Integer y = 0; y < mf->Height(); ++y)
    for (Integer x = 0; x < mf->Width(); ++x)
      if (d.Pixel(mf->Left() + x, mf->Top() + y) == Color) ink.push_back({x, y});
  return ink;
}

TRect BoxOf(const std::vector<TPoint>& ink, const TRect& Within = {-1000, -1000, 1000, 1000}) {
  TRect box{1000, 1000, -1000, -1000};
  for (const TPoint& p : ink) {
    if (p.X < Within.Left || p.X >= Within.Right || p.Y < Within.Top || p.Y >= Within.Bottom) continue;
    box = {std::min(box.Left, p.X), std::min(box.Top, p.Y), std::max(box.Right, p.X + 1),
           std::max(box.Bottom, p.Y + 1)};
  }
  return box;
}

bool Inside(const TPoint& p, const TRect& r) {
  return p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom;
}

// Every ink pixel lies in one of the pieces' rectangles (moved by Dx) and, with
// AllInked, every piece shows ink.
void ExpectInkInPieces(const std::vector<TPoint>& ink, const std::vector<TRect>& rects, Integer Dx = 0,
                       bool AllInked = true) {
  std::vector<TRect> moved;
  for (const TRect& r : rects) moved.push_back({r.Left + Dx, r.Top, r.Right + Dx, r.Bottom});
  for (const TPoint& p : ink)
    EXPECT_TRUE(std::any_of(moved.begin(), moved.end(), [&](const TRect& r) { return Inside(p, r); }))
        << "stray ink at " << p.X << "," << p.Y;
  for (size_t k = 0; AllInked && k < moved.size(); ++k)
    EXPECT_TRUE(std::any_of(ink.begin(), ink.end(), [&](const TPoint& p) { return Inside(p, moved[k]); }))
        << "no ink in piece " << k;
}

}  // namespace

TEST(MolFormPaint, MassNumbersAreRaisedAndCountsLowered) {
  FormulaForm f;
  THostDriver d(&f.form);
  f.mf->SetAlignment(taLeftJustify);
  f.mf->SetMolFormula("13C H4");
  d.Paint();

  // The height fits twice a capital M of the small size.
  TBitmap probe(1, 1);
  probe.Canvas()->Font()->Assign(f.mf->Font());
  probe.Canvas()->Font()->SetSize(static_cast<Integer>(Round(0.8 * 12)) + 1);
  EXPECT_EQ(f.mf->Height(), 2 * probe.Canvas()->TextHeight("M"));

  const std::vector<Piece> pieces{{"13", Super}, {"C", Normal}, {"H", Normal}, {"4", Sub}};
  const std::vector<TRect> rects = Layout(f.mf, pieces);
  const std::vector<TPoint> ink = InkOf(d, f.mf);
  ExpectInkInPieces(ink, rects);
  const TRect mass = BoxOf(ink, rects[0]), carbon = BoxOf(ink, rects[1]), hydrogen = BoxOf(ink, rects[2]),
              count = BoxOf(ink, rects[3]);
  EXPECT_LT(mass.Top, carbon.Top);
  EXPECT_LT(mass.Bottom, carbon.Bottom);
  EXPECT_GT(count.Bottom, hydrogen.Bottom);
  EXPECT_GT(count.Top, hydrogen.Top);

  // The control shows only its two colours; the form around it keeps its own.
  for (Integer y = 0; y < f.mf->Height(); ++y)
    for (Integer x = 0; x < f.mf->Width(); ++x) {
      const TColor c = d.Pixel(10 + x, 10 + y);
      ASSERT_TRUE(c == Bkg || c == Ink) << x << "," << y;
    }
  EXPECT_EQ(d.Pixel(9, 9), Parent);
  EXPECT_EQ(d.Pixel(10 + f.mf->Width(), 10), Parent);

  // A new text colour is painted at once, without waiting for the host.
  f.mf->SetColorTxt(clRed);
  EXPECT_EQ(InkOf(d, f.mf, clRed).size(), ink.size());
  EXPECT_TRUE(InkOf(d, f.mf, Ink).empty());
}

TEST(MolFormPaint, DeuteriumMassNumbersAndTextFollowTheSettings) {
  const struct {
    const char* formula;
    Qel_cform::TIsotVisib vis;
    bool deuterium;
    bool asText;
    std::vector<Piece> pieces;
  } cases[] = {
      {"D2O", Qel_cform::ivSpecial, true, false, {{"D", Normal}, {"2", Sub}, {"O", Normal}}},
      {"D2O", Qel_cform::ivSpecial, false, false, {{"2", Super}, {"H", Normal}, {"2", Sub}, {"O", Normal}}},
      {"H2O",
       Qel_cform::ivAlways,
       true,
       false,
       {{"1", Super}, {"H", Normal}, {"2", Sub}, {"16", Super}, {"O", Normal}}},
      {"13C", Qel_cform::ivNone, true, false, {{"C", Normal}}},
      {"Ca(O H)", Qel_cform::ivSpecial, true, false, {{"Ca", Normal}}},  // parts of count 0 are not drawn
      {"H2O", Qel_cform::ivSpecial, true, true, {{"H2O", Normal}}},      // the text as entered
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.formula);
    FormulaForm f;
    THostDriver d(&f.form);
    f.mf->SetAlignment(taLeftJustify);
    f.mf->SetIsotopeVis(c.vis);
    f.mf->SetUseDeuterium(c.deuterium);
    f.mf->SetShowAsText(c.asText);
    f.mf->SetMolFormula(c.formula);
    d.Paint();
    ExpectInkInPieces(InkOf(d, f.mf), Layout(f.mf, c.pieces));
  }
}

TEST(MolFormPaint, AlignmentPlacesTheFormulaAndCutsWhatDoesNotFit) {
  const std::vector<Piece> pieces{{"C", Normal}, {"2", Sub}, {"H", Normal}, {"6", Sub}, {"O", Normal}};
  FormulaForm f;
  THostDriver d(&f.form);
  f.mf->SetMolFormula("C2 H6 O");
  f.mf->SetAlignment(taLeftJustify);
  d.Paint();
  Integer x = 0;
  const std::vector<TRect> rects = Layout(f.mf, pieces, &x);
  const Integer w = f.mf->Width();
  const TRect left = BoxOf(InkOf(d, f.mf));
  ExpectInkInPieces(InkOf(d, f.mf), rects);

  // Right: the text ends at the right edge; centred: equal margins. The text's x - 1
  // columns fill a destination of x columns there, so a column may repeat.
  f.mf->SetAlignment(taRightJustify);
  const TRect right = BoxOf(InkOf(d, f.mf));
  EXPECT_NEAR(right.Left - left.Left, w - x - 1, 1);
  EXPECT_NEAR(right.Right - left.Right, w - x, 1);
  EXPECT_LE(right.Right, w);
  f.mf->SetAlignment(taCenter);
  const TRect centre = BoxOf(InkOf(d, f.mf));
  EXPECT_NEAR(centre.Left - left.Left, (w - x) / 2 - 1, 1);
  EXPECT_NEAR(centre.Right - left.Right, (w - x) / 2, 1);

  // Too narrow: right justified shows the end of the formula, centred its middle, left its
  // start; nothing reaches past the control.
  f.mf->SetWidth(x / 2);
  const Integer narrow = x / 2;
  f.mf->SetAlignment(taRightJustify);
  const std::vector<TPoint> tail = InkOf(d, f.mf);
  // The pieces move left by the cut x - narrow; the last one, "O", ends at the edge.
  ExpectInkInPieces(tail, rects, -(x - narrow), false);
  EXPECT_GT(BoxOf(tail, {rects.back().Left - (x - narrow), 0, narrow, 100}).Right, 0);
  EXPECT_LE(BoxOf(tail).Right, narrow);
  f.mf->SetAlignment(taCenter);
  EXPECT_LE(BoxOf(InkOf(d, f.mf)).Right, narrow);
  EXPECT_FALSE(InkOf(d, f.mf).empty());
  f.mf->SetAlignment(taLeftJustify);
  EXPECT_EQ(BoxOf(InkOf(d, f.mf)).Left, left.Left);
}

TEST(MolFormPaint, TransparentControlsShowTheParentAroundTheLetters) {
  FormulaForm f;
  THostDriver d(&f.form);
  f.mf->SetMolFormula("C6 H12 O6");
  f.mf->SetTransparent(true);
  d.Paint();
  size_t ink = 0;
  for (Integer y = 0; y < f.mf->Height(); ++y)
    for (Integer x = 0; x < f.mf->Width(); ++x) {
      const TColor c = d.Pixel(10 + x, 10 + y);
      ASSERT_TRUE(c == Parent || c == Ink) << x << "," << y;
      ink += c == Ink;
    }
  EXPECT_GT(ink, 20u);

  // A new colour is painted at once, the parent still showing around the letters.
  f.mf->SetColorTxt(clRed);
  d.Paint();
  EXPECT_EQ(InkOf(d, f.mf, clRed).size(), ink);
  EXPECT_EQ(InkOf(d, f.mf, Ink).size(), 0u);

  // Opaque again: the background colour comes back at once.
  f.mf->SetTransparent(false);
  EXPECT_EQ(d.Pixel(10, 10), Bkg);
  EXPECT_EQ(InkOf(d, f.mf, clRed).size(), ink);
}

TEST(MolFormPaint, HiddenControlsDrawNothing) {
  FormulaForm f;
  THostDriver d(&f.form);
  f.mf->SetVisible(false);
  f.mf->SetMolFormula("U F6");
  f.mf->ShowIt();
  d.Paint();
  for (Integer y = 0; y < 28; ++y)
    for (Integer x = 0; x < f.mf->Width(); ++x) ASSERT_EQ(d.Pixel(10 + x, 10 + y), Parent);
}

TEST(MolFormPaint, APictureOfSeveralFormulasIsSaved) {
  TForm form;
  form.SetBounds(0, 0, 260, 250);
  form.SetColor(clWhite);
  const struct {
    const char* formula;
    bool transparent;
    Qel_cform::TIsotVisib vis;
  } rows[] = {{"H2O", false, Qel_cform::ivSpecial},      {"D2O", false, Qel_cform::ivSpecial},
              {"13C H4", false, Qel_cform::ivSpecial},   {"Ca(O H)2", false, Qel_cform::ivAlways},
              {"C6 H12 O6", true, Qel_cform::ivSpecial}, {"(C H2)200", true, Qel_cform::ivSpecial}};
  Integer top = 5;
  std::vector<TMolForm*> controls;
  for (const auto& r : rows) {
    auto* mf = new TMolForm(&form);
    mf->SetParent(&form);
    mf->SetBounds(10, top, 240, 30);
    mf->Font()->SetSize(14);
    mf->SetColorBkg(clCream);
    mf->SetColorTxt(clNavy);
    mf->SetIsotopeVis(r.vis);
    mf->SetTransparent(r.transparent);
    mf->SetMolFormula(r.formula);
    controls.push_back(mf);
    top += 40;
  }
  THostDriver d(&form);
  d.Paint();
  for (TMolForm* mf : controls) EXPECT_FALSE(InkOf(d, mf, clNavy).empty());
  std::filesystem::create_directories(QEL_TEST_OUT_DIR);
  const std::string path = std::string(QEL_TEST_OUT_DIR) + "/molecular_formulas.png";
  d.SaveToPng(path);
  EXPECT_GT(std::filesystem::file_size(path), 0u);
}

TEST(MolFormPaint, TinyAndHugeFontsAndEmptyControlsPaintWithoutHarm) {
  for (Integer size : {0, 1, 96}) {
    SCOPED_TRACE(size);
    FormulaForm f;
    THostDriver d(&f.form);
    f.mf->Font()->SetSize(size);
    f.mf->SetMolFormula("C6 H12 O6");
    d.Paint();
    EXPECT_GE(f.mf->Height(), 0);
    f.mf->SetWidth(0);
    f.mf->ShowIt();
    d.Paint();
  }
}
