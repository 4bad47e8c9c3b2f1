// Module Qel_replist: the report list. The store TRLData keeps the cells, names, formats
// and check marks of a report list and can be used on its own; the module also copies a
// block of cells to the clipboard and recognises report-list files of the library's XML
// kind.
#pragma once

#include <string>

#include "platform/plat_streams.h"
#include "qelcontrols/Qel_replist/Qel_replist_base.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_replist {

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
