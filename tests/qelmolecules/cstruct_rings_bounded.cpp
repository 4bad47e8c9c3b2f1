// Ring perception on dense ring systems: bounded time, every atom's smallest ring listed,
// rings that span the ring system, and each atom's shortest rings in the order of a plain
// depth-first walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <ctime>
#include <cstdint>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "qelmolecules/Qel_cstruct.h"

using namespace Qel_cstruct;

namespace {

using Bonds = std::vector<std::pair<int, int>>;

// All-carbon table with single bonds, entered in the order given.
void Carbons(TCTab& t, int atoms, const Bonds& bonds) {
  t.Clear();
  CTElem e;
  e.AtNum = 6;
  for (int i = 0; i < atoms; ++i) t.AddAtom(e);
  for (auto [a, b] : bonds) t.MakeConnection(a, b, 1);
}

// The neighbours of every atom, slot by slot.
using Adjacency = std::vector<std::vector<int>>;

Adjacency Neighbours(const TCTab& t) {
  Adjacency n(static_cast<size_t>(t.NAtoms()) + 1);
  for (int a = 1; a <= t.NAtoms(); ++a) {
    for (int k = 1; k <= t.NBonds(a); ++k) n[a].push_back(t.AtConnTo(a, k));
  }
  return n;
}

std::vector<int> AtomsOf(const RingType& r) {
  return std::vector<int>(r.AtList.begin(), r.AtList.begin() + r.RingSize);
}

bool Contains(const RingType& r, int a) {
  const auto atoms = AtomsOf(r);
  return std::find(atoms.begin(), atoms.end(), a) != atoms.end();
}

// The size of the smallest ring through each atom (0: none), by breadth-first search from
// each neighbour back to the atom without the bond between them.
std::vector<int> SmallestRings(const Adjacency& n) {
  std::vector<int> smallest(n.size());
  for (size_t a = 1; a < n.size(); ++a) {
    for (int first : n[a]) {
      std::vector<int> dist(n.size(), -1);
      std::vector<int> queue{first};
      dist[first] = 0;
      for (size_t head = 0; head < queue.size(); ++head) {
        const int x = queue[head];
        for (int y : n[x]) {
          if (y == static_cast<int>(a)) {
            if (x != first && (smallest[a] == 0 || dist[x] + 2 < smallest[a])) smallest[a] = dist[x] + 2;
          } else if (dist[y] < 0) {
            dist[y] = dist[x] + 1;
            queue.push_back(y);
          }
        }
      }
    }
  }
  return smallest;
}

// Bonds - atoms + connected parts, counted by union-find.
int CycleRank(const Adjacency& n) {
  std::vector<int> parent(n.size());
  std::iota(parent.begin(), parent.end(), 0);
  auto root = [&](int x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  };
  int bonds = 0, parts = static_cast<int>(n.size()) - 1;
  for (int a = 1; a < static_cast<int>(n.size()); ++a) {
    for (int b : n[a]) {
      if (b < a) continue;
      ++bonds;
      if (root(a) != root(b)) parent[root(a)] = root(b), --parts;
    }
  }
  return bonds - static_cast<int>(n.size()) + 1 + parts;
}

// Rank over GF(2) of the rings as sets of bonds.
int RankOfRings(const RingListType& rings) {
  using Row = std::bitset<MaxAtoms * MaxConn / 2>;
  std::map<std::pair<int, int>, size_t> bondIndex;
  std::vector<Row> rows;
  for (int r = 0; r < rings.NrOfRings; ++r) {
    const RingType& ring = rings.RList[r];
    Row row;
    for (int k = 0; k < ring.RingSize; ++k) {
      const int a = ring.AtList[k], b = ring.AtList[(k + 1) % ring.RingSize];
      row.flip(bondIndex.try_emplace({std::min(a, b), std::max(a, b)}, bondIndex.size()).first->second);
    }
    rows.push_back(row);
  }
  int rank = 0;
  for (size_t col = 0; col < bondIndex.size(); ++col) {
    auto pivot = std::find_if(rows.begin() + rank, rows.end(), [col](const Row& row) { return row[col]; });
    if (pivot == rows.end()) continue;
    std::swap(*pivot, rows[static_cast<size_t>(rank)]);
    for (size_t r = 0; r < rows.size(); ++r) {
      if (r != static_cast<size_t>(rank) && rows[r][col]) rows[r] ^= rows[static_cast<size_t>(rank)];
    }
    ++rank;
  }
  return rank;
}

// What every ring set must be: simple rings along bonds, spanning the ring systems, with
// each atom's smallest ring among the rings through it.
void ExpectSoundRingSet(const TCTab& t, const RingListType& rings, const std::string& what) {
  const Adjacency n = Neighbours(t);
  for (int r = 0; r < rings.NrOfRings; ++r) {
    const RingType& ring = rings.RList[r];
    const auto atoms = AtomsOf(ring);
    ASSERT_GE(ring.RingSize, 3) << what << " ring " << r;
    EXPECT_EQ(std::set<int>(atoms.begin(), atoms.end()).size(), atoms.size()) << what << " ring " << r;
    for (int k = 0; k < ring.RingSize; ++k) {
      EXPECT_NE(t.CheckConnect(atoms[k], atoms[(k + 1) % atoms.size()]), 0) << what << " ring " << r;
    }
  }
  const int rank = CycleRank(n);
  EXPECT_EQ(t.RingsInMolecule(), rank) << what;
  if (rings.NrOfRings < MaxRings) {
    EXPECT_EQ(RankOfRings(rings), rank) << what;
  }
  const std::vector<int> smallestRing = SmallestRings(n);
  for (int a = 1; a <= t.NAtoms(); ++a) {
    const int smallest = smallestRing[a];
    bool listed = smallest == 0;
    for (int r = 0; r < rings.NrOfRings && !listed; ++r) {
      listed = rings.RList[r].RingSize == smallest && Contains(rings.RList[r], a);
    }
    EXPECT_TRUE(listed || rings.NrOfRings == MaxRings) << what << ": atom " << a << "'s ring of " << smallest;
  }
}

// The shortest rings through the atom as a plain depth-first walk finds them: every
// simple path from the atom, slots in order, that comes back to it; the smallest, each
// set of atoms once, in the order they close.
std::vector<std::vector<int>> WalkedRings(const Adjacency& n, int start) {
  std::vector<std::vector<int>> found;
  std::vector<int> path{start};
  size_t best = SIZE_MAX;
  auto walk = [&](auto&& self, int c) -> void {
    for (int b : n[c]) {
      if (b == start && path.size() == 2) continue;  // back along the first bond
      if (b == start) {
        found.push_back(path);
        best = std::min(best, path.size());
        return;  // the slots after the start's lead to larger rings only
      }
      if (path.size() >= best || std::find(path.begin(), path.end(), b) != path.end()) continue;
      path.push_back(b);
      self(self, b);
      path.pop_back();
    }
  };
  walk(walk, start);
  std::vector<std::vector<int>> rings;
  std::set<std::set<int>> seen;
  for (const auto& r : found) {
    if (r.size() == best && seen.insert(std::set<int>(r.begin(), r.end())).second) rings.push_back(r);
  }
  return rings;
}

// The processor time of this thread, in seconds: a busy machine delays a call but does not
// add to it.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double SecondsSince(double t0) { return ThreadSeconds() - t0; }

// Generous: the calls take milliseconds of processor time; the bound catches a search
// whose paths explode.
constexpr double Quick = 2.0;

}  // namespace

TEST(RingsBounded, DenseRingSystemOf59Atoms) {
  // 59 atoms and 92 bonds that took the depth-first ring search many seconds.
  const Bonds bonds = {
      {2, 1},   {3, 2},   {4, 1},   {5, 4},   {6, 1},   {7, 3},   {8, 6},   {9, 2},   {10, 8},  {11, 4},  {12, 6},
      {13, 5},  {14, 5},  {15, 4},  {16, 5},  {17, 2},  {18, 9},  {19, 3},  {20, 14}, {21, 1},  {22, 15}, {23, 20},
      {24, 8},  {26, 8},  {27, 3},  {28, 12}, {29, 13}, {30, 28}, {31, 18}, {32, 31}, {33, 17}, {34, 7},  {35, 7},
      {36, 25}, {37, 21}, {38, 33}, {39, 29}, {40, 23}, {41, 40}, {42, 14}, {43, 17}, {44, 32}, {46, 32}, {47, 18},
      {48, 27}, {49, 41}, {51, 41}, {52, 21}, {53, 32}, {54, 40}, {55, 16}, {56, 29}, {57, 41}, {58, 37}, {59, 28},
      {9, 46},  {58, 47}, {47, 59}, {30, 15}, {37, 22}, {51, 7},  {30, 54}, {36, 12}, {19, 35}, {55, 6},  {49, 46},
      {44, 57}, {44, 58}, {37, 24}, {35, 34}, {48, 49}, {56, 17}, {23, 38}, {36, 11}, {26, 31}, {53, 33}, {59, 44},
      {29, 43}, {33, 21}, {20, 25}, {40, 30}, {27, 13}, {13, 45}, {25, 48}, {28, 45}, {48, 14}, {31, 56}, {22, 24},
      {46, 58}, {12, 16}, {23, 49}, {20, 54}};
  ASSERT_EQ(bonds.size(), 92u);
  TCTab t;
  Carbons(t, 59, bonds);
  ASSERT_EQ(t.RingsInMolecule(), 35);  // atom 50 has no bond: two parts

  auto t0 = ThreadSeconds();
  RingListType rings;
  const int n = t.FindSSSR(rings);
  EXPECT_LT(SecondsSince(t0), Quick);
  EXPECT_EQ(n, rings.NrOfRings);
  EXPECT_GE(n, 35);
  ExpectSoundRingSet(t, rings, "59 atoms");

  t0 = ThreadSeconds();
  EXPECT_EQ(t.CalcAttributes(), n);
  EXPECT_LT(SecondsSince(t0), Quick);
  const std::vector<int> smallestRing = SmallestRings(Neighbours(t));
  for (int a = 1; a <= 59; ++a) {
    const int smallest = smallestRing[a];
    const int size = smallest == 0 ? 0x01 : smallest == 5 ? 0x24 : smallest == 6 ? 0x28 : 0x22;
    EXPECT_EQ(t.GetAttrib(a) & size, size) << a;
    t0 = ThreadSeconds();
    EXPECT_EQ(t.FindShortestRings(static_cast<uint16_t>(a), rings), rings.NrOfRings);
    EXPECT_LT(SecondsSince(t0), Quick) << a;
    for (int r = 0; r < rings.NrOfRings; ++r) {
      EXPECT_EQ(rings.RList[r].RingSize, smallest) << a;
      EXPECT_EQ(rings.RList[r].AtList[0], a);
    }
  }
}

TEST(RingsBounded, AtomWithAMillionShortestRings) {
  // Atom 1 closes a chain of twenty rings of four (atoms 2, 5, 8, ..., 62 join them):
  // its shortest rings have 42 atoms, and there are 2^20 of them.
  Bonds bonds{{1, 2}, {1, 62}};
  for (int x = 2; x < 62; x += 3) {
    for (int side : {x + 1, x + 2}) bonds.insert(bonds.end(), {{x, side}, {side, x + 3}});
  }
  TCTab t;
  Carbons(t, 62, bonds);
  auto t0 = ThreadSeconds();
  RingListType rings;
  ASSERT_EQ(t.FindShortestRings(1, rings), MaxRings);
  EXPECT_LT(SecondsSince(t0), Quick);
  std::set<std::vector<int>> distinct;
  for (int r = 0; r < MaxRings; ++r) {
    EXPECT_EQ(rings.RList[r].RingSize, 42);
    distinct.insert(AtomsOf(rings.RList[r]));
  }
  EXPECT_EQ(distinct.size(), static_cast<size_t>(MaxRings));
  t0 = ThreadSeconds();
  EXPECT_EQ(t.CalcAttributes(), MaxRings);
  EXPECT_LT(SecondsSince(t0), Quick);
}

TEST(RingsBounded, AtomWhoseSmallestRingNoOtherAtomLists) {
  // Atom 5 (bonds to 1 and 7) lies in two rings of four; every other atom's shortest
  // rings have three or five atoms, and the first five rings list atom 5 already.
  TCTab t;
  Carbons(t, 7, {{1, 3}, {1, 4}, {1, 5}, {1, 6}, {2, 3}, {2, 7}, {4, 6}, {4, 7}, {5, 7}, {6, 7}});
  RingListType rings;
  ASSERT_EQ(t.FindShortestRings(5, rings), 2);
  EXPECT_EQ(AtomsOf(rings.RList[0]), (std::vector<int>{5, 1, 4, 7}));
  EXPECT_EQ(AtomsOf(rings.RList[1]), (std::vector<int>{5, 1, 6, 7}));

  const int n = t.FindSSSR(rings);
  ASSERT_EQ(n, 7);
  std::vector<int> sizes;
  for (int r = 0; r < n; ++r) sizes.push_back(rings.RList[r].RingSize);
  EXPECT_EQ(sizes, (std::vector<int>{3, 5, 5, 5, 3, 4, 4}));  // atom 5's rings last
  EXPECT_EQ(AtomsOf(rings.RList[5]), (std::vector<int>{5, 1, 4, 7}));
  ExpectSoundRingSet(t, rings, "7 atoms");

  t.CalcAttributes();
  EXPECT_EQ(t.GetAttrib(5), 0x80 | 0x20 | 0x04 | 0x02);
}

TEST(RingsBounded, RandomGraphsUpTo63Atoms) {
  // Random tables of up to 63 atoms with at most four bonds each: a random forest plus
  // random further bonds, from sparse to as dense as four bonds allow.
  int checkedWalks = 0;
  for (unsigned seed : {11u, 12u, 13u}) {
    std::mt19937 rng(seed);
    for (int g = 0; g < 40; ++g) {
      const int atoms = 3 + static_cast<int>(rng() % 61);
      Bonds bonds;
      std::vector<int> degree(static_cast<size_t>(atoms) + 1);
      std::set<std::pair<int, int>> have;
      auto add = [&](int a, int b) {
        if (a == b || degree[a] >= 4 || degree[b] >= 4 || !have.insert({std::min(a, b), std::max(a, b)}).second) return;
        bonds.push_back({a, b});
        ++degree[a], ++degree[b];
      };
      for (int a = 2; a <= atoms; ++a) {
        if (rng() % 10 != 0) add(a, 1 + static_cast<int>(rng() % (a - 1)));
      }
      const int extra = static_cast<int>(rng() % (atoms + 1));
      for (int k = 0; k < 8 * extra && static_cast<int>(bonds.size()) < atoms - 1 + extra; ++k) {
        add(1 + static_cast<int>(rng() % atoms), 1 + static_cast<int>(rng() % atoms));
      }
      std::shuffle(bonds.begin(), bonds.end(), rng);
      TCTab t;
      Carbons(t, atoms, bonds);
      const std::string what = "seed " + std::to_string(seed) + " graph " + std::to_string(g);

      auto t0 = ThreadSeconds();
      RingListType rings;
      t.FindSSSR(rings);
      EXPECT_LT(SecondsSince(t0), Quick) << what;
      ExpectSoundRingSet(t, rings, what);
      for (int i = 1; i <= atoms; ++i) EXPECT_EQ(t.GetAtFlag(i), 0) << what;

      // Each atom's shortest rings: quick, all of its smallest size, and on small tables
      // the very rings, in the very order, of the plain walk.
      const Adjacency n = Neighbours(t);
      const std::vector<int> smallestRing = SmallestRings(n);
      for (int a = 1; a <= atoms; ++a) {
        t0 = ThreadSeconds();
        const int found = t.FindShortestRings(static_cast<uint16_t>(a), rings);
        EXPECT_LT(SecondsSince(t0), Quick) << what << " atom " << a;
        const int smallest = smallestRing[a];
        EXPECT_EQ(found > 0, smallest > 0) << what << " atom " << a;
        for (int r = 0; r < found; ++r) EXPECT_EQ(rings.RList[r].RingSize, smallest) << what << " atom " << a;
        if (atoms <= 16) {
          std::vector<std::vector<int>> got;
          for (int r = 0; r < found; ++r) got.push_back(AtomsOf(rings.RList[r]));
          EXPECT_EQ(got, WalkedRings(n, a)) << what << " atom " << a;
          ++checkedWalks;
        }
      }
    }
  }
  EXPECT_GT(checkedWalks, 50);
}

TEST(RingsBounded, BondOfAnAtomToItselfClosesNoRing) {
  // A triangle 1-2-3 with atom 4 on atom 3, and a bond from one atom to itself.
  for (int self = 1; self <= 4; ++self) {
    TCTab t;
    Carbons(t, 4, {{1, 2}, {2, 3}, {3, 1}, {3, 4}});
    t.MakeConnection(self, self, 1);
    RingListType rings;
    for (int a = 1; a <= 3; ++a) {
      ASSERT_EQ(t.FindShortestRings(static_cast<uint16_t>(a), rings), 1) << self;
      EXPECT_EQ(rings.RList[0].RingSize, 3) << self;
    }
    EXPECT_EQ(t.FindShortestRings(4, rings), 0) << self;
    ASSERT_EQ(t.FindSSSR(rings), 1) << self;
    EXPECT_EQ(rings.RList[0].RingSize, 3) << self;
  }
}
