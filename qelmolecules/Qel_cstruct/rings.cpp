// TCTab: ring count, shortest rings, the ring set of the molecule and the atom attributes.
#include <algorithm>
#include <array>
#include <bit>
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

namespace {

// The bonds of a table numbered 0, 1, ...: a bond counts when either atom lists the other.
class TBondIndex {
 public:
  explicit TBondIndex(const TCTab& T) {
    for (auto& row : FIndex) row.fill(-1);
    for (int32_t a = 1; a <= T.NAtoms(); ++a) {
      for (int32_t k = 1; k <= MaxConn; ++k) {
        const int32_t b = T.GetConnTo(a, k);
        if (b < 1 || b > T.NAtoms() || b == a || FIndex[a][b] >= 0) continue;
        FIndex[a][b] = FIndex[b][a] = FCount++;
      }
    }
  }
  int32_t Count() const { return FCount; }
  int32_t operator()(int32_t A, int32_t B) const { return FIndex[A][B]; }

 private:
  std::array<std::array<int16_t, MaxAtoms + 1>, MaxAtoms + 1> FIndex;
  int32_t FCount = 0;
};

// A ring as the set of its bonds, one bit per bond.
using TBondSet = std::vector<uint64_t>;

TBondSet BondsOfRing(const RingType& Ring, const TBondIndex& Bonds) {
  TBondSet set(static_cast<size_t>(Bonds.Count() + 63) / 64, 0);
  const int32_t size = std::min<int32_t>(Ring.RingSize, 64);
  for (int32_t k = 0; k < size; ++k) {
    const int32_t bond = Bonds(Ring.AtList[k], Ring.AtList[(k + 1) % size]);
    if (bond >= 0) set[static_cast<size_t>(bond) / 64] ^= uint64_t{1} << (bond % 64);
  }
  return set;
}

// Independent rings over GF(2): a ring is independent of the others when no sum of them
// (bonds taken modulo 2) gives its bond set.
class TRingBasis {
 public:
  // Keeps the bond set when it is independent of those kept; true then.
  bool Add(TBondSet Set) {
    for (const auto& [pivot, row] : FRows) {
      if ((Set[pivot / 64] >> (pivot % 64)) & 1) {
        for (size_t w = 0; w < Set.size(); ++w) Set[w] ^= row[w];
      }
    }
    for (size_t w = 0; w < Set.size(); ++w) {
      if (Set[w] != 0) {
        FRows.emplace_back(w * 64 + static_cast<size_t>(std::countr_zero(Set[w])), std::move(Set));
        return true;
      }
    }
    return false;
  }
  int32_t Rank() const { return static_cast<int32_t>(FRows.size()); }

 private:
  std::vector<std::pair<size_t, TBondSet>> FRows;  // reduced rows with their lowest bit
};

// Rings that together span the ring system: from every atom, the ring that each bond
// outside its breadth-first tree closes (up from the bond's ends to their lowest common
// ancestor). The rings of one tree span the atom's part already; the other trees add
// shorter alternatives. In the order found: roots ascending, bonds by atom and slot.
std::vector<RingType> SpanningRings(const TCTab& T, const TBondIndex& Bonds) {
  const int32_t n = T.NAtoms();
  std::vector<RingType> rings;
  std::array<int32_t, MaxAtoms + 1> parent;
  std::array<int32_t, MaxAtoms + 1> depth;
  std::vector<int32_t> queue;
  for (int32_t root = 1; root <= n; ++root) {
    parent.fill(0);
    depth.fill(-1);
    depth[root] = 0;
    queue.assign(1, root);
    for (size_t head = 0; head < queue.size(); ++head) {
      const int32_t a = queue[head];
      for (int32_t b = 1; b <= n; ++b) {
        if (Bonds(a, b) < 0 || depth[b] >= 0) continue;
        depth[b] = depth[a] + 1;
        parent[b] = a;
        queue.push_back(b);
      }
    }
    for (const int32_t x : queue) {
      for (int32_t y = x + 1; y <= n; ++y) {
        if (Bonds(x, y) < 0 || depth[y] < 0 || parent[x] == y || parent[y] == x) continue;
        // x's side from the common ancestor down to x, then y's side back up.
        std::vector<int32_t> down, up;
        int32_t u = x, v = y;
        while (depth[u] > depth[v]) down.push_back(u), u = parent[u];
        while (depth[v] > depth[u]) up.push_back(v), v = parent[v];
        while (u != v) down.push_back(u), up.push_back(v), u = parent[u], v = parent[v];
        RingType ring;
        ring.RingSize = static_cast<uint8_t>(down.size() + up.size() + 1);
        size_t k = 0;
        ring.AtList[k++] = static_cast<uint8_t>(u);
        for (auto it = down.rbegin(); it != down.rend(); ++it) ring.AtList[k++] = static_cast<uint8_t>(*it);
        for (const int32_t a : up) ring.AtList[k++] = static_cast<uint8_t>(a);
        rings.push_back(ring);
      }
    }
  }
  std::stable_sort(rings.begin(), rings.end(),
                   [](const RingType& a, const RingType& b) { return a.RingSize < b.RingSize; });
  return rings;
}

// Each atom's shortest rings miss rings of a cage whose atoms all lie in smaller rings
// (the six-membered faces of C60). Where the rings listed do not span the ring system,
// the smallest rings independent of them are appended until they do.
void CompleteRingSet(const TCTab& T, RingListType& RingList) {
  const int32_t wanted = T.RingsInMolecule();
  const TBondIndex bonds(T);
  TRingBasis basis;
  for (int32_t r = 0; r < RingList.NrOfRings; ++r) basis.Add(BondsOfRing(RingList.RList[r], bonds));
  if (basis.Rank() >= wanted) return;
  for (const RingType& ring : SpanningRings(T, bonds)) {
    if (basis.Rank() >= wanted || RingList.NrOfRings >= MaxRings) break;
    if (basis.Add(BondsOfRing(ring, bonds))) RingList.RList[static_cast<size_t>(RingList.NrOfRings++)] = ring;
  }
}

}  // namespace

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
  CompleteRingSet(*this, RingList);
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
