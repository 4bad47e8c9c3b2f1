// TGrepThreads: the exact pass over all threads in step.
#include "qelcore/Qel_stringl/internal/grep_threads.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace Qel_stringl {

namespace {
// The nodes a run starts with, per token of the program and beyond them; they grow on need.
constexpr size_t FirstNodesPerToken = 4;
constexpr size_t FirstNodesBeyond = 1024;
}  // namespace

TGrepThreads::TGrepThreads(const TGrepProgram& Program) : FProg(Program) {
  const size_t states = std::max<size_t>(static_cast<size_t>(FProg.StateCount()), 1);
  const auto K = static_cast<size_t>(FProg.TokenCount());
  FListA.resize(states);
  FListB.resize(states);
  FStateMark.assign(states, 0);
  FEntryMark.assign(K + 1, 0);
  FLoopMark.assign(K + 1, 0);
  // The nodes grow with the threads a run keeps: each waits in a state of a token before
  // the last one with one node per token it went through, and at most one thread waits in
  // each state.
  FNodes.resize(FirstNodesPerToken * K + FirstNodesBeyond);
  FRemap.resize(FNodes.size());
}

int32_t TGrepThreads::NewNode(int64_t pos, int32_t parent) {
  FNodes[static_cast<size_t>(FNodeTop)] = {static_cast<int32_t>(pos), parent};
  return FNodeTop++;
}

void TGrepThreads::RoomForNodes(TThread* list, int32_t count, size_t Reserve) {
  Collect(list, count);
  // Room for as many nodes again as were kept, so that collecting stays rare.
  if (FNodes.size() - static_cast<size_t>(FNodeTop) >= Reserve + static_cast<size_t>(FNodeTop)) return;
  const size_t size = 2 * FNodes.size() + Reserve;
  if (size > static_cast<size_t>(INT32_MAX)) throw std::length_error("TGrep: too many nodes");
  // The remap table first: it may be longer than the nodes, never shorter.
  FRemap.resize(size);
  FNodes.resize(size);
}

// Keeps the nodes that the waiting threads and the match found so far lead to, packed in
// their order (a parent always precedes its children).
void TGrepThreads::Collect(TThread* list, int32_t count) {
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

void TGrepThreads::AddChar(int32_t s, int32_t node, int64_t pos) {
  const uint64_t stamp = FMarkBase + static_cast<uint64_t>(pos);
  if (FCut || FStateMark[static_cast<size_t>(s)] == stamp) return;
  FStateMark[static_cast<size_t>(s)] = stamp;
  FAddList[FAddCount++] = {s, node};
}

void TGrepThreads::AddLoop(int32_t k, int32_t node, int64_t pos) {
  const uint64_t stamp = FMarkBase + static_cast<uint64_t>(pos);
  if (FCut || FLoopMark[static_cast<size_t>(k)] == stamp) return;
  FLoopMark[static_cast<size_t>(k)] = stamp;
  AddEntry(k + 1, node, pos);
  AddChar(FProg.Tok(k).First, node, pos);
}

// A thread enters token k at pos: it takes its branches in the order backtracking tries
// them. Reaching the last token and passing its test is a match, and every thread after
// it is cut.
void TGrepThreads::AddEntry(int32_t k, int32_t node, int64_t pos) {
  const uint64_t stamp = FMarkBase + static_cast<uint64_t>(pos);
  if (FCut || FEntryMark[static_cast<size_t>(k)] == stamp) return;
  FEntryMark[static_cast<size_t>(k)] = stamp;
  const TGrepProgram::TTok& t = FProg.Tok(k);
  if (k == FProg.Last()) {
    if (FProg.Passes(t, FText, pos)) {
      FMatchNode = NewNode(pos, node);
      FMatchPos = pos;
      FCut = true;
    }
    return;
  }
  switch (t.Token.Action) {
    case taNormal:
      if (t.ItemLen == 0)
        AddEntry(k + 1, NewNode(pos, node), pos);
      else
        AddChar(t.First, NewNode(pos, node), pos);
      break;
    case taAnyByte:
    case taSet:
    case taMult1:
      AddChar(t.First, NewNode(pos, node), pos);
      break;
    case taBol:
      if (pos == 1) AddEntry(k + 1, NewNode(pos, node), pos);
      break;
    case taEol:
      break;  // always the last token
    case taMult0:
      AddLoop(k, NewNode(pos, node), pos);
      break;
    case taOpti: {
      const int32_t n = NewNode(pos, node);
      AddEntry(k + 1, n, pos);
      AddChar(t.First, n, pos);
      break;
    }
  }
}

TGrepThreads::TResult TGrepThreads::Run(std::string_view Text, int64_t start, int64_t stop, int64_t Budget) {
  FText = Text;
  const auto len = static_cast<int64_t>(Text.size());
  const auto K = FProg.TokenCount();
  // This run's stamps lie above every earlier run's, even one that ended by an exception.
  FMarkBase = FMarkNext;
  FMarkNext += static_cast<uint64_t>(len) + 2;
  // At most one node per token and one for the match join the list at each position.
  const auto reserve = static_cast<size_t>(2 * K + 2);
  TThread* cur = FListA.data();
  TThread* next = FListB.data();
  int32_t curCount = 0;
  FNodeTop = 0;
  FMatchNode = -1;
  FCut = false;
  TResult result = exNone;
  for (int64_t p = start;; ++p) {
    if (curCount == 0) {
      if (FMatchNode >= 0 || p > stop) break;
      if (FProg.CanSkip() && (p = FProg.NextStart(Text, p, std::min(stop, len))) == 0) break;
    }
    if ((Budget -= curCount + 1) < 0) {
      result = exLong;
      break;
    }
    if (FNodes.size() - static_cast<size_t>(FNodeTop) < reserve) RoomForNodes(cur, curCount, reserve);
    // A new start tries after every thread of the earlier ones.
    if (FMatchNode < 0 && p <= stop) {
      FAddList = cur;
      FAddCount = curCount;
      AddEntry(0, -1, p);
      curCount = FAddCount;
      FCut = false;
    }
    if (p > len) break;
    const auto b = static_cast<unsigned char>(Text[static_cast<size_t>(p - 1)]);
    FAddList = next;
    FAddCount = 0;
    for (int32_t i = 0; i < curCount && !FCut; ++i) {
      const TThread th = cur[i];
      if (!TGrepProgram::Has(FProg.Class(th.State), b)) continue;
      const int32_t to = FProg.Next(th.State);
      if (to >= 0)
        AddChar(to, th.Node, p + 1);
      else if (-1 - to <= K)
        AddEntry(-1 - to, th.Node, p + 1);
      else
        AddLoop(-1 - to - K - 1, th.Node, p + 1);
    }
    FCut = false;
    std::swap(cur, next);
    curCount = FAddCount;
  }
  FText = {};
  return result == exLong ? exLong : FMatchNode >= 0 ? exFound : exNone;
}

int64_t TGrepThreads::MatchPositions(int32_t* ValidFrom) const {
  int32_t node = FMatchNode;
  for (auto k = FProg.TokenCount() - 1; k >= 0; --k) {
    ValidFrom[k] = FNodes[static_cast<size_t>(node)].Pos;
    node = FNodes[static_cast<size_t>(node)].Parent;
  }
  return FMatchPos;
}

}  // namespace Qel_stringl
