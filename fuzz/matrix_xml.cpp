// Matrix XML elements on arbitrary text: the tags are read with the library's tag reader
// and handed to the tag handlers of the matrix, the Integer matrix, the 3-D box and the
// 4-D block, as their element readers do.
// Checks: sizes stay those of the count tags and within the cell limit (set low, so that
// elements are refused too) or as far as the element's cells bear them out; a cell inside the shape holds the value of
// its tag's content afterwards, unless the element was refused at it; the handlers answer 1, 0 or -1.
#include <algorithm>
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "qelcore/Qel_streams.h"
#include "qelnumerics/Qel_matrix.h"

namespace {

using namespace Qel_matrix;

// Count tags larger than this are not passed on: a count is taken as it stands, and the
// fuzzer is after the reading, not after the memory of a block of any size.
constexpr int32_t MaxCount = 24;
// Below the largest shapes of such counts, so that the refusal of sizes is reached.
constexpr int64_t CellLimit = 2000;

struct TXmlMatrix : TMatrix {
  using TMatrix::FirstCell;
  using TMatrix::ProcessXmlTag;
};
struct TXmlIntMatrix : TIntMatrix {
  using TIntMatrix::ProcessXmlTag;
};
struct TXmlMat3D : TMat3D {
  using TMat3D::FirstCell;
  using TMat3D::ProcessXmlTag;
};
struct TXmlMat4D : TMat4D {
  using TMat4D::FirstCell;
  using TMat4D::ProcessXmlTag;
};

struct TReaders {
  TXmlMatrix m;
  TXmlIntMatrix im;
  TXmlMat3D box;
  TXmlMat4D block;

  // Cell tags of the element so far, which bear out counts beyond the limit: counted
  // from its first cell, as the readers count them.
  bool firstCell = false;
  int64_t cellsGiven = 0;

  void Begin() {
    m.FirstCell = box.FirstCell = block.FirstCell = true;
    im.SetFirstCell(true);
    firstCell = true;
  }

  // Passes one tag to every reader; false when every reader has finished its element.
  bool Tag(TMatXmlTag tag, const std::string& attr, const std::string& cont) {
    if (tag >= xmlMatNumCols && tag <= xmlMatNumTimeSlots) {
      const int32_t count = ScanMatXmlInteger(cont);
      if (count > MaxCount) return true;
    }
    if (tag == xmlMatCell) {
      if (firstCell) cellsGiven = 0;
      firstCell = false;
      ++cellsGiven;
    }
    // A refused size raises; the tag would otherwise have answered as any other.
    bool refused[4] = {};
    const auto pass = [&](int i, auto& reader) -> int32_t {
      try {
        return reader.ProcessXmlTag(tag, attr, cont);
      } catch (const EQELMatrixError&) {
        refused[i] = true;
        return tag == xmlMatEnd ? 1 : 0;
      }
    };
    const int32_t results[] = {pass(0, m), pass(1, im), pass(2, box), pass(3, block)};
    for (int32_t r : results) qelfuzz::Require(r >= -1 && r <= 1 && r == results[0], "handler result");
    for (int32_t n :
         {m.NrOfColumns(), m.NrOfRows(), im.NrOfColumns(), im.NrOfRows(), box.NrOfColumns(), box.NrOfRows(),
          box.NrOfLayers(), block.NrOfColumns(), block.NrOfRows(), block.NrOfLayers(), block.NrOfTimeSlots()})
      qelfuzz::Require(n >= 0 && n <= MaxCount, "sizes from the count tags");
    const int64_t bound = std::max(CellLimit, MatXmlCellsPerGivenCell * cellsGiven);
    qelfuzz::Require(
        int64_t{m.NrOfColumns()} * m.NrOfRows() <= bound &&
            int64_t{box.NrOfColumns()} * box.NrOfRows() * box.NrOfLayers() <= bound &&
            int64_t{block.NrOfColumns()} * block.NrOfRows() * block.NrOfLayers() * block.NrOfTimeSlots() <= bound,
        "sizes within the limit or borne out by the cells given");
    if (tag == xmlMatCell) {
      const int32_t ix = ScanMatXmlIndex(attr, "ix=\""), iy = ScanMatXmlIndex(attr, "iy=\"");
      const double value = ScanMatXmlDouble(cont);
      if (!refused[0] && ix >= 1 && ix <= m.NrOfColumns() && iy >= 1 && iy <= m.NrOfRows())
        qelfuzz::Require(m.GetVal(ix, iy) == value || (value != value && m.GetVal(ix, iy) != m.GetVal(ix, iy)),
                         "matrix cell holds its tag's value");
      if (!refused[1] && ix >= 1 && ix <= im.NrOfColumns() && iy >= 1 && iy <= im.NrOfRows())
        qelfuzz::Require(im.GetVal(ix, iy) == ScanMatXmlInteger(cont), "Integer cell holds its tag's value");
    }
    return results[0] == 0;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::unique_ptr<plat::TMemoryStream> s(qelfuzz::StreamOf(Data, Size));
  const std::span<const std::string> tags(MatXmlTagNames);
  Qel_matrix::SetMatXmlCellLimit(CellLimit);
  try {
    TReaders readers;
    for (int element = 0; element < 8 && s->Position() < s->Size(); ++element) {
      std::string attr, cont;
      const auto tag = static_cast<TMatXmlTag>(Qel_streams::ReadNextTagInStream(s.get(), tags, attr, cont));
      qelfuzz::Require(tag >= xmlMatNumCols && tag <= xmlInvalid, "tag index");
      if (tag != xmlMatBegin) {
        readers.Tag(tag, attr, cont);
        continue;
      }
      // The element's content, tag by tag, up to its end tag.
      plat::TStringStream inner(cont + "</matrix>");
      readers.Begin();
      for (int guard = 0; guard < 256 && inner.Position() < inner.Size(); ++guard) {
        const auto t = static_cast<TMatXmlTag>(Qel_streams::ReadNextTagInStream(&inner, tags, attr, cont));
        if (!readers.Tag(t, attr, cont)) break;
      }
    }
  } catch (const plat::Exception&) {
  }
  return 0;
}
