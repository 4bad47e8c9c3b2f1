// TCTab: deleting atoms, copies, comparison and the joining of fragments.
#include <algorithm>
#include <array>
#include <memory>

#include "platform/plat_sysutils.h"
#include "qelmolecules/Qel_cstruct.h"

namespace Qel_cstruct {

void TCTab::DeleteAtom(int32_t AtomNr) {
  if (!ValidAtom(AtomNr)) return;
  const CTElem gone = FAtomEntries[AtomNr - 1];
  std::array<BondListType, MaxAtoms> before;
  for (int32_t i = 0; i < MaxAtoms; ++i) before[i] = FAtomEntries[i].ConnTo;
  auto holds = [](const BondListType& Conn, int32_t Nb) {
    return std::find(Conn.begin(), Conn.end(), Nb) != Conn.end();
  };
  // 1. Every neighbour of the deleted atom takes over the deleted atom's other bonds.
  for (int32_t i = 1; i <= FNumValidAtoms; ++i) {
    CTElem& atom = FAtomEntries[i - 1];
    for (int32_t k = 0; k < MaxConn; ++k) {
      if (atom.ConnTo[k] != AtomNr) continue;
      atom.ConnTo[k] = 0;
      atom.TypConn[k] = 0;
      for (int32_t g = 0; g < MaxConn; ++g) {
        const uint8_t other = gone.ConnTo[g];
        if (other == 0 || other == i) continue;
        // A full list cannot take the bond: it is left out.
        auto freeSlot = std::find(atom.ConnTo.begin(), atom.ConnTo.end(), 0);
        if (freeSlot == atom.ConnTo.end()) break;
        *freeSlot = other;
        atom.TypConn[freeSlot - atom.ConnTo.begin()] = gone.TypConn[g];
      }
    }
  }
  // A new bond that one end had no room for is taken back at the other end, so that
  // every bond stays stored at both atoms.
  for (int32_t i = 1; i <= FNumValidAtoms; ++i) {
    CTElem& atom = FAtomEntries[i - 1];
    for (int32_t k = 0; k < MaxConn; ++k) {
      const int32_t other = atom.ConnTo[k];
      if (other == 0 || other == AtomNr || other > FNumValidAtoms || holds(before[i - 1], other)) continue;
      if (!holds(FAtomEntries[other - 1].ConnTo, i)) atom.ConnTo[k] = atom.TypConn[k] = 0;
    }
  }
  // 2., 3. The last atom takes the freed number.
  const int32_t last = FNumValidAtoms;
  FAtomEntries[AtomNr - 1] = FAtomEntries[last - 1];
  --FNumValidAtoms;
  for (int32_t i = 1; i <= FNumValidAtoms; ++i) {
    for (uint8_t& n : FAtomEntries[i - 1].ConnTo) {
      if (n == last) n = static_cast<uint8_t>(AtomNr);
    }
  }
  FAtomEntries[last - 1] = CTElem{};
  // 4. Drop repeated neighbours and close the gaps, keeping the order of the rest.
  for (int32_t i = 1; i <= FNumValidAtoms; ++i) {
    CTElem& atom = FAtomEntries[i - 1];
    int32_t to = 0;
    for (int32_t k = 0; k < MaxConn; ++k) {
      const uint8_t n = atom.ConnTo[k];
      if (n == 0 || std::find(atom.ConnTo.begin(), atom.ConnTo.begin() + to, n) != atom.ConnTo.begin() + to) {
        continue;
      }
      atom.ConnTo[to] = n;
      atom.TypConn[to] = atom.TypConn[k];
      ++to;
    }
    for (; to < MaxConn; ++to) atom.ConnTo[to] = atom.TypConn[to] = 0;
  }
}

void TCTab::RemoveHydrogen() {
  int32_t i = 1;
  while (i <= FNumValidAtoms) {
    if (FAtomEntries[i - 1].AtNum == 1) {
      DeleteAtom(i);  // the last atom moved into i: look at i again
    } else {
      ++i;
    }
  }
}

void TCTab::CopyFrom(const TCTab* CTabSource) {
  if (CTabSource == nullptr || CTabSource == this) return;
  FNumValidAtoms = CTabSource->FNumValidAtoms;
  FStrucName = CTabSource->FStrucName;
  FCoordUnit = CTabSource->FCoordUnit;
  FCASNr = CTabSource->FCASNr;
  for (int32_t i = 0; i < MaxAtoms; ++i) {
    const int32_t dispAtb = FAtomEntries[i].AtDispAtb;
    FAtomEntries[i] = CTabSource->FAtomEntries[i];
    FAtomEntries[i].AtDispAtb = dispAtb;
  }
  Changed();
}

uint16_t TCTab::CompareWith(const TCTab* CTabSource) const {
  if (CTabSource == nullptr) return 0;
  uint16_t diff = 0;
  if (FNumValidAtoms != CTabSource->FNumValidAtoms) diff |= 0x0001;
  if (!plat::SameText(FStrucName, CTabSource->FStrucName)) diff |= 0x0002;
  if (FCoordUnit != CTabSource->FCoordUnit) diff |= 0x0004;
  if (FCASNr != CTabSource->FCASNr) diff |= 0x0008;
  for (int32_t i = 1; i <= MaxAtoms; ++i) {
    const CTElem a = GetAtomEntries(i);
    const CTElem b = CTabSource->GetAtomEntries(i);
    if (a.AtNum != b.AtNum) diff |= 0x0010;
    if (a.AtWeight != b.AtWeight) diff |= 0x0020;
    if (a.AtFlag != b.AtFlag) diff |= 0x0040;
    if (a.Attrib != b.Attrib) diff |= 0x0080;
    if (a.Charge != b.Charge) diff |= 0x0100;
    for (int32_t d = 0; d < 3; ++d) {
      if (a.Coords[d] != b.Coords[d]) diff |= static_cast<uint16_t>(0x0200 << d);
    }
    if (a.ConnTo != b.ConnTo) diff |= 0x1000;
    if (a.TypConn != b.TypConn) diff |= 0x2000;
  }
  return diff;
}

void TCTab::JoinFragment(const TCTab* CTabSource) {
  if (CTabSource == nullptr) return;
  // 1. A private copy: the source may be this very table.
  const int32_t fragAtoms = CTabSource->FNumValidAtoms;
  std::array<CTElem, MaxAtoms> frag = CTabSource->FAtomEntries;
  // 2. The number of each fragment atom in this table. A flag that no atom here carries
  // makes the atom a new one.
  std::array<int32_t, MaxAtoms + 1> number{};
  int32_t next = FNumValidAtoms;
  for (int32_t f = 1; f <= fragAtoms; ++f) {
    int32_t target = 0;
    if (frag[f - 1].AtFlag != 0) {
      for (int32_t i = 1; i <= FNumValidAtoms; ++i) {
        if (FAtomEntries[i - 1].AtFlag == frag[f - 1].AtFlag) target = i;
      }
    }
    number[f] = target != 0 ? target : ++next;
  }
  // Appended atoms that would not fit would leave bonds to atoms that do not exist.
  if (next > MaxAtoms) return;
  // 3. Renumber the copy's bonds.
  for (int32_t f = 0; f < fragAtoms; ++f) {
    for (int32_t k = 0; k < MaxConn; ++k) {
      uint8_t& n = frag[f].ConnTo[k];
      if (n > fragAtoms) {
        n = 0;
        frag[f].TypConn[k] = 0;
      } else if (n != 0) {
        n = static_cast<uint8_t>(number[n]);
      }
    }
  }
  // 4. Append the new atoms, merge the shared ones.
  for (int32_t f = 1; f <= fragAtoms; ++f) {
    const CTElem& atom = frag[f - 1];
    if (number[f] > FNumValidAtoms) {
      AddAtom(atom);
      continue;
    }
    CTElem& here = FAtomEntries[number[f] - 1];
    here.AtNum = atom.AtNum;
    here.AtWeight = atom.AtWeight;
    here.Charge = atom.Charge;
    for (int32_t k = 0; k < MaxConn; ++k) {
      if (atom.ConnTo[k] != 0) EnterConn(number[f], atom.ConnTo[k], atom.TypConn[k]);
    }
  }
}

void TCTab::LinkFragment(const TCTab* CtabSource) {
  if (CtabSource == nullptr) return;
  const int32_t former = FNumValidAtoms;
  const int32_t fragAtoms = CtabSource->FNumValidAtoms;
  if (former + fragAtoms > MaxAtoms) return;
  const std::array<CTElem, MaxAtoms> frag = CtabSource->FAtomEntries;  // the source may be this table
  for (int32_t f = 0; f < fragAtoms; ++f) {
    CTElem atom = frag[f];
    for (uint8_t& n : atom.ConnTo) {
      if (n != 0) n = static_cast<uint8_t>(n + former);
    }
    AddAtom(atom);
  }
  for (int32_t i = 1; i <= former; ++i) {
    const uint8_t flag = FAtomEntries[i - 1].AtFlag;
    if (flag == 0) continue;
    for (int32_t j = former + 1; j <= FNumValidAtoms; ++j) {
      if (FAtomEntries[j - 1].AtFlag == flag) MakeConnection(i, j, 1);
    }
  }
}

int32_t TCTab::FindNextEndAtom(int32_t AtIx) const {
  for (int32_t i = std::max(AtIx, 1); i <= FNumValidAtoms; ++i) {
    if (GetNBonds(i) == 1) return i;
  }
  return 0;
}

int32_t TCTab::StripfromChains() {
  bool deleted = true;
  while (deleted) {
    deleted = false;
    for (int32_t i = 1; i <= FNumValidAtoms; ++i) {
      if (GetNBonds(i) == 1) {
        DeleteAtom(i);
        deleted = true;
      }
    }
  }
  if (FNumValidAtoms == 1) {
    FNumValidAtoms = 0;
    FAtomEntries[0] = CTElem{};
  }
  return FNumValidAtoms;
}

}  // namespace Qel_cstruct
