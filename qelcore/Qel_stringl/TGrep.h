// TGrep: a small regular-expression language compiled into at most 64 tokens. A search
// finds the match that backtracking over the tokens would find (the leftmost start, and
// there the fewest repetitions first), but runs all threads of the pattern through the
// text in step: its time grows with the pattern's length times the text's, and its memory
// is bounded by the pattern.
//
// Pattern language: literal characters; "." any character; "[...]" a set ("^" first for
// the complement, "a-z" for a range); "(...)" a group holding a literal string; "*", "+"
// and "?" after a character, group, set or "." for zero or more, one or more, zero or
// one; "^" at the very start and "$" at the very end anchor at the ends of the text; "\"
// makes the next character literal, and "\#hh" stands for the character of code hh.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/plat_classes.h"
#include "qelcore/Qel_stringl/Qel_stringl_base.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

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

class TGrepMachine;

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
  ~TGrep() override;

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
  // MatchStartPos for an empty match), and every token's ValidFrom where the match took
  // it. On failure all three are 0, token 1's ValidFrom is the last start position at
  // which it alone passed its own test (0 if none) and the others' 0. The search's state
  // is bounded by the pattern (kilobytes for most, some MiB for long literals over many
  // tokens); when that memory cannot be had, it raises EQELStringlError with the component
  // message "not enough memory for the search", leaving the three positions and every
  // token's ValidFrom 0. The next search starts afresh.
  bool MatchString(const std::string& Instring, int32_t& MatchPos);

  // Writes one line per token and then "no errors" or the reason of LastError to the text
  // file FName (created or replaced); input/output errors pass to the caller.
  void PrintRegExp(const std::string& FName) const;

  // The reason text of an error code ("no errors" for 0).
  static std::string ErrorText(int32_t code);

 private:
  // Builds the search state of the compiled tokens; when memory runs out there is none,
  // and the next search tries again.
  QEL_HIDDEN void BuildMachine() noexcept;

  int32_t FLengRegExp = 0;
  bool FStopOnError = true;
  TRegExp FregExp{};
  std::string FRegExpStr;
  bool FIgnoreCase = false;
  int32_t FError = 0;
  int32_t FMatchEndPos = 0;
  int32_t FMatchStartPos = 0;
  int32_t FSrcStartPos = 1;
  std::unique_ptr<TGrepMachine> FMachine;
};

}  // namespace Qel_stringl

QEL_API_END
