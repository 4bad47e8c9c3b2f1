// The Base64, base-85 and run-length decoders. Whatever the two encoders write decodes
// back to the bytes they were given.
#include <memory>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "qelcore/Qel_dstruct.h"

namespace {

std::vector<uint8_t> Contents(plat::TMemoryStream& s) {
  const auto* p = static_cast<const uint8_t*>(s.Memory());
  return std::vector<uint8_t>(p, p + s.Size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::vector<uint8_t> input(Data, Data + Size);
  try {
    for (bool base64 : {true, false}) {
      std::unique_ptr<plat::TMemoryStream> in(qelfuzz::StreamOf(Data, Size));
      plat::TMemoryStream out;
      const int32_t status =
          base64 ? Qel_dstruct::DecodeBase64(in.get(), &out) : Qel_dstruct::DecodeASCII85(in.get(), &out);
      qelfuzz::Require(status <= 0, "decoder status");

      // Encoding the raw bytes and decoding them again gives the bytes.
      std::unique_ptr<plat::TMemoryStream> raw(qelfuzz::StreamOf(Data, Size));
      plat::TMemoryStream coded, back;
      if (base64)
        Qel_dstruct::EncodeBase64(raw.get(), &coded, true);
      else
        Qel_dstruct::EncodeASCII85(raw.get(), &coded, true);
      coded.SetPosition(0);
      const int32_t again =
          base64 ? Qel_dstruct::DecodeBase64(&coded, &back) : Qel_dstruct::DecodeASCII85(&coded, &back);
      qelfuzz::Require(again == 0, "decoding what was encoded succeeds");
      qelfuzz::Require(Contents(back) == input, "encode and decode round trip");
    }

    // The run-length decoder takes any byte sequence.
    Qel_dstruct::TRLEncoder rle;
    std::vector<uint8_t> buffer(static_cast<size_t>(rle.BufLeng()) + 1);
    for (uint8_t b : input)
      if (rle.Decode(b)) rle.GetResult(buffer);
    while (rle.Finish(buffer) == rle.BufLeng()) {
    }
  } catch (const plat::Exception&) {
  }
  return 0;
}
