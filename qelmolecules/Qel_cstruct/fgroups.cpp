// TCTab: fragment codes and their text form, functional group counts and atom templates.
#include <algorithm>
#include <array>

#include "qelmolecules/Qel_cdata.h"
#include "qelmolecules/Qel_cstruct.h"
#include "qelnumerics/Qel_math1.h"

namespace Qel_cstruct {

namespace {

// Elements of the fragment codes by index 1..14; 15 stands for any other ("RR").
constexpr std::array<uint8_t, 15> FragElements = {0, 1, 5, 6, 7, 8, 9, 14, 15, 16, 17, 33, 35, 50, 53};

// Gives the element's position in FragElements, 1 to 14. The search starts at index 1, so the
// leading 0 is never matched; element 0, or any element not in the table, gives -1.
int32_t FragIndex(uint8_t AtNum) {
  if (AtNum == 0) return -1;
  const auto it = std::find(FragElements.begin() + 1, FragElements.end(), AtNum);
  return it == FragElements.end() ? -1 : static_cast<int32_t>(it - FragElements.begin());
}

// Turns a four-bit index taken from a code back into a symbol: 0 is an empty slot, 15 gives "RR",
// and any other value is looked up in FragElements.
std::string FragSymbol(int32_t Index) {
  if (Index == 0) return "";
  if (Index == 15) return "RR";
  return Qel_cdata::CElemSymb(FragElements[static_cast<size_t>(Index)]);
}

constexpr int32_t DescriptorPlaces = 8;

constexpr uint8_t C = 6, N = 7, O = 8, S = 16, Cl = 17, Br = 35, I = 53;

}  // namespace

// Packs the atom and its neighbours into one integer. The atom's own index sits in the low four
// bits. Each neighbour takes six bits: its element index times 4, plus the bond order masked to
// two bits, so an aromatic order 4 is stored as 0. Returns -1 if the atom or any neighbour is
// outside the element table, and -2 for more than four neighbours.
int32_t TCTab::FragmentCode(int32_t AtIx, int32_t& NOuterBonds) const {
  NOuterBonds = 0;
  const int32_t self = FragIndex(GetAtNum(AtIx));
  if (self < 0) return -1;
  const int32_t n = GetNBonds(AtIx);
  std::array<int32_t, DescriptorPlaces> places{};
  int32_t result = 0;
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t other = GetConnTo(AtIx, k);
    // NOuterBonds counts each neighbour's bonds other than the one back to AtIx, and it is
    // complete even when the code comes back negative.
    NOuterBonds += GetNBonds(other) - 1;
    const int32_t index = FragIndex(GetAtNum(other));
    if (index < 0) {
      result = -1;
      continue;
    }
    // The places hold eight neighbours; an atom with more is refused below in any case.
    if (k <= DescriptorPlaces) places[static_cast<size_t>(k - 1)] = index * 4 + (GetTypConn(AtIx, k) & 3);
  }
  if (result == -1) return -1;
  // Sorting makes the code independent of the order of the neighbours in the bond list, so equal
  // surroundings give equal codes.
  Qel_math1::SortArray(std::span<int32_t>(places), false);
  if (n > 4) return -2;
  result = self;
  // Neighbour k starts at bit 6k-2. For a carbon (index 3) with one single bond to oxygen (index
  // 5): place 5*4+1 = 21, so the code is 3 + (21 << 4) = 339.
  for (int32_t k = 1; k <= n; ++k) result += places[static_cast<size_t>(k - 1)] << (6 * k - 2);
  return result;
}

// Reverses FragmentCode six bits at a time, low two bits for the bond and four for the element.
// 339 reads as "C", then bond bits 1 give '1' and element 5 gives "O", so the result is "C1O".
std::string FragmentStr(int32_t code) {
  if (code < 0) return "ERROR";
  static constexpr char BondChar[4] = {'4', '1', '2', '3'};
  std::string text = FragSymbol(code & 15);
  uint32_t rest = static_cast<uint32_t>(code) >> 4;
  // Stops at the first empty group; a real descriptor is never 0 because element indices start at
  // 1.
  for (int32_t k = 0; k < 4 && rest != 0; ++k) {
    text += BondChar[rest & 3];
    text += FragSymbol(static_cast<int32_t>((rest >> 2) & 15));
    rest >>= 6;
  }
  return text;
}

// Counts one structural feature over the valid atoms. Groups such as OH, NH2 or OCH3 are
// recognised by atoms with a single bond, not by hydrogen atoms.
int32_t TCTab::FragmentCount(FrgType FrgCode) const {
  auto el = [this](int32_t a) { return GetAtNum(a); };
  auto nb = [this](int32_t a) { return GetNBonds(a); };
  auto nbr = [this](int32_t a, int32_t k) { return static_cast<int32_t>(GetConnTo(a, k)); };
  auto ord = [this](int32_t a, int32_t k) { return GetTypConn(a, k); };
  // Bonds of atom a of the given order to atoms of element z (0: any element).
  auto bondsTo = [&](int32_t a, uint8_t order, uint8_t z) {
    int32_t count = 0;
    for (int32_t k = 1; k <= nb(a); ++k)
      if (ord(a, k) == order && (z == 0 || el(nbr(a, k)) == z)) ++count;
    return count;
  };
  auto hasAromatic = [&](int32_t a) { return bondsTo(a, 4, 0) > 0; };
  auto carbonyl = [&](int32_t a) { return el(a) == C && bondsTo(a, 2, O) > 0; };
  // Every bond of a is single, to no nitrogen and no carbonyl carbon.
  auto plainAmine = [&](int32_t a) {
    for (int32_t k = 1; k <= nb(a); ++k) {
      const int32_t other = nbr(a, k);
      if (ord(a, k) != 1 || el(other) == N || carbonyl(other)) return false;
    }
    return true;
  };

  int32_t count = 0;
  switch (FrgCode) {
    case NSglBnd:
    case NDblBnd:
    case NTrplBnd:
    case NAroBnd:
    case NCCSgl:
    case NCCDbl:
    case NCCTrpl: {
      const bool cc = FrgCode == NCCSgl || FrgCode == NCCDbl || FrgCode == NCCTrpl;
      const uint8_t order = (FrgCode == NSglBnd || FrgCode == NCCSgl)     ? 1
                            : (FrgCode == NDblBnd || FrgCode == NCCDbl)   ? 2
                            : (FrgCode == NTrplBnd || FrgCode == NCCTrpl) ? 3
                                                                          : 4;
      for (int32_t i = 1; i <= FNumValidAtoms; ++i) {
        if (cc && el(i) != C) continue;
        count += bondsTo(i, order, cc ? C : 0);
      }
      // Each bond is stored at both of its atoms and so was counted twice.
      return count / 2;
    }
    default:
      break;
  }
  for (int32_t i = 1; i <= FNumValidAtoms; ++i) {
    const uint8_t z = el(i);
    const int32_t n = nb(i);
    bool hit = false;
    switch (FrgCode) {
      case NBranch:
        hit = n > 2;
        break;
      case XCnt:
        hit = z == Cl || z == Br;
        break;
      case COOH:
      case COO:
        // Needs a carbon with three bonds, one a double bond to oxygen. COOH then wants a singly
        // bonded oxygen with no other bond, COO one bonded on further. Each carbon counts once at
        // most.
        if (z == C && n == 3 && bondsTo(i, 2, O) > 0) {
          for (int32_t k = 1; k <= n; ++k) {
            const int32_t o = nbr(i, k);
            if (ord(i, k) == 1 && el(o) == O && (FrgCode == COOH ? nb(o) == 1 : nb(o) > 1)) hit = true;
          }
        }
        break;
      case NO2:
        // The charge-separated form carries +1 on the nitrogen, as the readers store it.
        hit = z == N && n == 3 &&
              (bondsTo(i, 2, O) == 2 || (bondsTo(i, 2, O) == 1 && bondsTo(i, 1, O) == 1 && GetCharge(i) == 1));
        break;
      case AnyCO:
        hit = z == C && n <= 3 && bondsTo(i, 2, O) > 0;
        break;
      case AroCl:
      case AroBr:
        // Only the halogen's first neighbour is checked; it counts as aromatic if it has any bond
        // of order 4.
        hit = z == (FrgCode == AroCl ? Cl : Br) && n >= 1 && hasAromatic(nbr(i, 1));
        break;
      case AnyOH:
        hit = z == O && n == 1 && ord(i, 1) == 1;
        break;
      case PhOH:
        hit = z == O && n == 1 && ord(i, 1) == 1 && el(nbr(i, 1)) == C && hasAromatic(nbr(i, 1));
        break;
      case NH2:
        hit = z == N && n == 1 && plainAmine(i);
        break;
      case NHR:
        hit = z == N && n == 2 && plainAmine(i);
        break;
      case NR2:
        hit = z == N && n == 3 && plainAmine(i);
        break;
      case NCON:
        hit = z == C && n == 3 && bondsTo(i, 2, O) == 1 && bondsTo(i, 1, N) == 2;
        break;
      case CONR2:
        hit = z == C && n == 3 && bondsTo(i, 2, O) == 1 && bondsTo(i, 1, N) == 1;
        break;
      case CN:
        hit = z == C && n == 2 && bondsTo(i, 3, N) > 0;
        break;
      case CHO:
        // Needs a carbon with at most two bonds and a double bond to oxygen. A carbon whose first
        // two bonds are both double is left out.
        hit = z == C && n <= 2 && !(ord(i, 1) == 2 && ord(i, 2) == 2) && bondsTo(i, 2, O) > 0;
        break;
      case COX: {
        bool halide = false;
        for (int32_t k = 1; k <= n; ++k) {
          const uint8_t x = el(nbr(i, k));
          halide = halide || x == Cl || x == Br || x == I;
        }
        hit = z == C && n <= 3 && bondsTo(i, 2, O) > 0 && halide;
        break;
      }
      case AnySO:
        hit = z == S && n <= 3 && bondsTo(i, 2, O) > 0;
        break;
      case OCH3:
        hit = z == O && n == 2 &&
              ((el(nbr(i, 1)) == C && nb(nbr(i, 1)) == 1) || (el(nbr(i, 2)) == C && nb(nbr(i, 2)) == 1));
        break;
      case NO:
        hit = z == N && n == 2 && bondsTo(i, 2, O) > 0;
        break;
      case NNH2:
        // Counts directly instead of through hit: a nitrogen with two bonds adds 2 when both sides
        // are single bonds to terminal nitrogens.
        if (z == N && n == 2) {
          auto terminalN = [&](int32_t a) { return el(a) == N && nb(a) == 1 && ord(a, 1) < 3; };
          if (ord(i, 1) == 1 && terminalN(nbr(i, 2))) ++count;
          if (ord(i, 2) == 1 && terminalN(nbr(i, 1))) ++count;
        }
        break;
      default:
        break;
    }
    if (hit) ++count;
  }
  return count;
}

// An and Nb above 0 demand that element and that bond count, below 0 exclude -An or -Nb, and 0
// accepts any. Each nonzero TypB entry must be met by a distinct bond of the same order, and extra
// bonds are allowed: {2, 1} fits a carbon with orders 1, 2, 1 but not one with 1, 1, 1.
void TCTab::MatchAtomTemplate(int8_t An, int8_t Nb, const BondListType& TypB, AtListType& AtomsMatched) const {
  AtomsMatched.NrAtoms = 0;
  AtomsMatched.AtList.fill(0);
  for (int32_t i = 1; i <= FNumValidAtoms; ++i) {
    const int32_t z = GetAtNum(i);
    if (An > 0 && z != An) continue;
    if (An < 0 && z == -An) continue;
    const int32_t n = GetNBonds(i);
    if (Nb > 0 && n != Nb) continue;
    if (Nb < 0 && n == -Nb) continue;
    // Each entry of the template takes a bond of its own order, afresh for every atom.
    std::array<bool, MaxConn> taken{};
    bool fits = true;
    for (uint8_t wanted : TypB) {
      if (wanted == 0) continue;
      bool found = false;
      for (int32_t k = 1; k <= n && !found; ++k) {
        if (!taken[static_cast<size_t>(k - 1)] && GetTypConn(i, k) == wanted) {
          taken[static_cast<size_t>(k - 1)] = true;
          found = true;
        }
      }
      if (!found) {
        fits = false;
        break;
      }
    }
    // Atom numbers are stored in rising order, and NrAtoms ends as their count.
    if (fits) AtomsMatched.AtList[static_cast<size_t>(AtomsMatched.NrAtoms++)] = i;
  }
}

}  // namespace Qel_cstruct
