// The Integer vector's stream and file readers on arbitrary bytes: memory and file
// streams, with and without resizing, and the vector text file.
// Checks: the vector keeps at least one element; a stream that loads whole writes back to
// a stream that loads to the same elements.
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "qelnumerics/Qel_vector.h"

namespace {

// The elements of a vector of up to 65536 (a few bytes may announce a million elements, as
// loads add up to 2^20 unfilled ones; reading those one by one under the sanitizers takes
// seconds, so long vectors give only their count).
std::vector<int32_t> Elements(const Qel_vector::TIntVector& v) {
  qelfuzz::Require(v.NrOfElem() >= 1, "at least one element");
  std::vector<int32_t> e;
  if (v.NrOfElem() > 65536) return e;
  for (int32_t i = 1; i <= v.NrOfElem(); ++i) e.push_back(v.GetVal(i));
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  try {
    for (bool adjust : {false, true}) {
      Qel_vector::TIntVector v;
      v.SetIntVecSize(4);
      std::unique_ptr<plat::TMemoryStream> s(qelfuzz::StreamOf(Data, Size));
      const bool loaded = v.LoadFromStream(s.get(), adjust);
      qelfuzz::Require(s->Position() <= s->Size(), "stream inside its data");
      const std::vector<int32_t> elements = Elements(v);
      // Written out whole and read into a fresh vector: the same elements.
      if (loaded && v.NrOfElem() <= 65536) {
        plat::TMemoryStream* out = nullptr;
        v.SaveToStream(out, 1, v.NrOfElem());
        std::unique_ptr<plat::TMemoryStream> owned(out);
        out->SetPosition(0);
        Qel_vector::TIntVector w;
        qelfuzz::Require(w.LoadFromStream(out, true) && Elements(w) == elements, "written vector reads back");
      }
    }
    qelfuzz::TScratchFile file("int_vector_streams", Data, Size);
    {
      Qel_vector::TIntVector v;
      plat::TFileStream f(file.Name(), plat::fmOpenRead);
      v.LoadFromStream(&f, true);
      Elements(v);
    }
    for (bool adjust : {false, true}) {
      Qel_vector::TIntVector v;
      v.LoadFromFile(file.Name(), adjust);
      Elements(v);
    }
  } catch (const plat::Exception&) {
  }
  return 0;
}
