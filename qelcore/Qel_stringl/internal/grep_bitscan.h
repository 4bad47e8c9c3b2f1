// The bit-parallel scan of a program of at most 64 states: one word holds the states that
// threads wait in, and one table lookup per byte of it advances them all by a character.
// It tells only whether some start matches, and the start from which no earlier thread is
// alive, so that the threads-in-step pass may begin there.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/plat_assert.h"
#include "qelcore/Qel_stringl/internal/grep_program.h"

namespace Qel_stringl {

class TGrepBitScan {
 public:
  // Program must be bit-parallel and outlive the scan.
  explicit TGrepBitScan(const TGrepProgram& Program) : FProg(Program) { QEL_ASSERT(Program.BitParallel()); }

  // Whether a match starts at a position in start..stop (1-based) of Text; when one does,
  // start moves up to the last position before it at which no thread was waiting.
  bool FindStart(std::string_view Text, int64_t& start, int64_t stop) const;

 private:
  const TGrepProgram& FProg;
};

}  // namespace Qel_stringl
