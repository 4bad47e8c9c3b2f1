// Module Qel_math1: the numeric core's scalar routines. Number texts and base conversion,
// sorting and selection in caller-owned arrays, random generators, scalar functions,
// plane geometry, polynomials and interpolation tables; it also offers qelcore's number
// scanners under its own name.
#pragma once

#include "qelcore/Qel_qelbase.h"
#include "qelcore/Qel_stringl.h"

namespace Qel_math1 {

// qelcore's number scanners and validity tests, the same functions under this module's name.
using Qel_stringl::IsValidDecInt;
using Qel_stringl::IsValidDouble;
using Qel_stringl::ScanDecimal;
using Qel_stringl::ScanFPNum;
using Qel_stringl::ScanHex;

// The module's exception.
class EQELMath1Error : public Qel_qelbase::EQELError {
 public:
  using Qel_qelbase::EQELError::EQELError;
};

}  // namespace Qel_math1

#include "qelnumerics/Qel_math1/datetime.h"
#include "qelnumerics/Qel_math1/format.h"
#include "qelnumerics/Qel_math1/geometry.h"
#include "qelnumerics/Qel_math1/random.h"
#include "qelnumerics/Qel_math1/scalar.h"
#include "qelnumerics/Qel_math1/sort.h"
