// The learner's model file readers, XML and binary, on an arbitrary file: results in
// range, a loaded neighbour count inside its limits, and a loaded model that its own
// writers write and read back (the binary form byte for byte).
#include <string>

#include "fuzz/fuzz_support.h"
#include "qelnumerics/Qel_membl.h"

namespace {

using Qel_membl::TMemBasedLearner;

void CheckLoaded(const TMemBasedLearner& L) {
  const int32_t rows = L.ModelData->NrOfRows();
  qelfuzz::Require(L.NumNearestNb() >= 1 && L.NumNearestNb() <= 100 && (L.NumNearestNb() <= rows || rows < 1),
                   "neighbour count inside its limits");
}

std::string FileBytes(const std::string& FName) {
  plat::TMemoryStream m;
  m.LoadFromFile(FName);
  return std::string(static_cast<const char*>(m.Memory()), static_cast<size_t>(m.Size()));
}

// Writes the loaded model in both forms and reads each back.
void RoundTrip(const TMemBasedLearner& L) {
  qelfuzz::TScratchFile out("model_files_out", nullptr, 0);
  std::string id;
  L.StoreModelXML(out.Name(), "fuzz");
  TMemBasedLearner x;
  qelfuzz::Require(x.LoadModelXML(out.Name(), id) == 0 && id == "fuzz", "XML model reads back");
  L.StoreModelBin(out.Name(), "fuzz");
  const std::string first = FileBytes(out.Name());
  TMemBasedLearner b;
  qelfuzz::Require(b.LoadModelBin(out.Name(), id) == 0 && id == "fuzz", "binary model reads back");
  b.StoreModelBin(out.Name(), "fuzz");
  qelfuzz::Require(FileBytes(out.Name()) == first, "binary model the same after a round trip");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  qelfuzz::TScratchFile file("model_files", Data, Size);
  std::string id;
  try {
    TMemBasedLearner L;
    const int32_t r = L.LoadModelXML(file.Name(), id);
    qelfuzz::Require(r == 0 || r == -1, "XML load result");
    if (r == 0) {
      CheckLoaded(L);
      RoundTrip(L);
    }
  } catch (const plat::Exception&) {
  }
  try {
    TMemBasedLearner L;
    const int32_t r = L.LoadModelBin(file.Name(), id);
    qelfuzz::Require(r == 0 || r == -1 || r == -2, "binary load result");
    if (r == 0) {
      CheckLoaded(L);
      RoundTrip(L);
    }
  } catch (const plat::Exception&) {
  }
  return 0;
}
