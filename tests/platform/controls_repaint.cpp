// A key repaints only the area of a large form that it changes, and the picture is the one
// a repaint of the whole form gives.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/plat_controls.h"
#include "platform/plat_controls/internal/surface.h"

using namespace plat;

namespace {

constexpr Integer FormWidth = 1600, FormHeight = 1000;

std::vector<uint32_t> Pixels(TBitmap* B) {
  std::vector<uint32_t> out;
  for (Integer y = 0; y < B->Height(); ++y) out.insert(out.end(), B->ScanLine(y), B->ScanLine(y) + B->Width());
  return out;
}

// Runs Key on the driven form and checks what it repainted: a small area of the form, and
// the picture of a whole repaint.
void ExpectSmallRepaint(TForm& Form, THostDriver& Host, const std::function<void()>& Key) {
  ctl::TSurface* s = ctl::TSurface::RootOf(&Form);
  Host.Paint();
  s->Painted.Clear();
  Key();
  const std::vector<uint32_t> after = Pixels(Host.Paint());
  ASSERT_FALSE(s->Painted.Empty()) << "the key repainted nothing";
  int64_t area = 0;
  for (const TRect& r : s->Painted.Rects) area += int64_t{r.Width()} * r.Height();
  EXPECT_LT(area, int64_t{FormWidth} * FormHeight / 10) << "repainted " << area << " pixels";
  Form.Invalidate();
  EXPECT_TRUE(Pixels(Host.Paint()) == after) << "the picture differs from a whole repaint";
}

TEST(ControlsRepaint, AKeyInAMemoRepaintsTheLineItChanges) {
  TForm form;
  form.SetBounds(0, 0, FormWidth, FormHeight);
  auto* memo = new TMemo(&form);
  memo->SetParent(&form);
  memo->SetAlign(alClient);
  memo->SetText("first line\nsecond line with more words\nthird");
  THostDriver host(&form);
  memo->SetFocus();
  memo->SetSelStart(17);  // inside the second line
  struct Case {
    const char* what;
    std::function<void()> key;
  };
  const Case cases[] = {
      {"a letter", [&] { host.Type("x"); }},
      {"Backspace", [&] { host.Press(VK_BACK, 8); }},
      {"a caret move", [&] { host.Press(VK_LEFT); }},
      {"a selection",
       [&] {
         host.KeyDown(VK_SHIFT);
         host.Press(VK_RIGHT);
         host.KeyUp(VK_SHIFT);
       }},
      {"a letter over the selection", [&] { host.Type("y"); }},
      {"a caret move to another line", [&] { host.Press(VK_UP); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectSmallRepaint(form, host, c.key);
  }
  EXPECT_EQ(memo->Text(), "first line\nsecony line with more words\nthird");
}

TEST(ControlsRepaint, AnArrowKeyInAGridRepaintsTheCellsItChanges) {
  TForm form;
  form.SetBounds(0, 0, FormWidth, FormHeight);
  auto* grid = new TDrawGrid(&form);
  grid->SetParent(&form);
  grid->SetAlign(alClient);
  grid->SetColCount(30);
  grid->SetRowCount(60);
  THostDriver host(&form);
  grid->SetFocus();
  for (Word key : {VK_RIGHT, VK_DOWN, VK_LEFT, VK_UP}) {
    SCOPED_TRACE(key);
    ExpectSmallRepaint(form, host, [&] { host.Press(key); });
  }
}

}  // namespace
