// The backward pass and the walk it guides, for bit-parallel programs: a bit-parallel pass
// from the end of the text back to the start finds, for each position, the states from
// which the pattern can still complete; a single thread then goes forward and takes at
// each branch the first way that can, which is the way backtracking finds. Its cost does
// not grow with the threads alive, but it passes over the rest of the text three times
// however near the match is. The live sets are kept at checkpoints and recomputed a block
// at a time, so that memory grows only with the square root of the text.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "qelcore/Qel_stringl/internal/grep_program.h"

namespace Qel_stringl {

class TGrepWalk {
 public:
  // Program must be bit-parallel and outlive the walk.
  explicit TGrepWalk(const TGrepProgram& Program);

  // The leftmost match with its first character in start..stop (1-based), as backtracking
  // finds it: on success ValidFrom[k] is the position at which token k + 1 matched and End
  // the position of the match's last character. Raises std::bad_alloc, having kept
  // nothing, when there is no room for the checkpoints.
  bool Run(std::string_view Text, int64_t start, int64_t stop, int32_t* ValidFrom, int32_t& End);

 private:
  // Whether a thread at point (at position p) can still complete.
  bool PointLive(int32_t point, int64_t p, uint64_t live) const;
  // The live sets of block b, into FBlock.
  void FillBlock(int64_t b);
  uint64_t LiveSet(int64_t p);

  const TGrepProgram& FProg;
  // The program's closures of the points, which the walk asks at every branch.
  const uint64_t* FPointStates;
  const char* FPointAccept;
  const char* FPointAtEnd;
  std::string_view FText;
  // The checkpoints (the live set at the first position of each block) and the live sets
  // of the block the walk is in, which holds positions FBlockFirst..FBlockLast.
  int64_t FWalkFrom = 0, FBlockLen = 0, FBlockFirst = 0, FBlockLast = -1;
  std::vector<uint64_t> FCheckpoints, FBlock;
};

}  // namespace Qel_stringl
