// The control tree: component state and loading, bounds, parents, colour and font
// inheritance, and painting onto the form's surface and through PaintTo.
#include <gtest/gtest.h>

#include "tests/platform/controls_helpers.h"

using namespace plat;
using namespace controls_helpers;

namespace {

// Records the component state seen while its properties are applied and in Loaded.
class TLoadProbe : public TComponent {
 public:
  TLoadProbe(TComponent* AOwner, std::vector<std::string>* Log, std::string Name)
      : TComponent(AOwner), FLog(Log), FName(std::move(Name)) {
    DesignedAtCreation = ComponentState().Contains(csDesigning);
  }
  bool DesignedAtCreation = false;
  void SetValue(int v) {
    Value = v;
    FLog->push_back(FName + ":set loading=" + std::to_string(ComponentState().Contains(csLoading)));
  }
  int Value = 0;

 protected:
  void Loaded() override {
    TComponent::Loaded();
    FLog->push_back(FName + ":loaded loading=" + std::to_string(ComponentState().Contains(csLoading)));
  }

 private:
  std::vector<std::string>* FLog;
  std::string FName;
};

class TBoundsProbe : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  std::vector<TRect> Asked;
  std::vector<LPARAM> Sizes;
  int Resizes = 0;
  void SetBounds(Integer L, Integer T, Integer W, Integer H) override {
    Asked.push_back({L, T, W, H});
    TCustomControl::SetBounds(L, T, W, H);
  }

 protected:
  void WndProc(TMessage& m) override {
    if (m.Msg == WM_SIZE) Sizes.push_back(m.LParam);
    TCustomControl::WndProc(m);
  }
  void Resize() override {
    ++Resizes;
    TCustomControl::Resize();
  }
};

class TGraphicProbe : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;
  int Resizes = 0;

 protected:
  void Resize() override {
    ++Resizes;
    TGraphicControl::Resize();
  }
};

TColor Face() { return ColorToRGB(clBtnFace); }

// Transparent output as the library's glyph controls make it: a mask (white where the
// parent shows) combined with SRCAND, then the picture (black there) with SRCPAINT.
class TMaskedDot : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;

 protected:
  void Paint() override {
    TBitmap mask(Width(), Height()), picture(Width(), Height());
    picture.Canvas()->Brush()->SetColor(clBlack);
    picture.Canvas()->FillRect(ClientRect());
    mask.Canvas()->Brush()->SetColor(clBlack);
    mask.Canvas()->FillRect(Rect(2, 2, 4, 4));
    picture.Canvas()->Brush()->SetColor(clBlue);
    picture.Canvas()->FillRect(Rect(2, 2, 4, 4));
    Canvas()->SetCopyMode(SRCAND);
    Canvas()->Draw(0, 0, &mask);
    Canvas()->SetCopyMode(SRCPAINT);
    Canvas()->Draw(0, 0, &picture);
    Canvas()->SetCopyMode(SRCCOPY);
  }
};

}  // namespace

TEST(ComponentState, DesigningPassesToOwnedComponentsAtCreation) {
  std::vector<std::string> log;
  TComponent owner;
  owner.SetDesigning(true);
  auto* probe = new TLoadProbe(&owner, &log, "a");
  EXPECT_TRUE(probe->DesignedAtCreation);
  owner.SetDesigning(false);
  EXPECT_FALSE(probe->ComponentState().Contains(csDesigning));
  TLoadProbe alone(nullptr, &log, "b");
  EXPECT_FALSE(alone.DesignedAtCreation);
}

TEST(ComponentState, LoadComponentAppliesWhileLoadingThenCallsLoadedOwnerFirst) {
  std::vector<std::string> log;
  TLoadProbe root(nullptr, &log, "root");
  auto* child = new TLoadProbe(&root, &log, "child");
  LoadComponent(&root, [&] {
    root.SetValue(1);
    child->SetValue(2);
  });
  EXPECT_EQ(log, (std::vector<std::string>{"root:set loading=1", "child:set loading=1", "root:loaded loading=0",
                                           "child:loaded loading=0"}));
  EXPECT_FALSE(child->ComponentState().Contains(csLoading));

  log.clear();
  EXPECT_THROW(LoadComponent(&root, [] { throw EConvertError("bad value"); }), EConvertError);
  EXPECT_TRUE(log.empty());  // no Loaded after a failed load
  EXPECT_FALSE(root.ComponentState().Contains(csLoading));
}

TEST(Bounds, SetBoundsIsTheOneWayInAndSizeChangesReachResize) {
  TForm form;
  auto* c = new TBoundsProbe(&form);
  c->SetParent(&form);
  c->SetLeft(5);
  c->SetWidth(30);
  c->SetBoundsRect(Rect(1, 2, 41, 22));
  c->SetBounds(1, 2, 40, 20);  // unchanged: nothing happens
  c->SetHeight(-5);
  ASSERT_EQ(c->Asked.size(), 5u);
  EXPECT_EQ(c->Asked[0], (TRect{5, 0, 0, 0}));
  EXPECT_EQ(c->Asked[1], (TRect{5, 0, 30, 0}));
  EXPECT_EQ(c->BoundsRect(), Rect(1, 2, 41, 2));
  // Three size changes: each as WM_SIZE carrying the client size, then Resize.
  EXPECT_EQ(c->Sizes, (std::vector<LPARAM>{MakeLParam(30, 0), MakeLParam(40, 20), MakeLParam(40, 0)}));
  EXPECT_EQ(c->Resizes, 3);

  TGraphicProbe g;
  int fired = 0;
  g.OnResize = [&](TObject*) { ++fired; };
  g.SetBounds(3, 3, 10, 10);
  g.SetLeft(7);
  EXPECT_EQ(g.Resizes, 1);
  EXPECT_EQ(fired, 1);
}

TEST(Parents, TreeOrderScreenPointsAndCycles) {
  TForm form;
  form.SetBounds(100, 50, 200, 100);
  auto* panel = new TRecorder(&form, nullptr, "panel");
  panel->SetParent(&form);
  panel->SetBounds(10, 20, 100, 50);
  auto* swatch = new TSwatch(&form);
  swatch->SetParent(panel);
  swatch->SetBounds(3, 4, 10, 10);
  EXPECT_EQ(form.ControlCount(), 1);
  EXPECT_EQ(panel->Controls(0), swatch);
  EXPECT_EQ(swatch->ClientToScreen({1, 1}), (TPoint{114, 75}));
  EXPECT_EQ(swatch->ScreenToClient({114, 75}), (TPoint{1, 1}));
  EXPECT_EQ(swatch->Root(), &form);
  EXPECT_EQ(GetParentForm(swatch), &form);
  EXPECT_THROW(form.SetParent(panel), EInvalidOperation);
  EXPECT_THROW(panel->SetParent(panel), EInvalidOperation);
  EXPECT_THROW(panel->Controls(1), EListError);

  swatch->SetParent(&form);
  EXPECT_EQ(panel->ControlCount(), 0);
  EXPECT_EQ(form.ControlCount(), 2);
  delete panel;  // leaves its parent
  EXPECT_EQ(form.ControlCount(), 1);
}

TEST(Parents, ParentFreesItsControlsEvenWhenOthersOwnThem) {
  TComponent owner;
  auto* form = new TForm(nullptr);
  auto* c = new TSwatch(&owner);
  c->SetParent(form);
  EXPECT_EQ(owner.ComponentCount(), 1);
  delete form;
  EXPECT_EQ(owner.ComponentCount(), 0);
}

TEST(Inheritance, ColourAndFontFollowTheParentUntilSetOnTheControl) {
  TForm form;
  auto* panel = new TRecorder(&form, nullptr, "panel");
  auto* inner = new TSwatch(&form);
  panel->SetParent(&form);
  inner->SetParent(panel);
  EXPECT_EQ(panel->Color(), clBtnFace);
  EXPECT_EQ(inner->Color(), clBtnFace);

  form.SetColor(clYellow);
  EXPECT_EQ(inner->Color(), clYellow);
  panel->SetColor(clAqua);
  EXPECT_FALSE(panel->ParentColor());
  EXPECT_EQ(inner->Color(), clAqua);
  form.SetColor(clLime);
  EXPECT_EQ(panel->Color(), clAqua);
  panel->SetParentColor(true);
  EXPECT_EQ(inner->Color(), clLime);

  form.Font()->SetName("Courier New");
  form.Font()->SetSize(14);
  EXPECT_EQ(inner->Font()->Name(), "Courier New");
  EXPECT_EQ(inner->Font()->Size(), 14);
  EXPECT_TRUE(inner->ParentFont());
  inner->Font()->SetSize(9);
  EXPECT_FALSE(inner->ParentFont());
  form.Font()->SetSize(20);
  EXPECT_EQ(panel->Font()->Size(), 20);
  EXPECT_EQ(inner->Font()->Size(), 9);

  auto* late = new TSwatch(&form);
  late->SetParent(panel);
  EXPECT_EQ(late->Font()->Size(), 20);
  EXPECT_EQ(late->Color(), clLime);
}

TEST(Painting, FormFillsItsColourAndControlsPaintInZOrder) {
  TForm form;
  form.SetBounds(0, 0, 60, 40);
  auto* panel = new TRecorder(&form, nullptr, "panel");
  panel->SetParent(&form);
  panel->SetBounds(10, 10, 30, 20);
  panel->SetColor(clYellow);
  auto* swatch = new TSwatch(&form);
  swatch->SetParent(panel);
  swatch->SetBounds(5, 5, 10, 8);
  THostDriver host(&form);
  EXPECT_EQ(host.Pixel(0, 0), Face());
  EXPECT_EQ(host.Pixel(10, 10), clBlack);   // the panel's frame
  EXPECT_EQ(host.Pixel(12, 12), clYellow);  // its background
  EXPECT_EQ(host.Pixel(15, 15), clRed);     // the swatch's frame, in panel coordinates (5, 5)
  EXPECT_EQ(host.Pixel(17, 17), clYellow);  // the swatch leaves its inside to the parent
  EXPECT_EQ(host.Pixel(40, 30), Face());    // right and bottom edge outside the panel
  EXPECT_EQ(host.Pixel(60, 0), -1);
  EXPECT_EQ(panel->Paints, 1);
  EXPECT_EQ(swatch->Paints, 1);

  // Nothing marked: painting again draws nothing.
  host.Paint();
  EXPECT_EQ(panel->Paints, 1);
  // A graphic control's repaint repaints the parent's area below it first.
  swatch->Invalidate();
  host.Paint();
  EXPECT_EQ(panel->Paints, 2);
  EXPECT_EQ(swatch->Paints, 2);
}

TEST(Painting, DirectDrawingShowsAtOnceAndStaysInsideWhatIsVisible) {
  TForm form;
  form.SetBounds(0, 0, 60, 40);
  auto* panel = new TRecorder(&form, nullptr, "panel");
  panel->SetParent(&form);
  panel->SetBounds(10, 10, 20, 20);
  panel->SetColor(clWhite);
  // Half of the swatch lies outside its parent; a windowed sibling covers its left part.
  auto* swatch = new TSwatch(&form);
  swatch->SetParent(panel);
  swatch->Filled = true;
  swatch->SetBounds(10, 2, 20, 6);
  auto* cover = new TRecorder(&form, nullptr, "cover");
  cover->SetParent(panel);
  cover->SetBounds(8, 0, 4, 4);
  THostDriver host(&form);
  host.Paint();

  swatch->SetInk(clBlue);  // draws outside any repaint
  EXPECT_EQ(host.Pixel(25, 15), clBlue);
  EXPECT_EQ(host.Pixel(29, 15), clBlue);   // the panel's last column
  EXPECT_EQ(host.Pixel(30, 15), Face());   // beyond the panel: clipped
  EXPECT_EQ(host.Pixel(21, 12), clBlack);  // the covering window keeps its pixels: its frame
  EXPECT_EQ(host.Pixel(20, 12), clWhite);  // and its inside
  EXPECT_EQ(host.Pixel(21, 14), clBlue);   // below the cover: the swatch

  swatch->Hide();
  EXPECT_EQ(host.Pixel(25, 15), clWhite);  // the parent repainted what the swatch covered
  swatch->SetInk(clRed);                   // a hidden control draws nowhere
  EXPECT_EQ(host.Pixel(25, 15), clWhite);
}

TEST(Painting, MaskedOutputShowsTheParentThrough) {
  TForm form;
  form.SetBounds(0, 0, 20, 20);
  form.SetColor(clYellow);
  auto* dot = new TMaskedDot(&form);
  dot->SetParent(&form);
  dot->SetBounds(4, 4, 6, 6);
  THostDriver host(&form);
  EXPECT_EQ(host.Pixel(4, 4), clYellow);
  EXPECT_EQ(host.Pixel(6, 6), clBlue);
  EXPECT_EQ(host.Pixel(8, 8), clYellow);
  // Drawn again over itself (a direct repaint), the result stays the same.
  dot->Repaint();
  EXPECT_EQ(host.Pixel(4, 4), clYellow);
  EXPECT_EQ(host.Pixel(7, 7), clBlue);
}

TEST(Painting, PaintToDrawsTheTreeIntoAnyCanvasOverWhatItHolds) {
  TForm form;
  auto* panel = new TRecorder(&form, nullptr, "panel");
  panel->SetParent(&form);
  panel->SetBounds(0, 0, 20, 12);
  panel->SetColor(clYellow);
  auto* swatch = new TSwatch(&form);
  swatch->SetParent(panel);
  swatch->SetBounds(2, 2, 6, 6);
  TBitmap target(40, 30);
  target.Canvas()->Brush()->SetColor(clLime);
  target.Canvas()->FillRect(Rect(0, 0, 40, 30));

  panel->PaintTo(target.Canvas(), 5, 7);
  EXPECT_EQ(target.Canvas()->Pixels(4, 7), clLime);
  EXPECT_EQ(target.Canvas()->Pixels(5, 7), clBlack);
  EXPECT_EQ(target.Canvas()->Pixels(6, 8), clYellow);
  EXPECT_EQ(target.Canvas()->Pixels(7, 9), clRed);
  EXPECT_EQ(target.Canvas()->Pixels(25, 19), clLime);

  // A lone graphic control leaves the canvas's pixels where it draws nothing.
  TSwatch lone;
  lone.SetBounds(0, 0, 4, 4);
  lone.PaintTo(target.Canvas(), 30, 20);
  EXPECT_EQ(target.Canvas()->Pixels(30, 20), clRed);
  EXPECT_EQ(target.Canvas()->Pixels(31, 21), clLime);

  // The form's own surface is not touched by a PaintTo.
  THostDriver host(&form);
  EXPECT_EQ(host.Pixel(1, 1), clYellow);
}

TEST(Painting, ATopLevelControlWithoutFormDrawsOnItsOwnSurface) {
  TSwatch lone;
  lone.SetBounds(0, 0, 8, 8);
  lone.SetInk(clBlue);  // no parent, no crash
  TBitmap target(8, 8);
  lone.PaintTo(target.Canvas(), 0, 0);
  EXPECT_EQ(target.Canvas()->Pixels(0, 0), clBlue);
}
