// The regular-expression matcher on an arbitrary pattern and text. The input is the
// pattern, a zero byte and the text; the byte after the zero sets the case mode and the
// starting position. A compiled pattern searches in time bounded by its length times the
// text's (scripts/fuzz.sh runs this harness with a short time limit per input).
// Checks: errors come as their codes, a match lies inside the text from the starting
// position on, searching again from a match's first character finds the same match, and
// on texts of up to 4 KiB the result and every token's position are those of the
// backtracking matcher.
#include <algorithm>
#include <string>

#include "fuzz/fuzz_support.h"
#include "qelcore/Qel_stringl.h"
#include "tests/qelcore/stringl_grep_helpers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string input = qelfuzz::Text(Data, Size);
  const size_t zero = input.find('\0');
  const std::string pattern = input.substr(0, zero);
  std::string text = zero == std::string::npos ? std::string() : input.substr(zero + 1);
  uint8_t mode = 0;
  if (!text.empty()) {
    mode = static_cast<uint8_t>(text[0]);
    text.erase(0, 1);
  }
  const auto length = static_cast<int32_t>(text.size());

  Qel_stringl::TGrep grep;
  grep.SetStopOnError(false);
  grep.SetIgnoreCase(mode & 1);
  grep.SetRegExp(pattern);
  qelfuzz::Require(grep.LastError() >= 0 && grep.LastError() <= 10, "error code");
  qelfuzz::Require(grep.NrOfRegExpTokens() >= 0 && grep.NrOfRegExpTokens() <= Qel_stringl::MaxGrepTokens,
                   "token count");
  // Starting positions: the first character, one inside the text, past its end, and the
  // largest position there is.
  int32_t start = 1;
  switch ((mode >> 1) & 3) {
    case 1:
      start = 1 + (mode >> 3) % std::max(length, 1);
      break;
    case 2:
      start = length + 1 + (mode >> 3);
      break;
    case 3:
      start = INT32_MAX;
      break;
  }
  grep.SetSearchStartPos(start);
  // A pattern ending in "^" ends its match at position 1.
  const int32_t tokens = grep.NrOfRegExpTokens();
  const bool endsAtBol = tokens >= 1 && grep.RegExpToken(tokens).Action == Qel_stringl::taBol;
  int32_t at = -1;
  const bool matched = grep.MatchString(text, at);
  if (text.size() <= 4096) {
    qeltest::TGrepReference reference(grep, text, true);
    const std::pair<int, int> expected = reference.Find(start);
    qelfuzz::Require(
        expected == (matched ? std::make_pair(grep.MatchStartPos(), grep.MatchEndPos()) : std::make_pair(0, 0)),
        "same match as backtracking");
    qelfuzz::Require(tokens == 0 || grep.RegExpToken(1).ValidFrom == reference.tokens[0].ValidFrom,
                     "same position of token 1 as backtracking");
    for (int32_t k = 1; matched && k <= tokens; ++k) {
      qelfuzz::Require(grep.RegExpToken(k).ValidFrom == reference.tokens[static_cast<size_t>(k - 1)].ValidFrom,
                       "same token positions as backtracking");
    }
  }
  if (matched) {
    const int32_t first = grep.MatchStartPos(), last = grep.MatchEndPos();
    qelfuzz::Require(at == first && first >= std::max(start, 1) && first <= length + 1, "match start");
    qelfuzz::Require(endsAtBol ? last == 1 : last >= first - 1 && last <= length, "match end");
    // The leftmost match from its own first character is itself.
    grep.SetSearchStartPos(first);
    int32_t again = -1;
    qelfuzz::Require(grep.MatchString(text, again), "match found again");
    qelfuzz::Require(again == first && grep.MatchEndPos() == last, "same match found again");
  } else {
    qelfuzz::Require(at == grep.MatchStartPos(), "no match");
  }
  return 0;
}
