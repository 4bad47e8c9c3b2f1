// A data table as an XML element: writer and reader of the nested table of the learner's
// XML model file.
#include "qelnumerics/Qel_membl/tablexml.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <span>
#include <string_view>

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

bool IsXmlSpace(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

std::string_view TrimXmlSpace(std::string_view Text) {
  while (!Text.empty() && IsXmlSpace(Text.front())) Text.remove_prefix(1);
  while (!Text.empty() && IsXmlSpace(Text.back())) Text.remove_suffix(1);
  return Text;
}

char LowerAscii(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C + 32) : C; }

// True when A and B differ at most in the case of A-Z.
bool EqualsNoCase(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (LowerAscii(A[i]) != LowerAscii(B[i])) return false;
  return true;
}

// Integers of attributes and contents: decimal digits with an optional sign, blanks
// around them allowed, within 32 bits.
bool ParseXmlInteger(std::string_view Text, int32_t& Value) {
  Text = TrimXmlSpace(Text);
  if (!Text.empty() && Text.front() == '+' && Text.size() > 1 && Text[1] != '-') Text.remove_prefix(1);
  const auto r = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
  return !Text.empty() && r.ec == std::errc() && r.ptr == Text.data() + Text.size();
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
bool ParseXmlReal(std::string_view Text, double& Value) {
  const std::string_view t = TrimXmlSpace(Text);
  const char* first = t.data();
  const char* last = first + t.size();
  const auto r = std::from_chars(first, last, Value);
  if (r.ptr != last || t.empty()) return false;
  if (r.ec == std::errc::result_out_of_range) {
    const bool negative = t[0] == '-';
    const size_t e = t.find_first_of("eE");
    const bool tiny = e != std::string_view::npos && e + 1 < t.size() && t[e + 1] == '-';
    const double magnitude = tiny ? 0.0 : std::numeric_limits<double>::max();
    Value = negative ? -magnitude : magnitude;
    return true;
  }
  return r.ec == std::errc();
}

std::string ScaleName(TMScaleType Scale) {
  return plat::LowerCase(std::string(Qel_datatable::MScaleTypeNames[static_cast<size_t>(Scale)]));
}

// ---- Reading ------------------------------------------------------------------------------
// The element is read in place: a cursor finds its tags in the text, and only the small
// texts that become the table's (names, identifiers, values) are copied, so that a large
// table's text is held once, by the caller.

// One element of the text: its name and attribute text as written and, unless it closes
// itself, its contents up to its end tag (to the end of the text when there is none),
// entities not yet decoded. Closed tells whether the element ends as XML says: its start
// tag ends with ">" and it closes itself or its end tag follows. A text cut short leaves
// the element it cuts open.
struct TXmlElement {
  std::string_view Name;
  std::string_view Attributes;
  std::string_view Content;
  bool Closed = false;
};

// The elements of a text one after the other, at one level: an element's contents are
// passed over with it. Declarations, comments, end tags and text between the elements
// are passed over too.
class TXmlCursor {
 public:
  explicit TXmlCursor(std::string_view Text) : FText(Text) {}
  size_t Position() const { return FPos; }
  bool Next(TXmlElement& E) {
    for (;;) {
      const size_t open = FText.find('<', FPos);
      if (open == std::string_view::npos) {
        FPos = FText.size();
        return false;
      }
      FPos = open + 1;
      if (SkipMarkup()) continue;
      const size_t close = FText.find('>', FPos);
      const size_t end = close == std::string_view::npos ? FText.size() : close;
      std::string_view tag = FText.substr(FPos, end - FPos);
      FPos = close == std::string_view::npos ? FText.size() : close + 1;
      if (tag.empty() || tag.front() == '/') continue;
      const bool selfClosing = tag.back() == '/' && close != std::string_view::npos;
      if (selfClosing) tag.remove_suffix(1);
      size_t nameEnd = 0;
      while (nameEnd < tag.size() && !IsXmlSpace(tag[nameEnd])) ++nameEnd;
      E.Name = tag.substr(0, nameEnd);
      E.Attributes = tag.substr(nameEnd);
      E.Closed = selfClosing;
      E.Content = selfClosing ? std::string_view() : ContentUpToEndTag(E.Name, E.Closed);
      return true;
    }
  }

 private:
  // Passes over a declaration "<?...?>", a comment "<!--...-->" or another "<!...>" that
  // starts at FPos (just after its "<"); false when none does.
  bool SkipMarkup() {
    const std::string_view rest = FText.substr(FPos);
    std::string_view closing;
    if (rest.starts_with("?"))
      closing = "?>";
    else if (rest.starts_with("!--"))
      closing = "-->";
    else if (rest.starts_with("!"))
      closing = ">";
    else
      return false;
    const size_t at = FText.find(closing, FPos + 1);
    FPos = at == std::string_view::npos ? FText.size() : at + closing.size();
    return true;
  }
  // The text from FPos up to the first end tag of Name (case-blind); FPos moves past it.
  // Found tells whether there was one.
  std::string_view ContentUpToEndTag(std::string_view Name, bool& Found) {
    const size_t start = FPos;
    for (size_t at = FText.find("</", start); at != std::string_view::npos; at = FText.find("</", at + 2)) {
      const size_t nameAt = at + 2, closeAt = nameAt + Name.size();
      if (closeAt < FText.size() && FText[closeAt] == '>' && EqualsNoCase(FText.substr(nameAt, Name.size()), Name)) {
        FPos = closeAt + 1;
        Found = true;
        return FText.substr(start, at - start);
      }
    }
    FPos = FText.size();
    Found = false;
    return FText.substr(start);
  }
  std::string_view FText;
  size_t FPos = 0;
};

// The raw value of the attribute Name (compared without case) of an
// attribute text such as 'col="2" row=3', quotes removed; empty when it is not there.
std::string_view RawAttr(std::string_view Attributes, std::string_view Name) {
  size_t i = 0;
  const size_t n = Attributes.size();
  while (i < n) {
    while (i < n && IsXmlSpace(Attributes[i])) ++i;
    const size_t nameStart = i;
    while (i < n && Attributes[i] != '=' && !IsXmlSpace(Attributes[i])) ++i;
    const std::string_view name = Attributes.substr(nameStart, i - nameStart);
    while (i < n && IsXmlSpace(Attributes[i])) ++i;
    if (i >= n || Attributes[i] != '=') continue;
    ++i;
    while (i < n && IsXmlSpace(Attributes[i])) ++i;
    size_t valueStart = i, valueEnd;
    if (i < n && (Attributes[i] == '"' || Attributes[i] == '\'')) {
      const size_t close = Attributes.find(Attributes[i], i + 1);
      valueStart = i + 1;
      valueEnd = close == std::string_view::npos ? n : close;
      i = valueEnd + 1;
    } else {
      while (i < n && !IsXmlSpace(Attributes[i])) ++i;
      valueEnd = i;
    }
    if (EqualsNoCase(name, Name)) return Attributes.substr(valueStart, valueEnd - valueStart);
  }
  return {};
}

// Text that becomes the table's: entities decoded when it holds no element.
std::string XmlText(std::string_view Raw) {
  std::string text(Raw);
  if (text.find('&') != std::string::npos && text.find('<') == std::string::npos) text = Qel_streams::UnescapeXML(text);
  return text;
}

// The integer attribute Name of an attribute text when it lies in Low..High.
bool IndexAttr(std::string_view Attributes, std::string_view Name, int32_t Low, int32_t High, int32_t& Value) {
  return ParseXmlInteger(RawAttr(Attributes, Name), Value) && Value >= Low && Value <= High;
}

// The children of a colnames, rownames, colattrib or rowattrib element: Item tags whose
// ix lies in 1..Count, each handed to Store(ix, content); false when one is unsound.
template <typename FStore>
bool ReadIndexedItems(std::string_view Text, TDTxmlTags Item, int32_t Count, FStore&& Store) {
  TXmlCursor src(Text);
  TXmlElement e;
  while (src.Next(e)) {
    if (!EqualsNoCase(e.Name, DTxmlTagNames[Item])) continue;
    int32_t ix = 0;
    if (!IndexAttr(e.Attributes, "ix", 1, Count, ix) || !Store(ix, e.Content)) return false;
  }
  return true;
}

bool ReadVarDef(TDataTable* T, std::string_view Attributes, std::string_view Text) {
  int32_t col = 0;
  if (!IndexAttr(Attributes, "col", 1, T->NrOfColumns(), col)) return false;
  std::span<const std::string_view> names(Qel_datatable::MScaleTypeNames);
  const std::string scaleText = plat::LowerCase(std::string(TrimXmlSpace(XmlText(RawAttr(Attributes, "scale")))));
  int32_t scale = -1;
  for (size_t i = 0; i < names.size(); ++i)
    if (plat::LowerCase(std::string(names[i])) == scaleText) scale = static_cast<int32_t>(i);
  if (scale < 0) return false;
  // Identifiers are kept in nominal and ordinal columns only, as the table keeps them.
  T->SetMScaleType(col, static_cast<TMScaleType>(scale));
  TXmlCursor src(Text);
  TXmlElement e;
  while (src.Next(e)) {
    if (!EqualsNoCase(e.Name, DTxmlTagNames[xmlVarIdentifier])) continue;
    int32_t ord = 0;
    if (!IndexAttr(e.Attributes, "ord", 1, Qel_datatable::MaxNominalIDs, ord)) return false;
    T->SetNominalID(col, ord, XmlText(e.Content));
  }
  return true;
}

bool ReadCells(TDataTable* T, std::string_view Text) {
  TXmlCursor src(Text);
  TXmlElement e;
  while (src.Next(e)) {
    if (!EqualsNoCase(e.Name, DTxmlTagNames[xmlCellID])) continue;
    int32_t col = 0, row = 0, state = 0;
    double value = 0;
    if (!IndexAttr(e.Attributes, "col", 1, T->NrOfColumns(), col) ||
        !IndexAttr(e.Attributes, "row", 1, T->NrOfRows(), row) || !IndexAttr(e.Attributes, "state", 0, 255, state) ||
        !ParseXmlReal(e.Content, value))
      return false;
    T->SetElem(col, row, value);
    T->SetCellState(col, row, static_cast<uint8_t>(state));
  }
  return true;
}

bool ReadSize(TDataTable* T, std::string_view Attributes, size_t TextBytes) {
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

// The tag of the vocabulary that an element's name is; xmlInvalid for any other.
TDTxmlTags TagOf(std::string_view Name) {
  for (size_t i = 0; i < DTxmlTagNames.size(); ++i)
    if (EqualsNoCase(Name, DTxmlTagNames[i])) return static_cast<TDTxmlTags>(i);
  return xmlInvalid;
}

// The contents of a datatable element.
bool ReadTableContents(TDataTable* T, std::string_view Text) {
  T->Clear();
  bool sized = false;
  TXmlCursor src(Text);
  TXmlElement e;
  while (src.Next(e)) {
    const TDTxmlTags tag = TagOf(e.Name);
    if (tag == xmlSize) {
      if (sized || !ReadSize(T, e.Attributes, Text.size())) return false;
      sized = true;
      continue;
    }
    if (tag == xmlComment) {
      T->SetFComment(XmlText(e.Content));
      continue;
    }
    bool ok = true;
    switch (tag) {
      case xmlVarType:
        ok = sized && ReadVarDef(T, e.Attributes, e.Content);
        break;
      case xmlColNames:
        ok = sized && ReadIndexedItems(e.Content, xmlColId, T->NrOfColumns(), [&](int32_t ix, std::string_view s) {
               T->SetColName(ix, XmlText(s));
               return true;
             });
        break;
      case xmlRowNames:
        ok = sized && ReadIndexedItems(e.Content, xmlRowId, T->NrOfRows(), [&](int32_t ix, std::string_view s) {
               T->SetRowName(ix, XmlText(s));
               return true;
             });
        break;
      case xmlColAttrib:
        ok = sized && ReadIndexedItems(e.Content, xmlColId, T->NrOfColumns(), [&](int32_t ix, std::string_view s) {
               int32_t a = 0;
               if (!ParseXmlInteger(s, a)) return false;
               T->SetColAttrib(ix, a);
               return true;
             });
        break;
      case xmlRowAttrib:
        ok = sized && ReadIndexedItems(e.Content, xmlRowId, T->NrOfRows(), [&](int32_t ix, std::string_view s) {
               int32_t a = 0;
               if (!ParseXmlInteger(s, a)) return false;
               T->SetRowAttrib(ix, a);
               return true;
             });
        break;
      case xmlDataCells:
        ok = sized && ReadCells(T, e.Content);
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
  for (int32_t c = 1; c <= cols; ++c)
    WriteLn(F, "  <col " + Attr("ix", c) + ">" + EscapeXML(Table->GetColName(c)) + "</col>");
  WriteLn(F, "</colnames>");
  WriteLn(F, "<rownames>");
  for (int32_t r = 1; r <= rows; ++r)
    WriteLn(F, "  <row " + Attr("ix", r) + ">" + EscapeXML(Table->GetRowName(r)) + "</row>");
  WriteLn(F, "</rownames>");
  WriteLn(F, "<colattrib>");
  for (int32_t c = 1; c <= cols; ++c)
    WriteLn(F, "  <col " + Attr("ix", c) + ">" + IntToStr(Table->GetColAttrib(c)) + "</col>");
  WriteLn(F, "</colattrib>");
  WriteLn(F, "<rowattrib>");
  for (int32_t r = 1; r <= rows; ++r)
    WriteLn(F, "  <row " + Attr("ix", r) + ">" + IntToStr(Table->GetRowAttrib(r)) + "</row>");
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
  TXmlCursor src(std::string_view(Text).substr(static_cast<size_t>(StartPos - 1)));
  TXmlElement e;
  while (src.Next(e)) {
    if (TagOf(e.Name) != xmlDataTableId) continue;
    const std::string id = plat::LowerCase(std::string(TrimXmlSpace(XmlText(RawAttr(e.Attributes, "id")))));
    if (!wanted.empty() && id != wanted) continue;
    // A text that ends inside the element (a file cut short) holds no whole table, whatever
    // its contents would give.
    if (!e.Closed || !ReadTableContents(Table, e.Content)) return false;
    StartPos += static_cast<int32_t>(src.Position());
    return true;
  }
  return false;
}

}  // namespace Qel_membl::DataTableXML
