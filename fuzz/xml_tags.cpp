// The XML tag reader of streams and the attribute scanner: tag indexes inside the list,
// the stream never beyond its end, attribute values found inside the attribute text.
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "qelcore/Qel_streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::unique_ptr<plat::TMemoryStream> s(qelfuzz::StreamOf(Data, Size));
  const plat::String tags[] = {"qellibset", "cell", "numcols", "/matrix", "caption"};
  try {
    for (int i = 0; i < 64 && s->Position() < s->Size(); ++i) {
      plat::String attributes, contents;
      const plat::Integer ix = Qel_streams::ReadNextTagInStream(s.get(), tags, attributes, contents);
      qelfuzz::Require(ix >= -1 && ix < static_cast<plat::Integer>(std::size(tags)), "tag index in range");
      qelfuzz::Require(s->Position() <= s->Size(), "stream inside its data");
      const plat::String value = Qel_streams::ScanForXMLAttrib(attributes, "ix");
      qelfuzz::Require(value.size() <= attributes.size(), "attribute value inside its text");
      if (ix < 0) break;
    }
  } catch (const plat::Exception&) {
  }
  return 0;
}
