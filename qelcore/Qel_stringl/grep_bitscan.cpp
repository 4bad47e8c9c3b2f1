// TGrepBitScan: the forward bit-parallel scan.
#include "qelcore/Qel_stringl/internal/grep_bitscan.h"

#include <algorithm>

namespace Qel_stringl {

bool TGrepBitScan::FindStart(std::string_view Text, int64_t& start, int64_t stop) const {
  // The tables in locals: the loop stores nothing they could hide behind.
  const TGrepProgram::TBitTables& bits = FProg.Bits();
  const uint64_t* const takes = bits.Takes.data();
  const uint64_t* const after = bits.After.data();
  const uint64_t acceptOnTake = bits.AcceptOnTake, endOnTake = bits.EndOnTake, startStates = bits.StartStates;
  const bool canSkip = FProg.CanSkip(), startAccept = FProg.StartAccept(), startAtEnd = FProg.StartAtEnd();
  const bool bolFirst = FProg.BolFirst();
  const auto len = static_cast<int64_t>(Text.size());
  int64_t from = start;
  uint64_t d = 0;
  for (int64_t p = start;; ++p) {
    // No thread from an earlier start is alive and none has matched: the exact pass may
    // begin here.
    if (d == 0) {
      if (p > stop) return false;
      if (canSkip && (p = FProg.NextStart(Text, p, std::min(stop, len))) == 0) return false;
      from = p;
    }
    if (p <= stop && (!bolFirst || p == 1)) {
      if (startAccept || (startAtEnd && p == len + 1)) break;
      d |= startStates;
    }
    if (p > len) return false;
    const uint64_t taken = d & takes[static_cast<unsigned char>(Text[static_cast<size_t>(p - 1)])];
    if ((taken & acceptOnTake) != 0 || ((taken & endOnTake) != 0 && p == len)) break;
    d = 0;
    for (size_t i = 0, s = taken; s != 0; i += 256, s >>= 8) d |= after[i + (s & 255)];
  }
  start = from;
  return true;
}

}  // namespace Qel_stringl
