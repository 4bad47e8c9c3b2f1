/*
 * Fills HTML templates and does small text jobs for HTML output. THtmlProducer takes its template
 * from SetTemplate, a file or a stream. Convert scans that template once, passes each "<#" tag to
 * OnHTMLTag and stores the filled text. ConvertedHTMLAsStream and WriteConvertedHTMLToFile hand
 * out that stored text, so they give what the last Convert produced. The free routines count words
 * outside tags and split or percent-code URLs.
 */
#include "qelcore/Qel_htmlsupport.h"

#include "platform/plat_files.h"
#include "platform/plat_sysutils.h"
#include "qelcore/Qel_streams.h"
#include "qelcore/Qel_stringl.h"

using namespace plat;

namespace Qel_htmlsupport {

// ---- THtmlProducer ------------------------------------------------------------------------

THtmlProducer::THtmlProducer(TComponent* AOwner) : TComponent(AOwner) {}

THtmlProducer::~THtmlProducer() = default;

void THtmlProducer::SetTemplate(const String& Value) { FTemplate = Value; }

void THtmlProducer::ReadTemplateFromFile(const String& FName) {
  TextFile f;
  AssignFile(f, FName);
  Reset(f);
  String text;
  String line;
  while (!Eof(f)) {
    ReadLn(f, line);
    text += line;
    text += "\r\n";
  }
  CloseFile(f);
  // The template is replaced only after the whole file has been read, and every line, the last
  // included, gains CR LF.
  FTemplate = std::move(text);
}

void THtmlProducer::ReadTemplateFromStream(TStream* InStream) {
  InStream->SetPosition(0);
  FTemplate = Qel_streams::StreamAsString(InStream);
}

String THtmlProducer::Convert() {
  // A copy, since the handler may change the template while we scan it.
  const String t = FTemplate;
  const size_t n = t.size();
  String result;
  result.reserve(n);
  size_t pos = 0;  // 0-based position of the next character
  FSPos = 0;
  while (pos < n) {
    char c = t[pos];
    // A "<" that is the last character, or is not followed by "#", is ordinary text.
    if (c != '<' || pos + 1 == n || t[pos + 1] != '#') {
      result += c;
      FSPos = static_cast<Integer>(++pos);
      continue;
    }
    // A special tag: up to the next ">", or to the end of the template when there is none.
    size_t close = t.find('>', pos);
    // Without a ">" the tag runs to the end of the template, so its name and parameters take all
    // the remaining text.
    size_t end = close == String::npos ? n : close;
    size_t tagEnd = close == String::npos ? n : close + 1;
    size_t nameStart = pos + 2;
    size_t blank = t.find(' ', nameStart);
    String name;
    String params;
    // Example: "<#Date fmt=long>" gives name "Date" (handed to the handler as "date"), params
    // "fmt=long" and an initial replacement holding the whole tag text.
    if (blank < end) {
      name = t.substr(nameStart, blank - nameStart);
      params = Qel_stringl::StripLTBlanks(t.substr(blank + 1, end - blank - 1));
    } else {
      name = t.substr(nameStart, end - nameStart);
    }
    // Without a handler the replacement stays the tag text itself, so the tag is copied unchanged.
    String replacement = t.substr(pos, tagEnd - pos);
    if (OnHTMLTag) OnHTMLTag(this, LowerCase(name), params, replacement);
    result += replacement;
    pos = tagEnd;
    FSPos = static_cast<Integer>(pos);
  }
  FConvertedHTML = std::move(result);
  return FConvertedHTML;
}

TStream* THtmlProducer::ConvertedHTMLAsStream() {
  FStrStream = std::make_unique<TStringStream>(FConvertedHTML);
  FStrStream->SetPosition(0);
  return FStrStream.get();
}

void THtmlProducer::WriteConvertedHTMLToFile(const String& FName) const {
  TextFile f;
  AssignFile(f, FName);
  Rewrite(f);
  Write(f, FConvertedHTML);
  CloseFile(f);
}

// ---- Free routines ------------------------------------------------------------------------

Integer CountWordsHTML(const String& Text, bool IgnoreNumbers, bool& InTag) {
  Integer count = 0;
  size_t wordLength = 0;
  char first = 0;
  auto endWord = [&] {
    // Example: "ab c" counts 1, since "ab" has two characters and "c" only one.
    if (wordLength >= 2 && !(IgnoreNumbers && Qel_stringl::IsDigit(first))) ++count;
    wordLength = 0;
  };
  for (char c : Text) {
    if (c == '<')
      InTag = true;
    else if (c == '>')
      InTag = false;
    if (InTag) continue;
    if (Qel_stringl::WordSeps.Contains(c)) {
      endWord();
    } else {
      if (wordLength == 0) first = c;
      ++wordLength;
    }
  }
  // Closes a word that runs to the end of the text.
  endWord();
  return count;
}

String ExtractHTTPPath(const String& URL) {
  String path = URL;
  size_t at = LowerCase(path).find("http://");
  if (at != String::npos) path.erase(0, at + 7);
  size_t slash = path.rfind('/');
  if (slash == String::npos) return String();
  return path.substr(0, slash + 1);
}

String URLEncode(const String& Text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  static const Qel_stringl::TCharSet kReserved(std::string_view("!*'();:@&=+$,/?%#[] "));
  String out;
  out.reserve(Text.size());
  for (char c : Text) {
    if (kReserved.Contains(c)) {
      auto b = static_cast<unsigned char>(c);
      out += '%';
      // The high and low four bits give the two digits, so a blank (code 32) becomes "%20".
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
  return out;
}

String URLDecode(const String& Text) {
  auto hexValue = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Reached only for 'a' to 'f', because IsHexChar was checked before any call.
    return c - 'a' + 10;
  };
  String out;
  out.reserve(Text.size());
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == '%' && i + 2 < Text.size() && Qel_stringl::IsHexChar(Text[i + 1]) &&
        Qel_stringl::IsHexChar(Text[i + 2])) {
      out += static_cast<char>(hexValue(Text[i + 1]) * 16 + hexValue(Text[i + 2]));
      // Together with the loop's step this skips all three characters, so a "%" produced by
      // decoding is not decoded again.
      i += 2;
    } else {
      out += Text[i];
    }
  }
  return out;
}

}  // namespace Qel_htmlsupport
