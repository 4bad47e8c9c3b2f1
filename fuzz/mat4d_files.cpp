// The 4-D matrix's file readers on an arbitrary file: the header, the cells of all time
// slots and of one slot, and one layer into a block of the header's shape.
// Checks: cells come with indexes inside the header's shape, each once and in file order;
// a layer read leaves the block its shape.
#include <algorithm>
#include <string>

#include "fuzz/fuzz_support.h"
#include "qelnumerics/Qel_matrix.h"

namespace {

void Stream(Qel_matrix::TMat4D& m, const std::string& name, int32_t cols, int32_t rows, int32_t layers, int32_t first,
            int32_t last) {
  int64_t cells = 0;
  int32_t px = 0, py = 1, pl = 1, pt = 1;  // the previous cell's indexes
  m.OnReadElement = [&](plat::TObject*, int32_t ix, int32_t iy, int32_t il, int32_t it, double) {
    ++cells;
    qelfuzz::Require(ix >= 1 && ix <= cols && iy >= 1 && iy <= rows && il >= 1 && il <= std::max(layers, 1) &&
                         it >= 1 && it <= last - first + 1,
                     "cell indexes inside the header's shape");
    // Columns run fastest, then rows, layers and slots.
    const bool next = (ix == px + 1 && iy == py && il == pl && it == pt) ||
                      (ix == 1 && px == cols &&
                       ((iy == py + 1 && il == pl && it == pt) ||
                        (iy == 1 && py == rows && ((il == pl + 1 && it == pt) || (il == 1 && it == pt + 1)))));
    qelfuzz::Require(next, "cells in file order");
    px = ix, py = iy, pl = il, pt = it;
  };
  try {
    m.ReadBinary(name, first, last);
  } catch (const plat::Exception&) {
  }
  m.OnReadElement = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  qelfuzz::TScratchFile file("mat4d_files", Data, Size);
  try {
    Qel_matrix::TMat4D m;
    int32_t cols = 0, rows = 0, layers = 0, slots = 0, format = 0;
    std::string id;
    const bool fits = m.ReadBinaryHeader(file.Name(), cols, rows, layers, slots, id, format);
    qelfuzz::Require(!fits || (cols >= 0 && rows >= 0 && layers > 0 && slots > 0 && id.size() <= 255), "header fields");
    Stream(m, file.Name(), cols, rows, layers, 1, slots);
    Stream(m, file.Name(), cols, rows, layers, slots, slots);
    // One layer into a block of the file's shape (the file holds every cell of it).
    if (fits && cols > 0 && rows > 0 &&
        static_cast<int64_t>(cols) * rows * layers * slots * 8 <= static_cast<int64_t>(Size)) {
      m.Resize(cols, rows, layers, slots);
      for (int32_t layer : {1, layers, layers + 1})
        for (int32_t slot : {1, slots}) {
          const int32_t status = m.ReadLayer(file.Name(), layer, slot);
          qelfuzz::Require(status <= 0 && status >= -4, "ReadLayer status");
          qelfuzz::Require(
              m.NrOfColumns() == cols && m.NrOfRows() == rows && m.NrOfLayers() == layers && m.NrOfTimeSlots() == slots,
              "the block keeps its shape");
        }
    }
  } catch (const plat::Exception&) {
  }
  return 0;
}
