// TGrep: compiling patterns into tokens, backtracking matching and the token listing.
#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <vector>

#include "platform/plat_files.h"
#include "platform/plat_sysutils.h"
#include "qelcore/Qel_stringl.h"
#include "qelcore/Qel_stringl/TGrep.h"

namespace Qel_stringl {

using namespace plat;

namespace {

constexpr int32_t errTooLong = 10;

bool IsQuantified(const TGrepToken& t) {
  return t.Action == taMult0 || t.Action == taMult1 || t.Action == taOpti;
}

// One pattern character after the code escapes are resolved; an escaped character is
// always taken literally.
struct TPatChar {
  char ch;
  bool literal;
};

// Resolves "\#hh" (unless the backslash itself follows a backslash) to the character of
// that code, marked literal so that it never acts as an operator. An escape with fewer
// than two characters after "#" stays as written.
std::vector<TPatChar> ResolveCodeEscapes(const std::string& s) {
  std::vector<TPatChar> out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const bool escape = s[i] == '\\' && i + 3 < s.size() && s[i + 1] == '#' && (i == 0 || s[i - 1] != '\\');
    if (escape) {
      const std::string digits = s.substr(i + 2, 2);
      int32_t position = 1;
      out.push_back({static_cast<char>(ScanHex(digits, position) & 0xFF), true});
      i += 4;
    } else {
      out.push_back({s[i], false});
      ++i;
    }
  }
  return out;
}

// Compiles one pattern into the token table; the state numbers are those of the pattern
// language's state machine.
class TGrepCompiler {
 public:
  TGrepCompiler(TRegExp& tokens, int32_t& count) : FTokens(tokens), FCount(count) {}

  int32_t Compile(const std::vector<TPatChar>& pattern) {
    size_t i = 0;
    while (i < pattern.size() && FError == 0) {
      TPatChar c = pattern[i++];
      // A backslash takes the next character literally; at the very end it stands for itself.
      if (!c.literal && c.ch == '\\') {
        if (i < pattern.size()) c = pattern[i++];
        c.literal = true;
      }
      Step(c, pattern, i);
    }
    if (FError == 0 && (FState == 2 || FState == 3)) FError = 6;
    if (FError == 0 && FState == 5) FError = 8;
    return FError;
  }

 private:
  TGrepToken& Current() { return FTokens[static_cast<size_t>(FCount - 1)]; }

  bool NewToken(TGrepTokenAct kind) {
    if (FCount >= MaxGrepTokens) {
      FError = errTooLong;
      return false;
    }
    ++FCount;
    Current().Action = kind;
    return true;
  }

  void Append(TGrepToken& token, char ch) {
    if (token.NumChars >= MaxGrepTokenChars) {
      FError = errTooLong;
      return;
    }
    token.Params[static_cast<size_t>(++token.NumChars)] = ch;
  }

  void NewLiteral(char ch) {
    if (NewToken(taNormal)) Append(Current(), ch);
    FState = 1;
  }

  void AddMember(unsigned char code) {
    Current().Params[code] = '*';
    FLastMember = code;
  }

  static TGrepTokenAct Quantifier(char ch) {
    return ch == '*' ? taMult0 : ch == '+' ? taMult1 : taOpti;
  }

  void QuantifyLast(TGrepTokenAct q) {
    TGrepToken& t = Current();
    if (t.Action == taNormal && t.NumChars == 1) {
      t.Action = q;
    } else if (t.Action == taNormal && t.NumChars > 1) {
      const char last = t.Params[static_cast<size_t>(t.NumChars)];
      --t.NumChars;
      if (NewToken(q)) Append(Current(), last);
    } else if (t.Action == taSet) {
      t.Action = q;
      t.NumChars = -1;
    } else if (t.Action == taAnyByte) {
      t.Action = q;
      t.NumChars = 0;
    } else {
      FError = 9;
    }
  }

  void Step(TPatChar c, const std::vector<TPatChar>& pattern, size_t& i) {
    switch (FState) {
      case 2: InFirstOfSet(c); break;
      case 3: InSet(c, pattern, i); break;
      case 5: InGroup(c); break;
      case 7: FError = 3; break;
      default: Outside(c); break;
    }
  }

  // States 0, 1, 4 and 6.
  void Outside(TPatChar c) {
    if (c.literal) {
      Default(c.ch);
      return;
    }
    switch (c.ch) {
      case '$':
        if (FState == 0) FError = 1;
        else if (NewToken(taEol)) FState = 7;
        break;
      case '*':
      case '+':
      case '?':
        if (FState == 0) FError = 1;
        else if (FState == 1) QuantifyLast(Quantifier(c.ch));
        else if (IsQuantified(Current())) FError = 9;
        else if (FState == 4) {
          Current().Action = Quantifier(c.ch);
          Current().NumChars = -1;
        } else if (Current().NumChars == 0) {
          FError = 9;  // an empty group has no item to repeat
        } else {
          Current().Action = Quantifier(c.ch);
        }
        break;
      case '(':
        if (NewToken(taNormal)) FState = 5;
        break;
      case ')': FError = 8; break;
      case '.':
        if (NewToken(taAnyByte)) FState = 1;
        break;
      case '[':
        if (NewToken(taSet)) {
          Current().NumChars = -1;
          Current().Params.fill(' ');
          FComplement = false;
          FLastMember = -1;
          FState = 2;
        }
        break;
      case ']': FError = 6; break;
      case '^':
        if (FState != 0) FError = 2;
        else if (NewToken(taBol)) FState = 1;
        break;
      case '-':
        if (FState == 4) FError = 7;
        else Default(c.ch);
        break;
      default: Default(c.ch); break;
    }
  }

  void Default(char ch) {
    if (FState == 1 && FCount > 0 && Current().Action == taNormal) Append(Current(), ch);
    else NewLiteral(ch);
  }

  void InFirstOfSet(TPatChar c) {
    FState = 3;
    if (!c.literal) {
      if (c.ch == '-') {
        FError = 7;
        return;
      }
      if (c.ch == ']') {
        FError = 4;
        return;
      }
      if (c.ch == '^') {
        FComplement = true;
        return;
      }
    }
    AddMember(static_cast<unsigned char>(c.ch));
  }

  void InSet(TPatChar c, const std::vector<TPatChar>& pattern, size_t& i) {
    if (!c.literal) {
      if (c.ch == '-') {
        if (FLastMember < 0) {
          FError = 7;  // a range needs a member before it
          return;
        }
        if (i >= pattern.size()) return;  // the set stays open: reported at the end
        const auto to = static_cast<unsigned char>(pattern[i++].ch);
        const int lo = std::min<int>(FLastMember, to), hi = std::max<int>(FLastMember, to);
        for (int code = lo; code <= hi; ++code) Current().Params[static_cast<size_t>(code)] = '*';
        FLastMember = to;
        return;
      }
      if (c.ch == ']') {
        if (FComplement) {
          for (char& entry : Current().Params) entry = entry == '*' ? ' ' : '*';
        }
        FComplement = false;
        FState = 4;
        return;
      }
      if (c.ch == '^') {
        FError = 5;
        return;
      }
    }
    AddMember(static_cast<unsigned char>(c.ch));
  }

  void InGroup(TPatChar c) {
    if (!c.literal) {
      if (c.ch == ')') {
        FState = 6;
        return;
      }
      if (c.ch == '^') {
        FError = 2;
        return;
      }
    }
    Append(Current(), c.ch);
  }

  TRegExp& FTokens;
  int32_t& FCount;
  int32_t FState = 0;
  int32_t FError = 0;
  bool FComplement = false;
  int32_t FLastMember = -1;
};

}  // namespace

TGrep::TGrep(TComponent* AOwner) : TComponent(AOwner) {}

std::string TGrep::ErrorText(int32_t code) {
  switch (code) {
    case 0: return "no errors";
    case 1: return "reg.exp. must not start with $, *, ?, or +";
    case 2: return "circumflex not allowed here";
    case 3: return "no character allowed after end of line";
    case 4: return "empty set";
    case 5: return "circumflex has to be quoted in set";
    case 6: return "mismatch of set brackets";
    case 7: return "minus not allowed here";
    case 8: return "mismatch of group brackets";
    case 9: return "*, ?, + have to be applied to groups or sets only";
    case errTooLong: return "reg.exp. too long";
    default: return "";
  }
}

void TGrep::SetIgnoreCase(bool Value) {
  FIgnoreCase = Value;
  CompileRegExp(FRegExpStr);
}

void TGrep::SetRegExp(const std::string& Value) {
  FRegExpStr = Value;
  if (CompileRegExp(Value) > 0 && FStopOnError) {
    throw EQELStringlError(
        Qel_qelbase::ComponentMessage(Name(), "error in regular expression - " + ErrorText(FError)));
  }
}

TGrepToken TGrep::GetRegExpToken(int32_t regix) const {
  regix = std::clamp(regix, 1, std::max(FLengRegExp, 1));
  return FregExp[static_cast<size_t>(regix - 1)];
}

int32_t TGrep::CompileRegExp(const std::string& RegExp) {
  FError = 0;
  // Codes are resolved before the case is folded, so that an escaped capital matches a
  // lower-cased text.
  std::vector<TPatChar> pattern = ResolveCodeEscapes(RegExp);
  if (FIgnoreCase) {
    for (TPatChar& c : pattern) {
      if (c.ch >= 'A' && c.ch <= 'Z') c.ch = static_cast<char>(c.ch - 'A' + 'a');
    }
  }
  FLengRegExp = 0;
  for (TGrepToken& t : FregExp) {
    t.NumChars = 0;
    t.ValidFrom = 0;
  }
  TGrepCompiler compiler(FregExp, FLengRegExp);
  FError = compiler.Compile(pattern);
  return FError;
}

// ---- memo of failed pairs ------------------------------------------------------------------

namespace {

std::atomic<int64_t> MemoLimit{int64_t{64} << 20};

}  // namespace

int64_t GrepMemoLimit() { return MemoLimit.load(std::memory_order_relaxed); }

void SetGrepMemoLimit(int64_t Value) { MemoLimit.store(std::max<int64_t>(Value, 0), std::memory_order_relaxed); }

void TGrepMemo::Start(int32_t Rows, int64_t Positions) noexcept {
  Clear();
  // Generations run 1 .. 2^24 - 1; when they wrap around, old keys are wiped.
  if (++FGeneration >= (uint64_t{1} << 24)) {
    FGeneration = 1;
    if (FOverflow) std::fill_n(FOverflow.get(), size_t{1} << FOverflowBits, 0);
  }
  FLimit = GrepMemoLimit();
  FPagesPerRow = static_cast<size_t>((Positions + (int64_t{1} << PageShift) - 1) >> PageShift);
  try {
    FRows.resize(static_cast<size_t>(Rows));
  } catch (const std::exception&) {
    FRows.clear();  // nothing kept in pages: the overflow table alone remembers
  }
}

bool TGrepMemo::TestAndSet(int32_t Row, int64_t Pos) noexcept {
  const auto page = static_cast<size_t>(Pos) >> PageShift;
  if (static_cast<size_t>(Row) >= FRows.size() || page < FLowPage) return OverflowTestAndSet(Row, Pos);
  std::vector<TPage>& row = FRows[static_cast<size_t>(Row)];
  if (row.empty() || !row[page]) {
    const int64_t cost = (row.empty() ? static_cast<int64_t>(FPagesPerRow * sizeof(TPage)) : 0) +
                         static_cast<int64_t>(PageWords * sizeof(uint64_t));
    if (FBytes + cost > FLimit) return OverflowTestAndSet(Row, Pos);
    try {
      if (row.empty()) {
        row.resize(FPagesPerRow);
        FBytes += static_cast<int64_t>(FPagesPerRow * sizeof(TPage));
      }
      row[page] = std::make_unique<uint64_t[]>(PageWords);
    } catch (const std::exception&) {
      FLimit = 0;  // memory ran out: no more pages for this search, as past the limit
      return OverflowTestAndSet(Row, Pos);
    }
    FBytes += static_cast<int64_t>(PageWords * sizeof(uint64_t));
  }
  const size_t bit = static_cast<size_t>(Pos) & ((size_t{1} << PageShift) - 1);
  uint64_t& word = row[page][bit / 64];
  const uint64_t mask = uint64_t{1} << (bit % 64);
  const bool before = (word & mask) != 0;
  word |= mask;
  return before;
}

bool TGrepMemo::OverflowTestAndSet(int32_t Row, int64_t Pos) noexcept {
  // The table starts small and grows (forgetting what it held) while pairs keep coming,
  // up to its full size.
  const bool grow = FOverflow && FOverflowStores > (size_t{1} << FOverflowBits) && FOverflowBits < MaxOverflowBits;
  if ((!FOverflow || grow) && !FOverflowFailed) {
    const int bits = FOverflow ? FOverflowBits + 2 : MinOverflowBits;
    try {
      FOverflow = std::make_unique<uint64_t[]>(size_t{1} << bits);
      FOverflowBits = bits;
      FOverflowStores = 0;
    } catch (const std::exception&) {
      FOverflowFailed = true;  // the table stays as it is, or there is none
    }
  }
  if (!FOverflow) return false;
  // The table outlives the search: each search tags its keys with its own generation
  // instead of clearing the table.
  const uint64_t pair = (static_cast<uint64_t>(Row) << 32) | static_cast<uint64_t>(Pos);
  const uint64_t key = (FGeneration << 40) | pair;
  // A multiplicative hash spreads neighbouring positions over the table.
  uint64_t& slot = FOverflow[(pair * 0x9E3779B97F4A7C15ULL) >> (64 - FOverflowBits)];
  if (slot == key) return true;
  slot = key;
  ++FOverflowStores;
  return false;
}

void TGrepMemo::ReleaseBelow(int64_t Pos) noexcept {
  const size_t low = std::min(static_cast<size_t>(Pos) >> PageShift, FPagesPerRow);
  if (low <= FLowPage) return;
  for (std::vector<TPage>& row : FRows) {
    if (row.empty()) continue;
    for (size_t page = FLowPage; page < low; ++page) {
      if (!row[page]) continue;
      row[page].reset();
      FBytes -= static_cast<int64_t>(PageWords * sizeof(uint64_t));
    }
  }
  FLowPage = low;
}

void TGrepMemo::Clear() noexcept {
  FRows.clear();
  FRows.shrink_to_fit();
  FPagesPerRow = 0;
  FLowPage = 0;
  FBytes = 0;
}

// ---- matching -------------------------------------------------------------------------------

char TGrep::TextAt(int32_t p) const {
  const char c = FText[static_cast<size_t>(p - 1)];
  return FIgnoreCase && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool TGrep::LiteralAt(const TGrepToken& token, int32_t p) const {
  const int64_t n = token.NumChars;
  if (p < 1 || p - 1 + n > static_cast<int64_t>(FText.size())) return false;
  for (int32_t i = 0; i < token.NumChars; ++i)
    if (TextAt(p + i) != token.Params[static_cast<size_t>(i + 1)]) return false;
  return true;
}

int32_t TGrep::ItemAt(const TGrepToken& token, int32_t p) const {
  if (token.NumChars > 0) return LiteralAt(token, p) ? token.NumChars : -1;
  if (p < 1 || p > static_cast<int32_t>(FText.size())) return -1;
  if (token.NumChars == 0) return 1;
  return token.Params[static_cast<unsigned char>(TextAt(p))] == '*' ? 1 : -1;
}

int32_t TGrep::RunEnd(const TGrepToken& token, int32_t p) const {
  if (token.NumChars == 0) return std::max(p - 1, static_cast<int32_t>(FText.size()));
  int32_t q = p;
  for (int32_t n; (n = ItemAt(token, q)) > 0;) q += n;
  return q - 1;
}

bool TGrep::TriedBefore(int32_t k, int32_t p, int32_t kind) {
  const int16_t row = FMemoRow[static_cast<size_t>(k - 1)][static_cast<size_t>(kind)];
  return row >= 0 && FTried.TestAndSet(row, p);
}

// Whether token k and all after it match from position p. The answer depends on k and p
// alone, and the first success ends the whole search; so a pair met a second time has
// failed before and is not tried again.
bool TGrep::MatchToken(int32_t k, int32_t p) {
  if (TriedBefore(k, p, 0)) return false;
  TGrepToken& t = FregExp[static_cast<size_t>(k - 1)];
  const bool last = k == FLengRegExp;
  const auto len = static_cast<int32_t>(FText.size());
  switch (t.Action) {
    case taNormal:
      if (!LiteralAt(t, p)) return false;
      t.ValidFrom = p;
      if (last) {
        FMatchEndPos = p + t.NumChars - 1;
        return true;
      }
      return MatchToken(k + 1, p + t.NumChars);
    case taAnyByte:
    case taSet:
      if (ItemAt(t, p) < 0) return false;
      t.ValidFrom = p;
      if (last) {
        FMatchEndPos = p;
        return true;
      }
      return MatchToken(k + 1, p + 1);
    case taBol:
      if (p != 1) return false;
      t.ValidFrom = p;
      if (last) {
        FMatchEndPos = 1;
        return true;
      }
      return MatchToken(k + 1, p);
    case taEol:
      if (p != len + 1) return false;
      t.ValidFrom = p;
      FMatchEndPos = len;
      return true;
    case taMult0:
    case taMult1:
    case taOpti: {
      int32_t q = p;
      if (t.Action == taMult1) {
        const int32_t n = ItemAt(t, p);
        if (n < 0) return false;
        q += n;
      }
      t.ValidFrom = p;
      if (last) {
        if (t.Action == taOpti) {
          const int32_t n = ItemAt(t, p);
          FMatchEndPos = n > 0 ? p + n - 1 : p - 1;
        } else {
          FMatchEndPos = RunEnd(t, q);
        }
        return true;
      }
      // Fewest repetitions first. The items from q on are the same whichever position
      // the run began at, so a run that reaches a position some earlier run went through
      // has nothing left to find.
      for (int32_t reps = 0;; ++reps) {
        if (t.Action != taOpti && TriedBefore(k, q, 1)) return false;
        if (MatchToken(k + 1, q)) return true;
        if (t.Action == taOpti && reps == 1) return false;
        const int32_t n = ItemAt(t, q);
        if (n <= 0) return false;
        q += n;
      }
    }
  }
  return false;
}

bool TGrep::MatchString(const std::string& Instring, int32_t& MatchPos) {
  FText = Instring;
  for (int32_t k = 0; k < FLengRegExp; ++k) FregExp[static_cast<size_t>(k)].ValidFrom = 0;
  const int64_t start = std::max(FSrcStartPos, 1);
  const auto len = static_cast<int64_t>(FText.size());
  // At least the start and the position after it are tried, but no match begins
  // further than right behind the last character.
  int64_t stop = std::min(std::max(len, start + 1), len + 1);
  if (FLengRegExp > 0 && FregExp[0].Action == taBol) stop = std::min(start, len + 1);
  // A pair can be met twice only behind a repetition (each start position is tried once
  // and fixed-width tokens lead to one position each), and the runs of a repetition ahead
  // of the last token can cross.
  int16_t rows = 0;
  bool behindRepetition = false;
  for (int32_t k = 0; k < FLengRegExp; ++k) {
    const TGrepToken& t = FregExp[static_cast<size_t>(k)];
    const bool repeats = (t.Action == taMult0 || t.Action == taMult1) && k + 1 < FLengRegExp;
    FMemoRow[static_cast<size_t>(k)] = {static_cast<int16_t>(behindRepetition ? rows++ : -1),
                                        static_cast<int16_t>(repeats ? rows++ : -1)};
    behindRepetition = behindRepetition || IsQuantified(t);
  }
  if (rows > 0 && start <= stop) FTried.Start(rows, len + 2);
  bool found = false;
  for (int64_t p = start; FLengRegExp > 0 && p <= stop && !found; ++p) {
    // Every position a search from p reaches lies at p or behind it.
    if (rows > 0) FTried.ReleaseBelow(p);
    found = MatchToken(1, static_cast<int32_t>(p));
  }
  FText = {};
  FTried.Clear();
  if (found) {
    FMatchStartPos = FregExp[0].ValidFrom;
  } else {
    FMatchStartPos = 0;
    FMatchEndPos = 0;
  }
  MatchPos = FMatchStartPos;
  return found;
}

// ---- listing ---------------------------------------------------------------------------------

namespace {

std::string Members(const TGrepToken& t) {
  std::string s;
  for (size_t code = 0; code < t.Params.size(); ++code) {
    if (t.Params[code] == '*') s += static_cast<char>(code);
  }
  return s;
}

std::string Characters(const TGrepToken& t) {
  return std::string(t.Params.begin() + 1, t.Params.begin() + 1 + std::max(t.NumChars, 0));
}

std::string TokenLine(const TGrepToken& t) {
  static const char* const labels[] = {" taNormal: ", "taAnyByte: ", "    taEol: ", "    taBol: ",
                                       "    taSet: ", "  taMult0: ", "  taMult1: ", "   taOpti: "};
  std::string line = labels[t.Action];
  switch (t.Action) {
    case taNormal: line += Characters(t); break;
    case taSet: line += Members(t); break;
    case taMult0:
    case taMult1:
    case taOpti:
      if (t.NumChars < 0) line += "(set) " + Members(t);
      else if (t.NumChars > 0) line += "(string) " + Characters(t);
      else line += "(anychar) ";
      break;
    default: break;
  }
  return line;
}

}  // namespace

void TGrep::PrintRegExp(const std::string& FName) const {
  TextFile f;
  AssignFile(f, FName);
  Rewrite(f);
  for (int32_t k = 0; k < FLengRegExp; ++k) WriteLn(f, TokenLine(FregExp[static_cast<size_t>(k)]));
  WriteLn(f, ErrorText(FError));
  CloseFile(f);
}

}  // namespace Qel_stringl
