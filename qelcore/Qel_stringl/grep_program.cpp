// TGrepProgram: the states of a token list, their closures, the bit-parallel tables, and
// the token tests at a text position.
#include "qelcore/Qel_stringl/internal/grep_program.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Qel_stringl {

// Builds the case table, then one or more states per token that takes characters, chains them with
// FNext, and derives the start set, the skip test and, for at most 64 states, the bit tables; the
// bit tables need FNext and FToks complete, so they come last.
TGrepProgram::TGrepProgram(const TGrepToken* tokens, int32_t count, bool ignoreCase) {
  for (int b = 0; b < 256; ++b) {
    // Only A..Z are lowered when ignoreCase; every other byte maps to itself, so Fold is the
    // identity for a case-exact search.
    FFold[static_cast<size_t>(b)] = static_cast<unsigned char>(ignoreCase && b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
  }
  const int32_t K = count;
  FLast = K - 1;
  FToks.resize(static_cast<size_t>(K));
  TByteSet all;
  all.fill(~uint64_t{0});
  for (int32_t k = 0; k < K; ++k) {
    TTok& t = FToks[static_cast<size_t>(k)];
    t.Token = tokens[k];
    const TGrepToken& g = t.Token;
    // "^" and "$" take no character: they get no state and keep First at -1.
    if (g.Action == taBol || g.Action == taEol) continue;
    t.First = StateCount();
    const bool quantified = g.Action == taMult0 || g.Action == taMult1 || g.Action == taOpti;
    if (g.NumChars > 0) {
      // Params holds a literal's characters from index 1, hence 1..NumChars; each character gets
      // its own state.
      for (int32_t i = 1; i <= g.NumChars; ++i) {
        TByteSet one{};
        Put(one, static_cast<unsigned char>(g.Params[static_cast<size_t>(i)]));
        AddState(one);
      }
    } else if (g.Action == taAnyByte || (quantified && g.NumChars == 0)) {
      AddState(all);
    } else if (g.Action == taSet || quantified) {
      TByteSet members{};
      for (int b = 0; b < 256; ++b) {
        if (g.Params[static_cast<size_t>(b)] == '*') Put(members, static_cast<unsigned char>(b));
      }
      AddState(members);
    }
    t.ItemLen = StateCount() - t.First;
    if (t.ItemLen == 0) {
      t.First = -1;  // an empty literal takes no character
      continue;
    }
    const int32_t end = StateCount() - 1;
    // Inside a token each state leads to the next one.
    for (int32_t s = t.First; s < end; ++s) FNext[static_cast<size_t>(s)] = s + 1;
    const bool loops = g.Action == taMult0 || g.Action == taMult1;
    // The last state leads to a point, stored as -1 - point: the next token (k + 1) or, for * and
    // +, token k's loop point (K + 1 + k). With K = 3 and k = 1: a loop stores -6 (point 5) and a
    // plain token stores -3 (point 2).
    FNext[static_cast<size_t>(end)] = -1 - (loops ? K + 1 + k : k + 1);
  }

  // Where a new start waits; with "^" first only the first position starts anything.
  TClosure start;
  Close(K > 0 && FToks[0].Token.Action == taBol ? 1 : 0, start);
  for (int32_t s : start.States) {
    // A match can begin only with a character that some start state takes.
    for (size_t i = 0; i < FFirst.size(); ++i) FFirst[i] |= FClass[static_cast<size_t>(s)][i];
  }
  for (uint64_t w : FFirst) FFirstCount += std::popcount(w);
  for (int b = 0; b < 256; ++b) {
    // Keeps the highest such byte; NextStart uses it only when FFirstCount is 1, where it is the
    // one byte.
    if (Has(FFirst, static_cast<unsigned char>(b))) FFirstByte = static_cast<unsigned char>(b);
  }
  // Skipping is only sound when every match takes a first character; an empty or end-anchored
  // start, or a leading "^", rules it out.
  FCanSkip = !start.Accept && !start.AtEnd && K > 0 && FToks[0].Token.Action != taBol;
  FStartAccept = start.Accept;
  FStartAtEnd = start.AtEnd;
  // Bit s of a uint64_t stands for state s, so 64 states is the limit.
  if (FClass.size() <= 64) {
    FBitParallel = true;
    for (int32_t s : start.States) FBits.StartStates |= uint64_t{1} << s;
    BuildBitParallel();
  }
}

// A state's characters are those of the raw text that fold to one of members.
void TGrepProgram::AddState(const TByteSet& members) {
  // With ignoreCase and members {'a'}, both 'A' and 'a' land in raw, so the passes test raw text
  // bytes without folding them.
  TByteSet raw{};
  for (int b = 0; b < 256; ++b) {
    if (Has(members, FFold[static_cast<size_t>(b)])) Put(raw, static_cast<unsigned char>(b));
  }
  FClass.push_back(raw);
  // A placeholder; the constructor sets it once the token's states are all added.
  FNext.push_back(0);
}

// The last token's own states count here, for the bit-parallel passes.
void TGrepProgram::Close(int32_t point, TClosure& out) const {
  const auto K = TokenCount();
  // A loop point closes over what follows token k before adding the item's first state, so those
  // states come first in States.
  if (point > K) {
    const int32_t k = point - K - 1;
    Close(k + 1, out);
    out.States.push_back(FToks[static_cast<size_t>(k)].First);
    return;
  }
  if (point == K) {
    out.Accept = true;
    return;
  }
  const TTok& t = FToks[static_cast<size_t>(point)];
  switch (t.Token.Action) {
    case taNormal:
      // An empty literal passes straight on to the next token.
      if (t.ItemLen == 0)
        Close(point + 1, out);
      else
        out.States.push_back(t.First);
      break;
    case taAnyByte:
    case taSet:
    // A + token must take its item once before its loop point is reachable.
    case taMult1:
      out.States.push_back(t.First);
      break;
    case taBol:
      Close(point + 1, out);
      break;
    case taEol:
      out.AtEnd = true;
      break;
    case taMult0:
      // A * token enters its loop point, which offers both the exit and the item.
      Close(K + 1 + point, out);
      break;
    case taOpti:
      // An optional token lists skipping before taking its item.
      Close(point + 1, out);
      out.States.push_back(t.First);
      break;
  }
}

void TGrepProgram::BuildBitParallel() {
  const auto states = StateCount();
  std::vector<uint64_t> after(64, 0);
  for (int32_t s = 0; s < states; ++s) {
    const int32_t next = FNext[static_cast<size_t>(s)];
    if (next >= 0) {
      after[static_cast<size_t>(s)] = uint64_t{1} << next;
      continue;
    }
    TClosure c;
    // A state that ends a token contributes the closure of the point it leads to.
    Close(-1 - next, c);
    for (int32_t t : c.States) after[static_cast<size_t>(s)] |= uint64_t{1} << t;
    if (c.Accept) FBits.AcceptOnTake |= uint64_t{1} << s;
    if (c.AtEnd) FBits.EndOnTake |= uint64_t{1} << s;
  }
  FBits.Takes.assign(256, 0);
  for (int32_t s = 0; s < states; ++s) {
    for (int b = 0; b < 256; ++b) {
      if (Has(FClass[static_cast<size_t>(s)], static_cast<unsigned char>(b)))
        FBits.Takes[static_cast<size_t>(b)] |= uint64_t{1} << s;
    }
  }
  // before is after transposed: bit s of before[t] is set when t follows s.
  std::vector<uint64_t> before(64, 0);
  for (int32_t s = 0; s < states; ++s) {
    for (int32_t t = 0; t < states; ++t) {
      if ((after[static_cast<size_t>(s)] >> t) & 1) before[static_cast<size_t>(t)] |= uint64_t{1} << s;
    }
  }
  // What follows a set of states is the union of what follows each: one table per byte.
  FBits.After.assign(8 * 256, 0);
  FBits.Before.assign(8 * 256, 0);
  for (size_t i = 0; i < 8; ++i) {
    for (size_t v = 1; v < 256; ++v) {
      const auto low = 8 * i + static_cast<size_t>(std::countr_zero(v));
      // v & (v - 1) drops the lowest set bit, so each entry is a smaller one plus one state. For i
      // = 1 and v = 6, low is 9 and the entry is the v = 4 entry (after[10]) | after[9].
      FBits.After[i * 256 + v] = FBits.After[i * 256 + (v & (v - 1))] | after[low];
      FBits.Before[i * 256 + v] = FBits.Before[i * 256 + (v & (v - 1))] | before[low];
    }
  }
  // Points 0..K-1 enter tokens, K is past the last one, K+1..2K are loop points.
  const auto points = 2 * FToks.size() + 1;
  FBits.PointStates.assign(points, 0);
  FBits.PointAccept.assign(points, 0);
  FBits.PointAtEnd.assign(points, 0);
  for (size_t point = 0; point < points; ++point) {
    if (point > FToks.size()) {
      const TGrepTokenAct act = FToks[point - FToks.size() - 1].Token.Action;
      // Loop points of tokens that are not * or + are never reached and stay zero.
      if (act != taMult0 && act != taMult1) continue;  // no loop there
    }
    TClosure c;
    Close(static_cast<int32_t>(point), c);
    for (int32_t t : c.States) FBits.PointStates[point] |= uint64_t{1} << t;
    FBits.PointAccept[point] = c.Accept;
    FBits.PointAtEnd[point] = c.AtEnd;
  }
}

// ---- the text as the tokens compare it ---------------------------------------------------

bool TGrepProgram::LiteralAt(const TGrepToken& t, std::string_view text, int64_t p) const {
  // Text size 5, p = 4, NumChars 2 passes: the literal fills positions 4 and 5.
  if (p < 1 || p - 1 + t.NumChars > static_cast<int64_t>(text.size())) return false;
  for (int32_t i = 0; i < t.NumChars; ++i) {
    // Params is stored lowered, so only the text side is folded.
    if (Fold(text[static_cast<size_t>(p - 1 + i)]) != static_cast<unsigned char>(t.Params[static_cast<size_t>(i + 1)]))
      return false;
  }
  return true;
}

int64_t TGrepProgram::ItemAt(const TTok& t, std::string_view text, int64_t p) const {
  // Returns the number of characters taken, or -1 when the item does not match at p.
  if (t.Token.NumChars > 0) return LiteralAt(t.Token, text, p) ? t.Token.NumChars : -1;
  if (p < 1 || p > static_cast<int64_t>(text.size())) return -1;
  return Has(Class(t.First), static_cast<unsigned char>(text[static_cast<size_t>(p - 1)])) ? 1 : -1;
}

int64_t TGrepProgram::RunEnd(const TTok& t, std::string_view text, int64_t p) const {
  // An item with no characters takes any byte, so the run reaches the end of the text; max keeps p
  // - 1 (an empty run) when p is already past it.
  if (t.Token.NumChars == 0) return std::max(p - 1, static_cast<int64_t>(text.size()));
  int64_t q = p;
  // Literal "ab" from p = 1 in "ababx": q goes 1, 3, 5, fails at 5, and 4 is returned.
  for (int64_t n; (n = ItemAt(t, text, q)) > 0;) q += n;
  return q - 1;
}

bool TGrepProgram::Passes(const TTok& t, std::string_view text, int64_t p) const {
  switch (t.Token.Action) {
    case taNormal:
      return LiteralAt(t.Token, text, p);
    case taAnyByte:
    case taSet:
    case taMult1:
      return ItemAt(t, text, p) > 0;
    case taBol:
      return p == 1;
    case taEol:
      return p == static_cast<int64_t>(text.size()) + 1;
    case taMult0:
    case taOpti:
      // Both may take nothing, so they pass anywhere.
      return true;
  }
  return false;
}

int64_t TGrepProgram::LastEnd(std::string_view text, int64_t p) const {
  const TTok& t = FToks[static_cast<size_t>(FLast)];
  switch (t.Token.Action) {
    case taNormal:
      return p + t.Token.NumChars - 1;
    case taAnyByte:
    case taSet:
      return p;
    case taBol:
      return 1;
    case taEol:
      return static_cast<int64_t>(text.size());
    case taMult0:
      return RunEnd(t, text, p);
    case taMult1:
      // The run starts after the one item a + token must take.
      return RunEnd(t, text, p + ItemAt(t, text, p));
    case taOpti: {
      const int64_t n = ItemAt(t, text, p);
      return n > 0 ? p + n - 1 : p - 1;
    }
  }
  return 0;
}

int64_t TGrepProgram::NextStart(std::string_view text, int64_t p, int64_t last) const {
  if (p > last) return 0;
  const char* const data = text.data();
  if (FFirstCount == 1) {
    const void* at = std::memchr(data + p - 1, FFirstByte, static_cast<size_t>(last - p + 1));
    // memchr gives a pointer; for "xyaz", p = 1 and byte 'a' it lies at offset 2, so position 3 is
    // returned.
    return at ? static_cast<const char*>(at) - data + 1 : 0;
  }
  for (; p <= last; ++p) {
    if (Has(FFirst, static_cast<unsigned char>(data[p - 1]))) return p;
  }
  return 0;
}

}  // namespace Qel_stringl
