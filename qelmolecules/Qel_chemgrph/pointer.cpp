// TChemGraph: the atom under the pointer, the ring or chain next to a point, and the
// random search for a better layout.
#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <vector>

#include "platform/plat_random.h"
#include "qelmolecules/Qel_chemgrph.h"
#include "qelnumerics/Qel_math1.h"

namespace Qel_chemgrph {

using namespace plat;
using Qel_cstruct::AtListType;
using Qel_cstruct::RingListType;
using Qel_cstruct::RingType;
using Qel_cstruct::TCTab;

void TChemGraph::WndProc(TMessage& Message) {
  TGraphicControl::WndProc(Message);
  if (Message.Msg != WM_MOUSEMOVE) return;
  const double x = (GetXLParam(Message.LParam) - FTransForm[1]) / FTransForm[0];
  const double y = (GetYLParam(Message.LParam) - FTransForm[2]) / FTransForm[0];
  int32_t atom = 0;
  double dist = 0;
  FStructure->FindClosestAtom(x, y, 0, atom, dist);
  MoveOverStruct(atom, dist, KeysToShiftState(Message.WParam), x, y);
}

void TChemGraph::MoveOverStruct(int32_t ClosestAtom, double Dist, TShiftState Shift, double rMousePosX,
                                double rMousePosY) {
  if (OnMoveOverStruct) OnMoveOverStruct(this, ClosestAtom, Dist, Shift, rMousePosX, rMousePosY);
}

void TChemGraph::FindRingNextToCursor(float x, float y, RingType& Ring) {
  // 1. The six atoms nearest to the point.
  std::array<double, 6> dist;
  dist.fill(2e9);
  std::array<int32_t, 6> near{};
  const int32_t n = FStructure->NAtoms();
  for (int32_t i = 1; i <= n; ++i) {
    const double dx = FStructure->GetCoords(i, 1) - static_cast<double>(x);
    const double dy = FStructure->GetCoords(i, 2) - static_cast<double>(y);
    const int32_t place = Qel_math1::SortIntoArray(std::span<double>(dist), dx * dx + dy * dy, true, true);
    if (place >= 0) Qel_math1::InsertIntoArray(std::span<int32_t>(near), i, place);
  }

  // 2. The smallest rings through the nearest atom; one or none settles it.
  Ring = RingType{};
  RingListType rings;
  const int32_t found = FStructure->FindShortestRings(static_cast<uint16_t>(near[0]), rings);
  if (found < 2) {
    if (found == 1) Ring = rings.RList[0];
    return;
  }

  // 3. The rings through the six atoms, each once; the one whose atoms lie nearest.
  auto all = std::make_unique<RingListType>();
  for (int32_t slot : near) {
    if (slot == 0) continue;
    const int32_t k = FStructure->FindShortestRings(static_cast<uint16_t>(slot), rings);
    for (int32_t r = 0; r < k && all->NrOfRings < Qel_cstruct::MaxRings; ++r) {
      if (Qel_cstruct::RingInRingList(rings.RList[r], *all)) continue;
      all->RList[static_cast<size_t>(all->NrOfRings++)] = rings.RList[r];
    }
  }
  double best = 0;
  for (int32_t r = 0; r < all->NrOfRings; ++r) {
    const RingType& ring = all->RList[r];
    double score = 0;
    for (int32_t k = 0; k < ring.RingSize; ++k) {
      score += std::fabs(FStructure->GetCoords(ring.AtList[k], 1) - static_cast<double>(x)) +
               std::fabs(FStructure->GetCoords(ring.AtList[k], 2) - static_cast<double>(y));
    }
    if (r == 0 || score < best) {
      best = score;
      Ring = ring;
    }
  }
}

int32_t TChemGraph::FindChainNexttoCursor(float x, float y, AtListType& ChainAtoms) const {
  ChainAtoms.NrAtoms = 0;
  ChainAtoms.AtList.fill(0);
  const TCTab* t = FStructure;
  // 1. The start: the nearest atom of at most two bonds.
  int32_t start = 0;
  double best = 0;
  for (int32_t i = 1; i <= t->NAtoms(); ++i) {
    if (t->GetNBonds(i) > 2) continue;
    const double dx = t->GetCoords(i, 1) - static_cast<double>(x);
    const double dy = t->GetCoords(i, 2) - static_cast<double>(y);
    const double d = dx * dx + dy * dy;
    if (start == 0 || d < best) {
      start = i;
      best = d;
    }
  }
  if (start == 0) return 0;

  // 2. Walk both ways along two-bonded atoms; each walk ends after the first atom of
  // another bond count, or before coming back to an atom already listed (a ring).
  std::vector<int32_t> listed{start};
  auto walk = [&](int32_t first) {
    std::vector<int32_t> path;
    int32_t prev = start, cur = first;
    while (cur != 0 && std::find(listed.begin(), listed.end(), cur) == listed.end() &&
           listed.size() + path.size() < static_cast<size_t>(Qel_cstruct::MaxAtoms)) {
      path.push_back(cur);
      if (t->GetNBonds(cur) != 2) break;
      const int32_t a = t->GetConnTo(cur, 1), b = t->GetConnTo(cur, 2);
      const int32_t next = a != prev ? a : (b != prev ? b : 0);
      prev = cur;
      cur = next;
    }
    listed.insert(listed.end(), path.begin(), path.end());
    return path;
  };
  const std::vector<int32_t> one = t->GetNBonds(start) >= 1 ? walk(t->GetConnTo(start, 1)) : std::vector<int32_t>{};
  const std::vector<int32_t> two = t->GetNBonds(start) >= 2 ? walk(t->GetConnTo(start, 2)) : std::vector<int32_t>{};
  std::vector<int32_t> chain(one.rbegin(), one.rend());
  chain.push_back(start);
  chain.insert(chain.end(), two.begin(), two.end());

  // 3. From the left end to the right end.
  if (t->GetCoords(chain.back(), 1) < t->GetCoords(chain.front(), 1)) std::reverse(chain.begin(), chain.end());

  // 4. The list.
  ChainAtoms.NrAtoms = static_cast<int32_t>(chain.size());
  std::copy(chain.begin(), chain.end(), ChainAtoms.AtList.begin());
  return ChainAtoms.NrAtoms;
}

double TChemGraph::ShapeScore(double IdealDist) const {
  const TCTab* t = FStructure;
  const int32_t n = t->NAtoms();
  auto distance = [t](int32_t a, int32_t b) {
    const double dx = t->GetCoords(a, 1) - static_cast<double>(t->GetCoords(b, 1));
    const double dy = t->GetCoords(a, 2) - static_cast<double>(t->GetCoords(b, 2));
    const double dz = t->GetCoords(a, 3) - static_cast<double>(t->GetCoords(b, 3));
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  };
  const double angle = 1.732 * IdealDist;
  double score = 0;
  for (int32_t a = 1; a <= n; ++a) {
    for (int32_t b = a + 1; b <= n; ++b) {
      const double d = distance(a, b);
      if (t->CheckConnect(a, b) == 0) {
        score += d;
        continue;
      }
      score -= (d - IdealDist) * (d - IdealDist) / 2;
      // The neighbours of each end are pulled to the distance of a 120 degree angle.
      for (int32_t k = 1; k <= Qel_cstruct::MaxConn; ++k) {
        const int32_t c = t->GetConnTo(a, k);
        if (c != 0 && c != b) score -= (distance(b, c) - angle) * (distance(b, c) - angle) / 2;
      }
      for (int32_t k = 1; k <= Qel_cstruct::MaxConn; ++k) {
        const int32_t c = t->GetConnTo(b, k);
        if (c != 0 && c != a) score -= (distance(a, c) - angle) * (distance(a, c) - angle) / 2;
      }
    }
  }
  return score;
}

void TChemGraph::OptimizeMolShape(int32_t IdealDist) {
  if (IdealDist <= 0) return;
  // 1. The best layout so far and its score.
  auto kept = std::make_unique<TCTab>(nullptr);
  kept->CopyFrom(FStructure);
  double best = ShapeScore(IdealDist);

  // 2. Random moves, kept when the score does not fall.
  const int32_t n = FStructure->NAtoms();
  auto move = [this, n, IdealDist](double f) {
    const int32_t atom = Random(n) + 1;
    const int32_t dx = Random(2 * IdealDist) - IdealDist;
    const int32_t dy = Random(2 * IdealDist) - IdealDist;
    FStructure->SetCoords(atom, 1, static_cast<float>(FStructure->GetCoords(atom, 1) + dx * f));
    FStructure->SetCoords(atom, 2, static_cast<float>(FStructure->GetCoords(atom, 2) + dy * f));
  };
  for (int32_t i = 1; i <= 100 * n; ++i) {
    const double f = (110 - i) / 100.0;
    move(f);
    if (i % 2 == 0) move(f);
    const double score = ShapeScore(IdealDist);
    if (score >= best) {
      kept->CopyFrom(FStructure);
      best = score;
    } else {
      FStructure->CopyFrom(kept.get());
    }
  }
}

}  // namespace Qel_chemgrph
