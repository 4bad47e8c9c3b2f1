// What the formula control shares with the module: the formula record TFormulaRec, its
// limits and the visibility of mass numbers. Included by qelmolecules/Qel_cform.h and by
// the control's header.
#pragma once

#include <array>
#include <cstdint>

#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_cform {

// Number of parts a formula holds.
inline constexpr int32_t MaxFormParts = 20;
// Largest mass number a part holds (a part's mass number is 16 bits wide, as in the
// connection table) and largest count (counts are 32 bits wide, so that long chains and
// large molecules keep their atoms).
inline constexpr int32_t MaxFormMass = UINT16_MAX;
inline constexpr int32_t MaxFormCount = INT32_MAX;

// A molecular formula. Parts 1..FLeng are valid; part k (1..20) is element k - 1 of each
// array.
struct TFormulaRec {
  int32_t FLeng = 0;
  std::array<uint8_t, MaxFormParts> AtNum{};   // atomic number
  std::array<uint16_t, MaxFormParts> AtWgt{};  // mass number
  std::array<int32_t, MaxFormParts> AtCnt{};   // count
};

// When a part's mass number is drawn.
enum TIsotVisib { ivNone, ivSpecial, ivAlways };

}  // namespace Qel_cform

QEL_API_END
