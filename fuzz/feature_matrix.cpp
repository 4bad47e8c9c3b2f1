// The feature-matrix loader: a status of 0 to -3; a loaded matrix saves and loads again
// to the same sizes.
#include "fuzz/fuzz_support.h"
#include "qelcore/Qel_dstruct.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  qelfuzz::TScratchFile file("feature_matrix", Data, Size);
  try {
    Qel_dstruct::TFeatureMatrix m;
    const int32_t status = m.Load(file.Name());
    qelfuzz::Require(status <= 0 && status >= -3, "status in range");
    if (status == 0) {
      const std::string again = file.Name() + ".again";
      m.Save(again);
      Qel_dstruct::TFeatureMatrix back;
      const int32_t reread = back.Load(again);
      std::remove(again.c_str());
      qelfuzz::Require(reread == 0, "a saved matrix loads");
      qelfuzz::Require(back.NFeatures() == m.NFeatures() && back.NObjects() == m.NObjects(), "same sizes");
    }
  } catch (const plat::Exception&) {
  }
  return 0;
}
