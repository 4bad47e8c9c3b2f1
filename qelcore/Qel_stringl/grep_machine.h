// The automaton that TGrep searches with. Every token becomes states that each take one
// character (a literal one per character, a repeated item one per character of the item);
// all threads of the pattern advance through the text together, one character at a time,
// in the order in which backtracking would try them (fewest repetitions first, earliest
// start first). A thread that reaches a state already taken at the same position is
// dropped: the thread there first is tried first and has the same future. So a search
// costs at most the number of states times the text's length, with memory bounded by the
// pattern.
//
// Two passes: a bit-parallel one (patterns of at most 64 states) that only tells whether
// some start matches and from where the exact pass must begin, and the exact pass, which
// keeps each thread's token entry positions in a shared tree of nodes. When the exact pass
// runs long with a bit-parallel pattern, a walk takes its place: a backward bit-parallel
// pass finds, for each position, the states from which the pattern can still complete,
// and a single thread then takes at each branch the first way that can; the sets are
// kept at checkpoints and recomputed a block at a time, so that memory grows only with
// the square root of the text.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "qelcore/Qel_stringl/TGrep.h"

namespace Qel_stringl {

class TGrepMachine {
 public:
  // Builds the automaton of count tokens; raises std::bad_alloc when memory runs out.
  TGrepMachine(const TGrepToken* tokens, int32_t count, bool ignoreCase);

  // The leftmost match with its first character at a position in start..stop (1-based),
  // as backtracking finds it: on success ValidFrom[k] is the position at which token k+1
  // matched and End the position of the match's last character. When memory runs out it
  // reports no match.
  bool Search(std::string_view Text, int64_t start, int64_t stop, int32_t* ValidFrom, int32_t& End) noexcept;

  // The last position in start..stop at which the first token passes its own test, or 0.
  int64_t LastFirstTokenPass(std::string_view Text, int64_t start, int64_t stop) noexcept;

 private:
  using TByteSet = std::array<uint64_t, 4>;
  struct TTok {
    TGrepToken Token;  // with its characters lowered for a case-blind search
    int32_t First = -1;  // the state of its first character (of its item when quantified)
    int32_t ItemLen = 0;
  };
  struct TThread {
    int32_t State;
    int32_t Node;
  };
  struct TNode {
    int32_t Pos;
    int32_t Parent;
  };
  // The states that a thread entering a point may wait in, and whether it completes the
  // pattern there (at once, or at the end of the text).
  struct TClosure {
    std::vector<int32_t> States;
    bool Accept = false;
    bool AtEnd = false;
  };

  static bool Has(const TByteSet& s, unsigned char b) { return (s[b >> 6] >> (b & 63)) & 1; }
  static void Put(TByteSet& s, unsigned char b) { s[b >> 6] |= uint64_t{1} << (b & 63); }
  void AddState(int32_t token, const TByteSet& members);
  void Close(int32_t point, TClosure& out) const;
  void BuildBitParallel();

  unsigned char TextAt(int64_t p) const { return FFold[static_cast<unsigned char>(FText[static_cast<size_t>(p - 1)])]; }
  bool LiteralAt(const TGrepToken& t, int64_t p) const;
  int64_t ItemAt(const TTok& t, int64_t p) const;
  int64_t RunEnd(const TTok& t, int64_t p) const;
  // Whether token t's own test passes at p.
  bool Passes(const TTok& t, int64_t p) const;
  int64_t LastEnd(int64_t p) const;
  // The first position in p..last whose character can begin a match, or 0.
  int64_t NextStart(int64_t p, int64_t last) const;

  bool Prescan(int64_t& start, int64_t stop) const;
  enum TExact { exFound, exNone, exLong };
  // Gives up with exLong once it has taken Budget steps of a thread (a position counts
  // as one more).
  TExact Exact(int64_t start, int64_t stop, int64_t Budget);
  // The states at position p (1-based, up to the text's length) that lead to completion,
  // from those at p + 1.
  uint64_t LiveAt(int64_t p, uint64_t after) const;
  // Whether a thread at point (at position p) can still complete.
  bool PointLive(int32_t point, int64_t p, uint64_t live) const;
  // The live sets of block b, into FBlock.
  void FillBlock(int64_t b);
  uint64_t LiveSet(int64_t p);
  bool Walk(int64_t start, int64_t stop, int32_t* ValidFrom, int32_t& End);
  int32_t NewNode(int64_t pos, int32_t parent);
  void Collect(TThread* list, int32_t count);
  void AddChar(int32_t s, int32_t node, int64_t pos);
  void AddEntry(int32_t k, int32_t node, int64_t pos);
  void AddLoop(int32_t k, int32_t node, int64_t pos);

  std::vector<TTok> FToks;
  int32_t FLast = 0;  // index of the last token
  std::array<unsigned char, 256> FFold{};
  // Per state: its characters (of the raw text), its token, and what follows it: the next
  // state (>= 0), or -1 - point, where point k < tokens enters token k and tokens + k
  // loops back in token k's repetition.
  std::vector<TByteSet> FClass;
  std::vector<int32_t> FTokenOf;
  std::vector<int32_t> FNext;
  // The characters with which a match can begin, and whether only they can.
  TByteSet FFirst{};
  int32_t FFirstCount = 0;
  unsigned char FFirstByte = 0;
  bool FCanSkip = false;
  // Bit-parallel form (when there are at most 64 states): the states that take each
  // character, the states after taking a set of states (one table per byte of the set),
  // those that complete the pattern when taken or when taken at the last character, and
  // those a new start waits in.
  bool FBitParallel = false;
  std::vector<uint64_t> FTakes;
  std::vector<uint64_t> FAfter;
  // The states whose successors meet a set of states (one table per byte of the set), and
  // what a thread entering each point waits in and whether it completes there.
  std::vector<uint64_t> FBefore;
  std::vector<uint64_t> FPointStates;
  std::vector<char> FPointAccept, FPointAtEnd;
  uint64_t FAcceptOnTake = 0;
  uint64_t FEndOnTake = 0;
  uint64_t FStartStates = 0;
  bool FStartAccept = false;
  bool FStartAtEnd = false;
  // Search state: lists sized when built, nodes grown as a search needs them.
  std::string_view FText;
  std::vector<TThread> FListA, FListB;
  TThread* FAddList = nullptr;
  int32_t FAddCount = 0;
  std::vector<uint64_t> FStateMark, FEntryMark, FLoopMark;
  uint64_t FMarkBase = 0;
  std::vector<TNode> FNodes;
  std::vector<int32_t> FRemap;
  int32_t FNodeTop = 0;
  int32_t FMatchNode = -1;
  int64_t FMatchPos = 0;
  bool FCut = false;
  // The walk's checkpoints (the live set at the first position of each block) and the
  // live sets of the block it is in.
  int64_t FWalkFrom = 0, FBlockLen = 0, FBlockAt = -1;
  std::vector<uint64_t> FCheckpoints, FBlock;
};

}  // namespace Qel_stringl
