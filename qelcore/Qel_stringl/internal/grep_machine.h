// The automaton that TGrep searches with: the compiled program (grep_program.h) and the
// three ways of running it. A search costs at most the number of states times the text's
// length, with memory bounded by the pattern.
//
// For patterns of at most 64 states, the bit-parallel scan (grep_bitscan.h) first tells
// whether some start matches and from where the exact pass must begin. The exact pass
// (grep_threads.h) runs all threads in step in backtracking's order. When it runs long
// with a bit-parallel pattern, the walk (grep_walk.h) takes its place: a backward pass
// finds the states from which the pattern can still complete, and a single thread follows
// the first way that can.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "qelcore/Qel_stringl/TGrep.h"
#include "qelcore/Qel_stringl/internal/grep_bitscan.h"
#include "qelcore/Qel_stringl/internal/grep_program.h"
#include "qelcore/Qel_stringl/internal/grep_threads.h"
#include "qelcore/Qel_stringl/internal/grep_walk.h"

namespace Qel_stringl {

class TGrepMachine {
 public:
  // Builds the automaton of count tokens; raises std::bad_alloc when memory runs out.
  TGrepMachine(const TGrepToken* tokens, int32_t count, bool ignoreCase);
  // The passes refer to the program they were built with.
  TGrepMachine(const TGrepMachine&) = delete;
  TGrepMachine& operator=(const TGrepMachine&) = delete;

  // The leftmost match with its first character at a position in start..stop (1-based),
  // as backtracking finds it: on success ValidFrom[k] is the position at which token k+1
  // matched and End the position of the match's last character. Raises std::bad_alloc
  // (or std::length_error) when the search's state cannot grow; the machine stays usable.
  bool Search(std::string_view Text, int64_t start, int64_t stop, int32_t* ValidFrom, int32_t& End);

  // The last position in start..stop at which the first token passes its own test, or 0.
  int64_t LastFirstTokenPass(std::string_view Text, int64_t start, int64_t stop) const noexcept;

 private:
  TGrepProgram FProgram;
  TGrepThreads FThreads;
  // Only for bit-parallel programs.
  std::optional<TGrepBitScan> FScan;
  std::optional<TGrepWalk> FWalk;
};

}  // namespace Qel_stringl
