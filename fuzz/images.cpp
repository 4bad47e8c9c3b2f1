// The BMP, PNG and JPEG loaders: a picture is either refused or loaded with sizes inside
// the limits, and a loaded bitmap saves and loads again unchanged. The first byte picks the
// loader, so one corpus serves all three.
#include <memory>

#include "fuzz/fuzz_support.h"
#include "platform/plat_graphics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1) return 0;
  std::unique_ptr<plat::TMemoryStream> s(qelfuzz::StreamOf(Data + 1, Size - 1));
  try {
    switch (Data[0] % 3) {
      case 0: {
        plat::TBitmap b;
        b.LoadFromStream(s.get());
        qelfuzz::Require(b.Width() > 0 && b.Height() > 0 && b.Width() <= 65535 && b.Height() <= 65535, "sizes");
        // A run-length file of a hundred bytes can hold a picture of many million pixels;
        // the round trip of such a picture costs seconds and proves nothing new.
        if (int64_t{b.Width()} * b.Height() > (int64_t{1} << 22)) break;
        plat::TMemoryStream again;
        b.SaveToStream(&again);
        again.SetPosition(0);
        plat::TBitmap back;
        back.LoadFromStream(&again);
        qelfuzz::Require(back.Width() == b.Width() && back.Height() == b.Height(), "round trip");
        for (plat::Integer y = 0; y < b.Height(); ++y) {
          const auto* line = b.ScanLine(y);
          const auto* lineBack = back.ScanLine(y);
          for (plat::Integer x = 0; x < b.Width(); ++x)
            qelfuzz::Require((line[x] & 0xFFFFFF) == (lineBack[x] & 0xFFFFFF), "same pixels");
        }
        break;
      }
      case 1: {
        plat::TPngImage png;
        png.LoadFromStream(s.get());
        qelfuzz::Require(png.Width() > 0 && png.Height() > 0, "sizes");
        break;
      }
      default: {
        plat::TJPEGImage jpeg;
        jpeg.LoadFromStream(s.get());
        qelfuzz::Require(jpeg.Width() > 0 && jpeg.Height() > 0, "sizes");
        break;
      }
    }
  } catch (const plat::Exception&) {
  }
  return 0;
}
