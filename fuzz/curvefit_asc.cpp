// The curve fit's ASC import on arbitrary bytes: a status of 0 to -7; a refused file leaves
// the pairs as they were; the pairs of a read file export and import again to the same count.
#include "fuzz/fuzz_support.h"
#include "qelnumerics/Qel_math2.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  qelfuzz::TScratchFile file("curvefit_asc", Data, Size);
  Qel_math2::TCurveFit fit;
  fit.EnterStatValue(1.5, -2);
  fit.EnterStatValue(3, 4.25);
  try {
    const int32_t status = fit.ImportASC(file.Name());
    qelfuzz::Require(status <= 0 && status >= -7, "status in range");
    if (status != 0) {
      qelfuzz::Require(fit.NumData() == 2 && fit.DataX(1) == 1.5 && fit.DataY(2) == 4.25,
                       "a refused file leaves the pairs");
      return 0;
    }
    const int32_t n = fit.NumData();
    qelfuzz::TScratchFile copy("curvefit_asc_copy", nullptr, 0);
    qelfuzz::Require(fit.ExportAsASC(copy.Name(), "", 17).empty(), "export of what was read");
    Qel_math2::TCurveFit again;
    qelfuzz::Require(again.ImportASC(copy.Name()) == 0 && again.NumData() == n, "round trip");
  } catch (const plat::Exception&) {
  }
  return 0;
}
