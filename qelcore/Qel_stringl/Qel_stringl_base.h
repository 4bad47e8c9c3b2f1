// The shared declarations of module Qel_stringl: its exception class. Included by
// qelcore/Qel_stringl.h and by the module's class header TGrep.h.
#pragma once

#include "qelcore/Qel_qelbase/Qel_qelbase_base.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_stringl {

// The module's exception class (raised by the regular-expression search).
class EQELStringlError : public Qel_qelbase::EQELError {
 public:
  using Qel_qelbase::EQELError::EQELError;
};

}  // namespace Qel_stringl

QEL_API_END
