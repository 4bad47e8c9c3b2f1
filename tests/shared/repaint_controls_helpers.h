// The desktop tests of what the window of a form shows while its controls change: a form
// with the library's self-drawn controls and some of the platform's widgets, whose states a
// timer changes ten times (values, captions, the dot matrix's scrolling) and a person's
// clicks change (the numeric entry box's spin button and gauge, an on/off button, a
// thumbnail, a mark). After each round the window's pixels, read back from the screen, must
// be the form's picture as it is then (the picture the form's controls painted, read on the
// main thread), and each control's picture must differ from the one it had at the start.
// The same for X11 and Wayland: only the person's reading and clicking differ.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/plat_controls.h"
#include "platform/plat_controls/internal/surface.h"
#include "qelcontrols/Qel_colsel.h"
#include "qelcontrols/Qel_gradfl.h"
#include "qelcontrols/Qel_marksel.h"
#include "qelcontrols/Qel_meter.h"
#include "qelcontrols/Qel_minical.h"
#include "qelcontrols/Qel_numio.h"
#include "qelcontrols/Qel_numlab.h"
#include "qelcontrols/Qel_onoffbut.h"
#include "qelcontrols/Qel_progbar.h"
#include "qelcontrols/Qel_rasterlab.h"
#include "qelcontrols/Qel_rotlab.h"
#include "qelcontrols/Qel_sevenseg.h"
#include "qelcontrols/Qel_thumbnails.h"
#include "tests/shared/picture_helpers.h"
#include "tests/shared/watch_helpers.h"

namespace repaint_helpers {

constexpr int Width = 900, Height = 600;
constexpr char Title[] = "Repaint controls test";

// What the person does on the screen, in the form's coordinates, and how it waits.
struct TActions {
  // The window's pixels as $00BBGGRR, Width x Height in rows (empty when they cannot be read).
  std::function<std::vector<uint32_t>()> Read;
  std::function<void(int X, int Y)> Click;
  // The pointer goes off the window (where nothing hovers, and the compositor draws no
  // pointer into the picture).
  std::function<void()> PointAway;
  // Waits until the condition holds, for the desktop tests' patience at most.
  std::function<bool(const std::function<bool()>&)> Wait;
};

// The form (the test's main form, titled Title) and what changes on it; made before the
// application's loop runs, on the main thread.
class TRepaintForm {
 public:
  explicit TRepaintForm(plat::TForm* Form) : FForm(Form), FWatch([this] { Tick(); }) {
    using namespace plat;
    Form->SetCaption(Title);
    Form->SetBounds(0, 0, Width, Height);
    Form->SetColor(clBtnFace);
    const auto place = [&](auto* Control, const char* Name, int Left, int Top, int W, int H) {
      Control->SetParent(Form);
      Control->SetBounds(Left, Top, W, H);
      FParts.push_back({Name, Control});
      return Control;
    };
    FBar = place(new Qel_progbar::TProgBar(Form), "progress bar", 10, 10, 300, 28);
    FNumLab = place(new Qel_numlab::TNumLab(Form), "numeric label", 320, 10, 150, 24);
    FNumIO = place(new Qel_numio::TNumIO(Form), "numeric edit", 480, 10, 120, 24);
    FLabel = place(new TLabel(Form), "label", 620, 10, 120, 20);
    FLabel->SetCaption("Step 0");
    FEdit = place(new TEdit(Form), "edit", 750, 10, 120, 21);
    FMeter = place(new Qel_meter::TMeter(Form), "meter", 10, 50, 200, 150);
    FMeter->SetMeterMaxValue(100);
    FSeg = place(new Qel_sevenseg::TSevenSeg(Form), "seven-segment display", 220, 50, 216, 76);
    FSeg->SetNumDigits(6);
    FSeg->SetCaption("0");
    FRot = place(new Qel_rotlab::TRotLab(Form), "rotated label", 450, 50, 120, 120);
    FRot->SetCaption("rotated");
    FGrad = place(new Qel_gradfl::TGradFill(Form), "gradient", 580, 50, 160, 120);
    FPanel = place(new TPanel(Form), "panel", 750, 50, 120, 60);
    FPanel->SetCaption("Step 0");
    FDots = place(new Qel_rasterlab::TRasterLab(Form), "dot matrix", 10, 210, 420, 60);
    FDots->SetText("Dot matrix");
    FDots->SetScrollIncrement(4);
    FSel = place(new Qel_colsel::TColSel(Form), "colour selector", 450, 210, 150, 22);
    FSel->LoadExtendedPalette();
    FSel->SetSelColor(clTeal);
    FNio = place(new Qel_numio::TNumIO2(Form), "numeric entry box", 10, 290, 200, 40);
    FNio->SetHeight(40);
    FNio->SetButVisible(true);
    FNio->SetGaugeVisible(true);
    FNio->SetValue(290);
    FNio->ButtonPivots = {273.15, 300};
    for (int i = 0; i < 2; ++i) {
      FButtons[i] = place(new Qel_onoffbut::TOnOffBut(Form), i == 0 ? "on/off button 1" : "on/off button 2",
                          250 + 110 * i, 290, 100, 100);
      FButtons[i]->SetButtonStyle(Qel_onoffbut::oobsRadioBut);
      FButtons[i]->SetBottomText("Option " + std::to_string(i + 1));
      FButtons[i]->SetAllowAllOff(false);
      FButtons[i]->SetGroupIndex(1);
    }
    FButtons[1]->SetOnOff(true);
    FMarks = place(new Qel_marksel::TMarkSel(Form), "mark selector", 480, 290, 236, 160);
    FThumbs = place(new Qel_thumbnails::TThumbnails(Form), "thumbnails", 10, 400, 220, 190);
    FThumbs->SetSlideSize(60);
    FThumbs->SetMax(8);
    FThumbs->OnImageRequest = [](TObject*, int32_t Id, Qel_thumbnails::TImageRequestProcessing& How, int32_t&,
                                 TBitmap* Image) {
      How = Qel_thumbnails::irpShowSlide;
      Image->SetSize(40, 30);
      Image->Canvas()->Brush()->SetColor(RGB(static_cast<Byte>(30 * Id), 120, 200));
      Image->Canvas()->FillRect({0, 0, 40, 30});
    };
    FCal = place(new Qel_minical::TMiniCal(Form), "calendar", 250, 400, 300, 180);
    FCal->SetMarkToday(false);
    FCal->SetDate(EncodeDate(2024, 3, 1));
    // The control that keeps the focus: no caret blinks on the form.
    FFocus = new TButton(Form);
    FFocus->SetParent(Form);
    FFocus->SetBounds(750, 560, 100, 25);
    FFocus->SetCaption("Done");
    Form->SetActiveControl(FFocus);
  }
  TRepaintForm(const TRepaintForm&) = delete;
  TRepaintForm& operator=(const TRepaintForm&) = delete;

  // The person's part (on a thread of its own); what goes wrong goes to Fail.
  void Act(const TActions& S, const std::function<void(std::string)>& Fail) {
    S.PointAway();
    if (!Shows(S, "at first", Fail)) return;
    FPhase = 1;
    if (!S.Wait([&] { return FTimerDone.load(); })) return Fail("the timer did not change the controls ten times");
    Shows(S, "after the timer's changes", Fail);
    // The numeric entry box's down button goes to the pivot below 290, its gauge to the one
    // nearest its middle; "Option 1" switches on; a thumbnail and a mark are picked.
    const int spinX = 10 + FSpinX, spinY = 290 + FSpinY, gaugeX = 10 + FGaugeX, gaugeY = 290 + FGaugeY;
    S.Click(spinX, spinY);
    if (!S.Wait([&] { return FNioValue == 273.15; })) Fail("the spin button did not set 273.15");
    S.Click(gaugeX, gaugeY);
    if (!S.Wait([&] { return FNioValue == 300; })) Fail("the gauge did not set 300");
    S.Click(250 + 50, 290 + 50);
    if (!S.Wait([&] { return FOption1.load(); })) Fail("the click did not switch \"Option 1\" on");
    S.Click(10 + FSlideX + 20, 400 + FSlideY + 20);
    if (!S.Wait([&] { return FSlide == 2; })) Fail("the click did not select the thumbnail");
    S.Click(480 + 80, 290 + 60);
    if (!S.Wait([&] { return FMark != FFirstMark; })) Fail("the click did not pick a mark");
    S.PointAway();
    FPhase = 2;
    if (!S.Wait([&] { return FFocusBack.load(); })) return Fail("the focus did not go back to the button");
    Shows(S, "after the clicks", Fail);
  }

  // After the loop: every part's picture changed from the start (else the test shows
  // nothing of it).
  void ExpectEveryPartChanged() {
    std::lock_guard<std::mutex> lock(FLock);
    ASSERT_EQ(FInitial.size(), size_t{Width} * Height) << "the rounds never started";
    ASSERT_EQ(FLast.size(), FInitial.size());
    for (const auto& p : FParts)
      EXPECT_FALSE(SameIn(FInitial, FLast, p.Control->BoundsRect())) << "the " << p.Name << " looks as at the start";
  }

 private:
  struct TPart {
    std::string Name;
    plat::TControl* Control;
  };

  // The main thread's part, every 20 ms: the states for the person, the timer's changes (one
  // every 100 ms) and the pictures the person asks for.
  void Tick() {
    FNioValue = FNio->Value();
    FOption1 = FButtons[0]->OnOff();
    FSlide = FThumbs->FirstSelectedSlide();
    FMark = FMarks->Selected();
    int32_t x = 0, y = 0;
    FThumbs->CalcSlidePos(2, x, y);
    FSlideX = x;
    FSlideY = y;
    FSpinX = FNio->LeftSpace() + FNio->TextBoxWidth() + FNio->ButSpace() + FNio->ButWidth() / 2;
    FSpinY = FNio->ButHeight() * 3 / 4;
    FGaugeX = FNio->GaugeLeftMargin() + FNio->GaugeWidth() / 2;
    FGaugeY = FNio->Height() - 4;
    if (FPhase >= 1 && FStep == 0 && FInitial.empty()) {
      FFirstMark = FMarks->Selected();
      std::lock_guard<std::mutex> lock(FLock);
      FInitial = Picture();
      FDots->SetScrollMode(Qel_rasterlab::rdsmRight);
    }
    if (FPhase >= 1 && FStep < 10 && ++FTicks % 5 == 0) Change(++FStep);
    if (FPhase == 2 && !FFocusBack) {
      FFocus->SetFocus();
      FFocusBack = true;
    }
    if (FRequested > FTaken) {
      std::lock_guard<std::mutex> lock(FLock);
      FLast = Picture();
      FTaken = FRequested.load();
    }
  }

  // The timer's change K of 10.
  void Change(int K) {
    using namespace plat;
    const double v = 10.0 * K;
    FBar->SetValue(v);
    FMeter->SetValue(v);
    FNumLab->SetValue(v);
    FNumIO->SetValue(v);
    FSeg->SetCaption(std::to_string(10 * K));
    FRot->SetTextAngle(9 * K);
    FGrad->SetColorFirst(RGB(static_cast<Byte>(25 * K), 0, 0));
    FSel->SetSelColor(K % 2 != 0 ? clRed : clBlue);
    FCal->SetDay(1 + K);
    FLabel->SetCaption("Step " + std::to_string(K));
    FEdit->SetText("Step " + std::to_string(K));
    FPanel->SetCaption("Step " + std::to_string(K));
    if (K < 10) return;
    // The dot matrix stands still where it scrolled to.
    FDots->SetScrollInterval(1 << 30);
    FTimerDone = true;
  }

  // The form's picture as its controls painted it (what the window is to show).
  std::vector<uint32_t> Picture() {
    plat::ctl::TSurface* s = plat::ctl::TSurface::RootOf(FForm);
    s->Flush();
    return picture_helpers::Part(s->Bitmap, {0, 0, Width, Height});
  }

  // The form's picture now, taken on the main thread for the person.
  std::vector<uint32_t> PictureNow(const TActions& S) {
    const int asked = ++FRequested;
    if (!S.Wait([&] { return FTaken >= asked; })) return {};
    std::lock_guard<std::mutex> lock(FLock);
    return FLast;
  }

  static bool SameIn(const std::vector<uint32_t>& A, const std::vector<uint32_t>& B, const plat::TRect& R) {
    for (int y = R.Top; y < R.Bottom; ++y)
      for (int x = R.Left; x < R.Right; ++x)
        if (A[static_cast<size_t>(y) * Width + x] != B[static_cast<size_t>(y) * Width + x]) return false;
    return true;
  }

  // Waits until the window shows the form's picture; when it never does, fails naming the
  // parts whose pixels differ.
  bool Shows(const TActions& S, const std::string& When, const std::function<void(std::string)>& Fail) {
    std::vector<uint32_t> screen, picture;
    if (S.Wait([&] {
          picture = PictureNow(S);
          screen = S.Read();
          return !picture.empty() && screen == picture;
        }))
      return true;
    if (picture.empty() || screen.size() != picture.size()) {
      Fail("the window's pixels could not be read " + When);
      return false;
    }
    std::string parts;
    for (const auto& p : FParts)
      if (!SameIn(screen, picture, p.Control->BoundsRect())) parts += (parts.empty() ? "" : ", ") + p.Name;
    Fail("the window does not show the form's picture " + When + ": it differs in " +
         (parts.empty() ? std::string("no control") : parts));
    return false;
  }

  plat::TForm* FForm;
  std::vector<TPart> FParts;
  Qel_progbar::TProgBar* FBar;
  Qel_numlab::TNumLab* FNumLab;
  Qel_numio::TNumIO* FNumIO;
  plat::TLabel* FLabel;
  plat::TEdit* FEdit;
  Qel_meter::TMeter* FMeter;
  Qel_sevenseg::TSevenSeg* FSeg;
  Qel_rotlab::TRotLab* FRot;
  Qel_gradfl::TGradFill* FGrad;
  plat::TPanel* FPanel;
  Qel_rasterlab::TRasterLab* FDots;
  Qel_colsel::TColSel* FSel;
  Qel_numio::TNumIO2* FNio;
  Qel_onoffbut::TOnOffBut* FButtons[2];
  Qel_marksel::TMarkSel* FMarks;
  Qel_thumbnails::TThumbnails* FThumbs;
  Qel_minical::TMiniCal* FCal;
  plat::TButton* FFocus;

  // Main thread only.
  int FStep = 0, FTicks = 0;
  // The person's view of the states, kept by Tick.
  std::atomic<int> FPhase{0};  // 0: showing; 1: the timer's changes; 2: after the clicks
  std::atomic<bool> FTimerDone{false}, FFocusBack{false}, FOption1{false};
  std::atomic<double> FNioValue{0};
  std::atomic<int> FSlide{-1}, FMark{0}, FFirstMark{0}, FSlideX{0}, FSlideY{0}, FSpinX{0}, FSpinY{0}, FGaugeX{0},
      FGaugeY{0};
  // The pictures: the person asks (Requested), the main thread takes one (Taken, Last).
  std::atomic<int> FRequested{0}, FTaken{0};
  std::mutex FLock;
  std::vector<uint32_t> FInitial, FLast;
  watch_helpers::TWatch FWatch;
};

}  // namespace repaint_helpers
