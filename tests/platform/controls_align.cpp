// Alignment of children inside their parent's client area.
#include <gtest/gtest.h>

#include "platform/plat_controls.h"
#include "tests/platform/controls_helpers.h"

using namespace plat;
using controls_helpers::TSwatch;

namespace {

struct Panel : TCustomControl {
  using TCustomControl::TCustomControl;
  int Resizes = 0;
  void Resize() override {
    ++Resizes;
    TCustomControl::Resize();
  }
};

Panel* Child(TWinControl* parent, TAlign align, TRect bounds) {
  auto* p = new Panel(parent);
  p->SetParent(parent);
  p->SetBoundsRect(bounds);
  p->SetAlign(align);
  return p;
}

}  // namespace

TEST(Align, EdgesTakeTheirStripsInOrderAndClientGetsTheRest) {
  TForm form;
  form.SetBounds(0, 0, 300, 200);
  Panel* top = Child(&form, alTop, {5, 5, 50, 30});
  Panel* bottom = Child(&form, alBottom, {0, 0, 10, 40});
  Panel* left = Child(&form, alLeft, {0, 0, 60, 10});
  Panel* right = Child(&form, alRight, {0, 0, 70, 10});
  Panel* client = Child(&form, alClient, {1, 1, 1, 1});
  Panel* free = Child(&form, alNone, {7, 8, 9, 10});
  EXPECT_EQ(top->BoundsRect(), (TRect{0, 0, 300, 25}));
  EXPECT_EQ(bottom->BoundsRect(), (TRect{0, 160, 300, 200}));
  EXPECT_EQ(left->BoundsRect(), (TRect{0, 25, 60, 160}));
  EXPECT_EQ(right->BoundsRect(), (TRect{230, 25, 300, 160}));
  EXPECT_EQ(client->BoundsRect(), (TRect{60, 25, 230, 160}));
  EXPECT_EQ(free->BoundsRect(), (TRect{7, 8, 9, 10}));

  // The parent's size, a child's size and a child's visibility all lay the children out.
  form.SetBounds(0, 0, 400, 300);
  EXPECT_EQ(bottom->BoundsRect(), (TRect{0, 260, 400, 300}));
  EXPECT_EQ(client->BoundsRect(), (TRect{60, 25, 330, 260}));
  top->SetHeight(45);
  EXPECT_EQ(left->BoundsRect(), (TRect{0, 45, 60, 260}));
  EXPECT_EQ(client->BoundsRect(), (TRect{60, 45, 330, 260}));
  left->Hide();
  EXPECT_EQ(client->BoundsRect(), (TRect{0, 45, 330, 260}));
  left->Show();
  EXPECT_EQ(client->Left(), 60);
  client->SetLeft(0);  // an aligned control stays where its alignment puts it
  EXPECT_EQ(client->Left(), 60);

  // Changing or dropping the alignment, or removing the child, frees the space.
  right->SetAlign(alNone);
  EXPECT_EQ(client->BoundsRect(), (TRect{60, 45, 400, 260}));
  delete bottom;
  EXPECT_EQ(client->BoundsRect(), (TRect{60, 45, 400, 300}));
  left->SetParent(nullptr);
  EXPECT_EQ(client->BoundsRect(), (TRect{0, 45, 400, 300}));
  delete left;
}

TEST(Align, NestedChildrenFollowAnAlignedParentAndGraphicControlsAlignToo) {
  TForm form;
  form.SetBounds(0, 0, 200, 100);
  Panel* side = Child(&form, alLeft, {0, 0, 50, 10});
  auto* swatch = new TSwatch(side);
  swatch->SetParent(side);
  swatch->SetHeight(20);
  swatch->SetAlign(alBottom);
  EXPECT_EQ(swatch->BoundsRect(), (TRect{0, 80, 50, 100}));
  const int before = side->Resizes;
  form.SetHeight(150);
  EXPECT_EQ(side->Height(), 150);
  EXPECT_GT(side->Resizes, before);
  EXPECT_EQ(swatch->BoundsRect(), (TRect{0, 130, 50, 150}));
  // Strips larger than the space left shrink the rest to nothing, never below.
  Panel* big = Child(&form, alTop, {0, 0, 10, 500});
  Panel* client = Child(&form, alClient, {0, 0, 10, 10});
  EXPECT_EQ(big->BoundsRect(), (TRect{0, 0, 200, 500}));
  EXPECT_EQ(side->Height(), 0);
  EXPECT_EQ(client->BoundsRect(), (TRect{50, 150, 200, 150}));
}
