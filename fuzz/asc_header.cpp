// The ASC header reader on arbitrary bytes: a status of 0 to -5, counts of at least 1 when
// the header was read.
#include <memory>

#include "fuzz/fuzz_support.h"
#include "qelcore/Qel_filesys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::unique_ptr<plat::TMemoryStream> s(qelfuzz::StreamOf(Data, Size));
  plat::String comment;
  plat::Integer cols = 0, rows = 0;
  bool rowAttrib = false, colNames = false, rowNames = false, nomVars = false;
  try {
    const plat::Integer status =
        Qel_filesys::ReadHeaderOfASC(s.get(), comment, cols, rows, rowAttrib, colNames, rowNames, nomVars);
    qelfuzz::Require(status <= 0 && status >= -5, "status in range");
    if (status == 0) qelfuzz::Require(cols >= 1 && rows >= 1, "counts of a read header");
  } catch (const plat::Exception&) {
  }
  return 0;
}
