// A data table as an XML element: the nested table of the learner's XML model file. The
// layout is described in qelnumerics/Qel_membl.h. Included by that header.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/plat_files.h"
#include "qelnumerics/Qel_datatable.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_membl::DataTableXML {

// The data table's element vocabulary, in the order of DTxmlTagNames; xmlInvalid stands
// for any other tag.
enum TDTxmlTags {
  xmlDataTableId,
  xmlDataTableEndId,
  xmlComment,
  xmlSize,
  xmlColNames,
  xmlRowNames,
  xmlColAttrib,
  xmlRowAttrib,
  xmlColId,
  xmlRowId,
  xmlDataCells,
  xmlCellID,
  xmlVarType,
  xmlVarIdentifier,
  xmlInvalid
};
inline const std::array<std::string, 15> DTxmlTagNames{"datatable", "/datatable", "comment",   "size", "colnames",
                                                       "rownames",  "colattrib",  "rowattrib", "col",  "row",
                                                       "datacells", "cell",       "vardef",    "idf",  "invalid"};

// Writes Table as a datatable element with the identifier DataID, line by line, to a text
// file open for writing; with CreateHeader the XML declaration line comes first. Values
// are written with NumSigDigits significant digits (limited to 1..17). Raises the
// platform's EInOutError when the file cannot be written.
void WriteDataTableXML(const Qel_datatable::TDataTable* Table, plat::TextFile& F, bool CreateHeader,
                       const std::string& DataID, int32_t NumSigDigits);

// Finds the first datatable element at or after the 1-based position StartPos of Text
// whose id equals DataID (case-blind, blanks around it ignored; an empty DataID takes
// any), passing over XML declarations, comments, blank space and other elements with
// their contents, and rebuilds Table from it, reading the text in place; StartPos then
// points past its end tag. False when there is no such element, when the text ends before
// the element's end tag (a text cut short; Table is left as it was), or when its contents
// are not a sound table (no size, or a size that its text cannot hold; a column, row,
// slot or state outside its range; a scale that is not one of the table's; a number or
// integer that cannot be read; a size whose table would take more than 64 bytes of memory
// per byte of the element), with StartPos unchanged and Table possibly rebuilt in part.
bool ReadDataTableXML(Qel_datatable::TDataTable* Table, const std::string& Text, const std::string& DataID,
                      int32_t& StartPos);

}  // namespace Qel_membl::DataTableXML

QEL_API_END
