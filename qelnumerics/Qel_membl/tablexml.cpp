// A data table as an XML element: writer and reader of the nested table of the learner's
// XML model file.
#include "qelnumerics/Qel_membl/tablexml.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/plat_streams.h"
#include "platform/plat_sysutils.h"
#include "qelcore/Qel_streams.h"
#include "qelcore/Qel_stringl.h"

namespace Qel_membl::DataTableXML {

using plat::IntToStr;
using plat::WriteLn;
using Qel_datatable::TDataTable;
using Qel_datatable::TMScaleType;
using Qel_streams::EscapeXML;

namespace {

// Shortest cell element a reader takes (<cell col=1 row=1/> and longer): a size whose
// cells could not all be written in the element's text is refused.
constexpr int64_t MinCellBytes = 16;

// What a table takes in memory: per column its scale record with every identifier slot,
// its name and attribute; per row its name and attribute; per cell its value and state.
constexpr int64_t ColumnBytes = sizeof(Qel_datatable::TVTypeSpec) + sizeof(Qel_datatable::TDTNameStr) + sizeof(int32_t);
constexpr int64_t RowBytes = sizeof(Qel_datatable::TDTNameStr) + sizeof(int32_t);
constexpr int64_t CellBytes = sizeof(double) + sizeof(uint8_t);
// The most bytes of table that one byte of its element may ask for. The writer's own
// elements ask for at most about 40: a one-row table, whose every column (about 4.8 KB
// with its 150 identifier slots) is written in about 120 bytes.
constexpr int64_t MaxTableBytesPerTextByte = 64;

std::string Attr(const char* Name, int32_t Value) { return std::string(Name) + "=\"" + IntToStr(Value) + "\""; }

// Integers of attributes and contents: decimal digits with an optional sign, blanks
// around them allowed, within 32 bits.
bool ParseXmlInteger(const std::string& Text, int32_t& Value) {
  const std::string t = Qel_stringl::StripLTBlanks(Text);
  return Qel_stringl::IsValidDecInt(t) && plat::TryStrToInt(t, Value);
}

// Cell values: the shortest text with Digits significant digits, "." as separator;
// "nan", "inf" and "-inf" for the values that are no numbers.
std::string FormatXmlReal(double Value, int32_t Digits) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::general, std::clamp(Digits, 1, 17));
  return std::string(buf, r.ptr);
}

// The inverse of FormatXmlReal (blanks around the number allowed). A number beyond the
// range of a Double, such as the largest Double rounded up to fewer digits, becomes the
// largest Double of its sign; one too small for a Double becomes 0.
bool ParseXmlReal(const std::string& Text, double& Value) {
  const std::string t = Qel_stringl::StripLTBlanks(Text);
  const char* first = t.data();
  const char* last = first + t.size();
  const auto r = std::from_chars(first, last, Value);
  if (r.ptr != last || t.empty()) return false;
  if (r.ec == std::errc::result_out_of_range) {
    const bool negative = t[0] == '-';
    const size_t e = t.find_first_of("eE");
    const bool tiny = e != std::string::npos && e + 1 < t.size() && t[e + 1] == '-';
    const double magnitude = tiny ? 0.0 : std::numeric_limits<double>::max();
    Value = negative ? -magnitude : magnitude;
    return true;
  }
  return r.ec == std::errc();
}

std::string ScaleName(TMScaleType Scale) {
  return plat::LowerCase(std::string(Qel_datatable::MScaleTypeNames[static_cast<size_t>(Scale)]));
}

// The elements of a text one after the other, as the library's tag reader finds them.
class TTagSource {
 public:
  explicit TTagSource(const std::string& Text) {
    if (!Text.empty()) FStream.WriteBuffer(Text.data(), static_cast<plat::Int64>(Text.size()));
    FStream.SetPosition(0);
  }
  bool AtEnd() { return FStream.Position() >= FStream.Size(); }
  plat::Int64 Position() { return FStream.Position(); }
  int32_t Next(std::string& Attributes, std::string& Content) {
    return Qel_streams::ReadNextTagInStream(&FStream, DTxmlTagNames, Attributes, Content);
  }

 private:
  plat::TMemoryStream FStream;
};

// The integer attribute Name of an attribute text when it lies in Low..High.
bool IndexAttr(const std::string& Attributes, const char* Name, int32_t Low, int32_t High, int32_t& Value) {
  return ParseXmlInteger(Qel_streams::ScanForXMLAttrib(Attributes, Name), Value) && Value >= Low && Value <= High;
}

// The children of a colnames, rownames, colattrib or rowattrib element: Item tags whose
// ix lies in 1..Count, each handed to Store(ix, content); false when one is unsound.
template <typename FStore>
bool ReadIndexedItems(const std::string& Text, TDTxmlTags Item, int32_t Count, FStore&& Store) {
  TTagSource src(Text);
  std::string attrs, content;
  while (!src.AtEnd()) {
    if (src.Next(attrs, content) != Item) continue;
    int32_t ix = 0;
    if (!IndexAttr(attrs, "ix", 1, Count, ix) || !Store(ix, content)) return false;
  }
  return true;
}

bool ReadVarDef(TDataTable* T, const std::string& Attributes, const std::string& Text) {
  int32_t col = 0;
  if (!IndexAttr(Attributes, "col", 1, T->NrOfColumns(), col)) return false;
  std::span<const std::string_view> names(Qel_datatable::MScaleTypeNames);
  const std::string scaleText = Qel_stringl::StripLTBlanks(Qel_streams::ScanForXMLAttrib(Attributes, "scale"));
  int32_t scale = -1;
  for (size_t i = 0; i < names.size(); ++i)
    if (plat::LowerCase(std::string(names[i])) == plat::LowerCase(scaleText)) scale = static_cast<int32_t>(i);
  if (scale < 0) return false;
  // Identifiers are kept in nominal and ordinal columns only, as the table keeps them.
  T->SetMScaleType(col, static_cast<TMScaleType>(scale));
  TTagSource src(Text);
  std::string attrs, content;
  while (!src.AtEnd()) {
    if (src.Next(attrs, content) != xmlVarIdentifier) continue;
    int32_t ord = 0;
    if (!IndexAttr(attrs, "ord", 1, Qel_datatable::MaxNominalIDs, ord)) return false;
    T->SetNominalID(col, ord, content);
  }
  return true;
}

bool ReadCells(TDataTable* T, const std::string& Text) {
  TTagSource src(Text);
  std::string attrs, content;
  while (!src.AtEnd()) {
    if (src.Next(attrs, content) != xmlCellID) continue;
    int32_t col = 0, row = 0, state = 0;
    double value = 0;
    if (!IndexAttr(attrs, "col", 1, T->NrOfColumns(), col) || !IndexAttr(attrs, "row", 1, T->NrOfRows(), row) ||
        !IndexAttr(attrs, "state", 0, 255, state) || !ParseXmlReal(content, value))
      return false;
    T->SetElem(col, row, value);
    T->SetCellState(col, row, static_cast<uint8_t>(state));
  }
  return true;
}

bool ReadSize(TDataTable* T, const std::string& Attributes, size_t TextBytes) {
  int32_t cols = 0, rows = 0;
  const int32_t most = std::numeric_limits<int32_t>::max();
  if (!IndexAttr(Attributes, "cols", 1, most, cols) || !IndexAttr(Attributes, "rows", 1, most, rows)) return false;
  const auto text = static_cast<int64_t>(TextBytes);
  if (static_cast<int64_t>(cols) > text / MinCellBytes / rows) return false;
  // No overflow: cols * rows is at most the text's length by now.
  const int64_t cost = cols * ColumnBytes + rows * RowBytes + int64_t{cols} * rows * CellBytes;
  if (cost > text * MaxTableBytesPerTextByte) return false;
  T->Resize(cols, rows);
  return true;
}

// The contents of a datatable element.
bool ReadTableContents(TDataTable* T, const std::string& Text) {
  T->Clear();
  bool sized = false;
  TTagSource src(Text);
  std::string attrs, content;
  while (!src.AtEnd()) {
    const int32_t tag = src.Next(attrs, content);
    if (tag == xmlSize) {
      if (sized || !ReadSize(T, attrs, Text.size())) return false;
      sized = true;
      continue;
    }
    if (tag == xmlComment) {
      T->SetFComment(content);
      continue;
    }
    bool ok = true;
    switch (tag) {
      case xmlVarType:
        ok = sized && ReadVarDef(T, attrs, content);
        break;
      case xmlColNames:
        ok = sized && ReadIndexedItems(content, xmlColId, T->NrOfColumns(), [&](int32_t ix, const std::string& s) {
               T->SetColName(ix, s);
               return true;
             });
        break;
      case xmlRowNames:
        ok = sized && ReadIndexedItems(content, xmlRowId, T->NrOfRows(), [&](int32_t ix, const std::string& s) {
               T->SetRowName(ix, s);
               return true;
             });
        break;
      case xmlColAttrib:
        ok = sized && ReadIndexedItems(content, xmlColId, T->NrOfColumns(), [&](int32_t ix, const std::string& s) {
               int32_t a = 0;
               if (!ParseXmlInteger(s, a)) return false;
               T->SetColAttrib(ix, a);
               return true;
             });
        break;
      case xmlRowAttrib:
        ok = sized && ReadIndexedItems(content, xmlRowId, T->NrOfRows(), [&](int32_t ix, const std::string& s) {
               int32_t a = 0;
               if (!ParseXmlInteger(s, a)) return false;
               T->SetRowAttrib(ix, a);
               return true;
             });
        break;
      case xmlDataCells:
        ok = sized && ReadCells(T, content);
        break;
      default:
        break;  // unknown elements are passed over
    }
    if (!ok) return false;
  }
  return sized;
}

}  // namespace

void WriteDataTableXML(const TDataTable* Table, plat::TextFile& F, bool CreateHeader, const std::string& DataID,
                       int32_t NumSigDigits) {
  if (Table == nullptr) return;
  const int32_t cols = Table->NrOfColumns(), rows = Table->NrOfRows();
  if (CreateHeader) WriteLn(F, "<?xml version=\"1.0\"?>");
  WriteLn(F, "<datatable sig=\"QELLibSet\" vers=\"1.000\" id=\"" + EscapeXML(DataID) + "\">");
  WriteLn(F, "<comment>" + EscapeXML(Table->Comment()) + "</comment>");
  WriteLn(F, "<size " + Attr("cols", cols) + " " + Attr("rows", rows) + " />");
  for (int32_t c = 1; c <= cols; ++c) {
    const std::string open = "<vardef " + Attr("col", c) + " scale=\"" + ScaleName(Table->GetMScaleType(c)) + "\"";
    std::vector<std::string> idfs;
    for (int32_t k = 1; k <= Qel_datatable::MaxNominalIDs; ++k) {
      const std::string id = Table->GetNominalID(c, k);
      if (!id.empty()) idfs.push_back("  <idf " + Attr("ord", k) + ">" + EscapeXML(id) + "</idf>");
    }
    if (idfs.empty()) {
      WriteLn(F, open + " />");
      continue;
    }
    WriteLn(F, open + ">");
    for (const std::string& line : idfs) WriteLn(F, line);
    WriteLn(F, "</vardef>");
  }
  WriteLn(F, "<colnames>");
  for (int32_t c = 1; c <= cols; ++c) WriteLn(F, "  <col " + Attr("ix", c) + ">" + EscapeXML(Table->GetColName(c)) + "</col>");
  WriteLn(F, "</colnames>");
  WriteLn(F, "<rownames>");
  for (int32_t r = 1; r <= rows; ++r) WriteLn(F, "  <row " + Attr("ix", r) + ">" + EscapeXML(Table->GetRowName(r)) + "</row>");
  WriteLn(F, "</rownames>");
  WriteLn(F, "<colattrib>");
  for (int32_t c = 1; c <= cols; ++c) WriteLn(F, "  <col " + Attr("ix", c) + ">" + IntToStr(Table->GetColAttrib(c)) + "</col>");
  WriteLn(F, "</colattrib>");
  WriteLn(F, "<rowattrib>");
  for (int32_t r = 1; r <= rows; ++r) WriteLn(F, "  <row " + Attr("ix", r) + ">" + IntToStr(Table->GetRowAttrib(r)) + "</row>");
  WriteLn(F, "</rowattrib>");
  WriteLn(F, "<datacells>");
  for (int32_t c = 1; c <= cols; ++c)
    for (int32_t r = 1; r <= rows; ++r)
      WriteLn(F, "  <cell " + Attr("col", c) + " " + Attr("row", r) + " " + Attr("state", Table->GetCellState(c, r)) +
                     ">" + FormatXmlReal(Table->GetElem(c, r), NumSigDigits) + "</cell>");
  WriteLn(F, "</datacells>");
  WriteLn(F, "</datatable>");
}

bool ReadDataTableXML(TDataTable* Table, const std::string& Text, const std::string& DataID, int32_t& StartPos) {
  if (Table == nullptr || StartPos < 1 || static_cast<size_t>(StartPos) > Text.size()) return false;
  const std::string wanted = plat::LowerCase(Qel_stringl::StripLTBlanks(DataID));
  TTagSource src(Text.substr(static_cast<size_t>(StartPos - 1)));
  std::string attrs, content;
  while (!src.AtEnd()) {
    if (src.Next(attrs, content) != xmlDataTableId) continue;
    const std::string id = plat::LowerCase(Qel_stringl::StripLTBlanks(Qel_streams::ScanForXMLAttrib(attrs, "id")));
    if (!wanted.empty() && id != wanted) continue;
    if (!ReadTableContents(Table, content)) return false;
    StartPos += static_cast<int32_t>(src.Position());
    return true;
  }
  return false;
}

}  // namespace Qel_membl::DataTableXML
