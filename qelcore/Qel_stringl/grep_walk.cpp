// TGrepWalk: the backward bit-parallel pass and the single thread it guides.
#include "qelcore/Qel_stringl/grep_walk.h"

#include <algorithm>
#include <cmath>

namespace Qel_stringl {

uint64_t TGrepWalk::LiveAt(int64_t p, uint64_t after) const {
  const TGrepProgram::TBitTables& bits = FProg.Bits();
  const auto len = static_cast<int64_t>(FText.size());
  const uint64_t next = bits.AcceptOnTake | (p == len ? bits.EndOnTake : 0) |
                        TGrepProgram::TBitTables::Union(bits.Before, after);
  return bits.Takes[static_cast<unsigned char>(FText[static_cast<size_t>(p - 1)])] & next;
}

bool TGrepWalk::PointLive(int32_t point, int64_t p, uint64_t live) const {
  const TGrepProgram::TBitTables& bits = FProg.Bits();
  const auto at = static_cast<size_t>(point);
  return bits.PointAccept[at] || (bits.PointAtEnd[at] && p == static_cast<int64_t>(FText.size()) + 1) ||
         (bits.PointStates[at] & live) != 0;
}

void TGrepWalk::FillBlock(int64_t b) {
  const auto len = static_cast<int64_t>(FText.size());
  const int64_t first = FWalkFrom + b * FBlockLen;
  const int64_t last = std::min(first + FBlockLen - 1, len);
  uint64_t live = last == len ? 0 : FCheckpoints[static_cast<size_t>(b + 1)];
  for (int64_t p = last; p >= first; --p) FBlock[static_cast<size_t>(p - first)] = live = LiveAt(p, live);
  FBlockAt = b;
}

uint64_t TGrepWalk::LiveSet(int64_t p) {
  if (p > static_cast<int64_t>(FText.size())) return 0;
  const int64_t b = (p - FWalkFrom) / FBlockLen;
  if (b != FBlockAt) FillBlock(b);
  return FBlock[static_cast<size_t>(p - FWalkFrom - b * FBlockLen)];
}

bool TGrepWalk::Run(std::string_view Text, int64_t start, int64_t stop, int32_t* ValidFrom, int32_t& End) {
  FText = Text;
  const auto len = static_cast<int64_t>(Text.size());
  const auto K = FProg.TokenCount();
  FWalkFrom = start;
  const int64_t span = len - start + 1;
  FBlockLen = std::max<int64_t>(1024, static_cast<int64_t>(std::sqrt(static_cast<double>(std::max<int64_t>(span, 1)))) + 1);
  {
    std::vector<uint64_t> checkpoints(static_cast<size_t>(span / FBlockLen + 2), 0);
    std::vector<uint64_t> block(static_cast<size_t>(FBlockLen), 0);
    FCheckpoints = std::move(checkpoints);
    FBlock = std::move(block);
  }
  FBlockAt = -1;
  uint64_t live = 0;
  for (int64_t p = len; p >= start; --p) {
    live = LiveAt(p, live);
    if ((p - start) % FBlockLen == 0) FCheckpoints[static_cast<size_t>((p - start) / FBlockLen)] = live;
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
        if (PointLive(k + 1, p, LiveSet(p))) point = k + 1;
        else state = FProg.Tok(k).First;
      } else {
        // Past the last token only when "^" is the whole pattern.
        if (point == K) break;
        const TGrepProgram::TTok& t = FProg.Tok(point);
        ValidFrom[point] = static_cast<int32_t>(p);
        if (point == FProg.Last()) break;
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
        const int32_t to = FProg.Next(state);
        ++p;
        if (to >= 0) state = to;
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
