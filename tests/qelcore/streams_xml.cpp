// XML escaping, the attribute scanner and the tag readers over text files and streams.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "qelcore/Qel_streams.h"

using namespace Qel_streams;
using plat::Integer;
using plat::String;

namespace {

const std::vector<String> kLabelTags = {"posxy", "caption", "/custtextlbl", "dummy"};

struct TTag {
  Integer Index;
  String Attributes;
  String Contents;
};

// Reads tags one after the other from the same text, once from a text file and once from
// a stream, so that both readers are held to the same results.
class TagReaders : public testing::Test {
 protected:
  using TReader = std::function<TTag()>;

  // Which reader Each is running, for the few results where the two differ.
  bool FromFile = false;

  void Each(const String& Text, const std::vector<String>& Tags, const std::function<void(TReader)>& Check) {
    std::filesystem::create_directories(QEL_TEST_OUT_DIR);
    const String path = String(QEL_TEST_OUT_DIR) + "/streams_xml.txt";
    std::ofstream(path, std::ios::binary) << Text;
    {
      SCOPED_TRACE("text file");
      FromFile = true;
      plat::TextFile f;
      plat::AssignFile(f, path);
      plat::Reset(f);
      Check([&] {
        TTag t;
        t.Index = ReadNextTagInTextFile(f, Tags, t.Attributes, t.Contents);
        return t;
      });
      plat::CloseFile(f);
    }
    {
      SCOPED_TRACE("stream");
      FromFile = false;
      plat::TStringStream s(Text);
      Check([&] {
        TTag t;
        t.Index = ReadNextTagInStream(&s, Tags, t.Attributes, t.Contents);
        return t;
      });
    }
  }
};

void ExpectTag(const TTag& Tag, Integer Index, const String& Attributes, const String& Contents) {
  EXPECT_EQ(Tag.Index, Index);
  EXPECT_EQ(Tag.Attributes, Attributes);
  EXPECT_EQ(Tag.Contents, Contents);
}

}  // namespace

TEST(XMLEscaping, EscapesTheFourCharactersAndDecodesThemInOnePass) {
  EXPECT_EQ(EscapeXML("a<b>&\"c\"'"), "a&lt;b&gt;&amp;&quot;c&quot;'");
  EXPECT_EQ(EscapeXML("plain text 1.5"), "plain text 1.5");
  EXPECT_EQ(UnescapeXML("&amp;lt; &lt;&gt;&quot;&amp;"), "&lt; <>\"&");
  EXPECT_EQ(UnescapeXML("a & b &nbsp; &amp"), "a & b &nbsp; &amp");

  String all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  EXPECT_EQ(UnescapeXML(EscapeXML(all)), all);
  EXPECT_EQ(EscapeXML(all).find_first_of("<>\""), String::npos);
}

TEST(XMLAttributes, ScanForXMLAttrib) {
  struct Case {
    String Text;
    String Name;
    String Value;
  };
  const Case cases[] = {
      {"x= 1.000E+0002 y= 5.000E+0001", "Y", "5.000E+0001"},
      {"x= 1.000E+0002 y= 5.000E+0001", "z", ""},
      {"name=\"Arial Black\" size=12", "NAME", "Arial Black"},
      {"name=\"Arial Black\" size=12", "size", "12"},
      {"a=1=2 b=3", "b", ""},        // "=" inside a plain value stops the search
      {"a==1 b=3", "b", ""},         // a second "="
      {"\"a\"=1 b=3", "b", ""},      // a quote inside a name
      {"  Layer =4", "layer", "4"},  // blanks around the name
      {"t='x y'", "t", "'x"},        // single quotes are ordinary characters
      {"cap=\"&lt;b&gt; &quot;q&quot; &amp;\"", "cap", "<b> \"q\" &"},
      {"", "a", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text + " / " + c.Name);
    EXPECT_EQ(ScanForXMLAttrib(c.Text, c.Name), c.Value);
  }
}

TEST_F(TagReaders, LabelTagsInTurn) {
  const String text =
      "  <posxy x=1 y=2 />\r\n"
      "<CAPTION>Hello</caption>\n"
      "<!-- note --><layer val=3 />\n"
      "<caption/>\n"
      "</custtextlbl>\n";
  Each(text, kLabelTags, [](TReader next) {
    ExpectTag(next(), 0, "x=1 y=2", "");
    ExpectTag(next(), 1, "", "Hello");
    ExpectTag(next(), 3, "val=3", "");  // comment skipped; layer is not in the list
    ExpectTag(next(), 1, "", "");
    ExpectTag(next(), 2, "", "");
    ExpectTag(next(), 3, "", "");  // end of the input
  });
}

TEST_F(TagReaders, TagNamesMatchWithoutCase) {
  Each("<B>x</b><c>y</C>", {"a", "b", "dummy"}, [](TReader next) {
    ExpectTag(next(), 1, "", "x");
    ExpectTag(next(), 2, "", "y");
  });
  Each("<a>", {}, [](TReader next) { EXPECT_EQ(next().Index, -1); });
}

TEST_F(TagReaders, EscapedTextCannotCloseOrOpenATag) {
  const String caption = "</caption><posxy x=9 /> & \"quoted\"";
  const String text = "<caption>" + EscapeXML(caption) + "</caption><posxy x=\"" + EscapeXML("a\"b") + "\" />";
  Each(text, kLabelTags, [&](TReader next) {
    ExpectTag(next(), 1, "", caption);
    TTag pos = next();
    EXPECT_EQ(pos.Index, 0);
    EXPECT_EQ(ScanForXMLAttrib(pos.Attributes, "x"), "a\"b");
  });
}

TEST_F(TagReaders, NestedContentsStayEncodedUntilTheirOwnTagIsRead) {
  const std::vector<String> tags = {"root", "comment", "dummy"};
  const String inner = "<comment>a &lt;b&gt;</comment>";
  Each("<root id=\"7\">" + inner + "</root>tail", tags, [&](TReader next) {
    TTag root = next();
    ExpectTag(root, 0, "id=\"7\"", inner);
    plat::TStringStream s(root.Contents);
    String attributes, contents;
    EXPECT_EQ(ReadNextTagInStream(&s, tags, attributes, contents), 1);
    EXPECT_EQ(contents, "a <b>");
  });
}

TEST_F(TagReaders, TruncatedInput) {
  // An element without its end tag runs to the end: the text file form takes whole pieces
  // up to a ">", the stream form every byte. An unfinished tag gives what was read.
  Each("<caption>no end", kLabelTags, [&](TReader next) {
    ExpectTag(next(), 1, "", FromFile ? "" : "no end");
    ExpectTag(next(), 3, "", "");
  });
  Each("<caption>a<b>c", kLabelTags, [&](TReader next) { ExpectTag(next(), 1, "", FromFile ? "a<b>" : "a<b>c"); });
  Each("text only <posxy x=1", kLabelTags, [](TReader next) { ExpectTag(next(), 0, "x=1", ""); });
  Each("<!-- unfinished", kLabelTags, [](TReader next) { ExpectTag(next(), 3, "", ""); });
  Each("<?xml version=\"1.0\"?>\n<caption>x</caption>", kLabelTags, [](TReader next) {
    // The declaration is not recognised: its contents run to the end.
    TTag t = next();
    EXPECT_EQ(t.Index, 3);
    EXPECT_EQ(t.Contents, "\n<caption>x</caption>");
  });
}

TEST(TagReaderStream, StopsRightAfterTheEndTag) {
  plat::TStringStream s("<caption a=1>x</CAPTION>rest");
  String attributes, contents;
  EXPECT_EQ(ReadNextTagInStream(&s, kLabelTags, attributes, contents), 1);
  EXPECT_EQ(attributes, "a=1");
  EXPECT_EQ(contents, "x");
  EXPECT_EQ(StreamAsByteString(&s), "rest");

  plat::TStringStream t("</custtextlbl>more");
  EXPECT_EQ(ReadNextTagInStream(&t, kLabelTags, attributes, contents), 2);
  EXPECT_EQ(StreamAsByteString(&t), "more");
}
