/*
 * Escapes and unescapes four XML entities and finds one attribute's value in an attribute text.
 * ScanForXMLAttrib calls ScanNextAttribPair repeatedly on a shared 0-based position. It compares
 * each name, stripped of blanks, case-insensitively with the wanted name and unescapes the value
 * of the first match.
 */
#include "qelcore/internal/xmltext.h"

#include <cstring>

#include "platform/plat_sysutils.h"
#include "qelcore/internal/textscan.h"

using plat::LowerCase;
using String = std::string;

namespace qelcore_internal {

String EscapeXML(const String& Text) {
  String out;
  out.reserve(Text.size());
  for (char c : Text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Output is not scanned again, so "&amp;lt;" becomes "&lt;", not "<".
String UnescapeXML(const String& Text) {
  static constexpr struct {
    const char* Entity;
    char Ch;
  } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
  String out;
  out.reserve(Text.size());
  for (size_t i = 0; i < Text.size();) {
    bool decoded = false;
    if (Text[i] == '&') {
      for (const auto& e : kEntities) {
        size_t len = std::strlen(e.Entity);
        // compare clips the substring at the end of Text, so a cut-off "&am" at the end matches
        // nothing and is copied unchanged.
        if (Text.compare(i, len, e.Entity) == 0) {
          out += e.Ch;
          i += len;
          decoded = true;
          break;
        }
      }
    }
    // An '&' that starts none of the four entities, as in "&apos;", is kept as it stands.
    if (!decoded) out += Text[i++];
  }
  return out;
}

namespace {

// Reads one name and value pair of an attribute text from Pos (0-based); status 0 when a
// pair was read, 1 a quote in the name, 2 a second "=", 3 an "=" in a plain value, 4 when
// Pos lies beyond the text.
int ScanNextAttribPair(const String& Text, size_t& Pos, String& Name, String& Value) {
  Name.clear();
  Value.clear();
  if (Pos >= Text.size()) return 4;
  enum { sName, sAfterEquals, sQuoted, sPlain } state = sName;
  bool finished = false;
  // Reaching the end of the text also ends a pair: a quoted value without its closing quote still
  // returns 0 with what was read.
  while (!finished && Pos < Text.size()) {
    char c = Text[Pos++];
    switch (state) {
      case sName:
        if (c == '"') return 1;
        // Blanks before and after the name stay in Name; the caller strips them.
        if (c == '=')
          state = sAfterEquals;
        else
          Name += c;
        break;
      // Blanks between "=" and the value are skipped. For `a = "x y" b=2` the first call gives
      // Name "a " and Value "x y", and the next gives " b" and "2".
      case sAfterEquals:
        if (c == '"')
          state = sQuoted;
        else if (c == '=')
          return 2;
        else if (c != ' ') {
          Value += c;
          state = sPlain;
        }
        break;
      case sQuoted:
        if (c == '"')
          finished = true;
        else
          Value += c;
        break;
      case sPlain:
        // A quote right after a plain value also ends it and is consumed.
        if (c == ' ' || c == '"')
          finished = true;
        else if (c == '=')
          return 3;
        else
          Value += c;
        break;
    }
  }
  return 0;
}

}  // namespace

String ScanForXMLAttrib(const String& AttribText, const String& AttribName) {
  const String wanted = LowerCase(AttribName);
  size_t pos = 0;
  String name;
  String value;
  // The first nonzero status ends the search, so a malformed pair hides every pair after it.
  while (ScanNextAttribPair(AttribText, pos, name, value) == 0) {
    if (LowerCase(StripLTBlanks(name)) == wanted) return UnescapeXML(value);
  }
  // Not found and an empty value both give an empty string.
  return String();
}

}  // namespace qelcore_internal
