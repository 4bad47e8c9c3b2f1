// Forms shown modally through the host hook, the handle creation hook, the application's
// exception handling, named resources, and a whole test form driven end to end.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/platform/controls_helpers.h"
#include "platform/plat_streams.h"

using namespace plat;
using namespace controls_helpers;

namespace {

// Counts each call to CreateWnd, so the test can check that the handle is made exactly once.
class THandleProbe : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  int Created = 0;

 protected:
  void CreateWnd() override { ++Created; }
};

// The bytes of a BMP file of a 3 x 2 bitmap with a red pixel at (1, 0); static, as a
// library's compiled-in resources are.
const std::vector<uint8_t>& RedDotBmp() {
  // A function-local static, so the lambda runs once, on the first call. The registration below
  // and the size check in the Resources test then read the same bytes.
  static const std::vector<uint8_t> bytes = [] {
    TBitmap b(3, 2);
    b.SetPixelFormat(pf24bit);
    b.Canvas()->SetPixels(1, 0, clRed);
    TMemoryStream s;
    b.SaveToStream(&s);
    const auto* p = static_cast<const uint8_t*>(s.Memory());
    return std::vector<uint8_t>(p, p + s.Size());
  }();
  return bytes;
}

// A namespace-scope object, so the bytes are registered during static initialisation, before any
// test body runs.
const TResourceRegistration registered("qeltest", "REDDOT", RedDotBmp());

}  // namespace

TEST(Forms, ShowModalAsksTheHostAndReportsCancelWithoutAnAnswer) {
  TForm dialog;
  auto* ok = new TPushButton(&dialog);
  ok->SetParent(&dialog);
  ok->SetBounds(10, 10, 60, 20);
  ok->Result = mrOk;
  // With no OnShowModal hook set, ShowModal returns mrCancel straight away and the form ends up
  // hidden.
  EXPECT_EQ(dialog.ShowModal(), mrCancel);  // no hook: cancelled
  EXPECT_FALSE(dialog.Visible());

  bool wasVisible = false;
  // The hook runs while the form is shown as modal. The click at (20, 20) lies inside the button's
  // 10..70 by 10..30 bounds, so the button's Result becomes the modal result.
  Application()->OnShowModal = [&](TCustomForm* form) {
    wasVisible = form->Visible() && form->Modal();
    THostDriver person(form);
    person.Click(20, 20);
  };
  EXPECT_EQ(dialog.ShowModal(), mrOk);
  EXPECT_TRUE(wasVisible);
  EXPECT_EQ(ok->Clicks, 1);
  EXPECT_FALSE(dialog.Visible());
  // Closing the form without any button gives mrCancel.
  Application()->OnShowModal = [](TCustomForm* form) { static_cast<TForm*>(form)->Close(); };
  EXPECT_EQ(dialog.ShowModal(), mrCancel);
  // Cleared so later tests get the no-hook behaviour again.
  Application()->OnShowModal = nullptr;
}

TEST(Forms, TheHandleIsMadeOnceWhenFirstNeeded) {
  TForm form;
  auto* c = new THandleProbe(&form);
  c->SetParent(&form);
  c->SetBounds(0, 0, 10, 10);
  // Setting the parent and bounds alone does not make the handle.
  EXPECT_FALSE(c->HandleAllocated());
  THostDriver host(&form);  // showing and painting the form makes the handles
  host.Paint();
  EXPECT_TRUE(c->HandleAllocated());
  EXPECT_TRUE(IsWindow(c->Handle()));
  EXPECT_EQ(c->Created, 1);
  // Messages sent to the handle reach the control.
  int clicks = 0;
  c->OnClick = [&](TObject*) { ++clicks; };
  // (1, 1) lies inside the 10 x 10 control. A press and a release at the same point count as one
  // click.
  SendMessage(c->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(1, 1));
  SendMessage(c->Handle(), WM_LBUTTONUP, 0, MakeLParam(1, 1));
  EXPECT_EQ(clicks, 1);
}

TEST(Application, HandleExceptionPassesTheCurrentExceptionOn) {
  std::vector<std::string> seen;
  Application()->OnException = [&](TObject* sender, const std::exception& e) {
    seen.push_back(std::string(e.what()) + (sender == Application() ? " (app)" : ""));
  };
  try {
    throw EConvertError("bad");
  } catch (...) {
    // HandleException finds the exception currently being handled by itself. Passing Application
    // as the sender makes this test's handler add " (app)".
    Application()->HandleException(Application());
  }
  try {
    // A thrown value that is not a std::exception reaches OnException as "Unknown exception".
    throw 42;
  } catch (...) {
    Application()->HandleException(nullptr);
  }
  Application()->HandleException(nullptr);  // outside a handler: nothing
  EXPECT_EQ(seen, (std::vector<std::string>{"bad (app)", "Unknown exception"}));
  Application()->OnException = nullptr;
  // With OnException cleared, the message goes to standard error, followed by a newline.
  try {
    throw EConvertError("to standard error");
  } catch (...) {
    testing::internal::CaptureStderr();
    Application()->HandleException(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "to standard error\n");
  }
}

TEST(Resources, BitmapsLoadByNameWithoutRegardToCase) {
  TBitmap b;
  LoadBitmapResource(&b, "QELTEST", "RedDot");
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(b.Height(), 2);
  EXPECT_EQ(b.Canvas()->Pixels(1, 0), clRed);
  EXPECT_EQ(b.Canvas()->Pixels(0, 0), clWhite);
  EXPECT_TRUE(ResourceExists("qeltest", "reddot"));
  EXPECT_EQ(FindResource("qeltest", "REDDOT").size(), RedDotBmp().size());

  try {
    LoadBitmapResource(&b, "qeltest", "NOPE");
    FAIL();
  } catch (const EResNotFound& e) {
    EXPECT_STREQ(e.what(), "Resource NOPE not found");
  }
  EXPECT_THROW(FindResource("othermodule", "REDDOT"), EResNotFound);
  // These bytes start with the BMP signature but hold no valid bitmap. The failed load throws and
  // leaves b at its earlier 3 x 2 size.
  static const uint8_t garbage[] = {'B', 'M', 1, 2, 3};
  RegisterResource("qeltest", "GARBAGE", garbage);
  EXPECT_THROW(LoadBitmapResource(&b, "qeltest", "GARBAGE"), EInvalidGraphic);
  EXPECT_EQ(b.Width(), 3);
}

TEST(TestForm, LaidOutPaintedClickedTypedIntoAndTimed) {
  TForm form;
  form.SetBounds(0, 0, 220, 80);
  auto* name = new TTextBox(&form);
  name->SetParent(&form);
  name->SetBounds(10, 10, 120, 24);
  auto* other = new TTextBox(&form);
  other->SetParent(&form);
  other->SetBounds(10, 44, 120, 24);
  auto* go = new TPushButton(&form);
  go->SetParent(&form);
  go->SetBounds(140, 10, 70, 24);
  go->Caption = "Go";
  THostDriver host(&form);

  EXPECT_EQ(host.Pixel(12, 20), clWhite);  // inside the first box
  EXPECT_EQ(host.Pixel(10, 10), clBlack);  // its outline
  EXPECT_EQ(host.Pixel(145, 15), clSilver);

  host.Click(50, 20);
  EXPECT_TRUE(name->Focused());
  host.Type("Qel 1");
  // Backspace removes the trailing "1", leaving "Qel ".
  host.Press(VK_BACK);
  EXPECT_EQ(name->Text, "Qel ");
  host.Press(VK_TAB);
  EXPECT_TRUE(other->Focused());
  host.Type("x");
  EXPECT_EQ(other->Text, "x");
  host.Click(150, 20);
  EXPECT_EQ(go->Clicks, 1);

  // The caret of the focused box blinks every 500 ms; the other box's timer stopped.
  other->SetFocus();
  const int before = name->Ticks;
  // 1500 ms at one tick per 500 ms gives the focused box three ticks. The unfocused box gets none.
  host.Advance(1500);
  EXPECT_EQ(other->Ticks, 3);
  EXPECT_EQ(name->Ticks, before);
  EXPECT_FALSE(other->CaretVisible);

  // Ink of the typed text lies inside the first box.
  bool ink = false;
  // Scans x from 14 to 59 and y from 12 to 31. That area lies within the first box, which spans
  // 10..130 by 10..34.
  for (Integer x = 14; x < 60; ++x)
    for (Integer y = 12; y < 32; ++y) ink = ink || host.Pixel(x, y) == clBlack;
  EXPECT_TRUE(ink);
  // The output directory is created first so that SaveToPng has somewhere to write the image.
  std::filesystem::create_directories(QEL_TEST_OUT_DIR);
  host.SaveToPng(String(QEL_TEST_OUT_DIR) + "/controls_test_form.png");
}
