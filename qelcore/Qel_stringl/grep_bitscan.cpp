// TGrepBitScan: the forward bit-parallel scan.
#include "qelcore/Qel_stringl/grep_bitscan.h"

#include <algorithm>

namespace Qel_stringl {

bool TGrepBitScan::FindStart(std::string_view Text, int64_t& start, int64_t stop) const {
  const TGrepProgram::TBitTables& bits = FProg.Bits();
  const auto len = static_cast<int64_t>(Text.size());
  const bool bolFirst = FProg.BolFirst();
  uint64_t d = 0;
  for (int64_t p = start;; ++p) {
    // No thread from an earlier start is alive and none has matched: the exact pass may
    // begin here.
    if (d == 0) {
      if (p > stop) return false;
      if (FProg.CanSkip() && (p = FProg.NextStart(Text, p, std::min(stop, len))) == 0) return false;
      start = p;
    }
    if (p <= stop && (!bolFirst || p == 1)) {
      if (FProg.StartAccept() || (FProg.StartAtEnd() && p == len + 1)) return true;
      d |= bits.StartStates;
    }
    if (p > len) return false;
    const uint64_t taken = d & bits.Takes[static_cast<unsigned char>(Text[static_cast<size_t>(p - 1)])];
    if ((taken & bits.AcceptOnTake) != 0 || ((taken & bits.EndOnTake) != 0 && p == len)) return true;
    d = TGrepProgram::TBitTables::Union(bits.After, taken);
  }
}

}  // namespace Qel_stringl
