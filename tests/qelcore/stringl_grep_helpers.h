// The backtracking matcher that TGrep's tokens were first searched with, kept as the
// reference for TGrep's results (the unit tests and the fuzz harness compare with it).
// It tries start positions in turn and, from each, the tokens recursively with the
// fewest repetitions first. Plain, it tries every path afresh and is exponential in the
// worst case; with Memo it skips (token, position) pairs that failed before, which keeps
// it polynomial without changing a result (the answer from a pair depends on the pair
// alone, and the first success ends the search).
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/plat_sysutils.h"
#include "qelcore/Qel_stringl.h"

namespace qeltest {

struct TGrepReference {
  std::vector<Qel_stringl::TGrepToken> tokens;
  std::string text;  // already lowered for a case-blind search
  bool Memo = false;
  int end = 0;
  std::vector<char> tried;  // per (token, kind, position)

  // Takes the compiled tokens of g and the text as g compares it.
  TGrepReference(const Qel_stringl::TGrep& g, const std::string& Text, bool UseMemo) : Memo(UseMemo) {
    for (int k = 1; k <= g.NrOfRegExpTokens(); ++k) {
      tokens.push_back(g.RegExpToken(k));
      tokens.back().ValidFrom = 0;
    }
    text = g.IgnoreCase() ? plat::LowerCase(Text) : Text;
  }

  int Len() const { return static_cast<int>(text.size()); }

  bool LiteralAt(const Qel_stringl::TGrepToken& t, int p) const {
    if (p < 1 || p - 1 + t.NumChars > Len()) return false;
    return text.compare(static_cast<size_t>(p - 1), static_cast<size_t>(t.NumChars), &t.Params[1],
                        static_cast<size_t>(t.NumChars)) == 0;
  }
  int ItemAt(const Qel_stringl::TGrepToken& t, int p) const {
    if (t.NumChars > 0) return LiteralAt(t, p) ? t.NumChars : -1;
    if (p < 1 || p > Len()) return -1;
    if (t.NumChars == 0) return 1;
    return t.Params[static_cast<unsigned char>(text[static_cast<size_t>(p - 1)])] == '*' ? 1 : -1;
  }
  int RunEnd(const Qel_stringl::TGrepToken& t, int p) const {
    if (t.NumChars == 0) return std::max(p - 1, Len());
    int q = p;
    for (int n; (n = ItemAt(t, q)) > 0;) q += n;
    return q - 1;
  }
  bool TriedBefore(size_t k, int kind, int p) {
    if (!Memo) return false;
    char& seen = tried[(k * 2 + static_cast<size_t>(kind)) * static_cast<size_t>(Len() + 2) + static_cast<size_t>(p)];
    const bool before = seen != 0;
    seen = 1;
    return before;
  }

  bool Match(size_t k, int p) {
    using namespace Qel_stringl;
    if (TriedBefore(k, 0, p)) return false;
    TGrepToken& t = tokens[k];
    const bool last = k + 1 == tokens.size();
    switch (t.Action) {
      case taNormal:
        if (!LiteralAt(t, p)) return false;
        t.ValidFrom = p;
        if (last) return end = p + t.NumChars - 1, true;
        return Match(k + 1, p + t.NumChars);
      case taAnyByte:
      case taSet:
        if (ItemAt(t, p) < 0) return false;
        t.ValidFrom = p;
        if (last) return end = p, true;
        return Match(k + 1, p + 1);
      case taBol:
        if (p != 1) return false;
        t.ValidFrom = p;
        if (last) return end = 1, true;
        return Match(k + 1, p);
      case taEol:
        if (p != Len() + 1) return false;
        t.ValidFrom = p;
        return end = Len(), true;
      default: {
        int q = p;
        if (t.Action == taMult1) {
          const int n = ItemAt(t, p);
          if (n < 0) return false;
          q += n;
        }
        t.ValidFrom = p;
        if (last) {
          const int n = ItemAt(t, p);
          end = t.Action == taOpti ? (n > 0 ? p + n - 1 : p - 1) : RunEnd(t, q);
          return true;
        }
        for (int reps = 0;; ++reps) {
          if (t.Action != taOpti && TriedBefore(k, 1, q)) return false;
          if (Match(k + 1, q)) return true;
          if (t.Action == taOpti && reps == 1) return false;
          const int n = ItemAt(t, q);
          if (n <= 0) return false;
          q += n;
        }
      }
    }
  }

  // Start and end of the first match from searchStart on, or {0, 0}.
  std::pair<int, int> Find(int searchStart) {
    const int start = std::max(searchStart, 1);
    if (start > Len() + 1) return {0, 0};
    int stop = std::min(std::max(Len(), start + 1), Len() + 1);
    if (!tokens.empty() && tokens[0].Action == Qel_stringl::taBol) stop = start;
    if (Memo) tried.assign(tokens.size() * 2 * static_cast<size_t>(Len() + 2), 0);
    for (int p = start; !tokens.empty() && p <= stop; ++p) {
      if (Match(0, p)) return {tokens[0].ValidFrom, end};
    }
    return {0, 0};
  }
};

}  // namespace qeltest
