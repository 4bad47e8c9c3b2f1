/*
 * Tests the chart helpers of the base module (cross-hair, date/time label and text label) for
 * their defaults, for which setters fire OnChange, for what Assign copies, and for the text
 * label's XML writing and reading. WriteLabel and ReadLabel each open a TextFile around one call
 * and close it again. CountChanges installs an OnChange counter, and Assign carries that handler
 * over to the copy, so a copy's changes add to the original's counter.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/plat_files.h"
#include "qelcore/Qel_qelbase.h"
#include "tests/shared/cut_file_helpers.h"

using namespace plat;
using namespace Qel_qelbase;

namespace {

const std::string Dir = QEL_TEST_OUT_DIR;

// Adds "\n" after each line read, so the result has uniform line ends even when the file's last
// line has none.
std::string FileText(const std::string& path) {
  std::string all, line;
  TextFile f;
  AssignFile(f, path);
  Reset(f);
  while (!Eof(f)) {
    ReadLn(f, line);
    all += line + "\n";
  }
  CloseFile(f);
  return all;
}

void WriteText(const std::string& path, const std::string& text) {
  TextFile f;
  AssignFile(f, path);
  Rewrite(f);
  Write(f, text);
  CloseFile(f);
}

// Rewrite truncates the file, so each call leaves one label element only. header adds the XML
// declaration, and indent shifts each line.
void WriteLabel(TCustomTextLabel& label, const std::string& path, const std::string& id, bool header = false,
                int32_t indent = 0) {
  TextFile f;
  AssignFile(f, path);
  Rewrite(f);
  label.WriteToOpenXMLFile(f, header, id, indent);
  CloseFile(f);
}

bool ReadLabel(TCustomTextLabel& label, const std::string& path, const std::string& id) {
  TextFile f;
  AssignFile(f, path);
  Reset(f);
  const bool ok = label.ReadFromOpenXMLFile(f, id);
  CloseFile(f);
  return ok;
}

// Counts the OnChange calls of an object.
template <typename T>
std::shared_ptr<int> CountChanges(T& object) {
  // The counter is a shared_ptr so that the handler, and any copy that Assign makes of it, still
  // counts after this function returns.
  auto n = std::make_shared<int>(0);
  object.OnChange = [n](TObject*) { ++*n; };
  return n;
}

}  // namespace

TEST(CrossHair, StartsAtZeroAndKeepsItsLayerAtOneOrTwo) {
  TCrossHair ch;
  EXPECT_EQ(ch.PosX(), 0);
  EXPECT_EQ(ch.Color(), clBlack);
  EXPECT_EQ(ch.Mode(), chOff);
  EXPECT_EQ(ch.LineType(), psSolid);
  EXPECT_EQ(ch.LineWid(), 0);
  EXPECT_EQ(ch.Layer(), 0);
  struct Case {
    int32_t in, stored;
  };
  // The layer starts at 0, but the setter clamps to 1..2: 0 and -5 store 1, while 3 and 7 store 2.
  for (const Case& c : {Case{0, 1}, Case{-5, 1}, Case{1, 1}, Case{2, 2}, Case{3, 2}, Case{7, 2}}) {
    ch.SetCrossHLayer(c.in);
    EXPECT_EQ(ch.Layer(), c.stored) << c.in;
  }
}

TEST(CrossHair, SetPosFiresOnlyOnAChangeWhileSettersAlwaysFire) {
  TCrossHair ch;
  auto n = CountChanges(ch);
  ch.SetPos(0, 0);
  EXPECT_EQ(*n, 0);
  ch.SetPos(0, 5);
  EXPECT_EQ(*n, 1);
  EXPECT_EQ(ch.PosY(), 5);
  // SetPos fires only when the position changes, but these setters fire even for an unchanged
  // value, which makes 1 + 2 = 3.
  ch.SetCrossHColor(ch.Color());
  ch.SetLineWid(ch.LineWid());
  EXPECT_EQ(*n, 3);
}

TEST(CrossHair, AssignCopiesEveryFieldAndTheHandlerWithoutFiring) {
  TCrossHair a, b;
  auto n = CountChanges(a);
  a.SetPos(1.5, -2);
  a.SetColor(clRed);
  a.SetMode(chBox);
  a.SetLineType(psDot);
  a.SetLineWid(3);
  a.SetLayer(2);
  *n = 0;
  // Assign copies the fields and the handler without firing.
  b.Assign(&a);
  EXPECT_EQ(*n, 0);
  EXPECT_EQ(b.PosX(), 1.5);
  EXPECT_EQ(b.PosY(), -2);
  EXPECT_EQ(b.Color(), clRed);
  EXPECT_EQ(b.Mode(), chBox);
  EXPECT_EQ(b.LineType(), psDot);
  EXPECT_EQ(b.LineWid(), 3);
  EXPECT_EQ(b.Layer(), 2);
  b.SetLineWid(1);  // b now fires a's counter
  EXPECT_EQ(*n, 1);
  TDTLabel other;
  // Assign between different label classes throws EConvertError in both directions.
  EXPECT_THROW(b.Assign(&other), EConvertError);
  EXPECT_THROW(other.Assign(&b), EConvertError);
}

TEST(DTLabel, DefaultsAndWhichSettersFireOnAnUnchangedValue) {
  TDTLabel d;
  EXPECT_EQ(d.TimeFormat(), tfHHMMSS);
  EXPECT_EQ(d.DateSeparator(), '.');
  EXPECT_EQ(d.TimeSeparator(), ':');
  EXPECT_EQ(d.YearLength(), ylYYYY);
  EXPECT_FALSE(d.MonthName());
  EXPECT_EQ(d.DateOrder(), doYYMMDD);
  EXPECT_EQ(d.DateForTime(), dtOnePerChart);
  auto n = CountChanges(d);
  // These five setters skip an unchanged value. SetTimeFormat and SetDAteOrder fire anyway, which
  // gives 2.
  d.SetDateSeparator('.');
  d.SetTimeSeparator(':');
  d.SetYearLength(ylYYYY);
  d.SetMonthName(false);
  d.SetDateForTime(dtOnePerChart);
  EXPECT_EQ(*n, 0);
  d.SetTimeFormat(tfHHMMSS);
  d.SetDAteOrder(doYYMMDD);
  EXPECT_EQ(*n, 2);
  d.SetDateSeparator('/');
  d.SetMonthName(true);
  EXPECT_EQ(*n, 4);
  TDTLabel e;
  e.Assign(&d);
  EXPECT_EQ(e.DateSeparator(), '/');
  EXPECT_TRUE(e.MonthName());
  // The copy fired nothing, so the count stays 4.
  EXPECT_EQ(*n, 4);
}

TEST(TextLabel, DefaultsLayerRangeAndCaptionCleaning) {
  TCustomTextLabel l;
  EXPECT_EQ(l.PosX(), 100.0);
  EXPECT_EQ(l.PosY(), 10.0);
  EXPECT_EQ(l.Layer(), 1);
  EXPECT_EQ(l.ColorShadow(), 0x808080);
  EXPECT_EQ(l.Alignment(), taCenter);
  EXPECT_EQ(l.VertAlign(), vaBottom);
  EXPECT_EQ(l.AttachDat(), tlamNone);
  EXPECT_EQ(l.ColorBkg(), 0xC0C0C0);
  EXPECT_EQ(l.ColorBrd(), clBlack);
  EXPECT_FALSE(l.TransPar());
  EXPECT_EQ(l.Caption(), "");
  EXPECT_EQ(l.Mode(), tlsimple);
  EXPECT_TRUE(l.Visible());
  auto n = CountChanges(l);
  // Only layers 1..16 are accepted. 0, 17 and -1 leave 1 unchanged and fire nothing.
  for (int32_t bad : {0, 17, -1}) l.SetTxtLblLayer(bad);
  EXPECT_EQ(l.Layer(), 1);
  EXPECT_EQ(*n, 0);
  l.SetTxtLblLayer(16);
  EXPECT_EQ(l.Layer(), 16);
  l.SetTxtLblColorBrd(clBlack);
  // The layer change plus an unchanged border colour make 2: this setter fires anyway.
  EXPECT_EQ(*n, 2);
  l.SetTxtLblCaption("a\tb\nc\r\x01z");
  // TAB becomes a blank and LF is kept. CR and control bytes become blanks, so "c\r\x01z" gives "c
  // z".
  EXPECT_EQ(l.Caption(), "a b\nc  z");
}

TEST(TextLabel, AssignCopiesTheFontIntoItsOwnFont) {
  TCustomTextLabel a, b;
  a.Font()->SetName("Courier New");
  a.Font()->SetStyle({fsItalic});
  a.SetTxtLblCaption("x");
  auto n = CountChanges(a);
  b.Assign(&a);
  // The copy gets its own font object, with the name and style copied into it.
  EXPECT_NE(b.Font(), a.Font());
  EXPECT_EQ(b.Font()->Name(), "Courier New");
  EXPECT_TRUE(b.Font()->Style().Contains(fsItalic));
  EXPECT_EQ(b.Caption(), "x");
  EXPECT_EQ(*n, 0);
  b.SetTxtLblVisible(false);
  EXPECT_EQ(*n, 1);
}

TEST(TextLabelXml, WritesTheElementLineByLine) {
  TCustomTextLabel l;
  l.SetTxtLblColorShadow(clBtnFace);  // a system colour: its low 24 bits are written
  l.Font()->SetName("Arial");
  l.Font()->SetSize(10);
  l.Font()->SetColor(clRed);
  l.Font()->SetStyle({fsBold, fsStrikeOut});
  const std::string path = Dir + "/textlabel_lines.xml";
  WriteLabel(l, path, "chart1", true, 2);
  // Positions are written in exponent form, and colours as "$" plus six hex digits (clRed as
  // $0000FF). Child lines are indented two places past the element, and the header adds the
  // declaration and an empty line.
  EXPECT_EQ(FileText(path),
            "  <?xml version=\"1.0\"?>\n"
            "\n"
            "  <!-- TCustomTextLabel / QEL Library Set -->\n"
            "  <custtextlbl sig=\"QELLibSet\" vers=\"1.0\" id=\"chart1\">\n"
            "    <posxy x= 1.000E+0002 y= 1.000E+0001 />\n"
            "    <caption></caption>\n"
            "    <colors brd=$000000 bg=$C0C0C0 shdw=$00000F />\n"
            "    <shadowofs dx=0 dy=0 />\n"
            "    <layer val=1 />\n"
            "    <transparent val=0 />\n"
            "    <visible val=1 />\n"
            "    <alignment horiz=taCenter vert=vaBottom />\n"
            "    <attachmode val=tlamNone />\n"
            "    <font name=\"Arial\" size=10 color=$0000FF style=\"fsBold fsStrikeOut\" />\n"
            "    <style val=tlsimple />\n"
            "  </custtextlbl>\n");

  // Indent 0 indents nothing; values without a member (still within the enumerations'
  // range) are written as numbers and leave the reader's fields alone.
  TCustomTextLabel odd;
  // 3 and 7 name no member of their enumerations, so they are written as numbers.
  odd.SetTxtLblAlignment(static_cast<TAlignment>(3));
  odd.SetTxtLblMode(static_cast<TTxtLblMode>(7));
  WriteLabel(odd, path, "", false, 0);
  const std::string text = FileText(path);
  const std::string head =
      "\n"
      "<!-- TCustomTextLabel / QEL Library Set -->\n"
      "<custtextlbl sig=\"QELLibSet\" vers=\"1.0\" id=\"\">\n"
      "  <posxy x= 1.000E+0002 y= 1.000E+0001 />\n";
  // Without a header, the text starts with the empty line, then the remark.
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_NE(text.find("\n  <alignment horiz=3 vert=vaBottom />\n"), std::string::npos);
  EXPECT_NE(text.find("\n  <style val=7 />\n</custtextlbl>\n"), std::string::npos);
  TCustomTextLabel back;
  back.SetTxtLblVertAlignment(vaTop);
  ASSERT_TRUE(ReadLabel(back, path, ""));
  // The numbers read back leave taCenter and tlsimple unchanged. Vertical alignment comes back
  // from vaTop to the vaBottom that was written.
  EXPECT_EQ(back.Alignment(), taCenter);
  EXPECT_EQ(back.VertAlign(), vaBottom);
  EXPECT_EQ(back.Mode(), tlsimple);
  std::remove(path.c_str());
}

TEST(TextLabelXml, ReadsBackEveryFieldItWrites) {
  TCustomTextLabel a;
  a.SetTxtLblPosX(1234.4);
  a.SetTxtLblPosY(-0.0125);
  a.SetTxtLblLayer(7);
  a.SetTxtLblShadowDx(-3);
  a.SetTxtLblShadowDy(4);
  a.SetTxtLblColorShadow(clBtnShadow);
  a.SetTxtLblAlignment(taRightJustify);
  a.SetTxtLblVertAlignment(vaTop);
  a.SetTxtLblScreenPos(tlamYOnly);
  a.SetTxtLblColorBkg(0x123456);
  a.SetTxtLblColorBrd(0xABCDEF);
  a.SetTxtLblTranspar(true);
  a.SetTxtLblVisible(false);
  a.Font()->SetName("Times New Roman");
  a.Font()->SetSize(14);
  a.Font()->SetColor(0x00FF00);
  a.Font()->SetStyle({fsItalic, fsUnderline});
  a.SetTxtLblCaption("Peak <a & b> \"x\"\nsecond line");
  a.SetTxtLblMode(tlShadow);
  const std::string path = Dir + "/textlabel_roundtrip.xml";
  WriteLabel(a, path, "A&B \"id\"");

  TCustomTextLabel b;
  auto n = CountChanges(b);
  // The identifier is written escaped and matched without regard to case. The whole read fires
  // OnChange once.
  ASSERT_TRUE(ReadLabel(b, path, "a&b \"ID\""));
  EXPECT_EQ(*n, 1);
  // The position is written with four significant digits, so 1234.4 comes back as 1234.
  EXPECT_EQ(b.PosX(), 1234);  // four significant digits
  EXPECT_DOUBLE_EQ(b.PosY(), -0.0125);
  EXPECT_EQ(b.Layer(), 7);
  EXPECT_EQ(b.XShadow(), -3);
  EXPECT_EQ(b.YShadow(), 4);
  EXPECT_EQ(b.ColorShadow(), clBtnShadow & 0xFFFFFF);
  EXPECT_EQ(b.Alignment(), taRightJustify);
  EXPECT_EQ(b.VertAlign(), vaTop);
  EXPECT_EQ(b.AttachDat(), tlamYOnly);
  EXPECT_EQ(b.ColorBkg(), 0x123456);
  EXPECT_EQ(b.ColorBrd(), 0xABCDEF);
  EXPECT_TRUE(b.TransPar());
  EXPECT_FALSE(b.Visible());
  EXPECT_EQ(b.Font()->Name(), "Times New Roman");
  EXPECT_EQ(b.Font()->Size(), 14);
  EXPECT_EQ(b.Font()->Color(), 0x00FF00);
  EXPECT_EQ(b.Font()->Style(), (TFontStyles{fsItalic, fsUnderline}));
  EXPECT_EQ(b.Caption(), "Peak <a & b> \"x\"\nsecond line");
  EXPECT_EQ(b.Mode(), tlShadow);
  // The caption's markup never reaches the file as markup.
  EXPECT_NE(FileText(path).find("Peak &lt;a &amp; b&gt; &quot;x&quot;"), std::string::npos);
  std::remove(path.c_str());
}

TEST(TextLabelXml, FindsTheElementByIdentifierAndStopsAfterIt) {
  const std::string path = Dir + "/textlabel_two.xml";
  TCustomTextLabel first, second;
  first.SetTxtLblCaption("first");
  second.SetTxtLblCaption("second");
  {
    TextFile f;
    AssignFile(f, path);
    Rewrite(f);
    first.WriteToOpenXMLFile(f, true, "one", 0);
    second.WriteToOpenXMLFile(f, false, "two", 0);
    WriteLn(f, "after");
    CloseFile(f);
  }
  TCustomTextLabel l;
  EXPECT_TRUE(ReadLabel(l, path, "TWO"));
  EXPECT_EQ(l.Caption(), "second");
  // An empty identifier matches the first element.
  EXPECT_TRUE(ReadLabel(l, path, ""));  // any identifier: the first element
  EXPECT_EQ(l.Caption(), "first");

  TCustomTextLabel untouched;
  untouched.SetTxtLblCaption("mine");
  auto n = CountChanges(untouched);
  // No match returns false and leaves the label unchanged, with no change event.
  EXPECT_FALSE(ReadLabel(untouched, path, "three"));
  EXPECT_EQ(untouched.Caption(), "mine");
  EXPECT_EQ(*n, 0);

  // Two labels read one after the other from one open file; the reader stops at the end tag.
  TextFile f;
  AssignFile(f, path);
  Reset(f);
  TCustomTextLabel x, y;
  EXPECT_TRUE(x.ReadFromOpenXMLFile(f, "one"));
  EXPECT_TRUE(y.ReadFromOpenXMLFile(f, "two"));
  std::string rest;
  // The reader stops inside the end tag's line, so one ReadLn finishes that line before "after" is
  // reached.
  ReadLn(f, rest);  // the rest of the end tag's line
  ReadLn(f, rest);
  EXPECT_EQ(rest, "after");
  CloseFile(f);
  EXPECT_EQ(y.Caption(), "second");
  std::remove(path.c_str());
}

TEST(TextLabelXml, ToleratesForeignTagsBadValuesAndATruncatedFile) {
  const std::string path = Dir + "/textlabel_odd.xml";
  WriteText(path,
            "<CUSTTEXTLBL sig=\"QELLibSet\" vers=\"1.0\" id=\"\">\n"
            "  <!-- a remark -->\n"
            "  <futuretag a=1 />\n"
            "  <layer val=40 />\n"
            "  <posxy x=abc y=2,5E1 />\n"
            "  <alignment horiz=taNowhere vert=vaCenter />\n"
            "  <shadowofs dx=7 />\n"
            "</custtextlbl>\n");
  TCustomTextLabel l;
  l.SetTxtLblShadowDy(9);
  // The tag name ignores case, and remarks and unknown tags are skipped. Layer 40 is out of range,
  // so the layer stays 1. "abc" reads as 0, "2,5E1" reads as 25, and an unknown alignment name
  // keeps taCenter.
  ASSERT_TRUE(ReadLabel(l, path, ""));
  EXPECT_EQ(l.Layer(), 1);
  EXPECT_EQ(l.PosX(), 0);
  EXPECT_EQ(l.PosY(), 25);
  EXPECT_EQ(l.Alignment(), taCenter);
  EXPECT_EQ(l.VertAlign(), vaCenter);
  EXPECT_EQ(l.XShadow(), 7);
  EXPECT_EQ(l.YShadow(), 0);  // missing: reads as 0

  WriteText(path, "<custtextlbl sig=\"QELLibSet\">\n  <layer val=5 />\n  <caption>cut off");
  TCustomTextLabel t;
  auto n = CountChanges(t);
  // A cut element returns false, yet the layer 5 read before the cut is kept, with one change
  // event.
  EXPECT_FALSE(ReadLabel(t, path, ""));
  EXPECT_EQ(t.Layer(), 5);
  EXPECT_EQ(*n, 1);

  // Line ends of another system: the caption keeps bare line feeds.
  WriteText(path, "<custtextlbl sig=\"QELLibSet\" id=\"\">\r\n  <caption>one\r\ntwo</caption>\r\n</custtextlbl>\r\n");
  EXPECT_TRUE(ReadLabel(t, path, ""));
  EXPECT_EQ(t.Caption(), "one\ntwo");

  WriteText(path, "nothing here\n");
  // A file with no label element at all returns false.
  EXPECT_FALSE(ReadLabel(t, path, ""));
  std::remove(path.c_str());
}

// A label element cut anywhere before its end tag is refused: the fields read so far
// would pass for the label.
TEST(TextLabelXml, CutFilesAreRefused) {
  TCustomTextLabel a;
  a.SetTxtLblPosX(12.5);
  a.SetTxtLblLayer(3);
  a.SetTxtLblColorBkg(0x123456);
  a.Font()->SetName("Arial");
  a.Font()->SetSize(11);
  a.SetTxtLblCaption("Peak <a & b>");
  const std::string path = Dir + "/textlabel_cut.xml", again = Dir + "/textlabel_cut_again.xml";
  WriteLabel(a, path, "L", true, 2);
  const std::string whole = cut_files::ReadBytes(path);
  // Each read of a cut file writes the label out again, so the helper can compare the rewrite with
  // the whole file as well as checking the returned flag.
  cut_files::ExpectCutFilesRefused({"text label", [&] { return whole; },
                                    [&](const std::string& Bytes) {
                                      cut_files::WriteBytes(path, Bytes);
                                      TCustomTextLabel b;
                                      const bool ok = ReadLabel(b, path, "L");
                                      WriteLabel(b, again, "L", true, 2);
                                      return cut_files::TReadBack{ok, cut_files::ReadBytes(again) == whole};
                                    }});
}
