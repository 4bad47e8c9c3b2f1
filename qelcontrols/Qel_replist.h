// Module Qel_replist: the report list. The store TRLData keeps the cells, names, formats
// and check marks of a report list and can be used on its own; the module also copies a
// block of cells to the clipboard and recognises report-list files of the library's XML
// kind.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/plat_classes.h"
#include "platform/plat_streams.h"
#include "qelcore/Qel_qelbase.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_replist {

// Column names hold at most 50 characters, column formats at most 80.
using TNameStrType = std::string;
using TColFmtString = std::string;
inline constexpr size_t MaxNameStrLength = 50;
inline constexpr size_t MaxColFmtLength = 80;

// How a column shows check marks: none, check boxes, or radio buttons (one mark at most).
enum TCheckMode { cmNone, cmBox, cmRadio };

// Lets the application change the text of a cell that is about to be exported as HTML.
using TBeforeHTMLExportEvent = std::function<void(plat::TObject* Sender, std::string& Text, int32_t Col, int32_t Row)>;

// The store's exception class.
class EQELRLDataError : public Qel_qelbase::EQELError {
 public:
  using Qel_qelbase::EQELError::EQELError;
};

// True at the first line of the text file that is a report-list root line (an element
// "<replist" with the library's signature "QELLibSet", compared without case) whose id
// attribute equals DataID without regard to case and surrounding blanks; an empty DataID
// accepts any identifier. False at the end of the file. The file is opened with input and
// output checking: a missing or unreadable file raises plat::EInOutError.
bool CheckIfValidReplist(const std::string& FName, const std::string& DataID);
// The same over the lines of the stream from its current position (a line ends at a line
// feed). The stream is not rewound; after true it stands behind the matching line.
bool CheckIfValidReplist(plat::TStream* InStream, const std::string& DataID);

}  // namespace Qel_replist

#include "qelcontrols/Qel_replist/TRLData.h"
#include "qelcontrols/Qel_replist/TReportListView.h"

QEL_API_END
