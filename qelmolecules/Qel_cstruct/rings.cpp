// TCTab: ring count, shortest rings, the smallest set of smallest rings and the atom
// attributes.
#include <algorithm>
#include <array>
#include <vector>

#include "qelmolecules/Qel_cstruct.h"

namespace Qel_cstruct {

bool RingInRingList(const RingType& Ring, const RingListType& RingList) {
  const int32_t rings = std::clamp(RingList.NrOfRings, 0, MaxRings);
  const int32_t size = std::min<int32_t>(Ring.RingSize, 64);
  for (int32_t r = 0; r < rings; ++r) {
    const RingType& other = RingList.RList[r];
    const auto begin = other.AtList.begin(), end = begin + std::min<int32_t>(other.RingSize, 64);
    bool all = true;
    for (int32_t k = 0; k < size && all; ++k) all = std::find(begin, end, Ring.AtList[k]) != end;
    if (all) return true;
  }
  return false;
}

void TCTab::ClearAtFlags() {
  for (CTElem& atom : FAtomEntries) atom.AtFlag = 0;
}

int32_t TCTab::RingsInMolecule() const {
  int32_t ends = 0;
  for (int32_t i = 1; i <= FNumValidAtoms; ++i) ends += GetNBonds(i);
  // Connected parts, by labelling each atom with the part it was reached in.
  std::array<int32_t, MaxAtoms + 1> part{};
  int32_t parts = 0;
  std::vector<int32_t> stack;
  for (int32_t i = 1; i <= FNumValidAtoms; ++i) {
    if (part[i] != 0) continue;
    part[i] = ++parts;
    stack.assign(1, i);
    while (!stack.empty()) {
      const int32_t a = stack.back();
      stack.pop_back();
      for (int32_t k = 0; k < MaxConn; ++k) {
        const int32_t b = FAtomEntries[a - 1].ConnTo[k];
        if (ValidAtom(b) && part[b] == 0) {
          part[b] = parts;
          stack.push_back(b);
        }
      }
    }
  }
  return ends / 2 - FNumValidAtoms + parts;
}

int32_t TCTab::FindShortestRings(uint16_t AtomIx, RingListType& RingList) {
  RingList.NrOfRings = 0;
  ClearAtFlags();
  const int32_t start = AtomIx;
  if (!ValidAtom(start)) return 0;
  const int32_t nAtoms = FNumValidAtoms;
  auto neighbour = [this](int32_t a, int32_t k) -> int32_t { return FAtomEntries[a - 1].ConnTo[k]; };

  // For each first step f (a slot of the start atom): the bond distance from every atom
  // to the nearest other neighbour of the start, the start itself left out. A path that
  // cannot come back within the best ring size is not walked; this prunes only walks that
  // would find nothing, so the rings and their order are those of the full search.
  constexpr int32_t Far = 1000;
  std::array<std::array<int32_t, MaxAtoms + 1>, MaxConn> back;
  for (int32_t f = 0; f < MaxConn; ++f) {
    auto& dist = back[static_cast<size_t>(f)];
    dist.fill(Far);
    const int32_t first = neighbour(start, f);
    if (!ValidAtom(first)) continue;
    std::vector<int32_t> queue;
    for (int32_t k = 0; k < MaxConn; ++k) {
      const int32_t b = neighbour(start, k);
      if (b != first && ValidAtom(b) && dist[b] != 0) {
        dist[b] = 0;
        queue.push_back(b);
      }
    }
    for (size_t head = 0; head < queue.size(); ++head) {
      const int32_t a = queue[head];
      for (int32_t k = 0; k < MaxConn; ++k) {
        const int32_t b = neighbour(a, k);
        if (b == start || !ValidAtom(b) || dist[b] != Far) continue;
        dist[b] = dist[a] + 1;
        queue.push_back(b);
      }
    }
  }

  std::vector<int32_t> path;
  path.reserve(static_cast<size_t>(nAtoms));
  int32_t best = 64;
  int32_t firstStep = -1;  // the start's slot the current walk left by

  // Depth-first walk from the start; AtFlag marks the atoms on the path.
  auto visit = [&](auto&& self, int32_t c, int32_t p) -> void {
    path.push_back(c);
    bool closes = false;
    for (int32_t k = 0; k < MaxConn; ++k) {
      const int32_t b = neighbour(c, k);
      if (b != p && b != 0 && ValidAtom(b) && FAtomEntries[b - 1].AtFlag == 0 &&
          static_cast<int32_t>(path.size()) <= best) {
        if (c == start) firstStep = k;
        const int32_t len = static_cast<int32_t>(path.size());
        if (firstStep < 0 || back[static_cast<size_t>(firstStep)][b] + len + 1 <= best) {
          FAtomEntries[c - 1].AtFlag = 1;
          self(self, b, c);
        }
      }
      if (b == 0) break;
      if (b == start && b != p) {
        closes = true;
        break;
      }
    }
    if (closes) {
      const int32_t len = static_cast<int32_t>(path.size());
      RingType ring;
      ring.RingSize = static_cast<uint8_t>(len);
      std::copy(path.begin(), path.end(), ring.AtList.begin());
      if (len < best) {
        RingList.NrOfRings = 1;
        RingList.RList[0] = ring;
        best = len;
      } else if (len == best && RingList.NrOfRings < MaxRings && !RingInRingList(ring, RingList)) {
        RingList.RList[static_cast<size_t>(RingList.NrOfRings++)] = ring;
      }
    }
    path.pop_back();
    FAtomEntries[c - 1].AtFlag = 0;
  };
  visit(visit, start, 0);
  ClearAtFlags();
  return RingList.NrOfRings;
}

int32_t TCTab::FindSSSR(RingListType& RingList) {
  RingList.NrOfRings = 0;
  std::array<bool, MaxAtoms + 1> done{};
  RingListType shortest;
  for (int32_t i = 1; i <= FNumValidAtoms; ++i) {
    if (done[i]) continue;
    const int32_t found = FindShortestRings(static_cast<uint16_t>(i), shortest);
    for (int32_t r = 0; r < found; ++r) {
      const RingType& ring = shortest.RList[r];
      if (RingInRingList(ring, RingList)) continue;
      if (RingList.NrOfRings >= MaxRings) break;
      RingList.RList[static_cast<size_t>(RingList.NrOfRings++)] = ring;
      for (int32_t k = 0; k < ring.RingSize; ++k) {
        if (GetNBonds(ring.AtList[k]) <= 2) done[ring.AtList[k]] = true;
      }
    }
  }
  return RingList.NrOfRings;
}

int32_t TCTab::CalcAttributes() {
  for (CTElem& atom : FAtomEntries) atom.Attrib = 0;
  RingListType rings;
  const int32_t count = FindSSSR(rings);
  for (int32_t r = 0; r < count; ++r) {
    const RingType& ring = rings.RList[r];
    const uint8_t code = ring.RingSize == 5 ? 0x24 : ring.RingSize == 6 ? 0x28 : 0x22;
    for (int32_t k = 0; k < ring.RingSize; ++k) {
      uint8_t& attrib = FAtomEntries[ring.AtList[k] - 1].Attrib;
      attrib = (attrib & 0x2E) != 0 ? static_cast<uint8_t>(attrib | code | 0x80) : static_cast<uint8_t>(attrib | code);
    }
  }
  for (int32_t i = 1; i <= FNumValidAtoms; ++i) {
    uint8_t& attrib = FAtomEntries[i - 1].Attrib;
    const int32_t n = GetNBonds(i);
    if (attrib == 0) attrib = n == 1 ? 0x41 : 0x01;
    if (n > 2) attrib |= 0x10;
  }
  return count;
}

}  // namespace Qel_cstruct
