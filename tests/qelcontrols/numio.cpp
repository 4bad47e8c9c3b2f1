// The filtering numeric edit driven as a person types into it.
#include <gtest/gtest.h>

#include <string>

#include "platform/plat_controls.h"
#include "platform/plat_sysutils.h"
#include "qelcontrols/Qel_numio.h"

using namespace plat;
using namespace Qel_numio;

namespace {

struct NumIOForm {
  TForm form;
  TNumIO* ed = new TNumIO(&form);
  int changes = 0;
  NumIOForm(TInFormat format, double lo, double hi) {
    form.SetBounds(0, 0, 200, 60);
    ed->SetParent(&form);
    ed->SetBounds(10, 10, 120, 21);
    ed->SetInputFormat(format);
    // The high bound goes first because the low bound of a code-made field starts at 0. For lo 10
    // and hi 20 this gives 0..20 and then 10..20. Setting 10 first would meet the default high of
    // 0 and swap the pair, giving 0..10.
    ed->SetRangeHigh(hi);
    ed->SetRangeLow(lo);
    ed->SetBeep(true);
    // Counts only the changes the field reports; later tests show that SetValue from code adds
    // nothing here.
    ed->OnChange = [this](TObject*) { ++changes; };
  }
};

}  // namespace

// A TNumIO made in code starts with the range 0..0, so the only text it accepts is one that reads
// as 0. Typing "5" is refused and leaves one beep logged as 0, while typing "0" is kept. A field
// whose owner is designing gets bounds beyond ±1e308 instead.
TEST(NumIO, DefaultsOfACodeMadeFieldAcceptOnlyZero) {
  TForm form;
  auto* ed = new TNumIO(&form);
  ed->SetParent(&form);
  EXPECT_EQ(ed->InputFormat(), itDynamic);
  EXPECT_EQ(ed->FixPointDecPlaces(), 2);
  EXPECT_EQ(ed->DecPlaceSep(), Qel_qelbase::dsSystem);
  EXPECT_FALSE(ed->Beep());
  EXPECT_EQ(ed->RangeLow(), 0);
  EXPECT_EQ(ed->RangeHigh(), 0);
  EXPECT_EQ(ed->Text(), "");
  ed->SetBeep(true);
  THostDriver host(&form);
  ed->SetFocus();
  ClearBeepLog();
  host.Type("5");
  EXPECT_EQ(ed->Text(), "");
  // ClearBeepLog just before the typing means this single entry can only be the refusal of "5".
  ASSERT_EQ(BeepLog().size(), 1u);
  EXPECT_EQ(BeepLog()[0], 0u);
  host.Type("0");
  EXPECT_EQ(ed->Text(), "0");

  TComponent designed;
  designed.SetDesigning(true);
  TNumIO atDesign(&designed);
  EXPECT_LT(atDesign.RangeLow(), -1e308);
  EXPECT_GT(atDesign.RangeHigh(), 1e308);
}

// A bound set past the other swaps the pair rather than being refused. Low 20 over high 10 gives
// 10..20, and then high 5 under low 10 gives 5..10.
TEST(NumIO, BoundsSetBeyondEachOtherSwap) {
  NumIOForm f(itFloat, 0, 10);
  f.ed->SetRangeLow(20);
  EXPECT_EQ(f.ed->RangeLow(), 10);
  EXPECT_EQ(f.ed->RangeHigh(), 20);
  f.ed->SetRangeHigh(5);
  EXPECT_EQ(f.ed->RangeLow(), 5);
  EXPECT_EQ(f.ed->RangeHigh(), 10);
}

// Each key of "12.5" leaves a readable partial number (1, 12, 12., 12.5), so the field keeps all
// four and OnChange fires four times.
TEST(NumIO, TypedTextsAreFilteredAndOnlyAcceptedOnesFireOnChange) {
  NumIOForm f(itFloat, -100, 100);
  THostDriver host(&f.form);
  f.ed->SetFocus();
  ClearBeepLog();
  host.Type("12.5");
  EXPECT_EQ(f.ed->Text(), "12.5");
  EXPECT_EQ(f.changes, 4);
  EXPECT_DOUBLE_EQ(f.ed->Value(), 12.5);
  host.Type("x");  // no number
  EXPECT_EQ(f.ed->Text(), "12.5");
  host.Type("9");  // 12.59 in range
  host.Press(VK_HOME);
  // HOME puts the caret at 0, so the 5 would make 512.59, which is above the high bound of 100.
  // The text is put back and a beep is logged. The count of 5 changes is the four keys of "12.5"
  // plus the "9", and the 2 beeps are the "x" and this "5".
  host.Type("5");  // 512.59 out of range
  EXPECT_EQ(f.ed->Text(), "12.59");
  EXPECT_EQ(f.ed->SelStart(), 0);  // one left of where the 5 went in
  EXPECT_EQ(f.changes, 5);
  EXPECT_EQ(BeepLog().size(), 2u);
  // A text of blanks only is kept and reads as 0, but "1 2" with a blank between digits is refused
  // and the blanks stay.
  f.ed->SetText("   ");  // all blanks: 0
  EXPECT_EQ(f.ed->Text(), "   ");
  EXPECT_EQ(f.ed->Value(), 0);
  f.ed->SetText("1 2");
  EXPECT_EQ(f.ed->Text(), "   ");
  f.ed->SetValue(-42.75);
  host.SaveToPng(std::string(QEL_TEST_OUT_DIR) + "/numio.png");
}

// With two fixed decimals, a lone "1" typed into the empty field is written back as "1.00".
TEST(NumIO, FixedPointFieldKeepsItsDecimals) {
  NumIOForm f(itFixPoint, -1000, 1000);
  THostDriver host(&f.form);
  f.ed->SetFocus();
  host.Type("1");
  EXPECT_EQ(f.ed->Text(), "1.00");
  EXPECT_EQ(f.ed->SelStart(), 1);  // the caret stays behind the digit typed
  host.Type("2");
  EXPECT_EQ(f.ed->Text(), "12.00");
  f.ed->SetValue(1.25);
  f.ed->SetSelStart(2);
  // Backspace at position 2 of "1.25" removes the point, so "125" is written back as "125.00".
  host.Press(VK_BACK, '\b');  // the point goes
  EXPECT_EQ(f.ed->Text(), "125.00");
  EXPECT_EQ(f.ed->SelStart(), 1);  // one before where the point stood
  f.ed->SetValue(1.2);
  EXPECT_EQ(f.ed->Text(), "1.20");
  host.Press(VK_END);
  ClearBeepLog();
  // The beep log is cleared here, so the single beep counted below comes from the second point and
  // not from this "7", which is accepted and rounded.
  host.Type("7");  // read as 1.207, written back with two decimals
  EXPECT_EQ(f.ed->Text(), "1.21");
  host.Press(VK_END);
  host.Type(".");  // a second point
  EXPECT_EQ(f.ed->Text(), "1.21");
  EXPECT_EQ(BeepLog().size(), 1u);
  f.ed->SetRangeHigh(100);
  f.ed->SetValue(99.5);
  f.ed->SetSelStart(0);
  // The new high bound of 100 makes 999.5 invalid, so the text falls back to the formatted value
  // shown before.
  host.Type("9");  // 999.5 out of range: back to the text shown
  EXPECT_EQ(f.ed->Text(), "99.50");
}

// In the exponent format, "1e" and "1e-" pass as numbers still being typed. Value reads "1e-" as
// its mantissa, 1, and then "1e-3" as 0.001.
TEST(NumIO, ExponentsBeingTypedAreAccepted) {
  NumIOForm f(itExp, -1e6, 1e6);
  THostDriver host(&f.form);
  f.ed->SetFocus();
  host.Type("1e");
  EXPECT_EQ(f.ed->Text(), "1e");
  host.Type("-");
  EXPECT_EQ(f.ed->Text(), "1e-");
  EXPECT_EQ(f.ed->Value(), 1);
  host.Type("3");
  EXPECT_DOUBLE_EQ(f.ed->Value(), 0.001);
  host.Type("e");  // a second exponent
  EXPECT_EQ(f.ed->Text(), "1e-3");
}

// SetValue writes each base with at least eight digits. 5 becomes "00000101", and 300 needs nine
// binary digits. A value of -1 is written as its 32-bit pattern and reads back as -1. The integer
// format drops the fraction of -42.5 toward zero, the float format keeps eight decimals, and the
// exponent format writes five decimals and at least two exponent digits.
TEST(NumIO, ValueIsWrittenInTheFormOfTheFormatAndReadsBack) {
  NumIOForm f(itBin, -1e10, 1e10);
  f.ed->SetValue(300);
  EXPECT_EQ(f.ed->Text(), "100101100");
  EXPECT_EQ(f.ed->Value(), 300);
  f.ed->SetValue(5);
  EXPECT_EQ(f.ed->Text(), "00000101");
  f.ed->SetValue(-1);
  EXPECT_EQ(f.ed->Text(), std::string(32, '1'));
  EXPECT_EQ(f.ed->Value(), -1);
  f.ed->SetInputFormat(itHex);
  f.ed->SetValue(300);
  EXPECT_EQ(f.ed->Text(), "0000012C");
  EXPECT_EQ(f.ed->Value(), 300);
  f.ed->SetInputFormat(itOct);
  f.ed->SetValue(300);
  EXPECT_EQ(f.ed->Text(), "00000454");
  f.ed->SetValue(-1);
  EXPECT_EQ(f.ed->Text(), "37777777777");
  EXPECT_EQ(f.ed->Value(), -1);
  f.ed->SetInputFormat(itInt);
  f.ed->SetValue(-42.5);
  EXPECT_EQ(f.ed->Text(), "-42");
  f.ed->SetInputFormat(itFloat);
  f.ed->SetValue(0.125);
  EXPECT_EQ(f.ed->Text(), "0.12500000");
  f.ed->SetInputFormat(itExp);
  f.ed->SetRangeHigh(1e308);
  f.ed->SetRangeLow(-1e308);
  f.ed->SetValue(1.5e300);  // a three-digit exponent is written out
  EXPECT_EQ(f.ed->Text(), " 1.50000E+300");
  EXPECT_DOUBLE_EQ(f.ed->Value(), 1.5e300);
  f.ed->SetValue(-2.5e-7);
  EXPECT_EQ(f.ed->Text(), "-2.50000E-07");
  f.changes = 0;
  f.ed->SetValue(-3e-5);  // the field's own changes fire nothing
  EXPECT_EQ(f.ed->Text(), "-3.00000E-05");
  EXPECT_EQ(f.changes, 0);
}

// Under all four separator settings, even dsDot, Value reads a comma as the decimal point. A
// trailing separator reads as the whole number before it, and text that is no number reads as 0.
TEST(NumIO, ValueReadsACommaUnderEverySeparatorSetting) {
  // A field being designed takes any text, so the reading alone is seen.
  TComponent designed;
  designed.SetDesigning(true);
  TNumIO ed(&designed);
  ed.SetInputFormat(itFloat);
  for (auto sep : {Qel_qelbase::dsSystem, Qel_qelbase::dsDot, Qel_qelbase::dsComma, Qel_qelbase::dsBoth}) {
    ed.SetDecPlaceSep(sep);
    ed.SetText("1,5");
    EXPECT_DOUBLE_EQ(ed.Value(), 1.5) << sep;
    ed.SetText("2,");
    EXPECT_DOUBLE_EQ(ed.Value(), 2) << sep;
    ed.SetText("2.");
    EXPECT_DOUBLE_EQ(ed.Value(), 2) << sep;
    ed.SetText("abc");
    EXPECT_EQ(ed.Value(), 0) << sep;
  }
}

// Integer texts in every base must fit 32 bits. "2147483648" is one past the largest signed value
// and is refused, leaving the text set before. Hex "ffffffff" reads as -1, and leading zeros do
// not count toward the limit. A 33-digit binary text and octal 40000000000 are refused. The text
// stays "" there because the format switch already cleared the text that no longer fit.
TEST(NumIO, IntegerTextsMustFitIn32Bits) {
  NumIOForm f(itInt, -1e12, 1e12);
  THostDriver host(&f.form);
  f.ed->SetFocus();
  host.Type("429496729");
  host.Type("7");  // 4294967297 would wrap to 1
  EXPECT_EQ(f.ed->Text(), "429496729");
  f.ed->SetText("-2147483648");
  EXPECT_EQ(f.ed->Value(), -2147483648.0);
  f.ed->SetText("2147483648");
  EXPECT_EQ(f.ed->Text(), "-2147483648");
  f.ed->SetInputFormat(itHex);
  f.ed->SetText("ffffffff");
  EXPECT_EQ(f.ed->Value(), -1);
  f.ed->SetText("1ffffffff");
  EXPECT_EQ(f.ed->Text(), "ffffffff");
  f.ed->SetText("00000000ffffffff");  // leading zeros cost nothing
  EXPECT_EQ(f.ed->Value(), -1);
  f.ed->SetInputFormat(itBin);
  f.ed->SetText("1" + std::string(32, '0'));
  EXPECT_EQ(f.ed->Text(), "");
  f.ed->SetInputFormat(itOct);
  f.ed->SetText("40000000000");
  EXPECT_EQ(f.ed->Text(), "");
}

// The prefix picks the base: "$" for hex, "%" for binary, "&" for octal, and no prefix for a
// decimal that may have an exponent. A lone "$" passes while typing, but "G" is refused after
// "$1F" and "&18" is refused because 8 is no octal digit.
TEST(NumIO, DynamicFormatChoosesTheBaseByItsPrefix) {
  NumIOForm f(itDynamic, -1000, 1000);
  THostDriver host(&f.form);
  f.ed->SetFocus();
  host.Type("$");  // a prefix alone is a number being typed
  EXPECT_EQ(f.ed->Text(), "$");
  host.Type("1F");
  EXPECT_EQ(f.ed->Text(), "$1F");
  EXPECT_EQ(f.ed->Value(), 31);
  host.Type("G");
  EXPECT_EQ(f.ed->Text(), "$1F");
  f.ed->SetText("%101");
  EXPECT_EQ(f.ed->Value(), 5);
  f.ed->SetText("&17");
  EXPECT_EQ(f.ed->Value(), 15);
  f.ed->SetText("&18");
  EXPECT_EQ(f.ed->Text(), "&17");
  f.ed->SetText("-2.5E2");
  EXPECT_EQ(f.ed->Value(), -250);
}

// Every change of format or bound re-tests the present text and clears it if it fails. "2.5" fails
// the integer format, and "7" fails once the low bound is 50.
TEST(NumIO, ChangingTheRuleTestsThePresentText) {
  NumIOForm f(itFloat, -1000, 1000);
  f.ed->SetText("2.5");
  f.ed->SetInputFormat(itInt);
  EXPECT_EQ(f.ed->Text(), "");
  f.ed->SetText("7");
  f.ed->SetRangeHigh(100);
  EXPECT_EQ(f.ed->Text(), "7");
  f.ed->SetRangeLow(50);
  EXPECT_EQ(f.ed->Text(), "");
}

// Assign copies the format, beep, range and separator but leaves the decimals at 2 and the text
// empty; AssignTo from the source does the same. The last lines show that FixPointDecPlaces is
// clamped to 1..8.
TEST(NumIO, AssignCopiesTheRuleButNotTheDecimalsOrTheText) {
  NumIOForm a(itOct, -5, 500);
  a.ed->SetDecPlaceSep(Qel_qelbase::dsComma);
  a.ed->SetFixPointDecPlaces(5);
  a.ed->SetText("17");
  TForm form;
  auto* b = new TNumIO(&form);
  b->Assign(a.ed);
  EXPECT_EQ(b->InputFormat(), itOct);
  EXPECT_TRUE(b->Beep());
  EXPECT_EQ(b->RangeLow(), -5);
  EXPECT_EQ(b->RangeHigh(), 500);
  EXPECT_EQ(b->DecPlaceSep(), Qel_qelbase::dsComma);
  EXPECT_EQ(b->FixPointDecPlaces(), 2);
  EXPECT_EQ(b->Text(), "");
  auto* c = new TNumIO(&form);
  a.ed->AssignTo(c);
  EXPECT_EQ(c->RangeHigh(), 500);
  a.ed->SetFixPointDecPlaces(0);
  EXPECT_EQ(a.ed->FixPointDecPlaces(), 1);
  a.ed->SetFixPointDecPlaces(12);
  EXPECT_EQ(a.ed->FixPointDecPlaces(), 8);
}

// A Ctrl+V paste is filtered like typing. "3.5" is accepted, but "1e" is refused here even though
// it would pass key by key in the exponent format. Only the first paste counts as a change.
TEST(NumIO, PastedTextIsFilteredToo) {
  NumIOForm f(itFloat, -10, 10);
  THostDriver host(&f.form);
  f.ed->SetFocus();
  Clipboard()->SetAsText("3.5");
  host.KeyDown(VK_CONTROL);
  host.Press('V');
  host.KeyUp(VK_CONTROL);
  EXPECT_EQ(f.ed->Text(), "3.5");
  Clipboard()->SetAsText("1e");
  host.KeyDown(VK_CONTROL);
  host.Press('V');
  host.KeyUp(VK_CONTROL);
  EXPECT_EQ(f.ed->Text(), "3.5");
  EXPECT_EQ(f.changes, 1);
}
