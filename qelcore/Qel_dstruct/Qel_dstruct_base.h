// What every data structure of module Qel_dstruct shares: the module's exception class
// and the bit-wise combination of two operands.
#pragma once

#include <cstdint>

#include "qelcore/Qel_qelbase.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_dstruct {

// The module's exception class.
class EQELDStructError : public Qel_qelbase::EQELError {
 public:
  using Qel_qelbase::EQELError::EQELError;
};

// Bit-wise combination of a receiving operand a with a second operand b: a and b, a or b,
// a xor b, a and not b, a or not b, a xor not b. Used by TBitFld, TByteMatrix and the
// report list's filter.
enum TLogicOp { loAND, loOR, loXOR, loANDNot, loORNot, loXORNot };

// The TLogicOp result of a and b, bit by bit.
constexpr uint8_t LogicOpResult(uint8_t a, uint8_t b, TLogicOp op) {
  switch (op) {
    case loAND:
      return static_cast<uint8_t>(a & b);
    case loOR:
      return static_cast<uint8_t>(a | b);
    case loXOR:
      return static_cast<uint8_t>(a ^ b);
    case loANDNot:
      return static_cast<uint8_t>(a & ~b);
    case loORNot:
      return static_cast<uint8_t>(a | ~b);
    case loXORNot:
      return static_cast<uint8_t>(a ^ ~b);
  }
  return a;
}

}  // namespace Qel_dstruct

QEL_API_END
