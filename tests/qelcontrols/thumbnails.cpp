// The thumbnail grid driven through the host: layout, scrolling, the paint's requests,
// scaled pictures, hovering and selecting.
#include <gtest/gtest.h>

#include "platform/plat_controls.h"
#include "qelcontrols/Qel_thumbnails.h"

using namespace plat;
using namespace Qel_thumbnails;

namespace {

// A form holding a thumbnail grid at (0, 0) of the given size.
struct ThumbForm {
  TForm form;
  TThumbnails* t;
  explicit ThumbForm(int w = 260, int h = 400) {
    form.SetBounds(0, 0, w + 20, h + 20);
    form.SetColor(clWhite);
    t = new TThumbnails(&form);
    t->SetParent(&form);
    t->SetBounds(0, 0, w, h);
  }
};

void Fill(TBitmap* b, int w, int h, TColor c) {
  b->SetSize(w, h);
  b->Canvas()->Brush()->SetColor(c);
  b->Canvas()->FillRect({0, 0, w, h});
}

}  // namespace

TEST(Thumbnails, DefaultLayoutAndEmptySlides) {
  ThumbForm f;
  std::vector<int> requested;
  f.t->OnImageRequest = [&](TObject*, int32_t id, TImageRequestProcessing& how, int32_t& mark, TBitmap*) {
    requested.push_back(id);
    EXPECT_EQ(how, irpShowEmpty);
    EXPECT_EQ(mark, -1);
  };
  THostDriver d(&f.form);
  d.SaveToPng(std::string(QEL_TEST_OUT_DIR) + "/thumbnails_default.png");
  EXPECT_EQ(f.t->NumSlidesHoriz(), 1);
  EXPECT_EQ(f.t->NumSlidesVert(), 3);
  EXPECT_EQ(requested, (std::vector<int>{1, 2, 3}));
  int x = 0, y = 0;
  f.t->CalcSlidePos(2, x, y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 136 + 12);
  // Slide 1's box (10, 12) .. (144, 146): raised frame, silver cover, white box.
  EXPECT_EQ(d.Pixel(10, 20), clWhite);
  EXPECT_EQ(d.Pixel(14, 20), 0xC0C0C0);
  EXPECT_EQ(d.Pixel(30, 50), clWhite);  // the white box (17, 39) .. (136, 118)
  EXPECT_EQ(d.Pixel(9, 20), ColorToRGB(clBtnFace));
  EXPECT_EQ(f.t->CalcSlideIndex(10, 12), 1);
  EXPECT_EQ(f.t->CalcSlideIndex(144, 146), 1);
  EXPECT_EQ(f.t->CalcSlideIndex(145, 50), 0);
  EXPECT_EQ(f.t->CalcSlideIndex(50, 147), 0);
  EXPECT_EQ(f.t->CalcSlideIndex(50, 149), 2);
  EXPECT_EQ(f.t->FirstSelectedSlide(), 0);
}

TEST(Thumbnails, ScrollPositionAlignsToTheRows) {
  ThumbForm f(300, 400);
  THostDriver d(&f.form);
  EXPECT_EQ(f.t->NumSlidesHoriz(), 2);
  f.t->SetFirstThumbIx(4);
  EXPECT_DOUBLE_EQ(f.t->FirstThumbIdx(), 3.5);
  f.t->SetFirstThumbIx(1000);
  EXPECT_DOUBLE_EQ(f.t->FirstThumbIdx(), 99.5);
  f.t->SetFirstThumbIx(-5);
  EXPECT_DOUBLE_EQ(f.t->FirstThumbIdx(), 1.0);
  // Half a row up: slides 3 and 4 are cut at the top, 5 and 6 start at y = 80.
  f.t->SetFirstThumbIx(4);
  d.Paint();
  d.SaveToPng(std::string(QEL_TEST_OUT_DIR) + "/thumbnails_scrolled.png");
  int x = 0, y = 0;
  f.t->CalcSlidePos(5, x, y);
  EXPECT_EQ(y, 136 + 2 - 68 + 10);
  f.t->CalcSlidePos(6, x, y);
  EXPECT_EQ(x, 146);
  EXPECT_EQ(f.t->CalcSlideIndex(30, 100), 5);
  EXPECT_EQ(f.t->CalcSlideIndex(160, 100), 6);
  EXPECT_EQ(f.t->CalcSlideIndex(30, 40), 3);
  EXPECT_EQ(f.t->CalcSlideIndex(30, 5), 0);
  // The strip at the top covers the partly scrolled slides.
  EXPECT_EQ(d.Pixel(30, 5), ColorToRGB(clBtnFace));
  EXPECT_EQ(d.Pixel(30, 60), 0xC0C0C0);
}

TEST(Thumbnails, HoverAndClickInAScrolledGrid) {
  ThumbForm f(300, 400);
  f.t->SetFocusLinewidth(2);
  THostDriver d(&f.form);
  d.Paint();
  f.t->SetFirstThumbIx(4);
  int focus = 0;
  std::vector<std::array<int, 3>> clicks;
  f.t->OnFocusChange = [&](TObject*) { ++focus; };
  f.t->OnImageClick = [&](TObject*, int x, int y, int id) { clicks.push_back({x, y, id}); };
  d.MouseMove(30, 100);
  EXPECT_EQ(f.t->FocusedSlide(), 5);
  EXPECT_EQ(focus, 1);
  d.Paint();
  // Slide 5's box at (10, 80): the focus frame's two rings at (12, 82) and (13, 83).
  EXPECT_EQ(d.Pixel(12, 100), clBlue);
  EXPECT_EQ(d.Pixel(13, 100), clBlue);
  EXPECT_EQ(d.Pixel(14, 100), 0xC0C0C0);
  d.MouseMove(160, 100);
  EXPECT_EQ(f.t->FocusedSlide(), 6);
  d.Paint();
  EXPECT_EQ(d.Pixel(12, 100), 0xC0C0C0);
  EXPECT_EQ(d.Pixel(148, 100), clBlue);
  d.SaveToPng(std::string(QEL_TEST_OUT_DIR) + "/thumbnails_hover.png");
  d.Click(160, 100);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0], (std::array<int, 3>{160, 100, 6}));
  EXPECT_TRUE(f.t->SlideSelected(6));
  EXPECT_EQ(f.t->NumSlidesSelected(), 1);
  d.MouseMove(290, 390);
  d.Paint();
  EXPECT_EQ(d.Pixel(160, 100), clNavy);  // the selected slide's cover
  // A click between slides clears the selection and reports slide 0.
  d.Click(145, 100);
  EXPECT_EQ(clicks.back()[2], 0);
  EXPECT_EQ(f.t->NumSlidesSelected(), 0);
  EXPECT_EQ(f.t->FirstSelectedSlide(), 0);
  // Multiple selection toggles the clicked slide and keeps the others.
  f.t->SetSlideSelectMode(ssmMultiple);
  d.Click(30, 100);
  d.Click(160, 100);
  EXPECT_EQ(f.t->NumSlidesSelected(), 2);
  d.Click(30, 100);
  EXPECT_EQ(f.t->NumSlidesSelected(), 1);
  EXPECT_EQ(f.t->FirstSelectedSlide(), 6);
  f.t->SetSlideSelectMode(ssmDisabled);
  EXPECT_EQ(f.t->NumSlidesSelected(), 0);
  d.Click(30, 100);
  EXPECT_EQ(f.t->NumSlidesSelected(), 0);
  // Double clicks, and releases at (-1, -1) ignored.
  int dbl = 0;
  f.t->OnImageDblClick = [&](TObject*, int, int, int id) { dbl = id; };
  d.DoubleClick(30, 100);
  EXPECT_EQ(dbl, 5);
  const size_t n = clicks.size();
  f.t->Perform(WM_LBUTTONUP, 0, MakeLParam(-1, -1));
  f.t->Perform(WM_LBUTTONDBLCLK, 0, MakeLParam(-1, -1));
  EXPECT_EQ(clicks.size(), n);
  EXPECT_EQ(dbl, 5);
}

TEST(Thumbnails, PicturesAreScaledIntoTheSlide) {
  ThumbForm f;
  f.t->SetMax(3);
  f.t->OnImageRequest = [&](TObject*, int32_t id, TImageRequestProcessing& how, int32_t& mark, TBitmap* img) {
    how = irpShowSlide;
    if (id == 1) Fill(img, 40, 20, clRed);   // wide: 120 x 60, centred vertically
    if (id == 2) Fill(img, 30, 60, clLime);  // tall: 60 x 120, centred horizontally
    if (id == 3) mark = 3;                   // no new picture: the last one again
  };
  THostDriver d(&f.form);
  d.SaveToPng(std::string(QEL_TEST_OUT_DIR) + "/thumbnails_pictures.png");
  // Slide 1: image square (17, 19) .. (136, 138); picture rows 49 .. 108.
  EXPECT_EQ(d.Pixel(60, 80), clRed);
  EXPECT_EQ(d.Pixel(60, 45), 0xC0C0C0);
  EXPECT_EQ(d.Pixel(60, 112), 0xC0C0C0);
  // Slide 2 (y0 = 148): picture columns 47 .. 106.
  EXPECT_EQ(d.Pixel(70, 220), clLime);
  EXPECT_EQ(d.Pixel(40, 220), 0xC0C0C0);
  EXPECT_EQ(d.Pixel(110, 220), 0xC0C0C0);
  // Slide 3 (y0 = 284) shows slide 2's picture and its mark.
  EXPECT_EQ(d.Pixel(70, 360), clLime);
}

TEST(Thumbnails, AntiAliasSmoothsTheScaledPicture) {
  for (bool smooth : {false, true}) {
    ThumbForm f;
    f.t->SetMax(1);
    f.t->SetAntiAlias(smooth);
    f.t->OnImageRequest = [&](TObject*, int32_t, TImageRequestProcessing& how, int32_t&, TBitmap* img) {
      how = irpShowSlide;
      img->SetSize(7, 7);  // cell borders fall inside the scaled pixels
      for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) img->Canvas()->SetPixels(x, y, (x + y) % 2 ? clWhite : clBlack);
    };
    THostDriver d(&f.form);
    int mixed = 0;
    for (int y = 22; y < 136; ++y)
      for (int x = 20; x < 134; ++x) {
        const TColor c = d.Pixel(x, y);
        mixed += c != clBlack && c != clWhite;
      }
    if (smooth) {
      d.SaveToPng(std::string(QEL_TEST_OUT_DIR) + "/thumbnails_antialias.png");
      EXPECT_GT(mixed, 0);
    } else {
      EXPECT_EQ(mixed, 0);
    }
  }
}

TEST(Thumbnails, NothingShownStillMarksAndRenders) {
  ThumbForm f;
  f.t->SetMax(2);
  std::vector<std::pair<int, TPoint>> rendered;
  f.t->OnImageRequest = [&](TObject*, int32_t id, TImageRequestProcessing& how, int32_t& mark, TBitmap*) {
    if (id == 1) how = irpShowNothing, mark = 5;
    if (id == 2) how = irpShowFrameOnly;
  };
  f.t->OnSlideRendered = [&](TObject*, TCanvas* cv, int x, int y, int id) {
    EXPECT_NE(cv, nullptr);
    rendered.push_back({id, {x, y}});
  };
  THostDriver d(&f.form);
  d.SaveToPng(std::string(QEL_TEST_OUT_DIR) + "/thumbnails_nothing.png");
  ASSERT_EQ(rendered.size(), 2u);
  EXPECT_EQ(rendered[0], (std::pair<int, TPoint>{1, {10, 12}}));
  EXPECT_EQ(d.Pixel(100, 100), ColorToRGB(clBtnFace));  // slide 1 left in the background
  int marked = 0;
  for (int y = 12; y < 36; ++y)
    for (int x = 10; x < 34; ++x) marked += d.Pixel(x, y) == clBlack;
  EXPECT_GT(marked, 0);
  EXPECT_EQ(d.Pixel(60, 200), 0xC0C0C0);  // slide 2: frame and cover only
}

TEST(Thumbnails, APaintFromInsideAPaintReturnsAtOnce) {
  ThumbForm f;
  int requests = 0, first = 0, last = 0;
  f.t->OnFirstImageRequest = [&](TObject*) { ++first; };
  f.t->OnLastImageRequest = [&](TObject*) { ++last; };
  f.t->OnImageRequest = [&](TObject*, int32_t, TImageRequestProcessing&, int32_t&, TBitmap*) {
    ++requests;
    f.t->Paint();
  };
  THostDriver d(&f.form);
  f.t->Invalidate();
  requests = first = last = 0;
  d.Paint();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 1);
  EXPECT_EQ(requests, 3);
  // The flag is cleared afterwards: a later paint runs.
  f.t->Paint();
  EXPECT_EQ(first, 2);
}

TEST(Thumbnails, RangeSelectionAndAssign) {
  TThumbnails t;
  t.SetSlideSize(10);
  EXPECT_EQ(t.SlideSize(), 50);
  t.SetSlideSize(1000);
  EXPECT_EQ(t.SlideSize(), 260);
  t.SetMax(-3);
  EXPECT_EQ(t.Max(), 1);
  t.SetMax(20);
  t.SetMin(5);
  EXPECT_EQ(t.FirstSelectedSlide(), 4);
  t.SetSlideSelected(7, true);
  t.SetSlideSelected(21, true);  // outside: ignored
  t.SetSlideSelected(4, true);
  EXPECT_FALSE(t.SlideSelected(21));
  EXPECT_EQ(t.NumSlidesSelected(), 1);
  EXPECT_EQ(t.FirstSelectedSlide(), 7);
  t.ResetAllSelections();
  EXPECT_EQ(t.NumSlidesSelected(), 0);
  // Min above Max: no slide at all.
  t.SetMin(30);
  EXPECT_EQ(t.CalcSlideIndex(50, 50), 0);
  t.SetSlideSelected(25, true);
  EXPECT_EQ(t.NumSlidesSelected(), 0);
  TThumbnails u;
  t.SetColorCover(clRed);
  t.SetColorMark(clLime);
  t.SetFocusLinewidth(20);
  EXPECT_EQ(t.FocusLinewidth(), 10);
  u.Assign(&t);
  EXPECT_EQ(u.Min(), 30);
  EXPECT_EQ(u.Max(), 20);
  EXPECT_EQ(u.ColorCover(), clRed);
  EXPECT_EQ(u.ColorMark(), clBlack);
  EXPECT_EQ(u.FocusLinewidth(), 10);
}
