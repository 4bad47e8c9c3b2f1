// The datatable element reader on arbitrary text, with and without an identifier. A table
// it takes is written again with every significant digit and read back: the second table
// must be the first, and a piece of the written text cut before its end tag must be
// refused.
#include <cmath>
#include <string>

#include "fuzz/fuzz_support.h"
#include "qelnumerics/Qel_membl.h"

namespace {

using Qel_datatable::TDataTable;
using namespace Qel_membl::DataTableXML;

bool SameValue(double A, double B) { return A == B || (std::isnan(A) && std::isnan(B)); }

bool SameTable(const TDataTable& A, const TDataTable& B) {
  if (A.NrOfColumns() != B.NrOfColumns() || A.NrOfRows() != B.NrOfRows() || A.Comment() != B.Comment()) return false;
  for (int32_t c = 1; c <= A.NrOfColumns(); ++c) {
    if (A.GetColName(c) != B.GetColName(c) || A.GetColAttrib(c) != B.GetColAttrib(c) ||
        A.GetMScaleType(c) != B.GetMScaleType(c))
      return false;
    for (int32_t k = 1; k <= Qel_datatable::MaxNominalIDs; ++k)
      if (A.GetNominalID(c, k) != B.GetNominalID(c, k)) return false;
    for (int32_t r = 1; r <= A.NrOfRows(); ++r)
      if (!SameValue(A.GetElem(c, r), B.GetElem(c, r)) || A.GetCellState(c, r) != B.GetCellState(c, r)) return false;
  }
  for (int32_t r = 1; r <= A.NrOfRows(); ++r)
    if (A.GetRowName(r) != B.GetRowName(r) || A.GetRowAttrib(r) != B.GetRowAttrib(r)) return false;
  return true;
}

std::string Written(const TDataTable& Table) {
  qelfuzz::TScratchFile out("datatable_xml_out", nullptr, 0);
  plat::TextFile f;
  plat::AssignFile(f, out.Name());
  plat::Rewrite(f);
  WriteDataTableXML(&Table, f, true, "again", 17);
  plat::CloseFile(f);
  plat::TMemoryStream m;
  m.LoadFromFile(out.Name());
  return std::string(static_cast<const char*>(m.Memory()), static_cast<size_t>(m.Size()));
}

void RoundTrip(const TDataTable& Table) {
  const std::string text = Written(Table);
  TDataTable back;
  int32_t pos = 1;
  qelfuzz::Require(ReadDataTableXML(&back, text, "again", pos), "a written table reads back");
  qelfuzz::Require(SameTable(Table, back), "the table read back is the table written");
  const size_t end = text.rfind("</datatable>");
  qelfuzz::Require(static_cast<size_t>(pos) == end + 13, "the position past the end tag");
  // The written text cut inside its last cell and just before its end tag.
  for (const size_t cut : {text.rfind("</cell>"), end}) {
    TDataTable part;
    int32_t at = 1;
    qelfuzz::Require(!ReadDataTableXML(&part, text.substr(0, cut), "again", at) && at == 1, "a cut table is refused");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string text = qelfuzz::Text(Data, Size);
  for (const char* id : {"", "T"}) {
    try {
      TDataTable t;
      int32_t pos = 1;
      const bool ok = ReadDataTableXML(&t, text, id, pos);
      qelfuzz::Require(ok ? pos > 1 && static_cast<size_t>(pos) <= text.size() + 1 : pos == 1, "the position");
      if (ok) RoundTrip(t);
    } catch (const plat::Exception&) {
    }
  }
  return 0;
}
