// TGrepWalk: the backward bit-parallel pass and the single thread it guides.
#include "qelcore/Qel_stringl/internal/grep_walk.h"

#include <algorithm>
#include <cmath>

#include "platform/plat_assert.h"

namespace Qel_stringl {

namespace {

// The backward pass keeps its live set every FBlockLen positions, about the root of the
// span so that the checkpoints and the one block refilled from them stay alike small; but
// never fewer than this many, so that a short text takes one block or a few.
constexpr int64_t MinBlockLen = 1024;

// What the backward pass reads, copied out of the walk and its program so that the loops
// over the text keep it in registers while they store live sets.
struct TBackward {
  const uint64_t* Takes;
  const uint64_t* Before;
  uint64_t AcceptOnTake, EndOnTake;
  const char* Text;
  int64_t Len;

  TBackward(const TGrepProgram::TBitTables& bits, std::string_view text)
      : Takes(bits.Takes.data()),
        Before(bits.Before.data()),
        AcceptOnTake(bits.AcceptOnTake),
        EndOnTake(bits.EndOnTake),
        Text(text.data()),
        Len(static_cast<int64_t>(text.size())) {}

  // The states at position p (1-based, up to the text's length) that lead to completion,
  // from those at p + 1.
  uint64_t LiveAt(int64_t p, uint64_t after) const {
    uint64_t next = AcceptOnTake | (p == Len ? EndOnTake : 0);
    for (size_t i = 0; after != 0; i += 256, after >>= 8) next |= Before[i + (after & 255)];
    return Takes[static_cast<unsigned char>(Text[p - 1])] & next;
  }
};

}  // namespace

TGrepWalk::TGrepWalk(const TGrepProgram& Program)
    : FProg(Program),
      FPointStates(Program.Bits().PointStates.data()),
      FPointAccept(Program.Bits().PointAccept.data()),
      FPointAtEnd(Program.Bits().PointAtEnd.data()) {
  QEL_ASSERT(Program.BitParallel());
}

bool TGrepWalk::PointLive(int32_t point, int64_t p, uint64_t live) const {
  const auto at = static_cast<size_t>(point);
  return FPointAccept[at] || (FPointAtEnd[at] && p == static_cast<int64_t>(FText.size()) + 1) ||
         (FPointStates[at] & live) != 0;
}

void TGrepWalk::FillBlock(int64_t b) {
  const TBackward pass(FProg.Bits(), FText);
  const int64_t first = FWalkFrom + b * FBlockLen;
  const int64_t last = std::min(first + FBlockLen - 1, pass.Len);
  uint64_t live = last == pass.Len ? 0 : FCheckpoints[static_cast<size_t>(b + 1)];
  uint64_t* const block = FBlock.data();
  for (int64_t p = last; p >= first; --p) block[p - first] = live = pass.LiveAt(p, live);
  FBlockFirst = first;
  FBlockLast = last;
}

uint64_t TGrepWalk::LiveSet(int64_t p) {
  if (p > static_cast<int64_t>(FText.size())) return 0;
  if (p < FBlockFirst || p > FBlockLast) FillBlock((p - FWalkFrom) / FBlockLen);
  return FBlock[static_cast<size_t>(p - FBlockFirst)];
}

bool TGrepWalk::Run(std::string_view Text, int64_t start, int64_t stop, int32_t* ValidFrom, int32_t& End) {
  QEL_ASSERT(start >= 1 && start <= stop && stop <= static_cast<int64_t>(Text.size()) + 1);
  FText = Text;
  const auto len = static_cast<int64_t>(Text.size());
  const auto K = FProg.TokenCount();
  FWalkFrom = start;
  const int64_t span = len - start + 1;
  FBlockLen = std::max<int64_t>(MinBlockLen,
                                static_cast<int64_t>(std::sqrt(static_cast<double>(std::max<int64_t>(span, 1)))) + 1);
  {
    std::vector<uint64_t> checkpoints(static_cast<size_t>(span / FBlockLen + 2), 0);
    std::vector<uint64_t> block(static_cast<size_t>(FBlockLen), 0);
    FCheckpoints = std::move(checkpoints);
    FBlock = std::move(block);
  }
  FBlockFirst = 0;
  FBlockLast = -1;
  {
    const TBackward pass(FProg.Bits(), Text);
    const int64_t blockLen = FBlockLen;
    uint64_t* const checkpoints = FCheckpoints.data();
    uint64_t live = 0;
    for (int64_t p = len; p >= start; --p) {
      live = pass.LiveAt(p, live);
      if ((p - start) % blockLen == 0) checkpoints[(p - start) / blockLen] = live;
    }
  }

  // The first start from which the pattern completes.
  const bool bolFirst = FProg.BolFirst();
  const int32_t first = bolFirst ? 1 : 0;
  int64_t p = start;
  for (; p <= stop; ++p) {
    if ((!bolFirst || p == 1) && PointLive(first, p, LiveSet(p))) break;
  }
  bool found = p <= stop;
  if (found) {
    if (bolFirst) ValidFrom[0] = 1;
    // At each branch the first way that can still complete, as backtracking finds it.
    int32_t point = first;
    for (;;) {
      int32_t state = -1;
      if (point > K) {
        const int32_t k = point - K - 1;
        if (PointLive(k + 1, p, LiveSet(p)))
          point = k + 1;
        else
          state = FProg.Tok(k).First;
      } else {
        // Past the last token only when "^" is the whole pattern.
        if (point == K) break;
        const TGrepProgram::TTok& t = FProg.Tok(point);
        ValidFrom[point] = static_cast<int32_t>(p);
        if (point == FProg.Last()) break;
        switch (t.Token.Action) {
          case taNormal:
            if (t.ItemLen == 0)
              ++point;
            else
              state = t.First;
            break;
          case taBol:
            ++point;
            break;
          case taMult0:
            point = K + 1 + point;
            break;
          case taOpti:
            if (PointLive(point + 1, p, LiveSet(p)))
              ++point;
            else
              state = t.First;
            break;
          default:
            state = t.First;
            break;
        }
      }
      // Through the states of a literal or an item, one character each.
      while (state >= 0) {
        const int32_t to = FProg.Next(state);
        ++p;
        if (to >= 0)
          state = to;
        else {
          point = -1 - to;
          state = -1;
        }
      }
    }
    End = static_cast<int32_t>(FProg.LastEnd(Text, p));
  }
  FCheckpoints = {};
  FBlock = {};
  FText = {};
  return found;
}

}  // namespace Qel_stringl
