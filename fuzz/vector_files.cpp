// The vector's readers: text files (with and without detection), ASC import and streams.
// Readers report by result; the vector always keeps at least one element.
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "qelnumerics/Qel_vector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  qelfuzz::TScratchFile file("vector_files", Data, Size);
  try {
    Qel_vector::TVector v;
    v.LoadFromFile(file.Name(), true);
    qelfuzz::Require(v.NrOfElem() >= 1, "elements after LoadFromFile");
    v.LoadFromFile(file.Name(), true, true);
    std::string comment;
    const int32_t status = v.ImportASC(file.Name(), comment);
    qelfuzz::Require(status <= 0, "ImportASC status");
    Qel_vector::TIntVector iv;
    iv.ImportASC(file.Name(), comment);
    qelfuzz::Require(iv.NrOfElem() >= 1, "elements after ImportASC");
    std::unique_ptr<plat::TMemoryStream> s(qelfuzz::StreamOf(Data, Size));
    v.LoadFromStream(s.get(), true);
    qelfuzz::Require(v.NrOfElem() >= 1, "elements after LoadFromStream");
  } catch (const plat::Exception&) {
  }
  return 0;
}
