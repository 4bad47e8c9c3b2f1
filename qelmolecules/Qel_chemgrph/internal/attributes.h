// The display attributes an atom keeps in its AtDispAtb, shared by the control's accessors
// and its painting.
#pragma once

#include <cstdint>

namespace Qel_chemgrph::attributes {
inline constexpr uint32_t ColorBits = 0x3FFFFFFu;    // bits 0 to 25: the atom's own colour
inline constexpr uint32_t BoldBit = 0x10000000u;     // bit 28
inline constexpr uint32_t InverseBit = 0x20000000u;  // bit 29: label on a box of its colour
inline constexpr uint32_t ItalicBit = 0x40000000u;   // bit 30
inline constexpr uint32_t VisBits = BoldBit | InverseBit | ItalicBit;
inline constexpr uint32_t NoColorBit = 0x80000000u;  // bit 31: the structure colour is used
}  // namespace Qel_chemgrph::attributes
