// Scalar types, strings and small value types of the platform layer.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>

#include "platform/plat_export.h"

QEL_API_BEGIN

namespace plat {

using Integer = int32_t;
using Cardinal = uint32_t;
using Int64 = int64_t;
using Byte = uint8_t;
using Word = uint16_t;
using SmallInt = int16_t;
using ShortInt = int8_t;
using LongWord = uint32_t;
using Double = double;
using Single = float;
using Extended = long double;
using Char = char;

// Text is held as bytes: one character is one byte, positions count from 1.
using String = std::string;

// A one-byte truth value. Arrays of it are plain byte arrays (never std::vector<bool>).
struct Boolean {
  uint8_t Value = 0;
  constexpr Boolean() = default;
  constexpr Boolean(bool b) : Value(b ? 1 : 0) {}
  constexpr operator bool() const { return Value != 0; }
};
static_assert(sizeof(Boolean) == 1);

// A set over an enumeration of at most 64 members.
template <typename E>
class Set {
  static_assert(std::is_enum_v<E>);

 public:
  constexpr Set() = default;
  constexpr Set(std::initializer_list<E> members) {
    for (E m : members) Include(m);
  }
  constexpr bool Contains(E m) const { return (FBits >> Bit(m)) & 1u; }
  constexpr Set& Include(E m) {
    FBits |= uint64_t{1} << Bit(m);
    return *this;
  }
  constexpr Set& Exclude(E m) {
    FBits &= ~(uint64_t{1} << Bit(m));
    return *this;
  }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr uint64_t Bits() const { return FBits; }
  static constexpr Set FromBits(uint64_t bits) {
    Set s;
    s.FBits = bits;
    return s;
  }

  friend constexpr Set operator+(Set a, Set b) { return FromBits(a.FBits | b.FBits); }
  friend constexpr Set operator-(Set a, Set b) { return FromBits(a.FBits & ~b.FBits); }
  friend constexpr Set operator*(Set a, Set b) { return FromBits(a.FBits & b.FBits); }
  friend constexpr bool operator==(Set a, Set b) = default;

 private:
  static constexpr unsigned Bit(E m) { return static_cast<unsigned>(m); }
  uint64_t FBits = 0;
};

// A colour in the platform's $00BBGGRR layout; negative values name system colours.
using TColor = int32_t;

// Horizontal alignment of text.
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

struct TPoint {
  Integer X = 0;
  Integer Y = 0;
  friend constexpr bool operator==(TPoint, TPoint) = default;
};

struct TRect {
  Integer Left = 0;
  Integer Top = 0;
  Integer Right = 0;
  Integer Bottom = 0;
  constexpr Integer Width() const { return Right - Left; }
  constexpr Integer Height() const { return Bottom - Top; }
  constexpr TPoint TopLeft() const { return {Left, Top}; }
  constexpr TPoint BottomRight() const { return {Right, Bottom}; }
  friend constexpr bool operator==(TRect, TRect) = default;
};

constexpr TPoint Point(Integer x, Integer y) { return {x, y}; }
constexpr TRect Rect(Integer left, Integer top, Integer right, Integer bottom) { return {left, top, right, bottom}; }

}  // namespace plat

QEL_API_END
