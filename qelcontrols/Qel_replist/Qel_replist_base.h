// What the report list's store and grid share with the module: the short texts of names
// and formats, the check modes, the HTML export event and the store's exception. Included
// by qelcontrols/Qel_replist.h and by the class headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/plat_classes.h"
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

}  // namespace Qel_replist

QEL_API_END
