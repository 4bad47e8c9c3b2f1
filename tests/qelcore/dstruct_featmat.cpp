/*
 * Tests TFeatureMatrix, a table of per-feature, per-object texts with one TFeatMatProps
 * description per feature. The description's kind decides which texts the setters accept; a
 * refused text raises EQELDStructError with the component name and leaves the cell unchanged.
 * Accepted changes fire OnChange. Save writes a text file of a "#featdef" description section, a
 * "#featvals" value section and a "#featend" end line, and Load reads it back, returning 0, or -1,
 * -2 or -3 on failure. The helpers write and read files byte for byte under QEL_TEST_OUT_DIR, so
 * line ends can be checked exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/plat_datetime.h"
#include "platform/plat_files.h"
#include "platform/plat_sysutils.h"
#include "qelcore/Qel_dstruct.h"
#include "tests/shared/cut_file_helpers.h"

using namespace Qel_dstruct;
using Qel_qelbase::tsFalse;
using Qel_qelbase::tsTrue;
using Qel_qelbase::tsUndefined;

namespace {

std::string OutPath(const std::string& name) { return std::string(QEL_TEST_OUT_DIR) + "/dstruct_featmat_" + name; }

void WriteFile(const std::string& path, const std::string& text) {
  // Binary mode keeps LF and CR LF exactly as given, which the hand-written and cut-file tests
  // depend on.
  std::ofstream f(path, std::ios::binary);
  f << text;
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Features 1..4 of kinds integer, double, string, tri-state, and two objects.
void MakeTyped(TFeatureMatrix& m) {
  // Four features by two objects: Resize takes the feature count first. ASSERT_TRUE only leaves
  // this helper on failure.
  ASSERT_TRUE(m.Resize(4, 2));
  const TFeatKind kinds[] = {fkInteger, fkDouble, fkString, fkTriState};
  for (int f = 1; f <= 4; ++f) m.SetFeatType(f, f, kinds[f - 1]);
}

// The message of the EQELDStructError that fn raises, or "" when it raises none.
template <typename Fn>
std::string ErrorOf(Fn fn) {
  // Only EQELDStructError is caught; any other exception, such as plat::EConvertError, propagates
  // to the test.
  try {
    fn();
  } catch (const EQELDStructError& e) {
    return e.what();
  }
  return "";
}

// A six-line description block for feature f.
std::string DescLines(int f, const std::string& name) {
  // Every line is prefixed by the feature number and a blank, as the reader matches descriptions
  // by that index.
  const std::string n = std::to_string(f) + " ";
  return n + "fplFeatNum " + std::to_string(f) + "\n" + n + "fplFeatName " + name + "\n" + n +
         "fplFeatKind fkString\n" + n + "fplComment c\n" + n + "fplPresets p\n" + n + "fplSorted FALSE\n";
}

}  // namespace

TEST(TFeatureMatrix, NewMatrixReadsOutsideAsEmpty) {
  TFeatureMatrix m;
  EXPECT_EQ(m.NFeatures(), 0);
  EXPECT_EQ(m.NObjects(), 0);
  // Reads outside the matrix give empty, zero or tsUndefined instead of raising.
  EXPECT_EQ(m.GetFeatValStr(1, 1), "");
  EXPECT_EQ(m.GetFeatValInt(1, 1), 0);
  EXPECT_EQ(m.GetFeatValDouble(1, 1), 0);
  EXPECT_EQ(m.GetFeatValTriState(1, 1), tsUndefined);
  EXPECT_EQ(m.FindFeatName("undefined"), -1);
  EXPECT_EQ(FEATKINDIDS[fkTriState], "tristate");
}

TEST(TFeatureMatrix, ValueTextsAreCheckedAgainstTheKind) {
  TFeatureMatrix m;
  m.SetName("FM");
  MakeTyped(m);
  struct Case {
    int feature;
    const char* text;
    const char* error;  // "" when accepted
  };
  // Integers refuse a leading blank and a fraction. Doubles accept "12abc", since only a leading
  // number is tested. Every kind accepts the empty text.
  const Case cases[] = {
      {1, "-12", ""},
      {1, "", ""},
      {1, " 12", "Component \"FM\": feature value \" 12\" is not a valid integer number"},
      {1, "1.5", "Component \"FM\": feature value \"1.5\" is not a valid integer number"},
      {2, "1.5e3", ""},
      {2, "12abc", ""},
      {2, "", ""},
      {2, "abc", "Component \"FM\": feature value \"abc\" is not a valid floating point number"},
      {3, " any text ", ""},
      {4, "TRUE", ""},
      {4, "", ""},
      {4, "yes", "Component \"FM\": feature value \"yes\" is not a valid tri-state value"},
  };
  for (const Case& c : cases) {
    // Emptying the cell first lets the check below see that a refused text left "" behind.
    m.SetFeatValStr(c.feature, 1, "");
    const std::string err = ErrorOf([&] { m.SetFeatValStr(c.feature, 1, c.text); });
    EXPECT_EQ(err, c.error) << c.text;
    EXPECT_EQ(m.GetFeatValStr(c.feature, 1), *c.error ? "" : c.text);
  }
  m.SetFeatType(3, 3, fkUndefined);
  EXPECT_EQ(ErrorOf([&] { m.SetFeatValStr(3, 1, "x"); }), "Component \"FM\": feature 3 is undefined");
  EXPECT_EQ(ErrorOf([&] { m.GetFeatValStr(3, 1); }), "Component \"FM\": feature 3 is undefined");
  // An object outside the matrix reads as empty before the undefined kind is looked at.
  EXPECT_EQ(m.GetFeatValStr(3, 9), "");  // outside first
}

TEST(TFeatureMatrix, TypedAccessors) {
  TFeatureMatrix m;
  m.SetName("FM");
  MakeTyped(m);
  int events = 0;
  m.OnChange = [&](plat::TObject*) { ++events; };

  // The value exceeds 32 bits, so the integer setter and getter are 64-bit.
  m.SetFeatValint(1, 1, 5000000000);
  EXPECT_EQ(m.GetFeatValInt(1, 1), 5000000000);
  // A string feature accepts an integer as its text.
  m.SetFeatValint(3, 1, -7);
  EXPECT_EQ(m.GetFeatValStr(3, 1), "-7");
  EXPECT_EQ(ErrorOf([&] { m.SetFeatValint(4, 1, 1); }), "Component \"FM\": feature is not of numeric or string type");

  m.SetFeatValDouble(2, 1, 1.5);
  EXPECT_EQ(m.GetFeatValStr(2, 1), "1.5");
  EXPECT_EQ(m.GetFeatValDouble(2, 1), 1.5);
  EXPECT_EQ(ErrorOf([&] { m.SetFeatValDouble(1, 1, 1.5); }),
            "Component \"FM\": feature is not a floating point or string type");

  m.SetFeatValTriState(4, 2, tsFalse);
  EXPECT_EQ(m.GetFeatValStr(4, 2), "false");
  EXPECT_EQ(m.GetFeatValTriState(4, 2), tsFalse);
  m.SetFeatValStr(4, 2, "TRUE");
  EXPECT_EQ(m.GetFeatValTriState(4, 2), tsTrue);
  EXPECT_EQ(ErrorOf([&] { m.SetFeatValTriState(2, 1, tsTrue); }),
            "Component \"FM\": feature is not a tri-state or string type");
  // Five setters succeeded; the three that raised fired no event.
  EXPECT_EQ(events, 5);

  // The getters test the text only, whatever the kind.
  m.SetFeatValStr(3, 2, "12");
  // The getters parse the stored text whatever the kind, so a string feature holding "12" reads as
  // a number.
  EXPECT_EQ(m.GetFeatValInt(3, 2), 12);
  EXPECT_EQ(m.GetFeatValDouble(3, 2), 12);
  m.SetFeatValStr(3, 2, "maybe");
  EXPECT_EQ(ErrorOf([&] { m.GetFeatValInt(3, 2); }), "Component \"FM\": feature is not an integer");
  EXPECT_EQ(ErrorOf([&] { m.GetFeatValDouble(3, 2); }), "Component \"FM\": feature is not a floating point number");
  EXPECT_EQ(ErrorOf([&] { m.GetFeatValTriState(3, 2); }), "Component \"FM\": feature is not a tri-state value");
  m.SetFeatValStr(3, 2, "99999999999999999999");
  // Overflow raises plat::EConvertError, not the matrix's own error.
  EXPECT_THROW(m.GetFeatValInt(3, 2), plat::EConvertError);
}

// A feature's text gives the double nearest to it, rounded once.
TEST(TFeatureMatrix, DoublesAreTheNearestToTheirText) {
  TFeatureMatrix m;
  MakeTyped(m);
  m.SetFeatValStr(2, 1, "-11505.0423100987");
  EXPECT_EQ(m.GetFeatValDouble(2, 1), -0x1.678856a6ad51bp+13);
  m.SetFeatValStr(2, 1, "1.79769313486231580793e308");
  EXPECT_EQ(m.GetFeatValDouble(2, 1), std::numeric_limits<double>::max());
  m.SetFeatValStr(2, 1, "-1e4000");  // beyond a double, within an Extended
  // The text parses but is beyond double range, so it becomes negative infinity.
  EXPECT_EQ(m.GetFeatValDouble(2, 1), -HUGE_VAL);
}

TEST(TFeatureMatrix, DoublesFollowTheLocaleSeparator) {
  TFeatureMatrix m;
  MakeTyped(m);
  struct RestoreSeparator {
    // Restoring in a destructor resets the global separator even when an expectation fails, so
    // later tests see '.'.
    ~RestoreSeparator() { plat::FormatSettings().DecimalSeparator = '.'; }
  } restore;
  plat::FormatSettings().DecimalSeparator = ',';
  m.SetFeatValDouble(2, 1, 1.5);
  // The stored text uses the locale separator and still passes the setter's leading-number check.
  EXPECT_EQ(m.GetFeatValStr(2, 1), "1,5");  // begins with the number 1: passes the test
  EXPECT_EQ(m.GetFeatValDouble(2, 1), 1.5);
  m.SetFeatValStr(2, 1, "1.5");
  // "1.5" was accepted on setting, but reading with ',' as the separator fails.
  EXPECT_THROW(m.GetFeatValDouble(2, 1), plat::EConvertError);
}

TEST(TFeatureMatrix, FillAndClear) {
  TFeatureMatrix m;
  m.SetName("FM");
  MakeTyped(m);
  // Features 9 and 0 lie outside 1..4, so Fill refuses them without raising.
  EXPECT_FALSE(m.Fill(9, std::string("1")));
  EXPECT_FALSE(m.Fill(0, int64_t{1}));
  // Unlike SetFeatValStr, Fill refuses the empty text for an integer feature.
  EXPECT_EQ(ErrorOf([&] { m.Fill(1, std::string("")); }),
            "Component \"FM\": feature value \"\" is not a valid integer number");
  EXPECT_TRUE(m.Fill(4, std::string("")));  // tri-state still takes the empty text
  EXPECT_TRUE(m.Fill(1, int64_t{-3}));
  EXPECT_TRUE(m.Fill(2, 2.25));
  EXPECT_TRUE(m.Fill(4, tsTrue));
  EXPECT_TRUE(m.Fill(3, std::string("s")));
  EXPECT_EQ(m.GetFeatValStr(1, 2), "-3");
  EXPECT_EQ(m.GetFeatValStr(2, 2), "2.25");
  EXPECT_EQ(m.GetFeatValStr(4, 1), "true");
  // The typed Fill overloads need the matching kind; a string feature is not accepted in their
  // place.
  EXPECT_EQ(ErrorOf([&] { m.Fill(2, int64_t{1}); }), "Component \"FM\": feature 2 is not an integer number");
  EXPECT_EQ(ErrorOf([&] { m.Fill(3, 1.0); }), "Component \"FM\": feature 3 is not floating point number");
  EXPECT_EQ(ErrorOf([&] { m.Fill(3, tsFalse); }), "Component \"FM\": feature 3 is not a tri-state value");

  // Clearing gives "0" to integer and double features and "" to string and tri-state ones.
  m.ClearObject(2);
  EXPECT_EQ(m.GetFeatValStr(1, 2), "0");
  EXPECT_EQ(m.GetFeatValStr(2, 2), "0");
  EXPECT_EQ(m.GetFeatValStr(3, 2), "");
  EXPECT_EQ(m.GetFeatValStr(4, 2), "");
  EXPECT_EQ(m.GetFeatValStr(3, 1), "s");
  // Object 1's values are copied into object 2.
  m.CopyObject(1, 2);
  EXPECT_EQ(m.GetFeatValStr(3, 2), "s");
  m.ClearFeature(3);
  EXPECT_EQ(m.GetFeatValStr(3, 1), "");

  int events = 0;
  m.OnChange = [&](plat::TObject*) { ++events; };
  m.ResetToDefault();
  // Two objects give two events.
  EXPECT_EQ(events, 2);  // once per object
  EXPECT_EQ(m.GetFeatValStr(1, 1), "0");
  EXPECT_EQ(m.GetFeatValStr(4, 1), "");
}

TEST(TFeatureMatrix, InsertingAndRemovingObjectsAndFeatures) {
  TFeatureMatrix m;
  ASSERT_TRUE(m.Resize(2, 3));
  // Bounds 0,0 cover every feature here.
  m.SetFeatType(0, 0, fkString);
  m.GetFeatProps(1)->SetFeatName("one");
  m.GetFeatProps(2)->SetFeatName("two");
  m.SetFeatType(1, 1, fkInteger);
  for (int o = 1; o <= 3; ++o) {
    m.SetFeatValStr(1, o, std::to_string(o));
    m.SetFeatValStr(2, o, "o" + std::to_string(o));
  }
  int events = 0;
  m.OnChange = [&](plat::TObject*) { ++events; };

  // With three objects, position 4 lies beyond them, so nothing is inserted and no event fires.
  m.InsertObject(4);  // beyond the last object: nothing
  EXPECT_EQ(events, 0);
  m.InsertObject(2);
  EXPECT_EQ(events, 3);
  ASSERT_EQ(m.NObjects(), 4);
  // The inserted object takes the cleared values: "0" for the integer feature, "" for the string
  // one.
  EXPECT_EQ(m.GetFeatValStr(1, 2), "0");
  EXPECT_EQ(m.GetFeatValStr(2, 2), "");
  EXPECT_EQ(m.GetFeatValStr(2, 3), "o2");
  EXPECT_EQ(m.GetFeatValStr(2, 4), "o3");

  events = 0;
  m.RemoveObject(1);
  EXPECT_EQ(events, 2);
  ASSERT_EQ(m.NObjects(), 3);
  EXPECT_EQ(m.GetFeatValStr(2, 2), "o2");

  events = 0;
  // With two features, position 3 appends; the new description is named "undefined" and has kind
  // fkUndefined.
  m.InsertFeature(3);  // appends
  EXPECT_EQ(events, 2);
  ASSERT_EQ(m.NFeatures(), 3);
  EXPECT_EQ(m.GetFeatProps(3)->FeatName(), "undefined");
  m.InsertFeature(1);
  ASSERT_EQ(m.NFeatures(), 4);
  EXPECT_EQ(m.GetFeatProps(1)->FeatKind(), fkUndefined);
  EXPECT_EQ(m.GetFeatProps(2)->FeatName(), "one");
  EXPECT_EQ(m.GetFeatValStr(3, 2), "o2");
  // The name lookup ignores case and gives the feature's position.
  EXPECT_EQ(m.FindFeatName("TWO"), 3);

  events = 0;
  m.RemoveFeature(2);
  EXPECT_EQ(events, 2);
  ASSERT_EQ(m.NFeatures(), 3);
  EXPECT_EQ(m.GetFeatProps(2)->FeatName(), "two");
  EXPECT_EQ(m.GetFeatValStr(2, 3), "o3");
  // A position outside the features is ignored.
  m.RemoveFeature(7);
  EXPECT_EQ(m.NFeatures(), 3);
}

TEST(TFeatureMatrix, CountsAndTheirLimits) {
  TFeatureMatrix m;
  ASSERT_TRUE(m.Resize(2, 2));
  m.SetFeatType(0, 0, fkString);
  m.SetFeatValStr(2, 2, "kept");
  // Negative counts are ignored.
  m.SetNObjs(-1);  // ignored
  m.SetNFeats(-4);
  EXPECT_EQ(m.NFeatures(), 2);
  EXPECT_EQ(m.NObjects(), 2);
  EXPECT_FALSE(m.Resize(-1, 2));
  // A huge object count raises, while an oversized Resize returns false; neither touches the
  // cells.
  EXPECT_THROW(m.SetNObjs(2000000000), EQELDStructError);
  EXPECT_FALSE(m.Resize(70000, 70000));
  EXPECT_EQ(m.NObjects(), 2);
  EXPECT_EQ(m.GetFeatValStr(2, 2), "kept");

  m.SetNObjs(5);
  m.SetNFeats(3);
  EXPECT_EQ(m.GetFeatValStr(2, 2), "kept");
  EXPECT_EQ(m.GetFeatProps(3)->FeatKind(), fkUndefined);
  m.SetNFeats(1);
  m.SetNFeats(2);
  // Shrinking drops feature 2's description, so growing again gives a fresh undefined one.
  EXPECT_EQ(m.GetFeatProps(2)->FeatKind(), fkUndefined);
  EXPECT_EQ(m.GetFeatValStr(1, 5), "");
}

TEST(TFeatureMatrix, DescriptionsBelongToTheMatrix) {
  TFeatureMatrix m;
  ASSERT_TRUE(m.Resize(2, 1));
  // A position beyond the features still yields a non-null description, one that is not part of
  // the matrix.
  TFeatMatProps* spare = m.GetFeatProps(7);
  ASSERT_NE(spare, nullptr);
  EXPECT_EQ(spare->FeatName(), "undefined");
  spare->SetFeatName("scribbled");
  // Edits to such a description are lost; the next call hands out a fresh one.
  EXPECT_EQ(m.GetFeatProps(0)->FeatName(), "undefined");  // handed out afresh each time
  EXPECT_EQ(m.NFeatures(), 2);

  int events = 0;
  m.OnChange = [&](plat::TObject*) { ++events; };
  auto mine = std::make_unique<TFeatMatProps>();
  mine->SetFeatName("weight");
  mine->SetFeatKind(fkDouble);
  mine->SetFeatNum(42);
  // The fields are copied in. The caller keeps and frees its object, so later changes to it do not
  // reach the matrix.
  m.SetFeatProps(1, mine.get());
  EXPECT_EQ(events, 1);
  mine->SetFeatName("changed later");
  mine.reset();  // the caller frees its own object
  EXPECT_EQ(m.GetFeatProps(1)->FeatName(), "weight");
  EXPECT_EQ(m.GetFeatProps(1)->FeatKind(), fkDouble);
  m.SetFeatProps(2, m.GetFeatProps(1));  // one description copied into another
  m.GetFeatProps(1)->SetFeatName("first");
  EXPECT_EQ(m.GetFeatProps(2)->FeatName(), "weight");
  EXPECT_EQ(m.FindFeatNum(42), 1);
  // A null description, and a target outside the features, are both ignored without an event, so
  // the count stays at two.
  m.SetFeatProps(1, nullptr);
  m.SetFeatProps(3, m.GetFeatProps(1));
  EXPECT_EQ(events, 2);

  // A description has no owner list of its own to join.
  plat::TComponent owner;
  // Constructing with an owner does not add the description to that owner's components.
  TFeatMatProps loose(&owner);
  EXPECT_EQ(owner.ComponentCount(), 0);
}

TEST(TFeatureMatrix, NumbersAndKindsOverARange) {
  TFeatureMatrix m;
  // With no features, neither the kind setter nor renumbering has anything to change.
  m.SetFeatType(0, 0, fkDouble);  // no features: nothing
  m.RenumberFeatures(0, 0, 1, 1);
  ASSERT_TRUE(m.Resize(4, 0));
  // Bounds 0,0 cover all four features, numbered from 10 by 5: 10, 15, 20, 25.
  m.RenumberFeatures(0, 0, 10, 5);
  EXPECT_EQ(m.GetFeatProps(3)->FeatNum(), 20);
  // Reversed bounds are swapped and clamped to 2..4, numbering them 1, 0, -1, while feature 1
  // keeps 10.
  m.RenumberFeatures(9, 2, 1, -1);  // clamped to 2..4
  EXPECT_EQ(m.GetFeatProps(1)->FeatNum(), 10);
  EXPECT_EQ(m.GetFeatProps(4)->FeatNum(), -1);
  EXPECT_EQ(m.FindFeatNum(0), 3);
  // Bounds 3,0 become 1..3, so feature 4 keeps fkUndefined.
  m.SetFeatType(3, 0, fkInteger);  // clamped to 1..3
  EXPECT_EQ(m.GetFeatProps(1)->FeatKind(), fkInteger);
  EXPECT_EQ(m.GetFeatProps(4)->FeatKind(), fkUndefined);
}

TEST(TFeatureMatrix, FeatureNamesFromATemplate) {
  struct Case {
    const char* tmpl;
    int from, to, firstNum, delta;
    int result;
    std::vector<std::string> names;
  };
  // Each case gives the template, bounds, first number, step, expected result and the three names.
  // Width 3 zero-pads 1 to 001, and 255 in hex is FF. Bounds 3,2 are swapped, giving numbers 10
  // and 16. Width 2 keeps the last two digits of 12345. An unknown code or unbalanced markers give
  // -2 and bounds outside the features give -1, and both leave every name as it was.
  const Case cases[] = {
      {"F<%D-3%>", 0, 0, 1, 1, 0, {"F001", "F002", "F003"}},
      {"X<%I4%>", 0, 0, 1, 1, 0, {"X   1", "X   2", "X   3"}},
      {"<%H2%>", 1, 1, 255, 1, 0, {"FF", "undefined", "undefined"}},
      {"<%h%>-<%d%>", 3, 2, 10, 6, 0, {"undefined", "A-10", "0-16"}},
      {"n<%D2%>", 1, 1, 12345, 1, 0, {"n45", "undefined", "undefined"}},
      {"plain", 0, 0, 0, 0, 0, {"plain", "plain", "plain"}},
      {"<%Q%>", 0, 0, 1, 1, -2, {"undefined", "undefined", "undefined"}},
      {"a<%D", 0, 0, 1, 1, -2, {"undefined", "undefined", "undefined"}},
      {"%>x<%D%>", 0, 0, 1, 1, -2, {"undefined", "undefined", "undefined"}},
      {"<%D%>", 0, 3, 1, 1, -1, {"undefined", "undefined", "undefined"}},
      {"<%D%>", 1, 4, 1, 1, -1, {"undefined", "undefined", "undefined"}},
  };
  for (const Case& c : cases) {
    TFeatureMatrix m;
    ASSERT_TRUE(m.Resize(3, 1));
    EXPECT_EQ(m.GenerateFeatNames(c.tmpl, c.from, c.to, c.firstNum, c.delta), c.result) << c.tmpl;
    for (int f = 1; f <= 3; ++f)
      EXPECT_EQ(m.GetFeatProps(f)->FeatName(), c.names[static_cast<size_t>(f - 1)]) << c.tmpl;
  }
  TFeatureMatrix m;
  ASSERT_TRUE(m.Resize(2, 1));
  // The <%T...%> code formats the current date with the pattern given.
  const std::string year = plat::FormatDateTime("yyyy", plat::Now());
  EXPECT_EQ(m.GenerateFeatNames("<%Tyyyy%>_<%I-2%>", 0, 0, 1, 1), 0);
  EXPECT_EQ(m.GetFeatProps(2)->FeatName().substr(4), "_02");
  EXPECT_EQ(m.GetFeatProps(1)->FeatName().substr(0, 4), year);
  EXPECT_EQ(m.GetFeatProps(2)->FeatName().size(), 7u);
}

TEST(TFeatureMatrix, SaveAndLoadGiveTheSameMatrix) {
  TFeatureMatrix m;
  MakeTyped(m);
  ASSERT_TRUE(m.Resize(2, 3));
  m.SetFeatType(0, 0, fkString);
  m.GetFeatProps(1)->SetFeatName("Colour name");
  m.GetFeatProps(1)->SetComment("two\nlines\r\nand more");
  m.GetFeatProps(1)->SetPresetValues("red;green");
  m.GetFeatProps(1)->SetSorted(true);
  m.GetFeatProps(2)->SetFeatName("");
  m.GetFeatProps(2)->SetFeatKind(fkInteger);
  m.GetFeatProps(2)->SetFeatNum(-4);
  const std::string values[2][3] = {{"red", "", "multi\nline\rvalue"}, {"1", "2", "3"}};
  const std::string awkward[] = {"C:\\new\\data", "ends with \\", "a\\\\b", "\\n is not a line break"};
  for (int f = 0; f < 2; ++f)
    for (int o = 0; o < 3; ++o) m.SetFeatValStr(f + 1, o + 1, values[f][o]);

  const std::string path = OutPath("roundtrip.txt");
  m.Save(path);
  const std::string text = ReadFile(path);
  // The file opens with the description header and a CR LF, then the first description line.
  EXPECT_EQ(text.substr(0, 15), "#featdef 2 1\r\n1");
  size_t lines = 0;
  for (size_t p = text.find("\r\n"); p != std::string::npos; p = text.find("\r\n", p + 2)) ++lines;
  // One header line, six description lines per feature, the values header, five value lines and
  // the end line. The line breaks inside the comment and the value add no CR LF of their own.
  EXPECT_EQ(lines, 1u + 12u + 1u + 5u + 1u);
  // An empty name keeps its key and is written with no value.
  EXPECT_NE(text.find("2 fplFeatName \r\n"), std::string::npos);

  TFeatureMatrix back;
  // Load leaves the tag alone.
  back.SetTag(77);
  int events = 0;
  back.OnChange = [&](plat::TObject*) { ++events; };
  ASSERT_EQ(back.Load(path), 0);
  EXPECT_EQ(events, 2);  // the clear and the end of the reading
  EXPECT_EQ(back.Tag(), 77);
  ASSERT_EQ(back.NFeatures(), 2);
  ASSERT_EQ(back.NObjects(), 3);
  const TFeatMatProps& p1 = *back.GetFeatProps(1);
  EXPECT_EQ(p1.FeatName(), "Colour name");
  EXPECT_EQ(p1.Comment(), "two\nlines\r\nand more");
  EXPECT_EQ(p1.PresetValues(), "red;green");
  EXPECT_TRUE(p1.Sorted());
  EXPECT_EQ(p1.FeatKind(), fkString);
  // The empty name written without a value reads back as the default "undefined".
  EXPECT_EQ(back.GetFeatProps(2)->FeatName(), "undefined");  // an empty name has no value in the file
  EXPECT_EQ(back.GetFeatProps(2)->FeatNum(), -4);
  EXPECT_EQ(back.GetFeatProps(2)->FeatKind(), fkInteger);
  for (int f = 0; f < 2; ++f)
    for (int o = 0; o < 3; ++o) EXPECT_EQ(back.GetFeatValStr(f + 1, o + 1), values[f][o]);

  // Backslashes come back as they were, escape-like or not.
  for (int o = 0; o < 3; ++o) m.SetFeatValStr(1, o + 1, awkward[o]);
  m.GetFeatProps(1)->SetComment(awkward[3]);
  m.Save(path);
  ASSERT_EQ(back.Load(path), 0);
  for (int o = 0; o < 3; ++o) EXPECT_EQ(back.GetFeatValStr(1, o + 1), awkward[o]);
  EXPECT_EQ(back.GetFeatProps(1)->Comment(), awkward[3]);

  // Blanks at the ends are what the format cannot keep: trailing ones of descriptions and
  // both of values are stripped, inner ones stay.
  m.SetFeatValStr(1, 1, "  a  b ");
  m.GetFeatProps(1)->SetFeatName(" padded name ");
  m.Save(path);
  ASSERT_EQ(back.Load(path), 0);
  EXPECT_EQ(back.GetFeatValStr(1, 1), "a  b");
  EXPECT_EQ(back.GetFeatProps(1)->FeatName(), " padded name");
}

TEST(TFeatureMatrix, ReadsHandWrittenFiles) {
  // LF line ends, a comment line, blank lines between descriptions, keys in any case,
  // an unknown kind, an index outside its section.
  const std::string path = OutPath("hand.txt");
  // Text before "#FEATDEF" is skipped, keys match in any case, and "yes" does not count as a true
  // Sorted. An unknown kind becomes fkUndefined. Description or value lines indexed outside the
  // announced counts are dropped, and values lose their surrounding blanks.
  WriteFile(path,
            "feature matrix written by hand\n#FEATDEF 2 1\n1 fplfeatnum 7\n1 FPLFEATNAME width\n\n"
            "1 fplFeatKind FKDOUBLE\n1 fplComment \n1 fplPresets x\n1 fplSorted yes\n"
            "2 fplFeatNum 8\n2 fplFeatName height\n2 fplFeatKind fkWhatever\n9 fplComment lost\n"
            "2 fplGUIElem 1\n2 fplSorted true\n#featvals 2 2\n1 1 2.5\n2 2   tall  \n3 1 ignored\n"
            "#featend\n");
  TFeatureMatrix m;
  ASSERT_EQ(m.Load(path), 0);
  ASSERT_EQ(m.NFeatures(), 2);
  ASSERT_EQ(m.NObjects(), 2);
  EXPECT_EQ(m.GetFeatProps(1)->FeatNum(), 7);
  EXPECT_EQ(m.GetFeatProps(1)->FeatName(), "width");
  EXPECT_EQ(m.GetFeatProps(1)->FeatKind(), fkDouble);
  EXPECT_FALSE(m.GetFeatProps(1)->Sorted());
  EXPECT_EQ(m.GetFeatProps(2)->FeatKind(), fkUndefined);
  EXPECT_TRUE(m.GetFeatProps(2)->Sorted());
  EXPECT_EQ(m.GetFeatProps(2)->Comment(), "");
  EXPECT_EQ(m.GetFeatValDouble(1, 1), 2.5);
  // Feature 2 was read as undefined, and an undefined feature raises on reading, so it needs a
  // kind first.
  m.SetFeatType(2, 2, fkString);
  EXPECT_EQ(m.GetFeatValStr(2, 2), "tall");

  WriteFile(path, "no keyword lines\nat all\n");
  // No keyword line at all gives -2, and a missing file gives -1.
  EXPECT_EQ(m.Load(path), -2);
  WriteFile(path, "#featdef 2 2\n#featend\n");  // another format: ignored
  // This header is accepted without loading anything, leaving the matrix empty.
  EXPECT_EQ(m.Load(path), 0);
  EXPECT_EQ(m.NFeatures(), 0);
  EXPECT_EQ(m.Load(OutPath("missing.txt")), -1);
  plat::TextFile f;
  plat::AssignFile(f, path);
  plat::Reset(f);
  // The same reader works on a text file the caller has opened, and the caller closes it.
  EXPECT_EQ(m.LoadFromOpenFile(f), 0);
  plat::CloseFile(f);
}

TEST(TFeatureMatrix, MalformedFilesFailWithoutHarm) {
  // A valid one-feature description section that the cases below extend.
  const std::string two = "#featdef 1 1\n" + DescLines(1, "a");
  const std::string cases[] = {
      "#featdef 2000000000 1\n" + DescLines(1, "a"),  // count far beyond the lines there
      "#featdef -3 1\n",
      "#featdef 2 1\n" + DescLines(1, "a") + "#featvals 2 1\n",  // fewer lines than announced
      two + "#featvals 1 2000000000\n1 1 x\n",                   // too many values
      two + "#featvals 1 -1\n",
      two + "#featvals 2 3\n1 1 x\n",  // count disagrees with the descriptions
      "#featvals 2 3\n1 1 x\n",        // values without descriptions
      two + "#featvals x 3\n",
      two + "#featvals 1\n",
      "#featdef 1 1\n1 fplFeatNum abc\n1 fplFeatName a\n1 fplFeatKind fkString\n1 fplComment c\n"
      "1 fplPresets p\n1 fplSorted FALSE\n",
      "#featdef 1 1\nfplFeatNum 1\n",
      // the end line missing, or something else in its place
      two,
      two + "#featvals 1 1\n1 1 x\n",
      two + "#featvals 1 1\n1 1 x\n\n",
      two + "#featvals 1 1\n1 1 x\n#featen",
      two + "#featvals 1 1\n1 1 x\n\nx\n#featend\n",
      two + "#featvals 1 1\n1 1 x\n#featdef 1 1\n#featend\n",
      "#featend\n" + two,
  };
  const std::string path = OutPath("bad.txt");
  for (const std::string& text : cases) {
    WriteFile(path, text);
    TFeatureMatrix m;
    // Each malformed file gives -3, and at most one feature and one object remain.
    EXPECT_EQ(m.Load(path), -3) << text;
    EXPECT_LE(m.NFeatures(), 1);
    EXPECT_LE(m.NObjects(), 1);
  }
  // The end line may follow empty lines, and may end the file without a line end.
  for (const char* end : {"#featend", "\n\n#FEATEND\n"}) {
    // An end line reached after empty lines, or with no line end, is still accepted.
    WriteFile(path, two + "#featvals 1 1\n1 1 x\n" + end);
    TFeatureMatrix m;
    EXPECT_EQ(m.Load(path), 0) << end;
    EXPECT_EQ(m.GetFeatValStr(1, 1), "x");
  }
}

TEST(TFeatureMatrix, AssignCopiesDescriptionsAndValues) {
  TFeatureMatrix a, b;
  MakeTyped(a);
  a.SetFeatValStr(3, 2, "text");
  a.GetFeatProps(3)->SetFeatName("s");
  int events = 0;
  a.OnChange = [&](plat::TObject*) { ++events; };
  // Assigning fires no event and gives b its own copies of the descriptions.
  b.Assign(&a);
  EXPECT_EQ(events, 0);
  EXPECT_EQ(b.NFeatures(), 4);
  EXPECT_EQ(b.GetFeatValStr(3, 2), "text");
  EXPECT_NE(b.GetFeatProps(3), a.GetFeatProps(3));
  b.GetFeatProps(3)->SetFeatName("changed");
  EXPECT_EQ(a.GetFeatProps(3)->FeatName(), "s");
  // The handler was copied with the rest, so a change to b counts in a's counter.
  b.SetFeatValStr(3, 1, "x");  // a's handler now
  EXPECT_EQ(events, 1);
}

// Every file cut before its end line "#featend" is refused as malformed, at a line end
// too (all values of the last objects would go missing); the end line may lack its line
// end.
TEST(TFeatureMatrix, CutFilesAreRefused) {
  TFeatureMatrix m;
  ASSERT_TRUE(m.Resize(2, 3));
  m.SetFeatType(1, 1, fkString);
  m.SetFeatType(2, 2, fkInteger);
  m.GetFeatProps(1)->SetFeatName("Colour");
  m.GetFeatProps(1)->SetSorted(true);
  m.GetFeatProps(2)->SetFeatNum(1234);
  for (int32_t o = 1; o <= 3; ++o) {
    m.SetFeatValStr(1, o, o == 2 ? "dark\nred" : "red");
    m.SetFeatValStr(2, o, std::to_string(o * 1111));
  }
  const std::string path = OutPath("cut.txt");
  const std::string again = OutPath("cut_again.txt");
  m.Save(path);
  const std::string whole = ReadFile(path);
  // The shared helper gets the full text and a reader. The reader loads one byte sequence, expects
  // -2 for an empty file and -3 for any other failure, and reports whether the load succeeded and
  // whether saving again gives the original text exactly.
  cut_files::ExpectCutFilesRefused({"feature matrix", [&] { return whole; },
                                    [&](const std::string& Bytes) {
                                      WriteFile(path, Bytes);
                                      TFeatureMatrix back;
                                      const int32_t status = back.Load(path);
                                      if (status != 0) {
                                        EXPECT_EQ(status, Bytes.empty() ? -2 : -3) << Bytes;
                                      }
                                      back.Save(again);
                                      return cut_files::TReadBack{status == 0, ReadFile(again) == whole};
                                    },
                                    "#featend"});
}

// Lines that cross the file's read-ahead blocks (64 KiB) read as whole lines: the block
// boundary falls between the CR and LF of a line end, just before its CR, or inside a
// value.
TEST(TFeatureMatrix, LinesAcrossReadAheadBlocks) {
  // Four thousand value lines make the file well longer than one 64 KiB block.
  const int32_t objects = 4000;
  const size_t block = 64 * 1024;
  std::string head = "#featdef 1 1\n" + DescLines(1, "v") + "#featvals 1 " + std::to_string(objects) + "\n";
  // Each LF of the header gains a CR before it; stepping past at+2 skips the CR just inserted.
  for (size_t at = head.find('\n'); at != std::string::npos; at = head.find('\n', at + 2)) head.insert(at, "\r");
  const auto line = [](int32_t o) { return "1 " + std::to_string(o) + " value " + std::to_string(o * 7) + "\r\n"; };
  for (const size_t beforeEnd : {size_t{1}, size_t{2}, size_t{5}}) {
    // Line o is the last whose end, less beforeEnd bytes, lies before the boundary; the
    // first value is padded to move that point onto it.
    size_t start = head.size();
    int32_t o = 1;
    while (start + line(o).size() + line(o + 1).size() - beforeEnd <= block) start += line(o++).size();
    // Padding puts the end of line o exactly beforeEnd bytes after the boundary. Values 1, 2 and 5
    // put the boundary between CR and LF, just before CR, and inside the value.
    const size_t pad = block - (start + line(o).size() - beforeEnd);
    std::string text = head;
    for (int32_t k = 1; k <= objects; ++k) text += line(k);
    // "1 1 " is four bytes and "val" three more, so the padding lands inside the first value.
    text.insert(head.size() + 7, std::string(pad, 'x'));  // "1 1 val|ue 7"
    text += "#featend\r\n";
    ASSERT_EQ(text.substr(block + beforeEnd - 2, 2), "\r\n");  // the line end beforeEnd bytes after the boundary
    const std::string path = OutPath("blocks.txt");
    WriteFile(path, text);
    TFeatureMatrix m;
    ASSERT_EQ(m.Load(path), 0) << beforeEnd;
    ASSERT_EQ(m.NObjects(), objects);
    EXPECT_EQ(m.GetFeatValStr(1, 1), "val" + std::string(pad, 'x') + "ue 7");
    for (int32_t k = 2; k <= objects; ++k) ASSERT_EQ(m.GetFeatValStr(1, k), "value " + std::to_string(k * 7)) << k;
  }
}
