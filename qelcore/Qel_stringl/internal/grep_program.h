// The program that TGrep's searches run: every token becomes states that each take one
// character (a literal one per character, a repeated item one per character of the item),
// linked in the order in which backtracking tries them. It also holds what every way of
// running it needs: the token tests at a text position, the characters with which a match
// can begin and, for patterns of at most 64 states, the tables of the bit-parallel passes.
// Built once per compilation and only read while searching.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "qelcore/Qel_stringl/TGrep.h"

namespace Qel_stringl {

class TGrepProgram {
 public:
  using TByteSet = std::array<uint64_t, 4>;

  struct TTok {
    TGrepToken Token;    // with its characters lowered for a case-blind search
    int32_t First = -1;  // the state of its first character (of its item when quantified)
    int32_t ItemLen = 0;
  };

  // The states that a thread entering a point may wait in, and whether it completes the
  // pattern there (at once, or at the end of the text). Points: k < tokens enters token
  // k, tokens is past the last one, tokens + 1 + k loops in token k's repetition.
  struct TClosure {
    std::vector<int32_t> States;
    bool Accept = false;
    bool AtEnd = false;
  };

  // The bit-parallel form of a program of at most 64 states (bit s for state s): the
  // states that take each character, what follows a set of states and what precedes one
  // (one table of 256 entries per byte of the set), those that complete the pattern when
  // taken or when taken at the last character, those a new start waits in, and per point
  // its closure.
  struct TBitTables {
    std::vector<uint64_t> Takes;
    std::vector<uint64_t> After;
    std::vector<uint64_t> Before;
    std::vector<uint64_t> PointStates;
    std::vector<char> PointAccept, PointAtEnd;
    uint64_t AcceptOnTake = 0;
    uint64_t EndOnTake = 0;
    uint64_t StartStates = 0;
  };

  // Builds the states of count tokens; raises std::bad_alloc when memory runs out.
  TGrepProgram(const TGrepToken* tokens, int32_t count, bool ignoreCase);

  static bool Has(const TByteSet& s, unsigned char b) { return (s[b >> 6] >> (b & 63)) & 1; }
  static void Put(TByteSet& s, unsigned char b) { s[b >> 6] |= uint64_t{1} << (b & 63); }

  int32_t TokenCount() const { return static_cast<int32_t>(FToks.size()); }
  const TTok& Tok(int32_t k) const { return FToks[static_cast<size_t>(k)]; }
  int32_t Last() const { return FLast; }
  bool BolFirst() const { return FToks.front().Token.Action == taBol; }

  int32_t StateCount() const { return static_cast<int32_t>(FClass.size()); }
  // The characters (of the raw text) that state s takes.
  const TByteSet& Class(int32_t s) const { return FClass[static_cast<size_t>(s)]; }
  // What follows state s: the next state (>= 0), or -1 - point.
  int32_t Next(int32_t s) const { return FNext[static_cast<size_t>(s)]; }

  // Whether a match can begin only at a character of a known few, so that positions with
  // other characters are skipped (see NextStart).
  bool CanSkip() const { return FCanSkip; }
  // A new start completes the pattern at once, or at the end of the text.
  bool StartAccept() const { return FStartAccept; }
  bool StartAtEnd() const { return FStartAtEnd; }

  bool BitParallel() const { return FBitParallel; }
  const TBitTables& Bits() const { return FBits; }

  void Close(int32_t point, TClosure& out) const;

  // ---- token tests on a text (positions 1-based) ----
  // Whether token t's own test passes at p.
  bool Passes(const TTok& t, std::string_view text, int64_t p) const;
  // The position of the last character that the last token takes when it starts at p.
  int64_t LastEnd(std::string_view text, int64_t p) const;
  // The first position in p..last whose character can begin a match, or 0.
  int64_t NextStart(std::string_view text, int64_t p, int64_t last) const;

 private:
  void AddState(const TByteSet& members);
  void BuildBitParallel();

  unsigned char Fold(char c) const { return FFold[static_cast<unsigned char>(c)]; }
  bool LiteralAt(const TGrepToken& t, std::string_view text, int64_t p) const;
  int64_t ItemAt(const TTok& t, std::string_view text, int64_t p) const;
  int64_t RunEnd(const TTok& t, std::string_view text, int64_t p) const;

  std::vector<TTok> FToks;
  int32_t FLast = 0;  // index of the last token
  std::array<unsigned char, 256> FFold{};
  std::vector<TByteSet> FClass;
  std::vector<int32_t> FNext;
  // The characters with which a match can begin.
  TByteSet FFirst{};
  int32_t FFirstCount = 0;
  unsigned char FFirstByte = 0;
  bool FCanSkip = false;
  bool FStartAccept = false;
  bool FStartAtEnd = false;
  bool FBitParallel = false;
  TBitTables FBits;
};

}  // namespace Qel_stringl
