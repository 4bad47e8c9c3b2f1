// TCTab: ring count, shortest rings, the ring set of the molecule and the atom attributes.
#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#include "qelmolecules/Qel_cstruct.h"

namespace Qel_cstruct {

namespace {

// True when a ring of the list holds every atom of Ring. With SameSize only a ring of Ring's
// size counts, that is one with the atoms of Ring and no others; without, a ring inside a
// larger one that has a bond across it is found too, as rings that complete the set may be.
bool ListHoldsRing(const RingType& Ring, const RingListType& RingList, bool SameSize) {
  const int32_t rings = std::clamp(RingList.NrOfRings, 0, MaxRings);
  const int32_t size = std::min<int32_t>(Ring.RingSize, 64);
  for (int32_t r = 0; r < rings; ++r) {
    const RingType& other = RingList.RList[r];
    if (SameSize && other.RingSize != Ring.RingSize) continue;
    const auto begin = other.AtList.begin(), end = begin + std::min<int32_t>(other.RingSize, 64);
    bool all = true;
    for (int32_t k = 0; k < size && all; ++k) all = std::find(begin, end, Ring.AtList[k]) != end;
    if (all) return true;
  }
  return false;
}

// The bits of an atom's Attrib that CalcAttributes sets.
constexpr uint8_t AtChain = 0x01, AtOtherRing = 0x02, AtRing5 = 0x04, AtRing6 = 0x08, AtBranch = 0x10, AtRing = 0x20,
                  AtTerminal = 0x40, AtManyRings = 0x80;

}  // namespace

bool RingInRingList(const RingType& Ring, const RingListType& RingList) { return ListHoldsRing(Ring, RingList, false); }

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

namespace {

// A short list of atom numbers.
struct TAtomList {
  int32_t Count = 0;
  std::array<uint8_t, MaxAtoms> At{};
  const uint8_t* begin() const { return At.data(); }
  const uint8_t* end() const { return At.data() + Count; }
  bool Holds(int32_t Atom) const { return std::find(begin(), end(), Atom) != end(); }
  void Add(int32_t Atom) { At[static_cast<size_t>(Count++)] = static_cast<uint8_t>(Atom); }
};

// The walk of FindShortestRings: from the start atom along simple paths of bonds, each
// atom's bonds taken slot by slot. A path closes to a ring where an atom beyond the
// start's first neighbour lists the start; that atom's bonds after the start's slot are
// not followed (the ring closed there is shorter than any ring through them). An atom's
// slots end at its first free slot; neighbours outside the molecule, the atom itself and
// a neighbour listed twice are passed over. The rings are those of the smallest size in
// the order in which a depth-first walk trying the slots in order closes them. The walk
// knows the smallest size beforehand and enters only paths from which a ring of that
// size can still close, so its work grows with the number of those rings, not with the
// number of paths through the ring system.
class TRingWalk {
 public:
  TRingWalk(const TCTab& T, int32_t Start) : FStart(Start), FAtoms(T.NAtoms()) {
    for (int32_t a = 1; a <= FAtoms; ++a) {
      bool pastStart = false;
      for (int32_t k = 1; k <= MaxConn; ++k) {
        const int32_t b = T.GetConnTo(a, k);
        if (b == 0) break;
        if (b == Start) {
          FCloses[a] = true;
          pastStart = true;
        } else if (b <= FAtoms && b != a && !FFirstSteps[a].Holds(b)) {
          FFirstSteps[a].Add(b);
          if (!pastStart) {
            FSteps[a].Add(b);
            FStepsInto[b].Add(a);
          }
        }
      }
    }
  }

  // The size of the smallest ring through the start; 0 when there is none.
  int32_t SmallestSize() {
    int32_t best = Far;
    FOnPath.fill(false);
    FOnPath[FStart] = true;
    for (const int32_t first : FFirstSteps[FStart]) {
      FOnPath[first] = true;
      const Distances dist = DistancesToClosure();
      for (const int32_t b : FFirstSteps[first]) best = std::min(best, 2 + dist[b]);
      FOnPath[first] = false;
    }
    return best >= Far ? 0 : best;
  }

  // All distinct rings of the smallest size, in walk order, up to the list's capacity.
  void Rings(RingListType& RingList) {
    FBest = SmallestSize();
    if (FBest == 0) return;
    FList = &RingList;
    FOnPath.fill(false);
    FOnPath[FStart] = true;
    FPath[0] = static_cast<uint8_t>(FStart);
    FLength = 1;
    for (const int32_t first : FFirstSteps[FStart]) Enter(first, FFirstSteps[first]);
  }

 private:
  static constexpr int32_t Far = 1000;
  using Distances = std::array<int32_t, MaxAtoms + 1>;

  // For each atom off the path, the fewest atoms from it to an atom that closes a ring,
  // both counted, along steps that avoid the path (Far: none).
  Distances DistancesToClosure() const {
    Distances dist;
    dist.fill(Far);
    TAtomList queue;
    for (int32_t a = 1; a <= FAtoms; ++a) {
      if (FCloses[a] && !FOnPath[a]) {
        dist[a] = 1;
        queue.Add(a);
      }
    }
    for (int32_t head = 0; head < queue.Count; ++head) {
      const int32_t b = queue.At[static_cast<size_t>(head)];
      for (const int32_t a : FStepsInto[b]) {
        if (FOnPath[a] || dist[a] != Far) continue;
        dist[a] = dist[b] + 1;
        queue.Add(a);
      }
    }
    return dist;
  }

  // Puts the atom on the path; follows those of Next from which a ring of the best size
  // can still close.
  void Enter(int32_t Atom, const TAtomList& Next) {
    if (FList->NrOfRings >= MaxRings) return;
    FPath[static_cast<size_t>(FLength++)] = static_cast<uint8_t>(Atom);
    FOnPath[Atom] = true;
    if (FLength == FBest) {
      Close();  // at this length only atoms that close a ring are entered
    } else {
      const Distances dist = DistancesToClosure();
      for (const int32_t b : Next) {
        if (!FOnPath[b] && FLength + dist[b] == FBest) Enter(b, FSteps[b]);
      }
    }
    FOnPath[Atom] = false;
    --FLength;
  }

  void Close() {
    RingType ring;
    ring.RingSize = static_cast<uint8_t>(FLength);
    std::copy(FPath.begin(), FPath.begin() + FLength, ring.AtList.begin());
    if (!RingInRingList(ring, *FList)) FList->RList[static_cast<size_t>(FList->NrOfRings++)] = ring;
  }

  const int32_t FStart;
  const int32_t FAtoms;
  // FFirstSteps: the atoms an atom steps to as the start's first neighbour (all but the
  // start); FSteps: those before the start's slot, for the atoms further along;
  // FStepsInto: FSteps reversed.
  std::array<TAtomList, MaxAtoms + 1> FFirstSteps, FSteps, FStepsInto;
  std::array<bool, MaxAtoms + 1> FCloses{};
  std::array<bool, MaxAtoms + 1> FOnPath{};
  std::array<uint8_t, MaxAtoms> FPath{};
  int32_t FLength = 0;
  int32_t FBest = 0;
  RingListType* FList = nullptr;
};

}  // namespace

int32_t TCTab::FindShortestRings(uint16_t AtomIx, RingListType& RingList) {
  RingList.NrOfRings = 0;
  ClearAtFlags();
  if (!ValidAtom(AtomIx)) return 0;
  TRingWalk(*this, AtomIx).Rings(RingList);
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

bool Holds(const RingType& Ring, int32_t Atom) {
  const auto begin = Ring.AtList.begin(), end = begin + Ring.RingSize;
  return std::find(begin, end, Atom) != end;
}

// True when a listed ring of the atom's smallest size passes through it, or when the atom
// lies in no ring.
bool SmallestRingListed(const TCTab& T, int32_t Atom, const RingListType& RingList) {
  const int32_t size = TRingWalk(T, Atom).SmallestSize();
  if (size == 0) return true;
  for (int32_t r = 0; r < RingList.NrOfRings; ++r) {
    const RingType& ring = RingList.RList[static_cast<size_t>(r)];
    if (ring.RingSize == size && Holds(ring, Atom)) return true;
  }
  return false;
}

}  // namespace

int32_t TCTab::FindSSSR(RingListType& RingList) {
  RingList.NrOfRings = 0;
  // An atom with at most two bonds on a ring already listed is passed over at first: its
  // smallest ring is mostly listed by then, or comes with the rings that complete the
  // set. Its own shortest rings follow at the end where that ring is still missing (a
  // ring of four whose other atoms all lie in rings of three).
  std::array<bool, MaxAtoms + 1> waits{};
  RingListType shortest;
  auto take = [&](int32_t Atom, bool Late) {
    const int32_t found = FindShortestRings(static_cast<uint16_t>(Atom), shortest);
    for (int32_t r = 0; r < found; ++r) {
      const RingType& ring = shortest.RList[r];
      if (ListHoldsRing(ring, RingList, Late)) continue;
      if (RingList.NrOfRings >= MaxRings) break;
      RingList.RList[static_cast<size_t>(RingList.NrOfRings++)] = ring;
      for (int32_t k = 0; k < ring.RingSize; ++k) {
        if (GetNBonds(ring.AtList[k]) <= 2) waits[ring.AtList[k]] = true;
      }
    }
  };
  for (int32_t i = 1; i <= FNumValidAtoms; ++i) {
    if (!waits[i]) take(i, false);
  }
  CompleteRingSet(*this, RingList);
  for (int32_t i = 1; i <= FNumValidAtoms && RingList.NrOfRings < MaxRings; ++i) {
    if (waits[i] && !SmallestRingListed(*this, i, RingList)) take(i, true);
  }
  return RingList.NrOfRings;
}

int32_t TCTab::CalcAttributes() {
  for (CTElem& atom : FAtomEntries) atom.Attrib = 0;
  RingListType rings;
  const int32_t count = FindSSSR(rings);
  for (int32_t r = 0; r < count; ++r) {
    const RingType& ring = rings.RList[r];
    const uint8_t size = ring.RingSize == 5 ? AtRing5 : ring.RingSize == 6 ? AtRing6 : AtOtherRing;
    const uint8_t code = AtRing | size;
    for (int32_t k = 0; k < ring.RingSize; ++k) {
      uint8_t& attrib = FAtomEntries[ring.AtList[k] - 1].Attrib;
      const bool inRing = (attrib & (AtRing | AtOtherRing | AtRing5 | AtRing6)) != 0;
      attrib = static_cast<uint8_t>(attrib | code | (inRing ? AtManyRings : 0));
    }
  }
  for (int32_t i = 1; i <= FNumValidAtoms; ++i) {
    uint8_t& attrib = FAtomEntries[i - 1].Attrib;
    const int32_t n = GetNBonds(i);
    if (attrib == 0) attrib = n == 1 ? AtTerminal | AtChain : AtChain;
    if (n > 2) attrib |= AtBranch;
  }
  return count;
}

}  // namespace Qel_cstruct
