// What a key sends to the screen: on an X server of the test's own (Xvfb), a person types
// into a memo that fills a large window; only small rectangles around the typed line go to
// the window, and the window then shows the form's whole picture.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/plat_controls.h"
#include "platform/plat_controls/internal/surface.h"

#include "tests/shared/desktop_helpers.h"  // last: the X headers' macros

using namespace plat;
using namespace desktop_helpers;

namespace {

class DesktopRepaint : public DesktopTest {
 protected:
  void TearDown() override { ctl::PresentHook() = nullptr; }
};

constexpr int FormWidth = 900, FormHeight = 600;

TEST_F(DesktopRepaint, AKeySendsOnlyWhatItChanged) {
  TForm* main = nullptr;
  Application()->CreateForm(main);
  main->SetCaption("Repaint test");
  main->SetBounds(0, 0, FormWidth, FormHeight);
  auto* memo = new TMemo(main);
  memo->SetParent(main);
  memo->SetAlign(alClient);
  memo->SetText("hello");
  main->SetActiveControl(memo);
  std::atomic<int> changed{0};
  memo->OnChange = [&](TObject*) { ++changed; };

  // Main thread: the rectangles of every picture sent to the form's window once the first
  // key has shown (the window's first pictures, and an exposure while it appears, are
  // whole; in the order of the server's events they come before that key); after the
  // typing, the first picture sent, with the form's whole picture at that moment.
  std::mutex guard;
  std::vector<std::vector<TRect>> sent;
  std::vector<uint32_t> shown;
  std::atomic<bool> first{false}, typed{false};
  ctl::PresentHook() = [&](TCustomForm* Form, const std::vector<TRect>& Rects) {
    if (Form != main || changed == 0) return;
    if (!first) {
      first = true;
      return;
    }
    std::lock_guard<std::mutex> lock(guard);
    sent.push_back(Rects);
    if (changed < 4 || typed) return;
    const TBitmap& b = ctl::TSurface::RootOf(main)->Bitmap;
    for (int y = 0; y < b.Height(); ++y)
      shown.insert(shown.end(), const_cast<TBitmap&>(b).ScanLine(y), const_cast<TBitmap&>(b).ScanLine(y) + b.Width());
    typed = true;
  };

  std::vector<std::string> failures;
  std::vector<uint32_t> screen;
  std::thread person([&] {
    TPerson p;
    auto fail = [&](const std::string& what) { failures.push_back(what); };
    const Window w = p.Meet("Repaint test", failures);
    if (w == 0) return;
    if (!p.WaitForKeyboard(w)) fail("the window never got the keyboard");
    p.Type("x");
    if (!WaitUntil([&] { return first.load(); })) fail("the first key never reached the screen");
    p.Type("abc");
    if (!WaitUntil([&] { return typed.load(); })) fail("the typed keys never reached the screen");
    screen = p.Pixels(w, FormWidth, FormHeight);
    p.Close(w);
    if (!WaitUntil([&] { return p.Find("Repaint test") == 0; })) {
      fail("the close button did not close the window");
      if (Window x = p.Find("Repaint test")) p.Close(x);
    }
  });
  Application()->Run();
  person.join();
  ctl::PresentHook() = nullptr;

  for (const std::string& f : failures) ADD_FAILURE() << f;
  EXPECT_EQ(memo->Text(), "xabchello");
  std::lock_guard<std::mutex> lock(guard);
  ASSERT_FALSE(sent.empty());
  for (const auto& rects : sent)
    for (const TRect& r : rects) {
      EXPECT_LT(int64_t{r.Width()} * r.Height(), int64_t{FormWidth} * FormHeight / 20)
          << "sent " << r.Left << "," << r.Top << "-" << r.Right << "," << r.Bottom;
      EXPECT_LT(r.Top, 60) << "the typed line is the first";
    }
  EXPECT_EQ(screen.size(), shown.size());
  EXPECT_TRUE(screen == shown) << "the window does not show the form's picture";
  delete main;
}

}  // namespace
