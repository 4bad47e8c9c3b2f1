// Input: message packing, mouse routing (hit testing, enter and leave, capture, clicks,
// wheel, context menus), focus and tab order, keys and key preview, broadcasts.
#include <gtest/gtest.h>

#include "tests/platform/controls_helpers.h"

using namespace plat;
using namespace controls_helpers;

namespace {

using Log = std::vector<std::string>;

// A form of 200 x 100 with two recorders side by side and a swatch on the form.
struct TwoBoxes {
  Log log;
  TForm form;
  TRecorder* a;
  TRecorder* b;
  TSwatch* swatch;
  TwoBoxes() {
    form.SetBounds(300, 200, 200, 100);
    a = new TRecorder(&form, &log, "a");
    a->SetParent(&form);
    a->SetBounds(10, 10, 50, 40);
    a->SetTabStop(true);
    b = new TRecorder(&form, &log, "b");
    b->SetParent(&form);
    b->SetBounds(100, 10, 50, 40);
    b->SetTabStop(true);
    swatch = new TSwatch(&form);
    swatch->SetParent(&form);
    swatch->SetBounds(10, 60, 20, 20);
  }
};

}  // namespace

TEST(Messages, PositionsAndKeyFlagsPackAsTheHostPacksThem) {
  EXPECT_EQ(MakeLParam(3, 7), 3 | (7 << 16));
  EXPECT_EQ(LParamToPoint(MakeLParam(-3, -32768)), (TPoint{-3, -32768}));
  EXPECT_EQ(GetWheelDelta(static_cast<WPARAM>(static_cast<uint16_t>(-120)) << 16), -120);
  EXPECT_EQ(KeysToShiftState(MK_LBUTTON | MK_SHIFT | MK_CONTROL), (TShiftState{ssLeft, ssShift, ssCtrl}));
  EXPECT_EQ(ShiftStateToKeys({ssRight, ssMiddle, ssAlt}), MK_RBUTTON | MK_MBUTTON);
}

TEST(Messages, PerformDrivesOneControlWithoutAForm) {
  Log log;
  TRecorder r(nullptr, &log, "r");
  r.SetBounds(0, 0, 30, 30);
  int downs = 0;
  TShiftState seen;
  r.OnMouseDown = [&](TObject*, TMouseButton b, TShiftState s, Integer x, Integer y) {
    ++downs;
    seen = s;
    EXPECT_EQ(b, mbRight);
    EXPECT_EQ(x, -3);
    EXPECT_EQ(y, 7);
  };
  r.Perform(WM_RBUTTONDOWN, MK_RBUTTON | MK_SHIFT, MakeLParam(-3, 7));
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(seen, (TShiftState{ssRight, ssShift}));
  r.OnMouseDown = nullptr;
  // A left press and release inside make a click; a release outside does not.
  r.Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(5, 5));
  r.Perform(WM_LBUTTONUP, 0, MakeLParam(5, 5));
  r.Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(5, 5));
  r.Perform(WM_LBUTTONUP, 0, MakeLParam(40, 5));
  EXPECT_EQ(std::count(log.begin(), log.end(), "r:click"), 1);
  EXPECT_EQ(r.Perform(WM_GETDLGCODE, 0, 0), 0);
}

TEST(MouseRouting, HitTestPicksTheDeepestVisibleEnabledControlOnTop) {
  TForm form;
  form.SetBounds(0, 0, 100, 100);
  auto* panel = new TRecorder(&form, nullptr, "panel");
  panel->SetParent(&form);
  panel->SetBounds(10, 10, 60, 60);
  auto* under = new TSwatch(&form);  // graphic, added last, yet below the windowed one
  auto* win = new TRecorder(&form, nullptr, "win");
  win->SetParent(panel);
  win->SetBounds(0, 0, 20, 20);
  under->SetParent(panel);
  under->SetBounds(0, 0, 40, 40);
  auto* top = new TSwatch(&form);
  top->SetParent(panel);
  top->SetBounds(30, 30, 10, 10);

  EXPECT_EQ(form.ControlAtPos({5, 5}), &form);
  EXPECT_EQ(form.ControlAtPos({15, 15}), win);
  EXPECT_EQ(form.ControlAtPos({35, 35}), under);
  EXPECT_EQ(form.ControlAtPos({45, 45}), top);  // later graphic control lies above
  EXPECT_EQ(form.ControlAtPos({55, 55}), panel);
  top->SetEnabled(false);
  EXPECT_EQ(form.ControlAtPos({45, 45}), under);
  win->Hide();
  EXPECT_EQ(form.ControlAtPos({15, 15}), under);
}

TEST(MouseRouting, EnterLeaveCaptureAndClicks) {
  TwoBoxes t;
  THostDriver host(&t.form);
  host.MouseMove(20, 20);
  host.MouseMove(120, 20);
  EXPECT_EQ(t.log, (Log{"a:enter", "a:leave", "b:enter"}));
  EXPECT_EQ(t.b->LastPos, (TPoint{20, 10}));

  // Pressed in a, dragged over b: the moves go to a (in a's coordinates), the enter and
  // leave follow the pointer, and a release outside a is no click.
  t.log.clear();
  host.MouseMove(20, 20);
  host.MouseDown(mbLeft, 20, 20);
  host.MouseMove(120, 25);
  EXPECT_TRUE(t.a->MouseCapture());
  EXPECT_EQ(t.a->LastPos, (TPoint{110, 15}));
  EXPECT_EQ(t.a->LastShift, (TShiftState{ssLeft}));
  host.MouseUp(mbLeft, 120, 25);
  EXPECT_EQ(GetCaptureControl(), nullptr);
  EXPECT_EQ(t.log, (Log{"b:leave", "a:enter", "a:down0 10,10", "a:focus", "a:leave", "b:enter", "a:up0 110,15"}));

  t.log.clear();
  host.Click(30, 30);
  host.DoubleClick(30, 30);
  EXPECT_EQ(t.log, (Log{"b:leave", "a:enter", "a:down0 20,20", "a:click", "a:up0 20,20", "a:down0 20,20", "a:click",
                        "a:up0 20,20", "a:dblclick", "a:double0 20,20", "a:click", "a:up0 20,20"}));

  t.log.clear();
  host.MouseMove(15, 65);  // the swatch: graphic controls get enter and leave too
  int entered = 0;
  t.swatch->OnMouseLeave = [&](TObject*) { ++entered; };
  host.MouseLeaveForm();
  EXPECT_EQ(entered, 1);
  EXPECT_EQ(t.log, (Log{"a:leave"}));
}

TEST(MouseRouting, ShiftAndCtrlHeldOnTheKeyboardShowInMouseEvents) {
  TwoBoxes t;
  THostDriver host(&t.form);
  host.KeyDown(VK_SHIFT);
  host.KeyDown(VK_CONTROL);
  host.MouseDown(mbRight, 20, 20);
  EXPECT_EQ(t.a->LastShift, (TShiftState{ssShift, ssCtrl, ssRight}));
  host.MouseUp(mbRight, 20, 20);
  host.KeyUp(VK_SHIFT);
  host.KeyUp(VK_CONTROL);
  host.MouseMove(22, 20);
  EXPECT_EQ(t.a->LastShift, TShiftState{});
}

TEST(MouseRouting, WheelGoesToTheParentUntilSomeoneHandlesIt) {
  TwoBoxes t;
  THostDriver host(&t.form);
  std::vector<std::string> seen;
  t.form.OnMouseWheelDown = [&](TObject*, TShiftState, TPoint pos, bool& handled) {
    seen.push_back("form down " + std::to_string(pos.X) + "," + std::to_string(pos.Y));
    handled = true;
  };
  host.Wheel(-WHEEL_DELTA, 20, 20);  // a has no handler
  t.a->OnMouseWheel = [&](TObject*, TShiftState, Integer delta, TPoint, bool& handled) {
    seen.push_back("a " + std::to_string(delta));
    handled = delta > 0;
  };
  host.Wheel(WHEEL_DELTA, 20, 20);
  host.Wheel(-WHEEL_DELTA, 20, 20);
  EXPECT_EQ(seen, (std::vector<std::string>{"form down 320,220", "a 120", "a -120", "form down 320,220"}));
}

TEST(MouseRouting, RightClickOpensThePopupMenuThroughTheHostHook) {
  TwoBoxes t;
  THostDriver host(&t.form);
  TPopupMenu menu(&t.form);
  t.b->SetPopupMenu(&menu);
  std::vector<TPoint> opened;
  int popups = 0;
  menu.OnPopup = [&](TObject*) { ++popups; };
  Application()->OnPopupMenu = [&](TPopupMenu* m, TPoint p) {
    EXPECT_EQ(m, &menu);
    opened.push_back(p);
  };
  host.Click(110, 15, mbRight);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], (TPoint{410, 215}));  // screen coordinates
  EXPECT_EQ(menu.PopupComponent(), t.b);
  EXPECT_EQ(popups, 1);

  // A handled context popup keeps the menu closed; a control without a menu asks its parent.
  t.b->OnContextPopup = [](TObject*, TPoint, bool& handled) { handled = true; };
  host.Click(110, 15, mbRight);
  t.form.SetPopupMenu(&menu);
  host.Click(20, 20, mbRight);
  EXPECT_EQ(opened.size(), 2u);
  EXPECT_EQ(menu.PopupComponent(), &t.form);
  Application()->OnPopupMenu = nullptr;

  auto* gone = new TPopupMenu(nullptr);
  t.a->SetPopupMenu(gone);
  delete gone;
  EXPECT_EQ(t.a->PopupMenu(), nullptr);
}

TEST(Focus, SetFocusMovesItWithExitAndEnterAndRefusesHiddenControls) {
  TwoBoxes t;
  EXPECT_THROW(t.a->SetFocus(), EInvalidOperation);  // the form is not shown yet
  THostDriver host(&t.form);
  t.a->SetFocus();
  t.b->SetFocus();
  EXPECT_EQ(t.log, (Log{"a:focus", "a:blur", "b:focus"}));
  EXPECT_TRUE(t.b->Focused());
  EXPECT_EQ(FindFocusedControl(), t.b);
  EXPECT_EQ(t.form.ActiveControl(), t.b);
  t.a->SetEnabled(false);
  EXPECT_FALSE(t.a->CanFocus());
  EXPECT_THROW(t.a->SetFocus(), EInvalidOperation);
  delete t.b;
  EXPECT_EQ(FindFocusedControl(), nullptr);
  EXPECT_EQ(t.form.ActiveControl(), nullptr);

  // Hiding the focused control, or a parent of it, takes the focus away with OnExit.
  t.a->SetEnabled(true);
  t.a->SetFocus();
  t.log.clear();
  t.a->Hide();
  EXPECT_EQ(FindFocusedControl(), nullptr);
  EXPECT_EQ(t.log, (Log{"a:blur"}));
}

TEST(Focus, TabFollowsTabOrderAndSkipsWhatCannotTakeIt) {
  TwoBoxes t;
  auto* c = new TRecorder(&t.form, &t.log, "c");
  c->SetParent(&t.form);
  c->SetTabStop(true);
  auto* d = new TRecorder(&t.form, &t.log, "d");  // no tab stop
  d->SetParent(&t.form);
  c->SetTabOrder(0);  // c, a, b, d
  EXPECT_EQ(c->TabOrder(), 0);
  EXPECT_EQ(t.b->TabOrder(), 2);
  THostDriver host(&t.form);
  t.a->SetFocus();
  std::vector<TWinControl*> order;
  auto step = [&](bool back) {
    if (back) host.KeyDown(VK_SHIFT);
    host.Press(VK_TAB);
    if (back) host.KeyUp(VK_SHIFT);
    order.push_back(FindFocusedControl());
  };
  step(false);
  step(false);
  step(false);
  step(true);
  EXPECT_EQ(order, (std::vector<TWinControl*>{t.b, c, t.a, c}));
  c->Hide();
  t.a->SetFocus();
  step(false);
  EXPECT_EQ(FindFocusedControl(), t.b);

  // A control that wants Tab gets it as a key.
  t.b->DialogCode = DLGC_WANTTAB;
  host.Press(VK_TAB);
  EXPECT_EQ(FindFocusedControl(), t.b);
  EXPECT_EQ(t.b->LastKey, VK_TAB);
  // WM_NEXTDLGCTL (0, 0) to the parent moves on, as a control does for Tab itself.
  t.form.Perform(WM_NEXTDLGCTL, 0, 0);
  EXPECT_EQ(FindFocusedControl(), t.a);
}

TEST(Keys, KeysReachTheFocusedControlAfterTheFormsPreview) {
  TwoBoxes t;
  THostDriver host(&t.form);
  host.Click(110, 20);  // b takes the focus
  t.log.clear();
  host.Type("a1");
  EXPECT_EQ(t.log, (Log{"b:keydown 65", "b:char a", "b:keydown 49", "b:char 1"}));

  std::vector<std::string> preview;
  t.form.SetKeyPreview(true);
  t.form.OnKeyDown = [&](TObject*, Word& key, TShiftState) {
    preview.push_back("down " + std::to_string(key));
    if (key == 'X') key = 0;  // consumed
  };
  t.form.OnKeyPress = [&](TObject*, char& key) {
    preview.push_back(std::string("press ") + key);
    if (key == 'q') key = 0;
  };
  t.log.clear();
  host.Press('X', 'x');
  host.Press('Q', 'q');
  EXPECT_EQ(preview, (std::vector<std::string>{"down 88", "press x", "down 81", "press q"}));
  EXPECT_EQ(t.log, (Log{"b:char x", "b:keydown 81"}));

  // With nothing focused the form takes the keys itself.
  preview.clear();
  delete t.b;
  host.Press('Z', 'z');
  EXPECT_EQ(preview, (std::vector<std::string>{"down 90", "press z"}));
}

TEST(Keys, ShiftStateOfKeyEventsComesFromTheHeldKeys) {
  TwoBoxes t;
  THostDriver host(&t.form);
  t.a->SetFocus();
  host.KeyDown(VK_CONTROL);
  host.Press('C');
  EXPECT_EQ(t.a->LastKey, 'C');
  EXPECT_EQ(t.a->LastShift, (TShiftState{ssCtrl}));
  host.KeyUp(VK_CONTROL);
  EXPECT_EQ(GetKeyState(VK_CONTROL), 0);
}

TEST(Broadcast, ReachesEverySiblingWithItsParameters) {
  TwoBoxes t;
  TMessage m{CM_BUTTONPRESSED, 7, reinterpret_cast<LPARAM>(t.a), 0};
  t.form.Broadcast(m);
  EXPECT_EQ(t.log, (Log{"a:pressed 7", "b:pressed 7"}));
}
