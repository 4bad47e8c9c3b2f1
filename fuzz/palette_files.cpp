// The palette file reader: a refused file leaves the palette as it was.
#include "fuzz/fuzz_support.h"
#include "qelcore/Qel_qelcolors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  qelfuzz::TScratchFile file("palette_files", Data, Size);
  try {
    for (bool adjust : {false, true}) {
      Qel_qelcolors::TColorArray palette;
      const int32_t before = palette.Size();
      if (!palette.LoadFromFile(file.Name(), adjust)) qelfuzz::Require(palette.Size() == before, "unchanged on failure");
    }
  } catch (const plat::Exception&) {
  }
  return 0;
}
