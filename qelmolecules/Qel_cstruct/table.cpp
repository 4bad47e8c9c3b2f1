// TCTab: storage, accessors, queries and the bond primitives.
#include <algorithm>

#include "qelcore/Qel_stringl.h"
#include "qelmolecules/Qel_cdata.h"
#include "qelmolecules/Qel_cstruct.h"

namespace Qel_cstruct {

void ClearCTElem(CTElem& Elem) { Elem = CTElem{}; }

TCTab::TCTab(plat::TComponent* AOwner) : plat::TComponent(AOwner) {}

// Only the per-slot setters, SetAtomEntries, SetCASNr and Clear call this; EnterConn,
// MakeConnection, AddAtom, ClearAttributes and Repair edit the table without notifying OnChange.
void TCTab::Changed() {
  if (OnChange) OnChange(this);
}

// Clamps the count to 0..MaxAtoms, so SetNAtoms(-3) gives 0. Entries past the new count keep their
// contents until Repair or Clear empties them.
void TCTab::SetNAtoms(int32_t Value) { FNumValidAtoms = std::clamp(Value, 0, MaxAtoms); }

// ---- accessors ----

uint8_t TCTab::GetAtNum(int32_t AtIx) const { return AtomField(AtIx, &CTElem::AtNum); }

void TCTab::SetAtNum(int32_t AtIx, uint8_t Value) {
  // An atomic number of 0 or above Qel_cdata::MaxAtomicNumber is ignored, and the atom keeps its
  // old element.
  if (Value == 0 || Value > Qel_cdata::MaxAtomicNumber) return;
  SetAtomField(AtIx, &CTElem::AtNum, Value);
}

uint16_t TCTab::GetAtWeight(int32_t AtIx) const { return AtomField(AtIx, &CTElem::AtWeight); }

void TCTab::SetAtWeight(int32_t AtIx, uint16_t Value) { SetAtomField(AtIx, &CTElem::AtWeight, Value); }

uint8_t TCTab::GetAtFlag(int32_t AtIx) const { return AtomField(AtIx, &CTElem::AtFlag); }

void TCTab::SetAtFlag(int32_t AtIx, uint8_t Value) { SetAtomField(AtIx, &CTElem::AtFlag, Value); }

uint8_t TCTab::GetAttrib(int32_t AtIx) const { return AtomField(AtIx, &CTElem::Attrib); }

void TCTab::SetAttrib(int32_t AtIx, uint8_t Value) { SetAtomField(AtIx, &CTElem::Attrib, Value); }

int8_t TCTab::GetCharge(int32_t AtIx) const { return AtomField(AtIx, &CTElem::Charge); }

void TCTab::SetCharge(int32_t AtIx, int8_t Value) { SetAtomField(AtIx, &CTElem::Charge, Value); }

namespace {
bool ValidSlot(int32_t ConnIx) { return ConnIx >= 1 && ConnIx <= MaxConn; }
bool ValidDim(int32_t DimIx) { return DimIx >= 1 && DimIx <= 3; }
}  // namespace

// An out-of-range atom or slot reads as 0, which is also the mark of an empty slot, so callers see
// it as no neighbour.
uint8_t TCTab::GetConnTo(int32_t AtIx, int32_t ConnIx) const {
  return ValidAtom(AtIx) && ValidSlot(ConnIx) ? FAtomEntries[AtIx - 1].ConnTo[ConnIx - 1] : 0;
}

void TCTab::SetConnTo(int32_t AtIx, int32_t ConnIx, uint8_t Value) {
  if (!ValidAtom(AtIx) || !ValidSlot(ConnIx)) return;
  FAtomEntries[AtIx - 1].ConnTo[ConnIx - 1] = Value;
  Changed();
}

uint8_t TCTab::GetTypConn(int32_t AtIx, int32_t ConnIx) const {
  return ValidAtom(AtIx) && ValidSlot(ConnIx) ? FAtomEntries[AtIx - 1].TypConn[ConnIx - 1] : 0;
}

void TCTab::SetTypConn(int32_t AtIx, int32_t ConnIx, uint8_t Value) {
  if (!ValidAtom(AtIx) || !ValidSlot(ConnIx)) return;
  FAtomEntries[AtIx - 1].TypConn[ConnIx - 1] = Value;
  Changed();
}

float TCTab::GetCoords(int32_t AtIx, int32_t DimIx) const {
  return ValidAtom(AtIx) && ValidDim(DimIx) ? FAtomEntries[AtIx - 1].Coords[DimIx - 1] : 0.0f;
}

void TCTab::SetCoords(int32_t AtIx, int32_t DimIx, float Value) {
  if (!ValidAtom(AtIx) || !ValidDim(DimIx)) return;
  FAtomEntries[AtIx - 1].Coords[DimIx - 1] = Value;
  Changed();
}

// An invalid index yields a default CTElem rather than failing.
CTElem TCTab::GetAtomEntries(int32_t AtIx) const { return ValidAtom(AtIx) ? FAtomEntries[AtIx - 1] : CTElem{}; }

void TCTab::SetAtomEntries(int32_t AtIx, const CTElem& Value) {
  if (!ValidAtom(AtIx)) return;
  FAtomEntries[AtIx - 1] = Value;
  Changed();
}

// ---- queries ----

int32_t TCTab::GetNBonds(int32_t AtIx) const {
  // Counts every non-zero slot, wherever it sits in the list.
  if (!ValidAtom(AtIx)) return 0;
  const BondListType& conn = FAtomEntries[AtIx - 1].ConnTo;
  return static_cast<int32_t>(std::count_if(conn.begin(), conn.end(), [](uint8_t n) { return n != 0; }));
}

// Ties keep the lowest index because the test is strict. For bond counts 2, 3, 3 it returns 3 with
// AtIx 2. AtIx is written only when some atom has a bond, so on an empty or bondless table it is
// left untouched and 0 is returned.
int32_t TCTab::MaxNBonds(int32_t& AtIx) const {
  int32_t best = 0;
  for (int32_t i = 1; i <= FNumValidAtoms; ++i) {
    const int32_t n = GetNBonds(i);
    if (n > best) {
      best = n;
      AtIx = i;
    }
  }
  return best;
}

// Reads only the first GetNBonds(At1) slots, so it relies on the list being packed from the front,
// as RemoveNeighbour and Repair leave it. A result of 0 means no bond.
uint8_t TCTab::CheckConnect(int32_t At1, int32_t At2) const {
  uint8_t order = 0;
  const int32_t n = GetNBonds(At1);
  for (int32_t k = 0; k < n; ++k) {
    if (FAtomEntries[At1 - 1].ConnTo[k] == At2) order = FAtomEntries[At1 - 1].TypConn[k];
  }
  return order;
}

// An empty table has no atoms to test and gives false.
bool TCTab::ContainsUnconnectedAtom() const {
  for (int32_t i = 1; i <= FNumValidAtoms; ++i) {
    if (GetNBonds(i) == 0) return true;
  }
  return false;
}

// Only the first FNumValidAtoms entries are counted.
int32_t TCTab::AtomCount(int32_t AtNum) const {
  return static_cast<int32_t>(std::count_if(FAtomEntries.begin(), FAtomEntries.begin() + FNumValidAtoms,
                                            [AtNum](const CTElem& e) { return e.AtNum == AtNum; }));
}

bool TCTab::CheckCASNr(int32_t CASNr) const { return Qel_cdata::CheckCASNr(CASNr); }

std::string TCTab::GetCASNr() const { return Qel_cdata::FormatCASNr(FCASNr); }

void TCTab::SetCASNr(const std::string& Value) {
  int32_t number = 0;
  // If the text does not convert, FCASNr keeps its old value, yet Changed still fires.
  if (Qel_cdata::ConvertStrToCASNr(Qel_stringl::StripLTBlanks(Value), number)) FCASNr = number;
  Changed();
}

// ---- bond primitives ----

void TCTab::Clear() {
  FNumValidAtoms = 0;
  FStrucName.clear();
  FCoordUnit = cuUnknown;
  FCASNr = 0;
  FAtomEntries.fill(CTElem{});
  Changed();
}

void TCTab::ClearAttributes() {
  for (int32_t i = 0; i < FNumValidAtoms; ++i) FAtomEntries[i].Attrib = 0;
}

// Works on any of the MaxAtoms entries, not just valid ones, and fills only one side of the bond.
// It scans slots in order: an existing entry for Connto only has its order replaced, otherwise the
// first empty slot takes it. With ConnTo {3,5,0,…}, EnterConn(a,7,1) writes the third slot. A full
// list drops the bond silently.
void TCTab::EnterConn(int32_t AtIx, int32_t Connto, uint8_t TypConn) {
  if (AtIx < 1 || Connto < 1 || AtIx > MaxAtoms || Connto > MaxAtoms) return;
  CTElem& atom = FAtomEntries[AtIx - 1];
  for (int32_t k = 0; k < MaxConn; ++k) {
    if (atom.ConnTo[k] == Connto) {
      atom.TypConn[k] = TypConn;
      return;
    }
    if (atom.ConnTo[k] == 0) {
      atom.ConnTo[k] = static_cast<uint8_t>(Connto);
      atom.TypConn[k] = TypConn;
      return;
    }
  }
}

namespace {

// Empties the slot holding Other and closes the list up; true when there was one.
bool RemoveNeighbour(CTElem& Atom, int32_t Other) {
  for (int32_t k = 0; k < MaxConn; ++k) {
    if (Atom.ConnTo[k] != Other) continue;
    for (int32_t j = k; j < MaxConn - 1; ++j) {
      Atom.ConnTo[j] = Atom.ConnTo[j + 1];
      Atom.TypConn[j] = Atom.TypConn[j + 1];
    }
    Atom.ConnTo[MaxConn - 1] = 0;
    Atom.TypConn[MaxConn - 1] = 0;
    return true;
  }
  return false;
}

}  // namespace

// A non-zero CType adds or re-orders the bond on both sides and reports true even if a full list
// took nothing. A zero CType removes the bond and reports whether either side held it.
bool TCTab::MakeConnection(int32_t At1, int32_t At2, uint8_t CType) {
  if (!ValidAtom(At1) || !ValidAtom(At2)) return false;
  if (CType != 0) {
    EnterConn(At1, At2, CType);
    EnterConn(At2, At1, CType);
    return true;
  }
  const bool removed1 = RemoveNeighbour(FAtomEntries[At1 - 1], At2);
  const bool removed2 = RemoveNeighbour(FAtomEntries[At2 - 1], At1);
  return removed1 || removed2;
}

// When the two sides disagree on order, the atom visited first wins. If atom 2 lists 5 with order
// 1 and atom 5 lists 2 with order 2, visiting 2 sets 5's entry to 1, and visiting 5 then copies
// that 1 back.
void TCTab::MakeSymmetricConnections() {
  for (int32_t i = 1; i <= FNumValidAtoms; ++i) {
    for (int32_t k = 0; k < MaxConn; ++k) {
      const int32_t n = FAtomEntries[i - 1].ConnTo[k];
      // A neighbour beyond the molecule would write into a cleared entry.
      if (n != 0 && n <= FNumValidAtoms) EnterConn(n, i, FAtomEntries[i - 1].TypConn[k]);
    }
  }
}

// Returns false once MaxAtoms atoms exist. The bonds are entered only on the new atom's side,
// through EnterConn, so duplicate neighbours merge.
bool TCTab::AddAtom(const CTElem& AtomRec) {
  if (FNumValidAtoms >= MaxAtoms) return false;
  ++FNumValidAtoms;
  CTElem& atom = FAtomEntries[FNumValidAtoms - 1];
  atom.AtNum = AtomRec.AtNum;
  atom.AtWeight = AtomRec.AtWeight;
  atom.AtFlag = AtomRec.AtFlag;
  atom.Attrib = AtomRec.Attrib;
  atom.Charge = AtomRec.Charge;
  atom.Coords = AtomRec.Coords;
  for (int32_t k = 0; k < MaxConn; ++k) {
    if (AtomRec.ConnTo[k] != 0) EnterConn(FNumValidAtoms, AtomRec.ConnTo[k], AtomRec.TypConn[k]);
  }
  return true;
}

// Each step depends on the previous one. Out-of-range and self references must be gone before
// MakeSymmetricConnections indexes the neighbours. Only after the back entries are added can
// one-sided bonds be found and dropped, and then each list is packed.
void TCTab::Repair() {
  const int32_t n = FNumValidAtoms;
  // Entries past the atom count are emptied so no stale atom remains.
  for (int32_t i = n; i < MaxAtoms; ++i) FAtomEntries[i] = CTElem{};
  // Drop references to atoms that do not exist and to the atom itself.
  for (int32_t i = 1; i <= n; ++i) {
    CTElem& atom = FAtomEntries[i - 1];
    for (int32_t k = 0; k < MaxConn; ++k) {
      if (atom.ConnTo[k] > n || atom.ConnTo[k] == i) {
        atom.ConnTo[k] = 0;
        atom.TypConn[k] = 0;
      }
    }
  }
  MakeSymmetricConnections();
  // What a full list could not take back is dropped on both sides; then close the gaps.
  for (int32_t i = 1; i <= n; ++i) {
    CTElem& atom = FAtomEntries[i - 1];
    for (int32_t k = 0; k < MaxConn; ++k) {
      const int32_t other = atom.ConnTo[k];
      if (other == 0) continue;
      const BondListType& back = FAtomEntries[other - 1].ConnTo;
      if (std::find(back.begin(), back.end(), i) == back.end()) {
        atom.ConnTo[k] = 0;
        atom.TypConn[k] = 0;
      }
    }
    // Slides the kept slots to the front in their order, so CheckConnect can rely on a packed
    // list.
    int32_t to = 0;
    for (int32_t k = 0; k < MaxConn; ++k) {
      if (atom.ConnTo[k] == 0) continue;
      atom.ConnTo[to] = atom.ConnTo[k];
      atom.TypConn[to] = atom.TypConn[k];
      ++to;
    }
    for (; to < MaxConn; ++to) atom.ConnTo[to] = atom.TypConn[to] = 0;
  }
}

}  // namespace Qel_cstruct
