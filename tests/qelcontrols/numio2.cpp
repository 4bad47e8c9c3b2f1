// The self-drawn numeric entry box driven through the test host: keys, mouse, spin
// buttons, gauge, caret timer and the painted pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/plat_controls.h"
#include "platform/plat_graphics/devices.h"
#include "qelcontrols/Qel_numio.h"

using namespace plat;
using namespace Qel_numio;

namespace {

// A form with the entry box at (0, 0) (default layout: the text box covers x 35 to 116)
// and an edit after it in the tab order.
struct NumIO2Form {
  TForm form;
  // The name "Num" shows up in the messages of the EQELNumIO2Error exceptions tested below.
  TNumIO2* nio;
  TEdit* other;
  int changes = 0;
  NumIO2Form() {
    form.SetBounds(0, 0, 240, 80);
    nio = new TNumIO2(&form);
    nio->SetName("Num");
    nio->SetParent(&form);
    // The edit is the tab and focus target when the tests need the entry box to lose focus.
    other = new TEdit(&form);
    other->SetParent(&form);
    other->SetBounds(10, 50, 100, 21);
    other->SetTabStop(true);
    nio->OnChange = [this](TObject*) { ++changes; };
  }
};

// Holds Control around one key press, which is how the copy, cut and paste shortcuts reach the
// focused control.
void CtrlKey(THostDriver& host, Word key) {
  host.KeyDown(VK_CONTROL);
  host.Press(key);
  host.KeyUp(VK_CONTROL);
}

// Pixels of row Y from X1 to X2 (inclusive) that have the colour.
int CountInRow(THostDriver& host, int y, int x1, int x2, TColor c) {
  int n = 0;
  for (int x = x1; x <= x2; ++x) n += host.Pixel(x, y) == c;
  return n;
}

// Sums CountInRow over rows y1..y2; both corners are inclusive.
int CountInBox(THostDriver& host, int x1, int y1, int x2, int y2, TColor c) {
  int n = 0;
  for (int y = y1; y <= y2; ++y) n += CountInRow(host, y, x1, x2, c);
  return n;
}

}  // namespace

// With the default layout, the text box runs from LeftSpace 35 for TextBoxWidth 80, and the range
// is 0..1000.
TEST(NumIO2, DefaultsOfTheTable) {
  NumIO2Form f;
  TNumIO2& n = *f.nio;
  EXPECT_EQ(n.Width(), 160);
  EXPECT_EQ(n.Height(), 28);
  EXPECT_EQ(n.LeftSpace(), 35);
  EXPECT_EQ(n.TextBoxWidth(), 80);
  EXPECT_EQ(n.FixPointDecPlaces(), 2);
  EXPECT_EQ(n.SignificantDigits(), 6);
  EXPECT_EQ(n.ButWidth(), 18);
  EXPECT_EQ(n.ButHeight(), 28);
  EXPECT_EQ(n.InputFormat(), itFloat);
  EXPECT_EQ(n.DecPlaceSep(), Qel_qelbase::dsBoth);
  EXPECT_EQ(n.RangeLow(), 0);
  EXPECT_EQ(n.RangeHigh(), 1000);
  EXPECT_EQ(n.ColorWarnBG(), 0x6088FFF0);
  EXPECT_EQ(n.ColorOutBG(), clBtnFace);
  EXPECT_EQ(n.Alignment(), taCenter);
  EXPECT_FALSE(n.TabStop());
  EXPECT_TRUE(n.HideSelection());
  EXPECT_EQ(n.Text(), "");
  EXPECT_EQ(n.Value(), 0);
}

// A click at (60, 10) falls inside the text box and gives it focus, even though TabStop is false.
// Each refused key beeps with 0xFFFF, while TNumIO beeps with 0.
TEST(NumIO2, TypingIsCheckedKeyByKey) {
  NumIO2Form f;
  TNumIO2& n = *f.nio;
  n.SetBeep(true);
  THostDriver host(&f.form);
  host.Click(60, 10);
  ASSERT_TRUE(n.Focused());
  ClearBeepLog();
  host.Type("12.5");
  EXPECT_EQ(n.Text(), "12.5");
  EXPECT_EQ(n.CaretPos(), 4);
  EXPECT_DOUBLE_EQ(n.Value(), 12.5);
  EXPECT_EQ(f.changes, 4);
  host.Type(".");   // a second point is undone
  host.Press('X');  // no key of a number
  EXPECT_EQ(n.Text(), "12.5");
  EXPECT_EQ(f.changes, 4);
  EXPECT_EQ(BeepLog(), (std::vector<Cardinal>{0xFFFF, 0xFFFF}));
  host.Press(VK_HOME);
  host.Press(VK_DELETE);
  EXPECT_EQ(n.Text(), "2.5");
  host.Press(VK_END);
  host.Press(VK_BACK);
  host.Press(VK_BACK);
  EXPECT_EQ(n.Text(), "2");
  host.Press(VK_LEFT);
  // After END and LEFT, the caret is at 0 of "2", so BACK has nothing to remove and DELETE removes
  // the digit.
  host.Press(VK_BACK);  // at the start: nothing to delete
  host.Press(VK_DELETE);
  EXPECT_EQ(n.Text(), "");  // the empty text stands and reads as 0
  EXPECT_EQ(n.Value(), 0);
  host.Press(VK_SUBTRACT);
  EXPECT_EQ(n.Text(), "-");
  host.Press(VK_NUMPAD0 + 7);
  // With dsBoth, the pad's decimal key types a comma, and Value still reads -7,5 as -7.5.
  // Switching to dsDot rewrites the comma as a point, and a further decimal key leaves the text as
  // it is.
  host.Press(VK_DECIMAL);  // the pad's decimal key types a comma
  host.Press(VK_NUMPAD0 + 5);
  EXPECT_EQ(n.Text(), "-7,5");
  EXPECT_DOUBLE_EQ(n.Value(), -7.5);
  n.SetDecPlaceSep(Qel_qelbase::dsDot);
  EXPECT_EQ(n.Text(), "-7.5");
  host.Press(VK_DECIMAL);
  EXPECT_EQ(n.Text(), "-7.5");
  n.SetText("");
  host.Press(VK_ADD);
  EXPECT_EQ(n.Text(), "+");
}

// A fixed-point text needs exactly FixPointDecPlaces decimals: "12.50" passes and "12.5" fails.
// Switching to the format rewrites the value as "0.00", so a lone "1" typed into an emptied field
// is refused.
TEST(NumIO2, FixedPointTextsAreEditedByOverwriting) {
  NumIO2Form f;
  TNumIO2& n = *f.nio;
  n.SetInputFormat(itFixPoint);
  EXPECT_TRUE(n.CheckValidity("12.50"));
  EXPECT_FALSE(n.CheckValidity("12.5"));
  THostDriver host(&f.form);
  n.SetFocus();
  EXPECT_EQ(n.Text(), "0.00");  // the value written again in the new format
  n.SetText("");
  host.Type("1");  // no point at its place
  EXPECT_EQ(n.Text(), "");
  n.SetValue(12.5);
  EXPECT_EQ(n.Text(), "12.50");
  host.Press(VK_HOME);
  for (int i = 0; i < 3; ++i) host.Press(VK_RIGHT);
  // After three RIGHT presses the caret stands behind the point, and the next character is
  // selected, so a typed digit overwrites it.
  EXPECT_EQ(n.SelBegin(), 3);  // the decimal after the caret is selected
  EXPECT_EQ(n.SelEnd(), 4);
  host.Type("73");
  EXPECT_EQ(n.Text(), "12.73");
  // The caret is now behind the last decimal with nothing to overwrite, and a third decimal would
  // break the fixed count, so the "9" is refused.
  host.Type("9");
  EXPECT_EQ(n.Text(), "12.73");
}

TEST(NumIO2, DynamicPrefixesAndTheOtherFormats) {
  NumIO2Form f;
  TNumIO2& n = *f.nio;
  // Setting the format writes the present value 0 again, which is why the text reads "0" once
  // focused.
  n.SetInputFormat(itDynamic);
  THostDriver host(&f.form);
  n.SetFocus();
  EXPECT_EQ(n.Text(), "0");
  n.SetText("");
  host.KeyDown(VK_SHIFT);
  // Shift+4 types "$". Unlike TNumIO, this box refuses a lone prefix even while typing.
  host.Press('4');
  host.KeyUp(VK_SHIFT);
  EXPECT_EQ(n.Text(), "");  // a lone "$" is refused
  for (auto [text, value] : {std::pair<const char*, double>{"$1F", 31}, {"%101", 5}, {"&17", 15}, {"-2.5e2", -250}}) {
    n.SetText(text);
    EXPECT_EQ(n.Text(), text);
    EXPECT_EQ(n.Value(), value) << text;
  }
  n.SetText("$1G");  // invalid texts are ignored
  EXPECT_EQ(n.Text(), "-2.5e2");
  Clipboard()->SetAsText("$");
  n.SetText("");
  CtrlKey(host, 'V');  // pasting is checked as typing
  EXPECT_EQ(n.Text(), "");
  // The paste goes in before the "17", giving "$17", which reads as hex 0x17 = 23.
  n.SetText("17");
  CtrlKey(host, 'V');
  EXPECT_EQ(n.Text(), "$17");
  EXPECT_EQ(n.Value(), 23);

  n.SetValue(300);
  EXPECT_EQ(n.Text(), "300");
  // Every significant digit, at least eight.
  n.SetInputFormat(itBin);
  EXPECT_EQ(n.Text(), "100101100");
  EXPECT_EQ(n.Value(), 300);
  n.SetInputFormat(itOct);
  EXPECT_EQ(n.Text(), "00000454");
  n.SetInputFormat(itHex);
  EXPECT_EQ(n.Text(), "0000012C");
  n.SetValue(5);
  n.SetInputFormat(itBin);
  EXPECT_EQ(n.Text(), "00000101");
  n.SetValue(-1);
  EXPECT_EQ(n.Text(), std::string(32, '1'));
  EXPECT_EQ(n.Value(), -1);
  n.SetInputFormat(itOct);
  EXPECT_EQ(n.Text(), "37777777777");
  EXPECT_EQ(n.Value(), -1);
  n.SetInputFormat(itInt);
  EXPECT_EQ(n.Text(), "-1");
  // The number is far beyond 32 bits, and Value reads it clamped to 2147483647.
  n.SetText("99999999999");
  EXPECT_EQ(n.Value(), 2147483647.0);
  n.SetInputFormat(itExp);
  n.SetValue(1.5e300);  // three exponent digits, read back
  EXPECT_EQ(n.Text(), " 1.50000E+300");
  EXPECT_DOUBLE_EQ(n.Value(), 1.5e300);
  // With three significant digits, the mantissa keeps two decimals. Setting 40 below is clamped to
  // 15.
  n.SetSignificantDigits(3);
  EXPECT_EQ(n.Text(), " 1.50E+300");
  n.SetValue(-0.00125);
  EXPECT_EQ(n.Text(), "-1.25E-03");
  n.SetSignificantDigits(40);
  EXPECT_EQ(n.SignificantDigits(), 15);
  EXPECT_EQ(f.changes, 1);  // only the paste; values set in code fire nothing
}

// IntegerValue raises when the value does not fit a 32-bit integer: 3e9 is above 2147483647.
// Otherwise it drops the fraction toward zero, so -2.5 gives -2.
TEST(NumIO2, IntegerValueRaisesOutsideTheIntegerRange) {
  NumIO2Form f;
  TNumIO2& n = *f.nio;
  n.SetInputFormat(itExp);
  n.SetText("3e9");
  try {
    (void)n.IntegerValue();
    FAIL() << "no exception";
  } catch (const EQELNumIO2Error& e) {
    EXPECT_STREQ(e.what(), "Component \"Num\": integer overflow");
  }
  n.SetText("-2.5");
  EXPECT_EQ(n.IntegerValue(), -2);
}

// Unlike TNumIO's swap, a bound set past the other drags that bound along, so both end up equal.
TEST(NumIO2, RangeBoundsPushEachOther) {
  NumIO2Form f;
  f.nio->SetRangeLow(2000);
  EXPECT_EQ(f.nio->RangeLow(), 2000);
  EXPECT_EQ(f.nio->RangeHigh(), 2000);
  f.nio->SetRangeHigh(-5);
  EXPECT_EQ(f.nio->RangeLow(), -5);
  EXPECT_EQ(f.nio->RangeHigh(), -5);
}

// A mouse-down at x 37, just inside the box, puts the caret at 0. A drag to x 113, behind the
// text, selects all six characters of "123.25".
TEST(NumIO2, MouseSelectionAndTheClipboard) {
  NumIO2Form f;
  TNumIO2& n = *f.nio;
  n.SetValue(123.25);
  THostDriver host(&f.form);
  host.MouseDown(mbLeft, 37, 10);  // before the first character
  EXPECT_EQ(n.CaretPos(), 0);
  host.MouseMove(113, 10);  // drag behind the last
  host.MouseUp(mbLeft, 113, 10);
  EXPECT_EQ(n.SelBegin(), 0);
  EXPECT_EQ(n.SelEnd(), 6);
  CtrlKey(host, 'C');
  EXPECT_EQ(Clipboard()->AsText(), "123.25");
  // Moving the start of the selection keeps its end at 6, so the cut takes "25".
  n.SetSelBegin(4);
  EXPECT_EQ(n.SelEnd(), 6);
  CtrlKey(host, 'X');
  EXPECT_EQ(Clipboard()->AsText(), "25");
  EXPECT_EQ(n.Text(), "123.");
  n.SetSelBegin(0);
  n.SetSelEnd(4);
  // Deleting the whole text leaves it empty, and it is written back as the value 0 in the float
  // format. The two changes counted are the cut and this delete.
  host.Press(VK_DELETE);  // the whole text: Value 0 in the format
  EXPECT_EQ(n.Text(), "0.00");
  EXPECT_EQ(f.changes, 2);
  // A negative end is clamped to 0 and pulls the start down with it.
  n.SetSelEnd(-3);
  EXPECT_EQ(n.SelBegin(), 0);
  EXPECT_EQ(n.SelEnd(), 0);
}

TEST(NumIO2, SpinButtonsStepAndSnapToPivots) {
  NumIO2Form f;
  TNumIO2& n = *f.nio;
  n.SetButVisible(true);
  THostDriver host(&f.form);
  // LeftSpace 35 plus TextBoxWidth 80 plus a 3-pixel gap plus half of ButWidth 18 gives x 127. Row
  // 5 hits the upper button and row 20 the lower one.
  const int bx = 35 + 80 + 3 + 9;  // middle of the buttons
  n.SetValue(999.5);
  // One step up from 999.5 would give 1000.5, so it is clamped to the high bound 1000. Each button
  // click counts as one change.
  host.Click(bx, 5);  // up, held at the top of the range
  EXPECT_EQ(n.Value(), 1000);
  host.Click(bx, 20);
  EXPECT_EQ(n.Value(), 999);
  EXPECT_EQ(f.changes, 2);
  n.ButtonPivots = {0, 10, 20};
  struct Case {
    double from;
    bool up;
    double to;
  };
  // With pivots set, a button moves to the next pivot above or below. At the outermost pivot it
  // stays. 10.005 going down lands on 0, so a value this close to 10 counts as standing on it.
  for (const Case& c : {Case{10, true, 20}, Case{10, false, 0}, Case{12, false, 10}, Case{12, true, 20},
                        Case{20, true, 20}, Case{0, false, 0}, Case{10.005, false, 0}}) {
    n.SetValue(c.from);
    host.Click(bx, c.up ? 5 : 20);
    EXPECT_EQ(n.Value(), c.to) << c.from << (c.up ? " up" : " down");
  }
  // Read-only blocks typed keys but not the spin buttons or copying.
  n.SetReadOnly(true);  // keys are dead, buttons still work
  n.SetValue(10);
  n.SetFocus();
  host.Type("5");
  EXPECT_EQ(n.Text(), "10.00");
  host.Click(bx, 5);
  EXPECT_EQ(n.Value(), 20);
  n.SetSelBegin(0);
  n.SetSelEnd(2);
  CtrlKey(host, 'C');
  EXPECT_EQ(Clipboard()->AsText(), "20");
}

TEST(NumIO2, GaugeClicksAndDrags) {
  NumIO2Form f;
  TNumIO2& n = *f.nio;
  n.SetHeight(40);
  // The strip and bar ranges are those stated in the comment. The click at x 76 lies half way
  // across the strip, so it sets half of 0..1000.
  n.SetGaugeVisible(true);  // strip: y 29..39, bar rows 31..38, x 35..117
  std::vector<double> gauged;
  n.OnGaugeChange = [&](TObject*, TShiftState, double v) { gauged.push_back(v); };
  THostDriver host(&f.form);
  host.Click(35 + 41, 34);
  EXPECT_EQ(n.Value(), 500);
  EXPECT_EQ(f.changes, 1);  // at the release
  host.MouseDown(mbLeft, 40, 34);
  // While the button is held, positions outside the strip are clamped to its edge. Only the
  // release fires OnChange and OnGaugeChange, once, with 0.
  host.MouseMove(34, 34);  // one left of the strip: clamped, but still a drag of the gauge
  host.MouseMove(10, 34);  // too far out
  EXPECT_EQ(f.changes, 1);
  host.MouseUp(mbLeft, 10, 34);
  EXPECT_EQ(gauged, (std::vector<double>{0}));
  EXPECT_EQ(n.Value(), 0);
  EXPECT_EQ(f.changes, 2);
  n.ButtonPivots = {100, 450, 550};
  // A gauge value snaps to the nearest pivot, and a tie goes to the pivot listed first. With the
  // single pivot 700, any click gives 700.
  host.Click(35 + 41, 34);  // 500 lies as near to 450 as to 550: the first wins
  EXPECT_EQ(n.Value(), 450);
  n.ButtonPivots = {700};
  host.Click(40, 34);
  EXPECT_EQ(n.Value(), 700);
  // The area code is 1 over the text box's column, 0 in the left space and 2 right of the box.
  EXPECT_EQ(n.MouseAreaCode(), 1);
  host.MouseMove(20, 10);
  EXPECT_EQ(n.MouseAreaCode(), 0);
  host.MouseMove(130, 10);
  EXPECT_EQ(n.MouseAreaCode(), 2);
}

// ButWidth has a floor of 8, and ButSpace has a ceiling of 50. ButHeight cannot exceed the
// control's height. The control's height has a floor of 18, which pulls ButHeight down with it.
TEST(NumIO2, SetterLimits) {
  NumIO2Form f;
  TNumIO2& n = *f.nio;
  n.SetButWidth(3);
  EXPECT_EQ(n.ButWidth(), 8);
  n.SetButSpace(99);
  EXPECT_EQ(n.ButSpace(), 50);
  n.SetButHeight(100);
  EXPECT_EQ(n.ButHeight(), 28);
  n.SetHeight(10);
  EXPECT_EQ(n.Height(), 18);
  EXPECT_EQ(n.ButHeight(), 18);
  n.SetHeight(40);
  n.SetGaugeHeight(100);
  // For a height of 40, the gauge may take at most 40 - 3 - 18 = 19 rows.
  EXPECT_EQ(n.GaugeHeight(), 40 - 3 - 18);
  n.SetGaugeWidth(500);
  // GaugeWidth is clamped so that margin plus width stays within the width of 160. A width of 125
  // leaves the margin at most 35.
  EXPECT_EQ(n.GaugeWidth(), 160 - 35);
  n.SetGaugeLeftMargin(200);
  EXPECT_EQ(n.GaugeLeftMargin(), 35);  // no more room right of it
  n.SetGaugeWidth(50);
  n.SetGaugeLeftMargin(-4);
  EXPECT_EQ(n.GaugeLeftMargin(), 0);
  // A negative LeftSpace is ignored, while 999 is clamped to the control's width. A
  // FixPointDecPlaces of 0 is ignored, but 3 rewrites the value with three decimals.
  n.SetLeftSpace(-1);
  EXPECT_EQ(n.LeftSpace(), 35);
  n.SetLeftSpace(999);
  EXPECT_EQ(n.LeftSpace(), 160);
  n.SetFixPointDecPlaces(0);
  EXPECT_EQ(n.FixPointDecPlaces(), 2);
  n.SetValue(1.5);
  n.SetFixPointDecPlaces(3);
  EXPECT_EQ(n.Text(), "1.500");
}

// With KeyPreview on, the form's OnKeyDown runs before the box changes its text. So "1" is seen
// with the text "" and "2" with "1".
TEST(NumIO2, KeyPreviewFormSeesEachKeyFirstAndTabMovesOn) {
  NumIO2Form f;
  f.form.SetKeyPreview(true);
  std::vector<std::pair<Word, std::string>> seen;
  f.form.OnKeyDown = [&](TObject*, Word& key, TShiftState) { seen.push_back({key, f.nio->Text()}); };
  THostDriver host(&f.form);
  f.nio->SetFocus();
  host.Type("12");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], (std::pair<Word, std::string>{'1', ""}));
  EXPECT_EQ(seen[1], (std::pair<Word, std::string>{'2', "1"}));
  host.Press(VK_TAB);
  EXPECT_TRUE(f.other->Focused());
}

TEST(NumIO2, CaretBlinksWhileFocusedAndStopsWithoutFocus) {
  NumIO2Form f;
  TNumIO2& n = *f.nio;
  THostDriver host(&f.form);
  // The caret of the empty, centred text sits at the middle of the box: 35 + 41 = 76.
  const int cx = 35 + 41;  // the caret of the empty centred text
  n.SetFocus();
  host.Paint();
  EXPECT_EQ(host.Pixel(cx, 10), clBlack);
  // The caret flips every 500 ms of host time, so it is still shown at 499 ms and hidden at 500.
  host.Advance(499);
  EXPECT_TRUE(n.CaretVisible());
  host.Advance(1);
  EXPECT_FALSE(n.CaretVisible());
  EXPECT_EQ(host.Pixel(cx, 10), 0xFFFFFF);
  host.Advance(500);
  EXPECT_TRUE(n.CaretVisible());
  f.other->SetFocus();
  // Losing focus does not stop the timer at once. Its next tick hides the caret and stops it, so
  // later ticks change nothing.
  host.Advance(500);  // the first tick without focus stops the timer
  EXPECT_FALSE(n.CaretVisible());
  host.Advance(5000);
  EXPECT_FALSE(n.CaretVisible());
  host.Click(60, 10);  // focus again: blinking again
  EXPECT_TRUE(n.CaretVisible());
  host.Advance(500);
  EXPECT_FALSE(n.CaretVisible());
  // Read-only hides the caret and keeps it hidden across later ticks.
  n.SetReadOnly(true);
  EXPECT_FALSE(n.CaretVisible());
  host.Advance(1500);
  EXPECT_FALSE(n.CaretVisible());
  // The next timer request fails. Leaving read-only needs a timer and raises, and so does
  // constructing a new box.
  SimulateSetTimerFailures(1);
  try {
    n.SetReadOnly(false);
    FAIL() << "no exception";
  } catch (const EQELNumIO2Error& e) {
    EXPECT_STREQ(e.what(), "Component \"Num\": no timer available");
  }
  SimulateSetTimerFailures(1);
  EXPECT_THROW(TNumIO2 another, EQELNumIO2Error);
}

TEST(NumIO2, PaintedLayoutOfBoxButtonsAndGauge) {
  NumIO2Form f;
  TNumIO2& n = *f.nio;
  n.SetButVisible(true);
  THostDriver host(&f.form);
  host.Paint();
  // Pixel returns RGB values, so clBtnFace is converted before it is compared.
  const TColor face = ColorToRGB(clBtnFace), grey = 0x808080, white = 0xFFFFFF;
  EXPECT_EQ(host.Pixel(2, 2), face);
  // Lowered box: grey outline, black inside top-left, white outside bottom-right.
  EXPECT_EQ(host.Pixel(35, 10), grey);
  EXPECT_EQ(host.Pixel(60, 0), grey);
  EXPECT_EQ(host.Pixel(36, 10), clBlack);
  EXPECT_EQ(host.Pixel(60, 1), clBlack);
  EXPECT_EQ(host.Pixel(116, 10), white);
  EXPECT_EQ(host.Pixel(60, 26), white);
  EXPECT_EQ(host.Pixel(60, 27), face);
  EXPECT_EQ(host.Pixel(40, 5), white);
  // Buttons from x 118: grey outline, white bevel, black outer edge, arrows at x 127.
  EXPECT_EQ(host.Pixel(118, 5), grey);
  EXPECT_EQ(host.Pixel(119, 5), white);
  EXPECT_EQ(host.Pixel(136, 10), clBlack);
  EXPECT_EQ(host.Pixel(130, 26), clBlack);
  EXPECT_EQ(host.Pixel(125, 13), grey);                  // the dividing line
  EXPECT_EQ(CountInRow(host, 5, 120, 134, clBlack), 2);  // up arrow: 2, 4, 6
  EXPECT_EQ(CountInRow(host, 6, 120, 134, clBlack), 4);
  EXPECT_EQ(CountInRow(host, 7, 120, 134, clBlack), 6);
  EXPECT_EQ(CountInRow(host, 19, 120, 134, clBlack), 6);  // down arrow: 6, 4, 2
  EXPECT_EQ(CountInRow(host, 21, 120, 134, clBlack), 2);
  EXPECT_EQ(host.Pixel(126, 5), clBlack);
  EXPECT_EQ(host.Pixel(125, 5), 0xC0C0C0);
  // When disabled, the arrows turn grey and the box's background turns 0xC0C0C0.
  n.SetEnabled(false);
  host.Paint();
  EXPECT_EQ(host.Pixel(126, 5), grey);
  EXPECT_EQ(host.Pixel(40, 5), 0xC0C0C0);
  n.SetEnabled(true);

  // The raised frame swaps the black and white edges of the lowered one. The simple, none and
  // embossed styles are each checked at the same edge pixels.
  n.SetFrameStyle(Qel_qelbase::fsRaised);
  host.Paint();
  EXPECT_EQ(host.Pixel(36, 10), white);
  EXPECT_EQ(host.Pixel(116, 10), clBlack);
  n.SetFrameStyle(Qel_qelbase::fsSimple);
  host.Paint();
  EXPECT_EQ(host.Pixel(35, 10), grey);
  EXPECT_EQ(host.Pixel(36, 10), white);
  EXPECT_EQ(host.Pixel(60, 27), grey);
  n.SetFrameStyle(Qel_qelbase::fsNone);
  host.Paint();
  EXPECT_EQ(host.Pixel(35, 10), white);
  n.SetFrameStyle(Qel_qelbase::fsEmbossed);
  host.Paint();
  EXPECT_EQ(host.Pixel(35, 10), white);
  EXPECT_EQ(host.Pixel(36, 10), grey);
  EXPECT_EQ(host.Pixel(116, 10), grey);
  n.SetFrameStyle(Qel_qelbase::fsLowered);

  // Gauge at the bottom, half full.
  n.SetHeight(40);
  n.SetGaugeVisible(true);
  n.SetValue(500);
  host.Paint();
  EXPECT_EQ(host.Pixel(50, 35), 0x800000);
  EXPECT_EQ(host.Pixel(75, 35), 0x800000);
  EXPECT_EQ(host.Pixel(76, 35), 0xC0C0C0);
  EXPECT_EQ(host.Pixel(35, 35), grey);
  EXPECT_EQ(host.Pixel(36, 35), clBlack);
  EXPECT_EQ(host.Pixel(116, 35), white);
  EXPECT_EQ(host.Pixel(60, 38), white);
  EXPECT_EQ(host.Pixel(60, 28), face);
  n.SetRangeHigh(500);
  // With equal bounds there is no span to divide, and the bar is drawn full.
  n.SetRangeLow(500);  // equal bounds: a full bar
  host.Paint();
  EXPECT_EQ(host.Pixel(100, 35), 0x800000);
  host.SaveToPng(std::string(QEL_TEST_OUT_DIR) + "/numio2.png");
}

// A value of 250 under a low bound of 300 is out of range. The background gets ColorWarnBG without
// its top byte, and the text is drawn in 0x0000FF. Going back in range restores white and the
// normal text colour.
TEST(NumIO2, WarningColoursAndTheInvertedSelection) {
  NumIO2Form f;
  TNumIO2& n = *f.nio;
  n.SetValue(250);
  n.SetRangeLow(300);
  THostDriver host(&f.form);
  host.Paint();
  EXPECT_TRUE(n.OutOfRange());
  EXPECT_EQ(n.ColorWarnBG(), 0x6088FFF0);                     // read back as set,
  EXPECT_EQ(host.Pixel(40, 5), 0x88FFF0);                     // painted without its high byte
  EXPECT_GT(CountInBox(host, 37, 2, 114, 24, 0x0000FF), 10);  // the text in the warning colour
  n.SetRangeLow(0);
  host.Paint();
  EXPECT_EQ(host.Pixel(40, 5), 0xFFFFFF);
  EXPECT_EQ(CountInBox(host, 37, 2, 114, 24, 0x0000FF), 0);

  n.SetSelBegin(0);
  n.SetSelEnd(6);
  host.Paint();
  // Without focus and with HideSelection, the selection is not drawn; only the caret's one black
  // pixel may remain in row 3.
  EXPECT_LE(CountInRow(host, 3, 37, 114, clBlack), 1);  // hidden without focus (the caret remains)
  n.SetHideSelection(false);
  host.Paint();
  // When shown, the selection is a black band from row 3 to row 24 of equal width, and row 2 above
  // it has no black.
  const int inverted = CountInRow(host, 3, 37, 114, clBlack);
  EXPECT_GT(inverted, 20);
  EXPECT_EQ(inverted, CountInRow(host, 24, 37, 114, clBlack));
  EXPECT_EQ(CountInRow(host, 2, 37, 114, clBlack), 0);
  host.SaveToPng(std::string(QEL_TEST_OUT_DIR) + "/numio2_selection.png");
}

// Assign copies the left text, the format, the text, the range and the colour scheme. It does not
// copy the buttons' visibility or the pivots.
TEST(NumIO2, AssignCopiesAppearanceAndTextButNotButtonsOrGauge) {
  NumIO2Form f;
  TNumIO2& a = *f.nio;
  a.SetLeftText("x");
  a.SetInputFormat(itInt);
  a.SetValue(42);
  a.SetRangeHigh(50);
  a.SetButVisible(true);
  a.ButtonPivots = {1, 2};
  a.SetColorScheme(Qel_qelbase::csSystem);
  TNumIO2 b;
  b.Assign(&a);
  EXPECT_EQ(b.LeftText(), "x");
  EXPECT_EQ(b.InputFormat(), itInt);
  EXPECT_EQ(b.Text(), "42");
  EXPECT_EQ(b.RangeHigh(), 50);
  EXPECT_EQ(b.ColorScheme(), Qel_qelbase::csSystem);
  EXPECT_FALSE(b.ButVisible());
  EXPECT_TRUE(b.ButtonPivots.empty());
  TNumIO2 c;
  a.AssignTo(&c);
  EXPECT_EQ(c.Text(), "42");
}

TEST(NumIO2, TinyFontsAndAutoSize) {
  NumIO2Form f;
  TNumIO2& n = *f.nio;
  THostDriver host(&f.form);
  // At size 1 each character is under a pixel wide, and a click still maps to a caret position
  // within the ten characters.
  n.Font()->SetSize(1);  // narrower than a pixel a character
  n.SetAlignment(taLeftJustify);
  n.SetText("1111111111");
  host.Click(110, 10);
  EXPECT_GE(n.CaretPos(), 0);
  EXPECT_LE(n.CaretPos(), 10);
  n.Font()->SetSize(10);
  n.SetAutoSize(true);
  TBitmap probe(1, 1);
  probe.Canvas()->Font()->Assign(n.Font());
  // AutoSize sets the height to the height of "E0" in the control's font plus 6.
  EXPECT_EQ(n.Height(), probe.Canvas()->TextHeight("E0") + 6);
}
