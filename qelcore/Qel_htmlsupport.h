// HTML production: filling an HTML template through an event handler, counting the words
// of HTML text, and the path and percent coding of URLs.
#pragma once

#include <functional>
#include <memory>

#include "platform/plat_classes.h"
#include "platform/plat_streams.h"
#include "platform/plat_types.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_htmlsupport {

// Called for each special tag of the template. TagName is lower-case; Replacement arrives
// holding the whole tag text and the handler may change it.
using TOnHTMLTagEvent = std::function<void(plat::TObject* Sender, const plat::String& TagName,
                                           const plat::String& Params, plat::String& Replacement)>;

// Fills an HTML template: each special tag, "<#name params>", is replaced by what
// OnHTMLTag makes of it. Without a handler the template passes through unchanged.
class THtmlProducer : public plat::TComponent {
 public:
  explicit THtmlProducer(plat::TComponent* AOwner = nullptr);
  ~THtmlProducer() override;

  plat::String ClassName() const override { return "THtmlProducer"; }

  const plat::String& Template() const { return FTemplate; }
  void SetTemplate(const plat::String& Value);
  // Reads the template from a text file, each line followed by CR LF. A file that cannot
  // be opened or read raises the platform's EInOutError.
  void ReadTemplateFromFile(const plat::String& FName);
  // Reads the whole stream, from position 0, as UTF-16LE text (see
  // Qel_streams::StreamAsString).
  void ReadTemplateFromStream(plat::TStream* InStream);
  // Fills the template; the result is also kept as ConvertedHTML.
  plat::String Convert();
  const plat::String& ConvertedHTML() const { return FConvertedHTML; }
  // A stream holding ConvertedHTML, at position 0. The producer owns it: it stays valid
  // until the next call or the producer's destruction; the caller must not free it.
  plat::TStream* ConvertedHTMLAsStream();
  // Writes ConvertedHTML to a text file (created or replaced) without adding a line end.
  // Failures raise the platform's EInOutError.
  void WriteConvertedHTMLToFile(const plat::String& FName) const;

  TOnHTMLTagEvent OnHTMLTag;

 private:
  plat::String FTemplate;
  plat::Integer FSPos = 0;
  plat::String FConvertedHTML;
  std::unique_ptr<plat::TStringStream> FStrStream;
};

// The number of words of at least two characters in HTML text, tags left out; word
// separators are Qel_stringl::WordSeps, and a word that ends the text counts too. With
// IgnoreNumbers, words that begin with a digit are not counted. InTag carries an open tag
// from one piece of text to the next ("<" opens it, ">" closes it).
plat::Integer CountWordsHTML(const plat::String& Text, bool IgnoreNumbers, bool& InTag);

// The URL without "http://" (found without case) and without what follows its last "/";
// empty when no "/" remains.
plat::String ExtractHTTPPath(const plat::String& URL);

// Each of ! * ' ( ) ; : @ & = + $ , / ? % # [ ] and the blank replaced by "%" and two
// upper-case hexadecimal digits; every other character copied unchanged.
plat::String URLEncode(const plat::String& Text);

// Each "%" followed by two hexadecimal digits (either case) replaced by the character with
// that code, once ("%2541" gives "%41"); everything else, "+" included, copied.
plat::String URLDecode(const plat::String& Text);

}  // namespace Qel_htmlsupport

QEL_API_END
