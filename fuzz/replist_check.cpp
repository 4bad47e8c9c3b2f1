// The report-list file check on arbitrary bytes, with and without an identifier.
#include <memory>

#include "fuzz/fuzz_support.h"
#include "qelcontrols/Qel_replist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  for (const char* id : {"", "list1"}) {
    std::unique_ptr<plat::TMemoryStream> s(qelfuzz::StreamOf(Data, Size));
    try {
      Qel_replist::CheckIfValidReplist(s.get(), id);
      qelfuzz::Require(s->Position() <= s->Size(), "stream inside its data");
    } catch (const plat::Exception&) {
    }
  }
  return 0;
}
