// TGrep: a small regular-expression language compiled into at most 64 tokens and matched
// by backtracking that remembers the (token, position) pairs which already failed, so
// that a search costs at most the pattern's length times the text's. The memory of those
// pairs follows the search: only the pairs that can be met twice are kept, in pages
// taken as the search reaches their positions and given back once the start position
// has passed them, up to GrepMemoLimit bytes.
//
// Pattern language: literal characters; "." any character; "[...]" a set ("^" first for
// the complement, "a-z" for a range); "(...)" a group holding a literal string; "*", "+"
// and "?" after a character, group, set or "." for zero or more, one or more, zero or
// one; "^" at the very start and "$" at the very end anchor at the ends of the text; "\"
// makes the next character literal, and "\#hh" stands for the character of code hh.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/plat_classes.h"
#include "qelcore/Qel_stringl.h"

namespace Qel_stringl {

enum TGrepTokenAct { taNormal, taAnyByte, taEol, taBol, taSet, taMult0, taMult1, taOpti };

using TCharArr256 = std::array<char, 256>;

// One compiled token. A literal holds its characters at Params[1..NumChars]; a set has
// NumChars -1 and Params[code] "*" for a member, a blank otherwise. A quantified token
// keeps its item in NumChars and Params: -1 a set, 0 any character, n > 0 a literal
// string of n characters.
struct TGrepToken {
  TGrepTokenAct Action = taNormal;
  int32_t NumChars = 0;
  TCharArr256 Params{};
  // Text position at which the token last matched.
  int32_t ValidFrom = 0;
};

inline constexpr int32_t MaxGrepTokens = 64;
// The longest literal string one token holds.
inline constexpr int32_t MaxGrepTokenChars = 255;

using TRegExp = std::array<TGrepToken, MaxGrepTokens>;

// The most bytes that the failed pairs of one search keep in pages (64 MiB at start-up;
// below 0 counts as 0). Past it, and when memory runs out, a search remembers further
// pairs only in one table of at most 512 KiB (kept by the TGrep for its later searches)
// where newer pairs push out older ones: its result stays the same, but it may try some
// paths again and take longer.
int64_t GrepMemoLimit();
void SetGrepMemoLimit(int64_t Value);

// The failed (token, position) pairs of one search, each in a row of bits by position.
// Never raises: what cannot be kept is not remembered.
class TGrepMemo {
 public:
  // Starts a search over positions 0 .. Positions - 1 with Rows rows, none held yet.
  void Start(int32_t Rows, int64_t Positions) noexcept;
  // Marks the pair and tells whether it had been marked before (or may forget a pair,
  // answering false again, once its page could not be had).
  bool TestAndSet(int32_t Row, int64_t Pos) noexcept;
  // Gives back the pages that hold only positions below Pos.
  void ReleaseBelow(int64_t Pos) noexcept;
  // Gives back the pages (the table of pairs past the limit stays for later searches).
  void Clear() noexcept;
  // Bytes held in pages and page tables.
  int64_t BytesHeld() const { return FBytes; }

 private:
  static constexpr int PageShift = 15;  // 32768 positions, 4 KiB, a page
  static constexpr size_t PageWords = (size_t{1} << PageShift) / 64;
  static constexpr int MinOverflowBits = 10;
  static constexpr int MaxOverflowBits = 16;
  using TPage = std::unique_ptr<uint64_t[]>;
  bool OverflowTestAndSet(int32_t Row, int64_t Pos) noexcept;

  std::vector<std::vector<TPage>> FRows;
  size_t FPagesPerRow = 0;
  size_t FLowPage = 0;  // pages below it are given back
  int64_t FBytes = 0;
  int64_t FLimit = 0;
  // The pairs past the limit: generation, row and position; generation 0 marks a free slot.
  std::unique_ptr<uint64_t[]> FOverflow;
  bool FOverflowFailed = false;
  int FOverflowBits = 0;
  size_t FOverflowStores = 0;  // pairs stored since the table was made
  uint64_t FGeneration = 0;
};

// Compilation error codes (LastError): 0 none; 1 "$", "*", "?" or "+" first; 2 "^" out of
// place; 3 a character after "$"; 4 empty set; 5 "^" unquoted inside a set; 6 unbalanced
// set brackets (an unclosed set included); 7 "-" out of place; 8 unbalanced group
// brackets (an unclosed group included); 9 a quantifier on a token that cannot take one
// (an empty group included); 10 more than 64 tokens, or a literal or group of more than
// 255 characters.
class TGrep : public plat::TComponent {
 public:
  // IgnoreCase false, StopOnError true, match positions 0, SearchStartPos 1, no tokens.
  explicit TGrep(plat::TComponent* AOwner = nullptr);

  plat::String ClassName() const override { return "TGrep"; }

  // Case-blind matching (A-Z only); changing it compiles RegExp again and never raises.
  bool IgnoreCase() const { return FIgnoreCase; }
  void SetIgnoreCase(bool Value);
  // Stores and compiles the pattern. On a compilation error with StopOnError, raises
  // EQELStringlError with the component message "error in regular expression - " and
  // the reason; the tokens compiled so far and LastError stay in either case.
  const std::string& RegExp() const { return FRegExpStr; }
  void SetRegExp(const std::string& Value);
  // Where searching starts (1-based; below 1 counts as 1).
  int32_t SearchStartPos() const { return FSrcStartPos; }
  void SetSearchStartPos(int32_t Value) { FSrcStartPos = Value; }
  bool StopOnError() const { return FStopOnError; }
  void SetStopOnError(bool Value) { FStopOnError = Value; }

  // A copy of token regix, clamped to 1..NrOfRegExpTokens (token 1 when there is none).
  TGrepToken RegExpToken(int32_t Index) const { return GetRegExpToken(Index); }
  TGrepToken GetRegExpToken(int32_t regix) const;
  int32_t NrOfRegExpTokens() const { return FLengRegExp; }
  int32_t MatchStartPos() const { return FMatchStartPos; }
  int32_t MatchEndPos() const { return FMatchEndPos; }
  int32_t LastError() const { return FError; }

  // Compiles RegExp (the argument, not the property) and returns the error code, also
  // kept in LastError.
  int32_t CompileRegExp(const std::string& RegExp);

  // Searches Instring from SearchStartPos on for the leftmost match. On success MatchPos
  // and MatchStartPos hold its first character and MatchEndPos its last (one less than
  // MatchStartPos for an empty match); on failure all three are 0. Never raises.
  bool MatchString(const std::string& Instring, int32_t& MatchPos);

  // Writes one line per token and then "no errors" or the reason of LastError to the text
  // file FName (created or replaced); input/output errors pass to the caller.
  void PrintRegExp(const std::string& FName) const;

  // The reason text of an error code ("no errors" for 0).
  static std::string ErrorText(int32_t code);

 private:
  bool MatchToken(int32_t k, int32_t p);
  // Marks a pair of one of two kinds (0: token k matched at p; 1: the repetitions of
  // token k continued from p) as tried and tells whether it had been tried before; pairs
  // that a search cannot meet twice are not kept.
  bool TriedBefore(int32_t k, int32_t p, int32_t kind);
  // The character at position p (1-based) as the search compares it.
  char TextAt(int32_t p) const;
  // Length of one item of a quantified token at p, or -1 when none is there.
  int32_t ItemAt(const TGrepToken& token, int32_t p) const;
  bool LiteralAt(const TGrepToken& token, int32_t p) const;
  // End of the gapless run of items from p (the last character taken, p - 1 when none).
  int32_t RunEnd(const TGrepToken& token, int32_t p) const;

  int32_t FLengRegExp = 0;
  bool FStopOnError = true;
  TRegExp FregExp{};
  std::string FRegExpStr;
  bool FIgnoreCase = false;
  int32_t FError = 0;
  int32_t FMatchEndPos = 0;
  int32_t FMatchStartPos = 0;
  int32_t FSrcStartPos = 1;
  // The text being matched, only during MatchString; with IgnoreCase its capitals are
  // lowered as they are read.
  std::string_view FText;
  // Memo row of each (token, kind), -1 for pairs that a search meets at most once.
  std::array<std::array<int16_t, 2>, MaxGrepTokens> FMemoRow{};
  TGrepMemo FTried;
};

}  // namespace Qel_stringl
