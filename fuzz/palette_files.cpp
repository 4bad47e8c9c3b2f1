// The palette file reader: a refused file leaves the palette as it was.
#include <cstdio>

#include "fuzz/fuzz_support.h"
#include "qelcore/Qel_qelcolors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  qelfuzz::TScratchFile file("palette_files", Data, Size);
  // A header may ask for a palette of up to 2^31 - 1 colours, which the reader grants when
  // it adjusts the size; past a million colours only the reading without resizing is tried.
  long long first = 0, last = 0;
  const bool huge = std::sscanf(qelfuzz::Text(Data, Size).c_str(), "%lld %lld", &first, &last) == 2 && last > (1 << 20);
  try {
    for (bool adjust : {false, true}) {
      if (adjust && huge) break;
      Qel_qelcolors::TColorArray palette;
      const int32_t before = palette.Size();
      if (!palette.LoadFromFile(file.Name(), adjust))
        qelfuzz::Require(palette.Size() == before, "unchanged on failure");
    }
  } catch (const plat::Exception&) {
  }
  return 0;
}
