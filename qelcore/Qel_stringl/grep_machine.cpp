// TGrepMachine: which pass runs when.
#include "qelcore/Qel_stringl/internal/grep_machine.h"

#include <cstdint>
#include <new>

namespace Qel_stringl {

namespace {

// Steps of a thread the exact pass may take beyond the characters left in the text: where
// few are left, the walk's three passes and their set-up would cost more than these.
constexpr int64_t ExactPassSlack = 4096;

}  // namespace

TGrepMachine::TGrepMachine(const TGrepToken* tokens, int32_t count, bool ignoreCase)
    : FProgram(tokens, count, ignoreCase), FThreads(FProgram) {
  if (FProgram.BitParallel()) {
    FScan.emplace(FProgram);
    FWalk.emplace(FProgram);
  }
}

int64_t TGrepMachine::LastFirstTokenPass(std::string_view Text, int64_t start, int64_t stop) const noexcept {
  const TGrepProgram::TTok& t = FProgram.Tok(0);
  const bool needsItem = t.Token.Action != taMult0 && t.Token.Action != taOpti && t.ItemLen > 0;
  const TGrepProgram::TByteSet* first = needsItem ? &FProgram.Class(t.First) : nullptr;
  int64_t p = stop;
  for (; p >= start; --p) {
    // Most positions fail on their first character.
    if (first && (p > static_cast<int64_t>(Text.size()) ||
                  !TGrepProgram::Has(*first, static_cast<unsigned char>(Text[static_cast<size_t>(p - 1)]))))
      continue;
    if (FProgram.Passes(t, Text, p)) break;
  }
  return p >= start ? p : 0;
}

bool TGrepMachine::Search(std::string_view Text, int64_t start, int64_t stop, int32_t* ValidFrom, int32_t& End) {
  if (FProgram.TokenCount() == 0) return false;
  if (FScan && !FScan->FindStart(Text, start, stop)) return false;
  // The exact pass's cost per position grows with its threads, the walk's does not; but
  // the walk costs three passes over the rest of the text however near the match is. So
  // the exact pass may take about as many steps of a thread as the rest of the text has
  // characters.
  const int64_t budget = FWalk ? static_cast<int64_t>(Text.size()) - start + ExactPassSlack : INT64_MAX;
  TGrepThreads::TResult exact = FThreads.Run(Text, start, stop, budget);
  if (exact == TGrepThreads::exLong) {
    try {
      return FWalk->Run(Text, start, stop, ValidFrom, End);
    } catch (const std::bad_alloc&) {
      exact = FThreads.Run(Text, start, stop, INT64_MAX);  // no room for the checkpoints
    }
  }
  if (exact != TGrepThreads::exFound) return false;
  End = static_cast<int32_t>(FProgram.LastEnd(Text, FThreads.MatchPositions(ValidFrom)));
  return true;
}

}  // namespace Qel_stringl
