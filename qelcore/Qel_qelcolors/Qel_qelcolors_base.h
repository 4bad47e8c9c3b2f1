// The shared declarations of module Qel_qelcolors: its exception class. Included by
// qelcore/Qel_qelcolors.h and by the module's class header TColorArray.h.
#pragma once

#include "qelcore/Qel_qelbase/Qel_qelbase_base.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_qelcolors {

// Raised by TColorArray when its storage cannot be had.
class EQELColArrayError : public Qel_qelbase::EQELError {
 public:
  using Qel_qelbase::EQELError::EQELError;
};

}  // namespace Qel_qelcolors

QEL_API_END
