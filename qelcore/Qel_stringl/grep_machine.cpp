// TGrepMachine: building the states of a token list, the bit-parallel pass and the exact
// pass over all threads in step.
#include "qelcore/Qel_stringl/grep_machine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <exception>

namespace Qel_stringl {

TGrepMachine::TGrepMachine(const TGrepToken* tokens, int32_t count, bool ignoreCase) {
  for (int b = 0; b < 256; ++b) {
    FFold[static_cast<size_t>(b)] =
        static_cast<unsigned char>(ignoreCase && b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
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
    if (g.Action == taBol || g.Action == taEol) continue;
    t.First = static_cast<int32_t>(FClass.size());
    const bool quantified = g.Action == taMult0 || g.Action == taMult1 || g.Action == taOpti;
    if (g.NumChars > 0) {
      for (int32_t i = 1; i <= g.NumChars; ++i) {
        TByteSet one{};
        Put(one, static_cast<unsigned char>(g.Params[static_cast<size_t>(i)]));
        AddState(k, one);
      }
    } else if (g.Action == taAnyByte || (quantified && g.NumChars == 0)) {
      AddState(k, all);
    } else if (g.Action == taSet || quantified) {
      TByteSet members{};
      for (int b = 0; b < 256; ++b) {
        if (g.Params[static_cast<size_t>(b)] == '*') Put(members, static_cast<unsigned char>(b));
      }
      AddState(k, members);
    }
    t.ItemLen = static_cast<int32_t>(FClass.size()) - t.First;
    if (t.ItemLen == 0) {
      t.First = -1;  // an empty literal takes no character
      continue;
    }
    const int32_t end = static_cast<int32_t>(FClass.size()) - 1;
    for (int32_t s = t.First; s < end; ++s) FNext[static_cast<size_t>(s)] = s + 1;
    const bool loops = g.Action == taMult0 || g.Action == taMult1;
    FNext[static_cast<size_t>(end)] = -1 - (loops ? K + 1 + k : k + 1);
  }

  // Where a new start waits; with "^" first only the first position starts anything.
  TClosure start;
  Close(K > 0 && FToks[0].Token.Action == taBol ? 1 : 0, start);
  for (int32_t s : start.States) {
    for (int b = 0; b < 256; ++b) {
      if (Has(FClass[static_cast<size_t>(s)], static_cast<unsigned char>(b))) Put(FFirst, static_cast<unsigned char>(b));
    }
  }
  for (uint64_t w : FFirst) FFirstCount += std::popcount(w);
  for (int b = 0; b < 256; ++b) {
    if (Has(FFirst, static_cast<unsigned char>(b))) FFirstByte = static_cast<unsigned char>(b);
  }
  FCanSkip = !start.Accept && !start.AtEnd && K > 0 && FToks[0].Token.Action != taBol;
  FStartAccept = start.Accept;
  FStartAtEnd = start.AtEnd;
  if (FClass.size() <= 64) {
    FBitParallel = true;
    for (int32_t s : start.States) FStartStates |= uint64_t{1} << s;
    BuildBitParallel();
  }

  const size_t states = std::max<size_t>(FClass.size(), 1);
  FListA.resize(states);
  FListB.resize(states);
  FStateMark.assign(states, 0);
  FEntryMark.assign(static_cast<size_t>(K) + 1, 0);
  FLoopMark.assign(static_cast<size_t>(K) + 1, 0);
  // The nodes grow with the threads a search keeps: each waits in a state of a token
  // before the last one with one node per token it went through, and at most one thread
  // waits in each state.
  FNodes.resize(static_cast<size_t>(4 * K + 1024));
  FRemap.resize(FNodes.size());
}

void TGrepMachine::AddState(int32_t token, const TByteSet& members) {
  TByteSet raw{};
  for (int b = 0; b < 256; ++b) {
    if (Has(members, FFold[static_cast<size_t>(b)])) Put(raw, static_cast<unsigned char>(b));
  }
  FClass.push_back(raw);
  FTokenOf.push_back(token);
  FNext.push_back(0);
}

// Points: k < tokens enters token k, tokens is past the last one, tokens + 1 + k loops in
// token k. The last token's own states count here, for the bit-parallel pass.
void TGrepMachine::Close(int32_t point, TClosure& out) const {
  const auto K = static_cast<int32_t>(FToks.size());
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
      if (t.ItemLen == 0) Close(point + 1, out);
      else out.States.push_back(t.First);
      break;
    case taAnyByte:
    case taSet:
    case taMult1: out.States.push_back(t.First); break;
    case taBol: Close(point + 1, out); break;
    case taEol: out.AtEnd = true; break;
    case taMult0: Close(K + 1 + point, out); break;
    case taOpti:
      Close(point + 1, out);
      out.States.push_back(t.First);
      break;
  }
}

void TGrepMachine::BuildBitParallel() {
  const auto states = static_cast<int32_t>(FClass.size());
  std::vector<uint64_t> after(64, 0);
  for (int32_t s = 0; s < states; ++s) {
    const int32_t next = FNext[static_cast<size_t>(s)];
    if (next >= 0) {
      after[static_cast<size_t>(s)] = uint64_t{1} << next;
      continue;
    }
    TClosure c;
    Close(-1 - next, c);
    for (int32_t t : c.States) after[static_cast<size_t>(s)] |= uint64_t{1} << t;
    if (c.Accept) FAcceptOnTake |= uint64_t{1} << s;
    if (c.AtEnd) FEndOnTake |= uint64_t{1} << s;
  }
  FTakes.assign(256, 0);
  for (int32_t s = 0; s < states; ++s) {
    for (int b = 0; b < 256; ++b) {
      if (Has(FClass[static_cast<size_t>(s)], static_cast<unsigned char>(b))) FTakes[static_cast<size_t>(b)] |= uint64_t{1} << s;
    }
  }
  std::vector<uint64_t> before(64, 0);
  for (int32_t s = 0; s < states; ++s) {
    for (int32_t t = 0; t < states; ++t) {
      if ((after[static_cast<size_t>(s)] >> t) & 1) before[static_cast<size_t>(t)] |= uint64_t{1} << s;
    }
  }
  // What follows a set of states is the union of what follows each: one table per byte.
  FAfter.assign(8 * 256, 0);
  FBefore.assign(8 * 256, 0);
  for (size_t i = 0; i < 8; ++i) {
    for (size_t v = 1; v < 256; ++v) {
      const auto low = 8 * i + static_cast<size_t>(std::countr_zero(v));
      FAfter[i * 256 + v] = FAfter[i * 256 + (v & (v - 1))] | after[low];
      FBefore[i * 256 + v] = FBefore[i * 256 + (v & (v - 1))] | before[low];
    }
  }
  const auto points = 2 * FToks.size() + 1;
  FPointStates.assign(points, 0);
  FPointAccept.assign(points, 0);
  FPointAtEnd.assign(points, 0);
  for (size_t point = 0; point < points; ++point) {
    if (point > FToks.size()) {
      const TGrepTokenAct act = FToks[point - FToks.size() - 1].Token.Action;
      if (act != taMult0 && act != taMult1) continue;  // no loop there
    }
    TClosure c;
    Close(static_cast<int32_t>(point), c);
    for (int32_t t : c.States) FPointStates[point] |= uint64_t{1} << t;
    FPointAccept[point] = c.Accept;
    FPointAtEnd[point] = c.AtEnd;
  }
}

// ---- the text as the tokens compare it ---------------------------------------------------

bool TGrepMachine::LiteralAt(const TGrepToken& t, int64_t p) const {
  if (p < 1 || p - 1 + t.NumChars > static_cast<int64_t>(FText.size())) return false;
  for (int32_t i = 0; i < t.NumChars; ++i) {
    if (TextAt(p + i) != static_cast<unsigned char>(t.Params[static_cast<size_t>(i + 1)])) return false;
  }
  return true;
}

int64_t TGrepMachine::ItemAt(const TTok& t, int64_t p) const {
  if (t.Token.NumChars > 0) return LiteralAt(t.Token, p) ? t.Token.NumChars : -1;
  if (p < 1 || p > static_cast<int64_t>(FText.size())) return -1;
  return Has(FClass[static_cast<size_t>(t.First)], static_cast<unsigned char>(FText[static_cast<size_t>(p - 1)])) ? 1 : -1;
}

int64_t TGrepMachine::RunEnd(const TTok& t, int64_t p) const {
  if (t.Token.NumChars == 0) return std::max(p - 1, static_cast<int64_t>(FText.size()));
  int64_t q = p;
  for (int64_t n; (n = ItemAt(t, q)) > 0;) q += n;
  return q - 1;
}

bool TGrepMachine::Passes(const TTok& t, int64_t p) const {
  switch (t.Token.Action) {
    case taNormal: return LiteralAt(t.Token, p);
    case taAnyByte:
    case taSet:
    case taMult1: return ItemAt(t, p) > 0;
    case taBol: return p == 1;
    case taEol: return p == static_cast<int64_t>(FText.size()) + 1;
    case taMult0:
    case taOpti: return true;
  }
  return false;
}

int64_t TGrepMachine::LastEnd(int64_t p) const {
  const TTok& t = FToks[static_cast<size_t>(FLast)];
  switch (t.Token.Action) {
    case taNormal: return p + t.Token.NumChars - 1;
    case taAnyByte:
    case taSet: return p;
    case taBol: return 1;
    case taEol: return static_cast<int64_t>(FText.size());
    case taMult0: return RunEnd(t, p);
    case taMult1: return RunEnd(t, p + ItemAt(t, p));
    case taOpti: {
      const int64_t n = ItemAt(t, p);
      return n > 0 ? p + n - 1 : p - 1;
    }
  }
  return 0;
}

int64_t TGrepMachine::NextStart(int64_t p, int64_t last) const {
  if (p > last) return 0;
  const char* const text = FText.data();
  if (FFirstCount == 1) {
    const void* at = std::memchr(text + p - 1, FFirstByte, static_cast<size_t>(last - p + 1));
    return at ? static_cast<const char*>(at) - text + 1 : 0;
  }
  for (; p <= last; ++p) {
    if (Has(FFirst, static_cast<unsigned char>(text[p - 1]))) return p;
  }
  return 0;
}

// ---- searching --------------------------------------------------------------------------------

int64_t TGrepMachine::LastFirstTokenPass(std::string_view Text, int64_t start, int64_t stop) noexcept {
  FText = Text;
  const TTok& t = FToks.front();
  const bool needsItem = t.Token.Action != taMult0 && t.Token.Action != taOpti && t.ItemLen > 0;
  const TByteSet* first = needsItem ? &FClass[static_cast<size_t>(t.First)] : nullptr;
  int64_t p = stop;
  for (; p >= start; --p) {
    // Most positions fail on their first character.
    if (first && (p > static_cast<int64_t>(Text.size()) ||
                  !Has(*first, static_cast<unsigned char>(Text[static_cast<size_t>(p - 1)]))))
      continue;
    if (Passes(t, p)) break;
  }
  FText = {};
  return p >= start ? p : 0;
}

bool TGrepMachine::Search(std::string_view Text, int64_t start, int64_t stop, int32_t* ValidFrom, int32_t& End) noexcept {
  FText = Text;
  // The exact pass's cost per position grows with its threads, the walk's does not; but
  // the walk costs three passes over the rest of the text however near the match is. So
  // the exact pass may take about as many steps of a thread as the rest of the text has
  // characters.
  bool found = false;
  try {
    if (!FToks.empty() && (!FBitParallel || Prescan(start, stop))) {
      const int64_t budget = FBitParallel ? static_cast<int64_t>(Text.size()) - start + 4096 : INT64_MAX;
      TExact exact = Exact(start, stop, budget);
      if (exact == exLong) {
        try {
          found = Walk(start, stop, ValidFrom, End);
          FText = {};
          return found;
        } catch (const std::exception&) {
          exact = Exact(start, stop, INT64_MAX);  // no room for the checkpoints
        }
      }
      found = exact == exFound;
    }
  } catch (const std::exception&) {
    found = false;  // no room for the nodes
  }
  if (found) {
    int32_t node = FMatchNode;
    for (auto k = static_cast<int32_t>(FToks.size()) - 1; k >= 0; --k) {
      ValidFrom[k] = FNodes[static_cast<size_t>(node)].Pos;
      node = FNodes[static_cast<size_t>(node)].Parent;
    }
    End = static_cast<int32_t>(LastEnd(FMatchPos));
  }
  FText = {};
  return found;
}

bool TGrepMachine::Prescan(int64_t& start, int64_t stop) const {
  const auto len = static_cast<int64_t>(FText.size());
  const bool bolFirst = FToks.front().Token.Action == taBol;
  uint64_t d = 0;
  for (int64_t p = start;; ++p) {
    // No thread from an earlier start is alive and none has matched: the exact pass may
    // begin here.
    if (d == 0) {
      if (p > stop) return false;
      if (FCanSkip && (p = NextStart(p, std::min(stop, len))) == 0) return false;
      start = p;
    }
    if (p <= stop && (!bolFirst || p == 1)) {
      if (FStartAccept || (FStartAtEnd && p == len + 1)) return true;
      d |= FStartStates;
    }
    if (p > len) return false;
    const uint64_t taken = d & FTakes[static_cast<unsigned char>(FText[static_cast<size_t>(p - 1)])];
    if ((taken & FAcceptOnTake) != 0 || ((taken & FEndOnTake) != 0 && p == len)) return true;
    d = 0;
    for (size_t i = 0, s = taken; s != 0; i += 256, s >>= 8) d |= FAfter[i + (s & 255)];
  }
}

int32_t TGrepMachine::NewNode(int64_t pos, int32_t parent) {
  FNodes[static_cast<size_t>(FNodeTop)] = {static_cast<int32_t>(pos), parent};
  return FNodeTop++;
}

// Keeps the nodes that the waiting threads and the match found so far lead to, packed in
// their order (a parent always precedes its children).
void TGrepMachine::Collect(TThread* list, int32_t count) {
  std::fill_n(FRemap.begin(), FNodeTop, -1);
  const auto mark = [this](int32_t r) {
    while (r >= 0 && FRemap[static_cast<size_t>(r)] == -1) {
      FRemap[static_cast<size_t>(r)] = -2;
      r = FNodes[static_cast<size_t>(r)].Parent;
    }
  };
  for (int32_t i = 0; i < count; ++i) mark(list[i].Node);
  mark(FMatchNode);
  int32_t top = 0;
  for (int32_t i = 0; i < FNodeTop; ++i) {
    if (FRemap[static_cast<size_t>(i)] != -2) continue;
    const int32_t parent = FNodes[static_cast<size_t>(i)].Parent;
    FNodes[static_cast<size_t>(top)] = {FNodes[static_cast<size_t>(i)].Pos,
                                        parent >= 0 ? FRemap[static_cast<size_t>(parent)] : -1};
    FRemap[static_cast<size_t>(i)] = top++;
  }
  for (int32_t i = 0; i < count; ++i) list[i].Node = FRemap[static_cast<size_t>(list[i].Node)];
  if (FMatchNode >= 0) FMatchNode = FRemap[static_cast<size_t>(FMatchNode)];
  FNodeTop = top;
}

void TGrepMachine::AddChar(int32_t s, int32_t node, int64_t pos) {
  const uint64_t stamp = FMarkBase + static_cast<uint64_t>(pos);
  if (FCut || FStateMark[static_cast<size_t>(s)] == stamp) return;
  FStateMark[static_cast<size_t>(s)] = stamp;
  FAddList[FAddCount++] = {s, node};
}

void TGrepMachine::AddLoop(int32_t k, int32_t node, int64_t pos) {
  const uint64_t stamp = FMarkBase + static_cast<uint64_t>(pos);
  if (FCut || FLoopMark[static_cast<size_t>(k)] == stamp) return;
  FLoopMark[static_cast<size_t>(k)] = stamp;
  AddEntry(k + 1, node, pos);
  AddChar(FToks[static_cast<size_t>(k)].First, node, pos);
}

// A thread enters token k at pos: it takes its branches in the order backtracking tries
// them. Reaching the last token and passing its test is a match, and every thread after
// it is cut.
void TGrepMachine::AddEntry(int32_t k, int32_t node, int64_t pos) {
  const uint64_t stamp = FMarkBase + static_cast<uint64_t>(pos);
  if (FCut || FEntryMark[static_cast<size_t>(k)] == stamp) return;
  FEntryMark[static_cast<size_t>(k)] = stamp;
  const TTok& t = FToks[static_cast<size_t>(k)];
  if (k == FLast) {
    if (Passes(FToks[static_cast<size_t>(FLast)], pos)) {
      FMatchNode = NewNode(pos, node);
      FMatchPos = pos;
      FCut = true;
    }
    return;
  }
  switch (t.Token.Action) {
    case taNormal:
      if (t.ItemLen == 0) AddEntry(k + 1, NewNode(pos, node), pos);
      else AddChar(t.First, NewNode(pos, node), pos);
      break;
    case taAnyByte:
    case taSet:
    case taMult1: AddChar(t.First, NewNode(pos, node), pos); break;
    case taBol:
      if (pos == 1) AddEntry(k + 1, NewNode(pos, node), pos);
      break;
    case taEol: break;  // always the last token
    case taMult0: AddLoop(k, NewNode(pos, node), pos); break;
    case taOpti: {
      const int32_t n = NewNode(pos, node);
      AddEntry(k + 1, n, pos);
      AddChar(t.First, n, pos);
      break;
    }
  }
}

TGrepMachine::TExact TGrepMachine::Exact(int64_t start, int64_t stop, int64_t Budget) {
  const auto len = static_cast<int64_t>(FText.size());
  const auto K = static_cast<int32_t>(FToks.size());
  const auto reserve = static_cast<size_t>(2 * K + 2);
  TThread* cur = FListA.data();
  TThread* next = FListB.data();
  int32_t curCount = 0;
  FNodeTop = 0;
  FMatchNode = -1;
  FCut = false;
  TExact result = exNone;
  for (int64_t p = start;; ++p) {
    if (curCount == 0) {
      if (FMatchNode >= 0 || p > stop) break;
      if (FCanSkip && (p = NextStart(p, std::min(stop, len))) == 0) break;
    }
    if ((Budget -= curCount + 1) < 0) {
      result = exLong;
      break;
    }
    if (FNodes.size() - static_cast<size_t>(FNodeTop) < reserve) {
      Collect(cur, curCount);
      // Room for as many nodes again as were kept, so that collecting stays rare.
      if (FNodes.size() - static_cast<size_t>(FNodeTop) < reserve + static_cast<size_t>(FNodeTop)) {
        FNodes.resize(2 * FNodes.size() + reserve);
        FRemap.resize(FNodes.size());
      }
    }
    // A new start tries after every thread of the earlier ones.
    if (FMatchNode < 0 && p <= stop) {
      FAddList = cur;
      FAddCount = curCount;
      AddEntry(0, -1, p);
      curCount = FAddCount;
      FCut = false;
    }
    if (p > len) break;
    const auto b = static_cast<unsigned char>(FText[static_cast<size_t>(p - 1)]);
    FAddList = next;
    FAddCount = 0;
    for (int32_t i = 0; i < curCount && !FCut; ++i) {
      const TThread th = cur[i];
      if (!Has(FClass[static_cast<size_t>(th.State)], b)) continue;
      const int32_t to = FNext[static_cast<size_t>(th.State)];
      if (to >= 0) AddChar(to, th.Node, p + 1);
      else if (-1 - to <= K) AddEntry(-1 - to, th.Node, p + 1);
      else AddLoop(-1 - to - K - 1, th.Node, p + 1);
    }
    FCut = false;
    std::swap(cur, next);
    curCount = FAddCount;
  }
  FMarkBase += static_cast<uint64_t>(len) + 2;
  return result == exLong ? exLong : FMatchNode >= 0 ? exFound : exNone;
}

// ---- the walk ---------------------------------------------------------------------------------

uint64_t TGrepMachine::LiveAt(int64_t p, uint64_t after) const {
  const auto len = static_cast<int64_t>(FText.size());
  uint64_t next = FAcceptOnTake | (p == len ? FEndOnTake : 0);
  for (size_t i = 0; after != 0; i += 256, after >>= 8) next |= FBefore[i + (after & 255)];
  return FTakes[static_cast<unsigned char>(FText[static_cast<size_t>(p - 1)])] & next;
}

bool TGrepMachine::PointLive(int32_t point, int64_t p, uint64_t live) const {
  const auto at = static_cast<size_t>(point);
  return FPointAccept[at] || (FPointAtEnd[at] && p == static_cast<int64_t>(FText.size()) + 1) ||
         (FPointStates[at] & live) != 0;
}

void TGrepMachine::FillBlock(int64_t b) {
  const auto len = static_cast<int64_t>(FText.size());
  const int64_t first = FWalkFrom + b * FBlockLen;
  const int64_t last = std::min(first + FBlockLen - 1, len);
  uint64_t live = last == len ? 0 : FCheckpoints[static_cast<size_t>(b + 1)];
  for (int64_t p = last; p >= first; --p) FBlock[static_cast<size_t>(p - first)] = live = LiveAt(p, live);
  FBlockAt = b;
}

uint64_t TGrepMachine::LiveSet(int64_t p) {
  if (p > static_cast<int64_t>(FText.size())) return 0;
  const int64_t b = (p - FWalkFrom) / FBlockLen;
  if (b != FBlockAt) FillBlock(b);
  return FBlock[static_cast<size_t>(p - FWalkFrom - b * FBlockLen)];
}

bool TGrepMachine::Walk(int64_t start, int64_t stop, int32_t* ValidFrom, int32_t& End) {
  const auto len = static_cast<int64_t>(FText.size());
  const auto K = static_cast<int32_t>(FToks.size());
  FWalkFrom = start;
  const int64_t span = len - start + 1;
  FBlockLen = std::max<int64_t>(1024, static_cast<int64_t>(std::sqrt(static_cast<double>(std::max<int64_t>(span, 1)))) + 1);
  FCheckpoints.assign(static_cast<size_t>(span / FBlockLen + 2), 0);
  FBlock.assign(static_cast<size_t>(FBlockLen), 0);
  FBlockAt = -1;
  uint64_t live = 0;
  for (int64_t p = len; p >= start; --p) {
    live = LiveAt(p, live);
    if ((p - start) % FBlockLen == 0) FCheckpoints[static_cast<size_t>((p - start) / FBlockLen)] = live;
  }

  // The first start from which the pattern completes.
  const bool bolFirst = FToks.front().Token.Action == taBol;
  const int32_t first = bolFirst ? 1 : 0;
  int64_t p = start;
  for (; p <= stop; ++p) {
    if ((!bolFirst || p == 1) && PointLive(first, p, LiveSet(p))) break;
  }
  if (p > stop) return false;
  if (bolFirst) ValidFrom[0] = 1;
  // At each branch the first way that can still complete, as backtracking finds it.
  int32_t point = first;
  for (;;) {
    int32_t state = -1;
    if (point > K) {
      const int32_t k = point - K - 1;
      if (PointLive(k + 1, p, LiveSet(p))) point = k + 1;
      else state = FToks[static_cast<size_t>(k)].First;
    } else {
      // Past the last token only when "^" is the whole pattern.
      if (point == K) break;
      const TTok& t = FToks[static_cast<size_t>(point)];
      ValidFrom[point] = static_cast<int32_t>(p);
      if (point == FLast) break;
      switch (t.Token.Action) {
        case taNormal:
          if (t.ItemLen == 0) ++point;
          else state = t.First;
          break;
        case taBol: ++point; break;
        case taMult0: point = K + 1 + point; break;
        case taOpti:
          if (PointLive(point + 1, p, LiveSet(p))) ++point;
          else state = t.First;
          break;
        default: state = t.First; break;
      }
    }
    // Through the states of a literal or an item, one character each.
    while (state >= 0) {
      const int32_t to = FNext[static_cast<size_t>(state)];
      ++p;
      if (to >= 0) state = to;
      else {
        point = -1 - to;
        state = -1;
      }
    }
  }
  End = static_cast<int32_t>(LastEnd(p));
  FCheckpoints = {};
  FBlock = {};
  return true;
}

}  // namespace Qel_stringl
