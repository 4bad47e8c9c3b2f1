// Signed integers of any size, exact, for the few computations that must not round: the
// stability test of the recursive filters (Qel_math2/filters_recursive.cpp) places the poles
// of a polynomial with integer coefficients of a few thousand bits, and the orientation of
// three points (Qel_math1/geometry.cpp) is the sign of a determinant of doubles taken as
// integers of up to about 4,200 bits. Internal: not part of the public interface.
//
// Only what these need: sums, differences, products, shifts to the left, the sign, the
// value rounded to long double, and a division that is taken only where it leaves no
// remainder. A number is its sign and its magnitude in 32-bit limbs, least significant first,
// with no leading zero limb (zero has none, and no sign). The schoolbook methods are fast
// enough at these sizes: a product of two 3,000-bit numbers is 10,000 limb products.
#pragma once

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace qelnumerics_internal {

class TExactInt {
 public:
  TExactInt() = default;
  TExactInt(int64_t value) {  // NOLINT(google-explicit-constructor): a number from a number
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    while (magnitude != 0) {
      limbs_.push_back(static_cast<uint32_t>(magnitude));
      magnitude >>= 32;
    }
    negative_ = value < 0;
  }

  bool IsZero() const { return limbs_.empty(); }
  // The magnitude's limbs, least significant first, with no leading zero limb.
  const std::vector<uint32_t>& Limbs() const { return limbs_; }
  // -1, 0 or 1.
  int Sign() const { return IsZero() ? 0 : negative_ ? -1 : 1; }

  friend TExactInt operator-(TExactInt x) {
    x.negative_ = !x.negative_ && !x.IsZero();
    return x;
  }
  friend TExactInt operator+(const TExactInt& a, const TExactInt& b) { return Add(a, b, b.negative_); }
  friend TExactInt operator-(const TExactInt& a, const TExactInt& b) { return Add(a, b, !b.negative_ && !b.IsZero()); }
  friend TExactInt operator*(const TExactInt& a, const TExactInt& b) {
    TExactInt product;
    product.limbs_ = Multiply(a.limbs_, b.limbs_);
    product.negative_ = !product.IsZero() && a.negative_ != b.negative_;
    return product;
  }
  TExactInt& operator+=(const TExactInt& b) { return *this = *this + b; }
  TExactInt& operator-=(const TExactInt& b) { return *this = *this - b; }

  // x·2^bits, bits >= 0.
  friend TExactInt operator<<(const TExactInt& x, int32_t bits) {
    assert(bits >= 0);
    if (x.IsZero() || bits <= 0) return x;
    const size_t whole = static_cast<size_t>(bits) / 32;
    const unsigned part = static_cast<unsigned>(bits) % 32;
    TExactInt shifted;
    shifted.negative_ = x.negative_;
    shifted.limbs_.assign(whole, 0);
    uint32_t carry = 0;
    for (const uint32_t limb : x.limbs_) {
      shifted.limbs_.push_back(part == 0 ? limb : (limb << part) | carry);
      carry = part == 0 ? 0 : limb >> (32 - part);
    }
    if (carry != 0) shifted.limbs_.push_back(carry);
    return shifted;
  }

  friend bool operator==(const TExactInt& a, const TExactInt& b) = default;

  // The value rounded once to the nearest long double, ties to even (as a conversion of a
  // number that fits rounds); infinity when it is too large for one.
  long double ToLongDouble() const {
    constexpr int digits = std::numeric_limits<long double>::digits;
    const int64_t length = BitLength(limbs_);
    long double value = 0.0L;
    if (length <= digits) {
      // Every partial value is an integer of at most `digits` bits: exact.
      for (size_t i = limbs_.size(); i-- > 0;) value = value * 0x1p32L + static_cast<long double>(limbs_[i]);
      return negative_ ? -value : value;
    }
    // The leading `digits` bits, exactly, then the rounding: the first bit cut off, and
    // whether any below it is set.
    const int64_t cut = length - digits;
    for (int64_t bit = length - 1; bit >= cut; --bit) value = value * 2.0L + (Bit(bit) ? 1.0L : 0.0L);
    const bool half = Bit(cut - 1);
    bool below = false;
    for (int64_t bit = 0; bit < cut - 1 && !below; ++bit) below = Bit(bit);
    if (half && (below || std::fmod(value, 2.0L) != 0.0L)) value += 1.0L;  // at most 2^digits: exact
    value = std::ldexp(value, static_cast<int>(std::min<int64_t>(cut, std::numeric_limits<int>::max())));
    return negative_ ? -value : value;
  }

  // Whether d divides n, d != 0; then quotient = n / d. Otherwise quotient is left as it was.
  // The quotient is found as an exact division finds it, from the lowest limbs up (the
  // divisor made odd has an inverse modulo 2^32), and then checked: quotient·d must give n
  // back, so a division with a remainder is always recognised.
  friend bool DivideExactly(const TExactInt& n, const TExactInt& d, TExactInt& quotient) {
    if (d.IsZero()) return false;
    if (n.IsZero()) {
      quotient = TExactInt();
      return true;
    }
    if (n.limbs_.size() < d.limbs_.size()) return false;
    // Both divided by the power of two in d, which n must hold as well.
    const int64_t twos = TrailingZeroBits(d.limbs_);
    if (TrailingZeroBits(n.limbs_) < twos) return false;
    const std::vector<uint32_t> target = ShiftedRight(n.limbs_, twos);
    const std::vector<uint32_t> odd = ShiftedRight(d.limbs_, twos);
    std::vector<uint32_t> rest = target;
    if (rest.size() < odd.size()) return false;
    // The inverse of the lowest limb modulo 2^32 by Newton's iteration: an odd x is its own
    // inverse modulo 8, and each step doubles the bits that are right.
    uint32_t inverse = odd[0];
    for (int step = 0; step < 4; ++step) inverse *= 2 - odd[0] * inverse;
    // A quotient of n / d has at most this many limbs; each step clears the lowest limb left.
    const size_t count = rest.size() - odd.size() + 1;
    std::vector<uint32_t> limbs(count);
    for (size_t i = 0; i < count; ++i) {
      const uint32_t q = rest[i] * inverse;
      limbs[i] = q;
      uint64_t carry = 0, borrow = 0;
      for (size_t j = 0; i + j < rest.size(); ++j) {
        const uint64_t product = (j < odd.size() ? static_cast<uint64_t>(q) * odd[j] : 0) + carry;
        carry = product >> 32;
        const uint64_t difference = static_cast<uint64_t>(rest[i + j]) - static_cast<uint32_t>(product) - borrow;
        rest[i + j] = static_cast<uint32_t>(difference);
        borrow = difference >> 63;
        if (j >= odd.size() && carry == 0 && borrow == 0) break;
      }
    }
    Trim(limbs);
    if (Multiply(limbs, odd) != target) return false;
    quotient.limbs_ = std::move(limbs);
    quotient.negative_ = !quotient.IsZero() && n.negative_ != d.negative_;
    return true;
  }

 private:
  static void Trim(std::vector<uint32_t>& limbs) {
    while (!limbs.empty() && limbs.back() == 0) limbs.pop_back();
  }
  static int64_t BitLength(const std::vector<uint32_t>& limbs) {
    if (limbs.empty()) return 0;
    return static_cast<int64_t>(limbs.size() - 1) * 32 + std::bit_width(limbs.back());
  }
  static int64_t TrailingZeroBits(const std::vector<uint32_t>& limbs) {
    int64_t bits = 0;
    for (const uint32_t limb : limbs) {
      if (limb != 0) return bits + std::countr_zero(limb);
      bits += 32;
    }
    return bits;
  }
  bool Bit(int64_t bit) const {
    return (limbs_[static_cast<size_t>(bit / 32)] >> static_cast<unsigned>(bit % 32) & 1u) != 0;
  }
  static std::vector<uint32_t> ShiftedRight(const std::vector<uint32_t>& limbs, int64_t bits) {
    const size_t whole = static_cast<size_t>(bits / 32);
    const unsigned part = static_cast<unsigned>(bits % 32);
    std::vector<uint32_t> shifted;
    for (size_t i = whole; i < limbs.size(); ++i) {
      const uint32_t high = part != 0 && i + 1 < limbs.size() ? limbs[i + 1] << (32 - part) : 0;
      shifted.push_back((limbs[i] >> part) | high);
    }
    Trim(shifted);
    return shifted;
  }
  // -1, 0 or 1 as |a| is below, at or above |b|.
  static int Compare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (size_t i = a.size(); i-- > 0;)
      if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
  }
  static std::vector<uint32_t> Multiply(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.empty() || b.empty()) return {};
    std::vector<uint32_t> product(a.size() + b.size(), 0);
    for (size_t i = 0; i < a.size(); ++i) {
      uint64_t carry = 0;
      for (size_t j = 0; j < b.size(); ++j) {
        // At most (2^32 - 1)^2 + 2 (2^32 - 1) = 2^64 - 1: no overflow.
        const uint64_t t = static_cast<uint64_t>(a[i]) * b[j] + product[i + j] + carry;
        product[i + j] = static_cast<uint32_t>(t);
        carry = t >> 32;
      }
      product[i + b.size()] = static_cast<uint32_t>(carry);
    }
    Trim(product);
    return product;
  }
  // a + b, where b counts as negative when bNegative.
  static TExactInt Add(const TExactInt& a, const TExactInt& b, bool bNegative) {
    TExactInt sum;
    if (a.negative_ == bNegative) {
      const std::vector<uint32_t>& longer = a.limbs_.size() >= b.limbs_.size() ? a.limbs_ : b.limbs_;
      const std::vector<uint32_t>& shorter = a.limbs_.size() >= b.limbs_.size() ? b.limbs_ : a.limbs_;
      sum.limbs_.resize(longer.size() + 1);
      uint64_t carry = 0;
      for (size_t i = 0; i < longer.size(); ++i) {
        carry += static_cast<uint64_t>(longer[i]) + (i < shorter.size() ? shorter[i] : 0);
        sum.limbs_[i] = static_cast<uint32_t>(carry);
        carry >>= 32;
      }
      sum.limbs_[longer.size()] = static_cast<uint32_t>(carry);
      sum.negative_ = a.negative_;
    } else {
      // The smaller magnitude from the larger, with the larger's sign.
      const int order = Compare(a.limbs_, b.limbs_);
      if (order == 0) return sum;
      const std::vector<uint32_t>& larger = order > 0 ? a.limbs_ : b.limbs_;
      const std::vector<uint32_t>& smaller = order > 0 ? b.limbs_ : a.limbs_;
      sum.limbs_.resize(larger.size());
      uint64_t borrow = 0;
      for (size_t i = 0; i < larger.size(); ++i) {
        const uint64_t difference = static_cast<uint64_t>(larger[i]) - (i < smaller.size() ? smaller[i] : 0) - borrow;
        sum.limbs_[i] = static_cast<uint32_t>(difference);
        borrow = difference >> 63;
      }
      sum.negative_ = order > 0 ? a.negative_ : bNegative;
    }
    Trim(sum.limbs_);
    if (sum.IsZero()) sum.negative_ = false;
    return sum;
  }

  bool negative_ = false;
  std::vector<uint32_t> limbs_;
};

}  // namespace qelnumerics_internal
