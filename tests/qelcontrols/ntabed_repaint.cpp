// The table editor repaints what a key changes, not the whole editor (the painted area is
// read from the form's surface, inside the control layer).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/plat_controls.h"
#include "platform/plat_controls/internal/surface.h"
#include "qelcontrols/Qel_ntabed.h"

using namespace plat;
using Qel_ntabed::TNTabEd;

// An arrow key in a large editor repaints the cells whose look it changes (the old and the
// new cursor cell, their headings, the corner's read-out), not the editor, and the picture
// is the one a whole repaint gives.
TEST(NTabEdRepaint, AnArrowKeyRepaintsOnlyWhatItChanges) {
  TForm form;
  form.SetBounds(0, 0, 1600, 1000);
  auto* ed = new TNTabEd(&form);
  ed->SetParent(&form);
  ed->SetAlign(alClient);
  ed->Redimension(30, 60);
  THostDriver host(&form);
  ed->SetFocus();
  auto picture = [&] {
    TBitmap* b = host.Paint();
    std::vector<uint32_t> px;
    for (int y = 0; y < b->Height(); ++y) px.insert(px.end(), b->ScanLine(y), b->ScanLine(y) + b->Width());
    return px;
  };
  ctl::TSurface* s = ctl::TSurface::RootOf(&form);
  for (Word key : {VK_RIGHT, VK_DOWN, VK_DOWN, VK_LEFT, VK_UP}) {
    SCOPED_TRACE(key);
    picture();
    s->Painted.Clear();
    host.Press(key);
    const std::vector<uint32_t> after = picture();
    int64_t area = 0;
    for (const TRect& r : s->Painted.Rects) area += int64_t{r.Width()} * r.Height();
    EXPECT_GT(area, 0);
    EXPECT_LT(area, 1600 * 1000 / 10) << "repainted " << area << " pixels";
    form.Invalidate();
    EXPECT_TRUE(picture() == after) << "the picture differs from a whole repaint";
  }
  EXPECT_EQ(ed->Selection().Left, 2);  // data cell (1, 2)
  EXPECT_EQ(ed->Selection().Top, 2);
}
