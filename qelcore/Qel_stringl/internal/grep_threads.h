// The exact pass: all threads of a program advance through the text together, one
// character at a time, in the order in which backtracking would try them (fewest
// repetitions first, earliest start first). A thread that reaches a state already taken
// at the same position is dropped: the thread there first is tried first and has the same
// future. So a run costs at most the number of states times the text's length. Each
// thread's token entry positions are kept in a tree of nodes shared by the threads, which
// grows with the threads a run keeps.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "qelcore/Qel_stringl/internal/grep_program.h"

namespace Qel_stringl {

class TGrepThreads {
 public:
  // Program must outlive the pass. Raises std::bad_alloc when memory runs out.
  explicit TGrepThreads(const TGrepProgram& Program);

  enum TResult { exFound, exNone, exLong };
  // The leftmost match with its first character in start..stop (1-based), as backtracking
  // finds it; exLong once it has taken Budget steps of a thread (a position counts as one
  // more). Raises std::bad_alloc when the nodes cannot grow; a later run is not affected.
  TResult Run(std::string_view Text, int64_t start, int64_t stop, int64_t Budget);
  // After exFound: ValidFrom[k] is the position at which token k + 1 matched, and the
  // result the position at which the last token did.
  int64_t MatchPositions(int32_t* ValidFrom) const;

 private:
  struct TThread {
    int32_t State;
    int32_t Node;
  };
  struct TNode {
    int32_t Pos;
    int32_t Parent;
  };

  int32_t NewNode(int64_t pos, int32_t parent);
  // Makes room for at least Reserve more nodes (there is less).
  void RoomForNodes(TThread* list, int32_t count, size_t Reserve);
  void Collect(TThread* list, int32_t count);
  void AddChar(int32_t s, int32_t node, int64_t pos);
  void AddEntry(int32_t k, int32_t node, int64_t pos);
  void AddLoop(int32_t k, int32_t node, int64_t pos);

  const TGrepProgram& FProg;
  std::string_view FText;
  // The threads waiting before the current character and those after it; at most one
  // waits in each state.
  std::vector<TThread> FListA, FListB;
  TThread* FAddList = nullptr;
  int32_t FAddCount = 0;
  // Per state, token entry and token loop: the stamp of the position at which a thread
  // last reached it: the run's base plus the position. Each run takes a base above the
  // stamps of the runs before.
  std::vector<uint64_t> FStateMark, FEntryMark, FLoopMark;
  uint64_t FMarkBase = 0, FMarkNext = 0;
  std::vector<TNode> FNodes;
  std::vector<int32_t> FRemap;
  int32_t FNodeTop = 0;
  int32_t FMatchNode = -1;
  int64_t FMatchPos = 0;
  // Set once a thread matched: the threads behind it in the order are not tried.
  bool FCut = false;
};

}  // namespace Qel_stringl
