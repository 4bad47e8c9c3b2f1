// The report list's clipboard text and the check for report-list files and streams.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/plat_files.h"
#include "platform/plat_graphics/devices.h"
#include "platform/plat_streams.h"
#include "qelcontrols/Qel_replist.h"

using namespace Qel_replist;

namespace {

// Columns "Name" and "N" with rows ("ab", "1") and ("c", "22").
class RLClipboard : public ::testing::Test {
 protected:
  void SetUp() override {
    d.SetNrOfColumns(2);
    d.SetNrOfRows(2);
    d.SetHeader(1, "Name");
    d.SetHeader(2, "N");
    d.SetElem(1, 1, "ab");
    d.SetElem(2, 1, "1");
    d.SetElem(1, 2, "c");
    d.SetElem(2, 2, "22");
  }
  static std::string Clip() { return plat::Clipboard()->AsText(); }
  TRLData d;
};

}  // namespace

// Each fixed-width column is as wide as its longest text plus one blank. With the header, column 1
// is 4+1=5 and column 2 is 2+1=3, giving "Name N  ", and the header line is followed by an empty
// line. Without the header, column 1 shrinks to 2+1=3.
TEST_F(RLClipboard, FixedWidthWithHeader) {
  d.CopyToClipBoard(1, 1, 2, 2, true, false);
  EXPECT_EQ(Clip(), "Name N  \n\nab   1  \nc    22 \n");
  d.CopyToClipBoard(1, 1, 2, 2, false, false);  // without the header the widths shrink
  EXPECT_EQ(Clip(), "ab 1  \nc  22 \n");
}

// The last argument picks the delimited form: true joins fields with a tab, a string joins them
// with that text, and an empty string joins them with nothing. The header still gets its empty
// line.
TEST_F(RLClipboard, DelimitedForms) {
  d.CopyToClipBoard(1, 1, 2, 2, true, true);
  EXPECT_EQ(Clip(), "Name\tN\n\nab\t1\nc\t22\n");
  d.CopyToClipBoard(1, 1, 2, 2, false, ";");
  EXPECT_EQ(Clip(), "ab;1\nc;22\n");
  d.CopyToClipBoard(1, 1, 2, 2, false, std::string(" | "));
  EXPECT_EQ(Clip(), "ab | 1\nc | 22\n");
  d.CopyToClipBoard(1, 2, 2, 2, true, std::string());
  EXPECT_EQ(Clip(), "NameN\n\nc22\n");
}

// A reversed column range (2 to 1) still writes one empty line per row, plus the header line and
// its empty line when the header is on. A reversed row range writes nothing at all.
TEST_F(RLClipboard, EmptyRangesAndOutsideCells) {
  for (bool header : {false, true}) {
    d.CopyToClipBoard(2, 1, 1, 2, header, false);
    EXPECT_EQ(Clip(), header ? "\n\n\n\n" : "\n\n");
    d.CopyToClipBoard(2, 1, 1, 2, header, ",");
    EXPECT_EQ(Clip(), header ? "\n\n\n\n" : "\n\n");
  }
  d.CopyToClipBoard(1, 2, 2, 1, false, true);
  EXPECT_EQ(Clip(), "");
  // Columns and rows outside the store give empty fields.
  d.CopyToClipBoard(2, 2, 3, 3, true, ",");
  EXPECT_EQ(Clip(), "N,\n\n22,\n,\n");
  // Column 3 holds no text, so in fixed width it is one blank wide: "N  " plus " " gives "N   ",
  // and the missing row 3 becomes four blanks.
  d.CopyToClipBoard(2, 2, 3, 3, true, false);
  EXPECT_EQ(Clip(), "N   \n\n22  \n    \n");
}

// The raw cells of a check column begin with a mark character. The copy drops it, yet the fixed
// width counts it: raw "Xab" is 3 long, so the column is 4 wide and "ab" becomes "ab  ".
TEST_F(RLClipboard, CheckColumnCopiesTextButCountsTheMark) {
  d.SetColCheckMode(1, cmBox);
  d.Strings->SetElem(1, 1, "Xab");
  d.Strings->SetElem(1, 2, " c");
  d.CopyToClipBoard(1, 1, 1, 2, false, true);
  EXPECT_EQ(Clip(), "ab\nc\n");
  d.CopyToClipBoard(1, 1, 1, 2, false, false);
  EXPECT_EQ(Clip(), "ab  \nc   \n");
}

TEST_F(RLClipboard, FullCellsAndManyColumns) {
  d.SetElem(1, 1, std::string(255, 'w'));
  d.CopyToClipBoard(1, 1, 1, 1, false, false);
  EXPECT_EQ(Clip(), std::string(255, 'w') + " \n");  // 256 wide
  // Any number of columns, in fixed width too.
  d.SetNrOfColumns(10050);
  d.SetElem(10050, 1, "end");
  d.CopyToClipBoard(1, 1, 10050, 1, false, false);
  const std::string text = Clip();
  // 256 for the full column 1, 2 for "1", one blank for each of the 10047 empty columns, 4 for
  // "end", and 1 for the line end.
  EXPECT_EQ(text.size(), 256u + 2 + 10047u * 1 + 4 + 1);
  EXPECT_EQ(text.substr(text.size() - 5), "end \n");
}

// Copying replaces the clipboard contents instead of appending to them.
TEST_F(RLClipboard, ReplacesWhatWasThere) {
  plat::Clipboard()->SetAsText("old");
  d.CopyToClipBoard(1, 1, 1, 1, false, true);
  EXPECT_EQ(Clip(), "ab\n");
}

namespace {

// Each test gets an empty folder of its own under the test output folder, removed again in
// TearDown.
class RLFileCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::string(QEL_TEST_OUT_DIR) + "/replist_export";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // Binary mode keeps "\r\n" line ends in the file as given.
  std::string Write(const std::string& name, const std::string& content) {
    const std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  std::string dir;
};

const std::string GoodFile =
    "<?xml version=\"1.0\"?>\r\n"
    "<REPLIST sig=\"QELLibSet\" id=\" Data1 \" version=\"1\">\r\n"
    "  <row>x</row>\r\n"
    "</replist>\r\n";

}  // namespace

// Case and the blanks around the stored identifier are ignored, but the requested identifier is
// not trimmed, so " data1" fails. An empty identifier accepts any root line.
TEST_F(RLFileCheck, IdentifierMatchesWithoutCaseAndBlanks) {
  const std::string f = Write("good.xml", GoodFile);
  struct Case {
    const char* id;
    bool expected;
  };
  for (const Case c :
       {Case{"data1", true}, Case{"DATA1", true}, Case{"", true}, Case{"data2", false}, Case{" data1", false}}) {
    EXPECT_EQ(CheckIfValidReplist(f, c.id), c.expected) << c.id;
  }
}

// Each line is judged on its own and must hold both "<replist" and the signature, in any case. A
// non-empty identifier also needs id=" written together and a closing quote. "<replistx" still
// passes, the last line needs no line end, and a later line can match after an earlier one fails.
TEST_F(RLFileCheck, LinesThatAreNoRootLine) {
  struct Case {
    const char* content;
    const char* id;
    bool expected;
  };
  const Case cases[] = {
      {"<replist id=\"Data1\">\n", "", false},              // no signature
      {"\n", "", false},                                    // one empty line
      {"", "", false},                                      // empty file
      {"<replist qellibset id=\"Data1\n", "data1", false},  // no closing quote
      {"<replist qellibset id=\"Data1\n", "", true},
      {"<replist QELLIBSET ID = \"a\">\n", "a", false},  // "id" "=" '"' not together
      {"qellibset\n<replist>\n", "", false},             // both parts on one line
      {"x <replistx sig=\"QELLibSet\" id=\"A\"\n<replist>\n", "a", true},
      {"<replist sig=\"QELLibSet\" id=\"a\">", "a", true},  // no line end
      {"<replist sig=\"QELLibSet\" id=\"b\">\n<replist sig=\"QELLibSet\" id=\"a\">\n", "a", true},
  };
  int i = 0;
  for (const Case& c : cases) {
    const std::string f = Write("case" + std::to_string(i++) + ".xml", c.content);
    EXPECT_EQ(CheckIfValidReplist(f, c.id), c.expected) << c.content;
  }
}

// A missing file raises EInOutError with error code 2 instead of returning false, and a folder
// path raises as well.
TEST_F(RLFileCheck, MissingFileRaises) {
  try {
    CheckIfValidReplist(dir + "/missing.xml", "");
    FAIL() << "no exception";
  } catch (const plat::EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, 2);
  }
  EXPECT_THROW(CheckIfValidReplist(dir, ""), plat::EInOutError);  // a folder
}

TEST(RLStreamCheck, ReadsFromThePositionAndStopsBehindTheMatch) {
  plat::TMemoryStream s;
  const std::string line1 = "skip <replist qellibset id=\"a\">\n";
  const std::string text = line1 + GoodFile + "tail\n";
  s.Write(text.data(), static_cast<plat::Int64>(text.size()));
  s.SetPosition(0);
  EXPECT_TRUE(CheckIfValidReplist(&s, "DATA1"));
  const std::string firstTwo = line1 + "<?xml version=\"1.0\"?>\r\n";
  const std::string rootLine = "<REPLIST sig=\"QELLibSet\" id=\" Data1 \" version=\"1\">\r\n";
  EXPECT_EQ(s.Position(), static_cast<plat::Int64>(firstTwo.size() + rootLine.size()));
  // Not rewound: the remaining lines hold no root line.
  EXPECT_FALSE(CheckIfValidReplist(&s, ""));
  // A scan without a match consumes the rest of the stream.
  EXPECT_EQ(s.Position(), s.Size());
  s.SetPosition(0);
  EXPECT_TRUE(CheckIfValidReplist(&s, "a"));
  EXPECT_EQ(s.Position(), static_cast<plat::Int64>(line1.size()));

  plat::TMemoryStream empty;
  EXPECT_FALSE(CheckIfValidReplist(&empty, ""));
  // Both an empty stream and a null stream give false instead of raising.
  EXPECT_FALSE(CheckIfValidReplist(static_cast<plat::TStream*>(nullptr), ""));
}
