// HTML templates on arbitrary text: filling (read from a file, from a UTF-16 stream, and
// set directly), the word count of HTML text and the path of a URL.
// Checks: a handler that keeps each replacement gives back the template unchanged and is
// called once for each special tag at most; the producer's stream holds its result.
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "qelcore/Qel_htmlsupport.h"
#include "qelcore/Qel_streams.h"

namespace {

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

void Fill(Qel_htmlsupport::THtmlProducer& producer) {
  const std::string t = producer.Template();
  size_t calls = 0;
  producer.OnHTMLTag = [&](plat::TObject*, const plat::String& name, const plat::String& params,
                           plat::String& replacement) {
    ++calls;
    qelfuzz::Require(name.size() + params.size() <= replacement.size(), "tag parts inside the tag");
  };
  qelfuzz::Require(producer.Convert() == t, "kept replacements give the template");
  qelfuzz::Require(calls <= Count(t, "<#"), "one call a special tag");
  // Every tag replaced by its name.
  producer.OnHTMLTag = [](plat::TObject*, const plat::String& name, const plat::String&, plat::String& replacement) {
    replacement = name;
  };
  const std::string filled = producer.Convert();
  qelfuzz::Require(filled.size() <= t.size(), "names are shorter than their tags");
  plat::TStream* s = producer.ConvertedHTMLAsStream();
  qelfuzz::Require(Qel_streams::StreamAsByteString(s) == filled, "the result as a stream");
  producer.OnHTMLTag = nullptr;
  qelfuzz::Require(producer.Convert() == t, "no handler, no change");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string text = qelfuzz::Text(Data, Size);
  try {
    Qel_htmlsupport::THtmlProducer producer;
    producer.SetTemplate(text);
    Fill(producer);
    std::unique_ptr<plat::TMemoryStream> s(qelfuzz::StreamOf(Data, Size));
    producer.ReadTemplateFromStream(s.get());
    Fill(producer);
    qelfuzz::TScratchFile file("html_template", Data, Size);
    producer.ReadTemplateFromFile(file.Name());
    Fill(producer);
    for (bool numbers : {false, true}) {
      bool inTag = false;
      qelfuzz::Require(Qel_htmlsupport::CountWordsHTML(text, numbers, inTag) >= 0, "word count");
    }
    qelfuzz::Require(Qel_htmlsupport::ExtractHTTPPath(text).size() <= text.size(), "path inside the URL");
  } catch (const plat::Exception&) {
  }
  return 0;
}
