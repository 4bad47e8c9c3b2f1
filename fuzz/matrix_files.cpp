// The binary matrix file header reader and record reader on an arbitrary file.
#include "fuzz/fuzz_support.h"
#include "qelnumerics/Qel_matrix.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  qelfuzz::TScratchFile file("matrix_files", Data, Size);
  try {
    Qel_matrix::TMatrix m;
    int32_t cols = 0, rows = 0, format = 0;
    std::string id;
    // The header's fields are checked only when the reader reports success; after a failed read
    // their values go unchecked.
    if (m.ReadBinaryHeader(file.Name(), cols, rows, id, format))
      qelfuzz::Require(cols >= 0 && rows >= 0 && id.size() <= 255, "header fields");
    Qel_matrix::TMat3D box;
    int32_t layers = 0, slots = 0;
    // The same file is read again as a 3-D box header into the same variables, so the check sees
    // this read's values when it succeeds.
    if (box.ReadBinaryHeader(file.Name(), cols, rows, layers, slots, id, format))
      qelfuzz::Require(cols >= 0 && rows >= 0 && layers > 0, "box header fields");
  } catch (const plat::Exception&) {
  }
  return 0;
}
