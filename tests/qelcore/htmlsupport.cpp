// HTML template filling, word counting and URL coding.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "qelcore/Qel_htmlsupport.h"
#include "qelcore/Qel_streams.h"

using namespace Qel_htmlsupport;
using plat::String;

namespace {

// The "html_" prefix sets this suite's files apart from other suites' files in the shared output
// folder.
String TempPath(const String& Name) {
  std::filesystem::create_directories(QEL_TEST_OUT_DIR);
  return String(QEL_TEST_OUT_DIR) + "/html_" + Name;
}

String FileBytes(const String& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Records one handler call. Start is the Replacement value as handed in, which the cases show to
// be the tag's own text.
struct TCall {
  String Name, Params, Start;
};

}  // namespace

TEST(HtmlProducer, ConvertHandsEachSpecialTagToTheHandler) {
  struct Case {
    String Template;
    String Result;
    std::vector<TCall> Calls;
  };
  // Tag names are lowercased ("DATE" becomes "date"). Params are trimmed at the ends but keep
  // inner double blanks. A tag with no ">" runs to the end of the template, and a bare "<#" gives
  // an empty name and empty params.
  const Case cases[] = {
      {"Today: <#date >!", "Today: [date]!", {{"date", "", "<#date >"}}},
      {"Today: <#DATE>!", "Today: [date]!", {{"date", "", "<#DATE>"}}},
      {"<#table id=5  style=x >", "[table]", {{"table", "id=5  style=x", "<#table id=5  style=x >"}}},
      {"a<b>c<", "a<b>c<", {}},  // ordinary and trailing "<" copied
      {"<#a><#b>", "[a][b]", {{"a", "", "<#a>"}, {"b", "", "<#b>"}}},
      {"x <#open p q", "x [open]", {{"open", "p q", "<#open p q"}}},  // no ">": runs to the end
      {"<#", "[]", {{"", "", "<#"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Template);
    THtmlProducer p;
    std::vector<TCall> calls;
    p.OnHTMLTag = [&](plat::TObject* Sender, const String& Name, const String& Params, String& Replacement) {
      // The producer passes itself as Sender.
      EXPECT_EQ(Sender, &p);
      calls.push_back({Name, Params, Replacement});
      Replacement = "[" + Name + "]";
    };
    p.SetTemplate(c.Template);
    EXPECT_EQ(p.Convert(), c.Result);
    EXPECT_EQ(p.ConvertedHTML(), c.Result);
    ASSERT_EQ(calls.size(), c.Calls.size());
    for (size_t i = 0; i < calls.size(); ++i) {
      EXPECT_EQ(calls[i].Name, c.Calls[i].Name);
      EXPECT_EQ(calls[i].Params, c.Calls[i].Params);
      EXPECT_EQ(calls[i].Start, c.Calls[i].Start);
    }
  }
}

TEST(HtmlProducer, WithoutHandlerTheTemplatePassesThrough) {
  THtmlProducer p;
  p.SetTemplate("<p><#name x=1>Hi</p>");
  EXPECT_EQ(p.Convert(), "<p><#name x=1>Hi</p>");
  // The handler may keep the tag as it came.
  p.OnHTMLTag = [](plat::TObject*, const String&, const String&, String&) {};
  EXPECT_EQ(p.Convert(), "<p><#name x=1>Hi</p>");
}

TEST(HtmlProducer, TemplateFromFileAndStreamAndResultOut) {
  const String in = TempPath("template.htm");
  std::ofstream(in, std::ios::binary) << "<html>\n<#title>\r\n</html>";
  THtmlProducer p;
  p.ReadTemplateFromFile(in);
  // Reading from a file turns both LF and CR LF into CR LF, and adds a final CR LF.
  EXPECT_EQ(p.Template(), "<html>\r\n<#title>\r\n</html>\r\n");
  p.OnHTMLTag = [](plat::TObject*, const String&, const String&, String& R) { R = "T\xC3\xA4"; };
  p.Convert();

  const String out = TempPath("result.htm");
  p.WriteConvertedHTMLToFile(out);
  // The replacement's UTF-8 bytes are written unchanged.
  EXPECT_EQ(FileBytes(out), "<html>\r\nT\xC3\xA4\r\n</html>\r\n");

  plat::TStream* s = p.ConvertedHTMLAsStream();
  EXPECT_EQ(s->Position(), 0);
  EXPECT_EQ(Qel_streams::StreamAsByteString(s), p.ConvertedHTML());
  // A second call replaces the stream; the producer frees both.
  EXPECT_EQ(p.ConvertedHTMLAsStream()->Size(), static_cast<plat::Int64>(p.ConvertedHTML().size()));

  // UTF-16LE from any position of the stream: the whole stream is read.
  plat::TStringStream utf16(String("<\0#\0x\0>\0\xE4\0", 10));
  // The position is moved to 6 on purpose: the expected template shows that all 10 bytes are read,
  // then turned into UTF-8.
  utf16.SetPosition(6);
  p.ReadTemplateFromStream(&utf16);
  EXPECT_EQ(p.Template(), "<#x>\xC3\xA4");

  EXPECT_THROW(p.ReadTemplateFromFile(TempPath("missing.htm")), plat::EInOutError);
  EXPECT_THROW(p.WriteConvertedHTMLToFile(TempPath("no/dir/out.htm")), plat::EInOutError);
}

TEST(HtmlWords, CountWordsHTML) {
  struct Case {
    String Text;
    bool IgnoreNumbers;
    plat::Integer Count;
  };
  // In these cases a one-character word such as "a" or "x" adds nothing. With IgnoreNumbers, a
  // word starting with a digit is skipped ("12ab"), but one ending in digits counts ("ab12"). Text
  // inside a tag, quoted attribute values included, is never counted.
  const Case cases[] = {
      {"<p>one two three</p>", false, 3},  // ">" of the end tag ends "three"
      {"a bc", false, 1},                  // a last word counts even without a separator
      {"12ab x", true, 0},
      {"ab12 x", true, 1},
      {"12ab x", false, 1},
      {"wo<b>rd</b>", false, 2},  // the ">" of a tag ends a word
      {"<a href=\"x y z\">", false, 0},
      {"", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    bool inTag = false;
    EXPECT_EQ(CountWordsHTML(c.Text, c.IgnoreNumbers, inTag), c.Count);
    EXPECT_FALSE(inTag);
  }
}

// inTag is carried from one call to the next. "one <a hr" ends inside a tag, so the second piece's
// text up to ">" is skipped and only "two three" count.
TEST(HtmlWords, AnOpenTagCarriesOverToTheNextPiece) {
  bool inTag = false;
  EXPECT_EQ(CountWordsHTML("one <a hr", false, inTag), 1);
  EXPECT_TRUE(inTag);
  EXPECT_EQ(CountWordsHTML("ef=\"long words\">two three", false, inTag), 2);
  EXPECT_FALSE(inTag);
}

TEST(HtmlURL, ExtractHTTPPath) {
  const std::pair<String, String> cases[] = {
      {"HTTP://a/dir/page.htm", "a/dir/"},
      {"ftp://x/y/z", "ftp://x/y/"},
      {"see http://host/a.htm", "host/"},
      {"http://host", ""},
      {"http://", ""},
      {"page.htm", ""},
      {"", ""},
  };
  for (const auto& [url, path] : cases) EXPECT_EQ(ExtractHTTPPath(url), path) << url;
}

TEST(HtmlURL, EncodeAndDecode) {
  // Reserved characters and blank become "%" plus two uppercase hex digits. Unreserved characters,
  // TAB and bytes of 128 and up pass through as they are.
  EXPECT_EQ(URLEncode("a b&c"), "a%20b%26c");
  EXPECT_EQ(URLEncode("!*'();:@&=+$,/?%#[] "), "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D%20");
  EXPECT_EQ(URLEncode("\xC3\xA4-_.~\t"), "\xC3\xA4-_.~\t");

  // Decoding is one pass with hex case ignored. A "%" without two hex digits after it is copied as
  // it is, so "%%41" keeps the first "%" and decodes "%41" to "A". "+" stays "+", and "%2541"
  // decodes only once, to "%41".
  const std::pair<String, String> decodes[] = {
      {"a%20b", "a b"}, {"50%", "50%"},         {"%zz", "%zz"}, {"a+b", "a+b"},
      {"%2541", "%41"}, {"%e4%C3", "\xE4\xC3"}, {"%4", "%4"},   {"%%41", "%A"},
  };
  for (const auto& [text, decoded] : decodes) EXPECT_EQ(URLDecode(text), decoded) << text;

  String all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  // Every byte value 0 to 255 survives an encode followed by a decode.
  EXPECT_EQ(URLDecode(URLEncode(all)), all);
}
