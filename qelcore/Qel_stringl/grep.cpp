// TGrep: compiling patterns into tokens, searching with them and the token listing.
#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "platform/plat_files.h"
#include "platform/plat_sysutils.h"
#include "qelcore/Qel_stringl.h"
#include "qelcore/Qel_stringl/TGrep.h"
#include "qelcore/Qel_stringl/internal/grep_machine.h"

namespace Qel_stringl {

using namespace plat;

namespace {

// One code covers both too many tokens and too many characters in one token.
constexpr int32_t errTooLong = 10;

// A quantified token is one that carries *, + or ?; it cannot take another quantifier.
bool IsQuantified(const TGrepToken& t) { return t.Action == taMult0 || t.Action == taMult1 || t.Action == taOpti; }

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

  // Reads pattern characters until the first error. Then it reports a set still open (state 2 or
  // 3) as error 6, and a group still open (state 5) as error 8. It returns 0 when there is no
  // error.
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
  // Current() is only valid once a token exists; every state other than 0 implies at least one.
  TGrepToken& Current() { return FTokens[static_cast<size_t>(FCount - 1)]; }

  // At MaxGrepTokens, no token is added and FCount stays unchanged.
  bool NewToken(TGrepTokenAct kind) {
    if (FCount >= MaxGrepTokens) {
      FError = errTooLong;
      return false;
    }
    ++FCount;
    Current().Action = kind;
    return true;
  }

  // Characters are stored in Params[1..NumChars]; Params[0] is not used for them.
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

  // A set token uses Params as a map indexed by character code, where '*' marks a member.
  // FLastMember remembers the latest member so that a following '-' can start a range from it.
  void AddMember(unsigned char code) {
    Current().Params[code] = '*';
    FLastMember = code;
  }

  static TGrepTokenAct Quantifier(char ch) { return ch == '*' ? taMult0 : ch == '+' ? taMult1 : taOpti; }

  // A quantifier applies only to the last item. A one-character literal becomes quantified as a
  // whole. In "ab*", 'b' is split off into its own quantified token. NumChars -1 marks a set item
  // and 0 an any-character item. A begin-of-line or already quantified token gives error 9.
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

  // In state 7, after '$', any further character is error 3.
  void Step(TPatChar c, const std::vector<TPatChar>& pattern, size_t& i) {
    switch (FState) {
      case 2:
        InFirstOfSet(c);
        break;
      case 3:
        InSet(c, pattern, i);
        break;
      case 5:
        InGroup(c);
        break;
      case 7:
        FError = 3;
        break;
      default:
        Outside(c);
        break;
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
        // A '$' cannot open a pattern; after it, nothing more may follow.
        if (FState == 0)
          FError = 1;
        else if (NewToken(taEol))
          FState = 7;
        break;
      case '*':
      case '+':
      case '?':
        // Right after a closed set (state 4) the set itself is repeated. After a closed group
        // (state 6), the group's characters are repeated as one string item. The state does not
        // change, so a second quantifier falls into the IsQuantified test and gives error 9.
        if (FState == 0)
          FError = 1;
        else if (FState == 1)
          QuantifyLast(Quantifier(c.ch));
        else if (IsQuantified(Current()))
          FError = 9;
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
        // A group is a plain literal token whose characters are collected verbatim in state 5.
        if (NewToken(taNormal)) FState = 5;
        break;
      case ')':
        FError = 8;
        break;
      case '.':
        if (NewToken(taAnyByte)) FState = 1;
        break;
      case '[':
        if (NewToken(taSet)) {
          Current().NumChars = -1;
          // ' ' marks a non-member, so the set starts empty.
          Current().Params.fill(' ');
          FComplement = false;
          FLastMember = -1;
          FState = 2;
        }
        break;
      case ']':
        FError = 6;
        break;
      case '^':
        // '^' is only accepted as the pattern's first item.
        if (FState != 0)
          FError = 2;
        else if (NewToken(taBol))
          FState = 1;
        break;
      case '-':
        // Outside a set, '-' is a plain character except right after a closed set.
        if (FState == 4)
          FError = 7;
        else
          Default(c.ch);
        break;
      default:
        Default(c.ch);
        break;
    }
  }

  // Only a literal run in state 1 is extended, so "ab" is one token. After a group, a set or '.',
  // a new literal token starts: "(ab)c" gives two tokens.
  void Default(char ch) {
    if (FState == 1 && FCount > 0 && Current().Action == taNormal)
      Append(Current(), ch);
    else
      NewLiteral(ch);
  }

  // A '^' here only marks the set for complement and leaves state 3 with no members yet. For
  // example "[^a]" marks 'a', and the closing ']' flips every entry.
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

  // "a-e" marks every code from 'a' to 'e'; the two ends may come in either order. The character
  // after '-' is taken as the end as it stands, and becomes FLastMember, so "a-c-e" chains two
  // ranges.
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

  // Inside a group every character is literal except ')', which closes it, and '^'. Groups do not
  // nest, and sets do not exist inside them.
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
  // States: 0 nothing yet; 1 after a literal, '.', '^' or a quantifier; 2 right after '['; 3
  // inside a set; 4 after a set; 5 inside a group; 6 after a group; 7 after '$'.
  int32_t FState = 0;
  int32_t FError = 0;
  bool FComplement = false;
  // -1 means the set has no member yet, so a '-' there has no start for a range.
  int32_t FLastMember = -1;
};

}  // namespace

TGrep::TGrep(TComponent* AOwner) : TComponent(AOwner) {}

TGrep::~TGrep() = default;

// The codes are those set by the compiler, with errTooLong as 10; any unknown code gives an empty
// text.
std::string TGrep::ErrorText(int32_t code) {
  switch (code) {
    case 0:
      return "no errors";
    case 1:
      return "reg.exp. must not start with $, *, ?, or +";
    case 2:
      return "circumflex not allowed here";
    case 3:
      return "no character allowed after end of line";
    case 4:
      return "empty set";
    case 5:
      return "circumflex has to be quoted in set";
    case 6:
      return "mismatch of set brackets";
    case 7:
      return "minus not allowed here";
    case 8:
      return "mismatch of group brackets";
    case 9:
      return "*, ?, + have to be applied to groups or sets only";
    case errTooLong:
      return "reg.exp. too long";
    default:
      return "";
  }
}

// Case folding is applied while compiling, so a change recompiles the stored pattern. Errors are
// not raised here.
void TGrep::SetIgnoreCase(bool Value) {
  FIgnoreCase = Value;
  CompileRegExp(FRegExpStr);
}

// The pattern is stored even when it fails to compile.
void TGrep::SetRegExp(const std::string& Value) {
  FRegExpStr = Value;
  if (CompileRegExp(Value) > 0 && FStopOnError) {
    throw EQELStringlError(Qel_qelbase::ComponentMessage(this, "error in regular expression - " + ErrorText(FError)));
  }
}

TGrepToken TGrep::GetRegExpToken(int32_t regix) const {
  // Indexes are 1-based and clamped into range; with no tokens, the first table entry is returned.
  regix = std::clamp(regix, 1, std::max(FLengRegExp, 1));
  return FregExp[static_cast<size_t>(regix - 1)];
}

int32_t TGrep::CompileRegExp(const std::string& RegExp) {
  FError = 0;
  // Codes are resolved before the case is folded, so that an escaped capital matches a
  // lower-cased text.
  std::vector<TPatChar> pattern = ResolveCodeEscapes(RegExp);
  // Only ASCII capitals are folded.
  if (FIgnoreCase) {
    for (TPatChar& c : pattern) {
      if (c.ch >= 'A' && c.ch <= 'Z') c.ch = static_cast<char>(c.ch - 'A' + 'a');
    }
  }
  FLengRegExp = 0;
  // Every table entry is cleared, not only the ones in use, so new tokens start with no
  // characters.
  for (TGrepToken& t : FregExp) {
    t.NumChars = 0;
    t.ValidFrom = 0;
  }
  TGrepCompiler compiler(FregExp, FLengRegExp);
  FError = compiler.Compile(pattern);
  // The machine is built even after an error, from the tokens compiled up to it.
  BuildMachine();
  return FError;
}

// ---- matching -------------------------------------------------------------------------------

void TGrep::BuildMachine() noexcept {
  // The old machine is dropped first, so a failed build leaves none, and MatchString builds it
  // again.
  FMachine.reset();
  if (FLengRegExp == 0) return;
  try {
    FMachine = std::make_unique<TGrepMachine>(FregExp.data(), FLengRegExp, FIgnoreCase);
  } catch (const std::bad_alloc&) {
    FMachine.reset();  // built again at the next search
  }
}

// Positions are 1-based, and MatchPos is 0 when there is no match. For example, with a text of 5
// characters and start 1, stop is 5. With an empty text, stop is 1, so the empty position is still
// tried. With start 7, stop is 6, so nothing is tried.
bool TGrep::MatchString(const std::string& Instring, int32_t& MatchPos) {
  for (TGrepToken& t : FregExp) t.ValidFrom = 0;
  // What a search that raises leaves: no match.
  FMatchStartPos = 0;
  FMatchEndPos = 0;
  MatchPos = 0;
  const int64_t start = std::max(FSrcStartPos, 1);
  const auto len = static_cast<int64_t>(Instring.size());
  // At least the start and the position after it are tried, but no match begins
  // further than right behind the last character.
  int64_t stop = std::min(std::max(len, start + 1), len + 1);
  // A pattern that begins with '^' is tried only at the start position.
  if (FLengRegExp > 0 && FregExp[0].Action == taBol) stop = std::min(start, len + 1);
  if (FLengRegExp == 0 || start > stop) return false;
  // Results are gathered in a local array and copied into the tokens only on success.
  std::array<int32_t, MaxGrepTokens> validFrom{};
  int32_t end = 0;
  bool found = false;
  const auto noMemory = [this] {
    return EQELStringlError(Qel_qelbase::ComponentMessage(this, "not enough memory for the search"));
  };
  try {
    if (!FMachine) FMachine = std::make_unique<TGrepMachine>(FregExp.data(), FLengRegExp, FIgnoreCase);
    found = FMachine->Search(Instring, start, stop, validFrom.data(), end);
  } catch (const std::bad_alloc&) {
    // Memory failures, and lengths beyond what the search can count, are turned into the
    // component's own exception.
    throw noMemory();
  } catch (const std::length_error&) {
    throw noMemory();  // more than the search's state can count
  }
  if (found) {
    for (int32_t k = 0; k < FLengRegExp; ++k)
      FregExp[static_cast<size_t>(k)].ValidFrom = validFrom[static_cast<size_t>(k)];
    FMatchStartPos = FregExp[0].ValidFrom;
    FMatchEndPos = end;
  } else {
    // On failure, the first token records the last position where its own test passes, or 0.
    FregExp[0].ValidFrom = static_cast<int32_t>(FMachine->LastFirstTokenPass(Instring, start, stop));
  }
  MatchPos = FMatchStartPos;
  return found;
}

// ---- listing ---------------------------------------------------------------------------------

namespace {

// Lists a set's members in character-code order.
std::string Members(const TGrepToken& t) {
  std::string s;
  for (size_t code = 0; code < t.Params.size(); ++code) {
    if (t.Params[code] == '*') s += static_cast<char>(code);
  }
  return s;
}

// A negative count (a set item) gives no characters.
std::string Characters(const TGrepToken& t) {
  return std::string(t.Params.begin() + 1, t.Params.begin() + 1 + std::max(t.NumChars, 0));
}

std::string TokenLine(const TGrepToken& t) {
  // The labels are indexed by Action, so they must stay in the order of the TGrepTokenAct
  // enumerators.
  static const char* const labels[] = {" taNormal: ", "taAnyByte: ", "    taEol: ", "    taBol: ",
                                       "    taSet: ", "  taMult0: ", "  taMult1: ", "   taOpti: "};
  std::string line = labels[t.Action];
  switch (t.Action) {
    case taNormal:
      line += Characters(t);
      break;
    case taSet:
      line += Members(t);
      break;
    case taMult0:
    case taMult1:
    case taOpti:
      // NumChars tells the quantified item's kind: -1 a set, above 0 a string, and 0 any
      // character.
      if (t.NumChars < 0)
        line += "(set) " + Members(t);
      else if (t.NumChars > 0)
        line += "(string) " + Characters(t);
      else
        line += "(anychar) ";
      break;
    default:
      break;
  }
  return line;
}

}  // namespace

void TGrep::PrintRegExp(const std::string& FName) const {
  TextFile f;
  AssignFile(f, FName);
  // The file is overwritten; it gets one line per token, then the error text.
  Rewrite(f);
  for (int32_t k = 0; k < FLengRegExp; ++k) WriteLn(f, TokenLine(FregExp[static_cast<size_t>(k)]));
  WriteLn(f, ErrorText(FError));
  CloseFile(f);
}

}  // namespace Qel_stringl
