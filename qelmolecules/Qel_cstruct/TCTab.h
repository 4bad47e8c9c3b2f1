// TCTab: one molecule as a connection table. Included by qelmolecules/Qel_cstruct.h.
//
// Atoms 1..NAtoms are the molecule and the entries above are cleared; an atom's bonds
// occupy its first slots; a bond is stored at both of its atoms with the same order
// (EnterConn and AddAtom enter one direction only, MakeSymmetricConnections completes).
#pragma once

#include <cstdint>
#include <string>

#include "platform/plat_classes.h"
#include "qelmolecules/Qel_cstruct/Qel_cstruct_base.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_cform {
struct TFormulaRec;
}
namespace plat {
struct TextFile;
class TStream;
}  // namespace plat

namespace Qel_cstruct {

class TCTab : public plat::TComponent {
 public:
  explicit TCTab(plat::TComponent* AOwner = nullptr);

  plat::String ClassName() const override { return "TCTab"; }

  plat::TNotifyEvent OnChange;

  // ---- properties ----
  std::string CASNr() const { return GetCASNr(); }
  const std::string& StrucName() const { return FStrucName; }
  void SetStrucName(const std::string& Value) { FStrucName = Value; }
  int32_t BinCASNr() const { return FCASNr; }
  void SetBinCASNr(int32_t Value) { FCASNr = Value; }
  int32_t NAtoms() const { return FNumValidAtoms; }
  // Written directly, without an event; kept within 0..63 so that no accessor reaches
  // past the entries.
  void SetNAtoms(int32_t Value);
  CoordUnitType CoordUnits() const { return FCoordUnit; }
  void SetCoordUnits(CoordUnitType Value) { FCoordUnit = Value; }

  uint8_t AtNum(int32_t AtIx) const { return GetAtNum(AtIx); }
  uint16_t AtWeight(int32_t AtIx) const { return GetAtWeight(AtIx); }
  uint8_t AtFlag(int32_t AtIx) const { return GetAtFlag(AtIx); }
  uint8_t AtAttrib(int32_t AtIx) const { return GetAttrib(AtIx); }
  void SetAtAttrib(int32_t AtIx, uint8_t Value) { SetAttrib(AtIx, Value); }
  int8_t AtCharge(int32_t AtIx) const { return GetCharge(AtIx); }
  void SetAtCharge(int32_t AtIx, int8_t Value) { SetCharge(AtIx, Value); }
  CTElem AtomEntries(int32_t AtIx) const { return GetAtomEntries(AtIx); }
  uint8_t AtConnTo(int32_t AtIx, int32_t ConnIx) const { return GetConnTo(AtIx, ConnIx); }
  void SetAtConnTo(int32_t AtIx, int32_t ConnIx, uint8_t Value) { SetConnTo(AtIx, ConnIx, Value); }
  uint8_t AtTypConn(int32_t AtIx, int32_t ConnIx) const { return GetTypConn(AtIx, ConnIx); }
  void SetAtTypConn(int32_t AtIx, int32_t ConnIx, uint8_t Value) { SetTypConn(AtIx, ConnIx, Value); }
  float AtCoords(int32_t AtIx, int32_t DimIx) const { return GetCoords(AtIx, DimIx); }
  void SetAtCoords(int32_t AtIx, int32_t DimIx, float Value) { SetCoords(AtIx, DimIx, Value); }
  int32_t NBonds(int32_t AtIx) const { return GetNBonds(AtIx); }

  // ---- accessors: getters give 0 (a cleared record) outside 1..NAtoms; setters ignore
  // such atoms (and slots outside 1..10, dimensions outside 1..3), else store and fire ----
  uint8_t GetAtNum(int32_t AtIx) const;
  // Also ignores 0 and values above 103.
  void SetAtNum(int32_t AtIx, uint8_t Value);
  uint16_t GetAtWeight(int32_t AtIx) const;
  void SetAtWeight(int32_t AtIx, uint16_t Value);
  uint8_t GetAtFlag(int32_t AtIx) const;
  void SetAtFlag(int32_t AtIx, uint8_t Value);
  uint8_t GetAttrib(int32_t AtIx) const;
  void SetAttrib(int32_t AtIx, uint8_t Value);
  int8_t GetCharge(int32_t AtIx) const;
  void SetCharge(int32_t AtIx, int8_t Value);
  uint8_t GetConnTo(int32_t AtIx, int32_t ConnIx) const;
  void SetConnTo(int32_t AtIx, int32_t ConnIx, uint8_t Value);
  uint8_t GetTypConn(int32_t AtIx, int32_t ConnIx) const;
  void SetTypConn(int32_t AtIx, int32_t ConnIx, uint8_t Value);
  float GetCoords(int32_t AtIx, int32_t DimIx) const;
  void SetCoords(int32_t AtIx, int32_t DimIx, float Value);
  CTElem GetAtomEntries(int32_t AtIx) const;
  void SetAtomEntries(int32_t AtIx, const CTElem& Value);

  // ---- queries ----
  // Non-empty neighbour slots of the atom; 0 outside 1..NAtoms.
  int32_t GetNBonds(int32_t AtIx) const;
  // The largest bond count; AtIx receives the first atom with it (kept when no bond exists).
  int32_t MaxNBonds(int32_t& AtIx) const;
  // Order of the bond At1 -> At2 as stored at At1 (the last slot wins); 0 when none.
  uint8_t CheckConnect(int32_t At1, int32_t At2) const;
  bool ContainsUnconnectedAtom() const;
  int32_t AtomCount(int32_t AtNum) const;
  bool CheckCASNr(int32_t CASNr) const;
  // FCASNr as "nnnn-nn-n" (0 gives "0-00-0").
  std::string GetCASNr() const;
  // Takes a well-formed number with a right check digit, keeps the old one otherwise;
  // fires in every case.
  void SetCASNr(const std::string& Value);

  // ---- editing ----
  // 0 atoms, no name, cuUnknown, CAS number 0, all entries cleared; fires.
  void Clear();
  // Attrib := 0 for every atom; no event.
  void ClearAttributes();
  // Enters the bond AtIx -> Connto in the first slot that is free or holds Connto; a full
  // list drops it. One direction; no event. Atom numbers outside 1..63 are ignored.
  void EnterConn(int32_t AtIx, int32_t Connto, uint8_t TypConn);
  // Sets (CType > 0) or removes (CType = 0) the bond in both directions; false for atoms
  // outside 1..NAtoms or when there was nothing to remove. No event.
  bool MakeConnection(int32_t At1, int32_t At2, uint8_t CType);
  // Enters every bond in the other direction too; where the two disagreed, both take the
  // order stored at the lower-numbered atom. No event.
  void MakeSymmetricConnections();
  // Appends the atom (its AtDispAtb stays cleared) and enters its bonds one way; false
  // when the table is full. Neighbours may be atoms still to come. No event.
  bool AddAtom(const CTElem& AtomRec);
  // Removes the atom, joining its former neighbours to one another; the last atom takes
  // its number. No event.
  void DeleteAtom(int32_t AtomNr);
  // Deletes every hydrogen atom.
  void RemoveHydrogen();
  // Copies everything but the display attributes; fires.
  void CopyFrom(const TCTab* CTabSource);
  // Difference bits (0 = equal): $0001 atom count, $0002 name (case-blind), $0004 units,
  // $0008 CAS number, $0010 atomic number, $0020 mass number, $0040 AtFlag, $0080 Attrib,
  // $0100 charge, $0200/$0400/$0800 x/y/z, $1000 neighbour slot, $2000 order slot.
  uint16_t CompareWith(const TCTab* CTabSource) const;
  // Fuses the fragment in at the atoms with equal non-zero AtFlag; the other fragment
  // atoms are appended. Does nothing when the appended atoms would not fit. No event.
  void JoinFragment(const TCTab* CTabSource);
  // Appends the fragment and bonds (single) every former atom with a non-zero AtFlag to
  // the appended atoms with the same flag. Nothing when the result would exceed 63 atoms.
  void LinkFragment(const TCTab* CtabSource);
  // The first atom from AtIx on with exactly one bond; 0 when none.
  int32_t FindNextEndAtom(int32_t AtIx) const;
  // Strips chains off until only ring systems and their links are left; returns the
  // number of atoms left (0 for a molecule without rings).
  int32_t StripfromChains();

  // ---- hydrogens, formula and geometry ----
  // Hydrogens on the atom, those bonded to it as atoms included. With v its valence (H 1,
  // B 3, C 4, N 3, O 2, F 1, Si 4, P 3, S 2, Cl 1, Ge 4, Br 1, I 1, others 0) and s the sum
  // of its bond orders (an aromatic bond counting 1, and 1 more for the atom having any):
  // where s < v, v - s + Charge + the hydrogen atoms bonded to it, so that a cation carries
  // more (ammonium's N 4, methylammonium's N 3) and an anion fewer (acetate's O- 0);
  // otherwise only the hydrogen atoms bonded to it, one more for a phosphorus whose orders
  // sum to 4, and -1 for the nitrogen of an isocyanide R-N#C (taking back the hydrogen its
  // end carbon was given). 0 for a hydrogen atom and outside 1..NAtoms.
  int32_t NrHAtoms(int32_t AtIx) const;
  // The sum of NrHAtoms over the atoms.
  int32_t CalcMissingH() const;
  // The formula in the order C, H, N, O, S, P, F, Cl, Br, I, then the others in order of
  // first appearance; isotopes (other AtWeight) are parts of their own. Hydrogen counts as
  // CalcMissingH does, with mass number 1, except a hydrogen atom of a mass number above 1
  // (deuterium, tritium): it is a part of its mass number, after ordinary hydrogen, and is
  // not counted again at its neighbour (heavy water D2O, CDCl3, CH3D). False, BForm
  // untouched, when more than 20 parts are needed; an empty table gives an empty formula.
  bool CalcMolecularFormula(Qel_cform::TFormulaRec& BForm) const;
  // Average molecular weight (mass numbers play no part).
  double CalcChemMolWeight() const;
  // True when any coordinate is not 0; writing false zeroes them all and fires, writing
  // true does nothing.
  bool CoordinatesPresent() const { return GetCoordsPresent(); }
  void SetCoordinatesPresent(bool Value) { SetCoordsPresent(Value); }
  bool GetCoordsPresent() const;
  void SetCoordsPresent(bool Value);
  // The mean coordinates; 0 for an empty table.
  void CalcMolCenter(double& spx, double& spy, double& spz) const;
  // The highest-numbered atom within the ranges of (x, y, z) in every dimension; -1 if none.
  int32_t FindAtomInBox(double x, double y, double z, double XRange, double YRange, double ZRange) const;
  // The nearest atom (the lowest-numbered of equally near ones) and its distance; 0 and
  // uc_MaxDouble for an empty table.
  void FindClosestAtom(double x, double y, double z, int32_t& ClosestAtom, double& Dist) const;
  // The x-y box and centre of the atoms; returns the mean bond length in the x-y plane (0
  // without bonds). With at most one atom: box 1..10000 x 1..7000, centre (5000, 3500), 0.
  double CalcMolExtents(double& MinX, double& MinY, double& MaxX, double& MaxY, double& CentX, double& CentY) const;
  // Replaces x, y, z of every atom by the (rounded) projections of its (x, y, 0) on the
  // principal axes of the x-y coordinates, largest spread first. Decomposes privately:
  // the eigen store of Qel_math2 is left as it is. No event.
  void RotateWithPCA();

  // ---- rings, attributes and functional groups (none fires; the ring searches clear
  // every AtFlag) ----
  // Bonds - atoms + connected parts: the number of independent rings.
  int32_t RingsInMolecule() const;
  // All distinct rings of the smallest size through the atom, in RingList (at most 100),
  // each from the atom along its path, in the order in which a depth-first walk trying
  // the slots in order closes them; returns their number (0 for an atom in no ring). The
  // work grows with the number of these rings, not with the paths through the ring
  // system. A bond of an atom to itself closes no ring.
  int32_t FindShortestRings(uint16_t AtomIx, RingListType& RingList);
  // The rings of the molecule (at most 100): each atom's shortest rings in atom order,
  // passing over an atom with at most two bonds that a listed ring holds already; where
  // those do not span the ring system (fewer independent rings than RingsInMolecule, as
  // on C60), the smallest rings independent of those already listed follow until they
  // do; last, the shortest rings of each atom passed over whose smallest ring is still
  // not listed, so that every atom's smallest ring size is among the rings through it.
  // A symmetric cage keeps every ring its atoms' shortest rings give, so the list may
  // hold more rings than RingsInMolecule (cubane 6, adamantane 4, bicyclo[2.2.2]octane
  // 3). Returns their number.
  int32_t FindSSSR(RingListType& RingList);
  // Sets every atom's Attrib: $01 chain, $40 terminal, $10 branch, $20 ring, $02 ring of
  // 3, 4 or above 6 atoms, $04 five-, $08 six-membered ring, $80 in more than one ring.
  // Returns the number of rings of FindSSSR.
  int32_t CalcAttributes();
  // The atom and its neighbours as a number (element index in bits 0-3, the neighbour
  // descriptors, largest first, in bits 4-9, 10-15, 16-21, 22-27); NOuterBonds gets the
  // neighbours' further bonds. -1 when the atom or a neighbour is no element of the
  // fragment table, -2 for more than four bonds.
  int32_t FragmentCode(int32_t AtIx, int32_t& NOuterBonds) const;
  // How often the group or bond kind occurs.
  int32_t FragmentCount(FrgType FrgCode) const;
  // The atoms, ascending, of element An (An < 0: of any element but -An; 0: any) with Nb
  // bonds (Nb < 0: any number but -Nb; 0: any) whose bonds cover the orders of TypB (each
  // non-zero entry taken by a bond of its own).
  void MatchAtomTemplate(int8_t An, int8_t Nb, const BondListType& TypB, AtListType& AtomsMatched) const;

  // ---- substructure search ----
  // True when CTabSmall's element counts do not exceed this table's.
  bool SumForContained(const TCTab* CTabSmall) const;
  // True when the pattern CTabSmall occurs in this table: every pattern atom on an atom of
  // its own with the same element, at least as many bonds and every Attrib bit of the
  // pattern atom, every pattern bond on a bond (of the same order with CompareBonds).
  // MatchedAtoms holds exactly the atoms of the match found (all 0 when none); it is left
  // as it was when the element counts, the ring counts or (with CompareBonds) the counts
  // of bonds of each order exclude a match beforehand.
  bool SearchSubStruc(const TCTab* CTabSmall, AtFlagType& MatchedAtoms, bool CompareBonds) const;
  // Trace of the search, off by default: appended line by line to the file at Path
  // (empty = none) and/or written to Stream (nullptr = none). A trace that cannot be
  // written is dropped without changing the search.
  const std::string& SearchTraceFile() const { return FTraceFile; }
  void SetSearchTraceFile(const std::string& Path) { FTraceFile = Path; }
  plat::TStream* SearchTraceStream() const { return FTraceStream; }
  void SetSearchTraceStream(plat::TStream* Stream) { FTraceStream = Stream; }

  // ---- readers (each replaces the content; true on success) ----
  // The MDL readers (connection table, molfile, SD record) keep no coordinate in the file's
  // units: each axis is shifted to start at 0, all three are scaled by one factor, the larger
  // of those that fit x into 800 and y into 600 (lowered where a coordinate would pass
  // 32767), and rounded to whole numbers; CoordUnits is cuUnknown. A hexane chain at x 0.25
  // .. 7.75 on one line reads back at x 0 .. 800, y and z 0; a single atom lies at (0, 0, 0);
  // a table that ends inside its bonds keeps every coordinate 0. The clear-text readers keep
  // the coordinates as read, with CoordUnits cuUnknown too.
  // MDL connection table from its counts line on.
  bool ReadFromMDLCTabFile(plat::TextFile& F);
  bool ReadFromMDLCTabStream(plat::TStream* InStream);
  // MDL molfile: three header lines (the first is the name), then the connection table
  // and its property lines up to "M  END", of which "M  CHG" (charges) and "M  ISO"
  // (mass numbers) supersede the atom block's values; a malformed one makes the result
  // false. The connection-table readers above stop after the bonds.
  bool ReadFromMDLMolFile(plat::TextFile& F);
  bool ReadFromMDLMolStream(plat::TStream* InStream);
  // One SD record up to and including its "$$$$" line, its property lines read as in a
  // molfile, with its numeric data items in Props and a CAS number item in CASNr.
  bool ReadFromMDLSDFile(plat::TextFile& F, TProps& Props);
  // Clear-text tables after the keyword "/CONTAB " or "/CTABG ".
  bool ReadFromClearTextFile(plat::TextFile& F);
  bool ReadFromClearTextFileCTABG(plat::TextFile& F);
  // The CONTAB body, read from just after its keyword.
  bool ReadConnTabBody(plat::TextFile& F);

 protected:
  // Fires OnChange with the table as sender.
  void Changed();

 private:
  class TLineSource;
  bool ValidAtom(int32_t AtIx) const { return AtIx >= 1 && AtIx <= FNumValidAtoms; }
  // A field of atom AtIx: 0 outside 1..NAtoms on reading; writing stores and fires, and
  // is ignored outside.
  template <typename T>
  T AtomField(int32_t AtIx, T CTElem::*Field) const {
    return ValidAtom(AtIx) ? FAtomEntries[static_cast<size_t>(AtIx - 1)].*Field : T{};
  }
  template <typename T>
  void SetAtomField(int32_t AtIx, T CTElem::*Field, T Value) {
    if (!ValidAtom(AtIx)) return;
    FAtomEntries[static_cast<size_t>(AtIx - 1)].*Field = Value;
    Changed();
  }
  // WithProperties: the property lines up to "M  END" follow the bonds (molfiles).
  QEL_HIDDEN bool ReadMDLCTab(TLineSource& Source, bool WithProperties);
  // Reads the property block up to "M  END" (or an SD record's data items or end): the
  // charges of "M  CHG" and the mass numbers of "M  ISO" lines replace those of the atom
  // block for every atom. False for a malformed line, which is left out.
  QEL_HIDDEN bool ReadMDLProperties(TLineSource& Source);
  QEL_HIDDEN bool ReadClearTextBody(plat::TextFile& F, bool CTabG);
  QEL_HIDDEN void RescaleCoords(const double (*Raw)[3]);
  // Brings a table left half-filled by a failed reader back to its invariants.
  QEL_HIDDEN void Repair();

  int32_t FNumValidAtoms = 0;
  std::string FStrucName;
  int32_t FCASNr = 0;
  CoordUnitType FCoordUnit = cuUnknown;
  std::array<CTElem, MaxAtoms> FAtomEntries{};

  // ---- ring search and substructure search internals ----
  class TSubStrucSearch;
  QEL_HIDDEN void ClearAtFlags();
  QEL_HIDDEN void TraceLine(const std::string& Line) const;
  std::string FTraceFile;
  plat::TStream* FTraceStream = nullptr;
};

}  // namespace Qel_cstruct

QEL_API_END
