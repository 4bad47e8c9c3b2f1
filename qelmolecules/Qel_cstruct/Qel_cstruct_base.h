// The connection table's types and constants: atoms, atom lists and flags, coordinate units,
// search modes, the SD record's data items, rings and fragment kinds. Included by
// qelmolecules/Qel_cstruct.h and by the table's header.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_cstruct {

// Largest number of atoms of a table and of bonds of one atom.
inline constexpr int32_t MaxAtoms = 63;
inline constexpr int32_t MaxConn = 10;

// Slot k (1..10) of the interface is element k - 1. Used as neighbour list (atom
// numbers, 0 = free slot) and as the parallel list of bond orders (1 single, 2 double,
// 3 triple, 4 aromatic).
using BondListType = std::array<uint8_t, MaxConn>;

// One atom of a connection table; a value-initialised record is a cleared one.
struct CTElem {
  uint8_t AtNum = 0;      // atomic number, 0 = none
  uint16_t AtWeight = 0;  // mass number: wider than a byte, as mass numbers reach 257
  uint8_t AtFlag = 0;     // free mark of callers, the ring search and the fragment joins
  uint8_t Attrib = 0;     // attribute bits
  int8_t Charge = 0;      // formal charge
  BondListType ConnTo{};
  BondListType TypConn{};
  std::array<float, 3> Coords{};  // x, y, z
  // Display attributes: colour in bits 0 to 25, visual attribute in bits 28 to 30, bit 31
  // set = no colour of its own.
  int32_t AtDispAtb = INT32_MIN;
};

// A list of atom numbers; entry k (1..63) is AtList[k - 1].
struct AtListType {
  int32_t NrAtoms;
  std::array<int32_t, MaxAtoms> AtList;
};
// One byte per atom; atom k is element k - 1.
using AtFlagType = std::array<uint8_t, MaxAtoms>;

enum CoordUnitType { cuUnknown, cuPixel, cuNanoM, cuPicoM, cuAngstrom };
// Substructure-search modes, for callers.
enum SSSMode { smSkeleton, smAtoms, smBonds, smAtomAndBonds };

// One numeric data item of an SD record.
struct TPropRec {
  std::string ID;  // up to 15 characters
  double Par = 0;
};
// Entry k (1..20) is element k - 1.
using TProps = std::array<TPropRec, 20>;

// The data-item tags that the SD reader knows, in the order it tries them.
inline constexpr const char* SDPropTags[20] = {"MELTP", "BOILP", "DENSI", "REFRX", "LGKOC", "ACCOF", "WAALA",
                                               "WAALB", "WSOLU", "DHF0",  "DFF0",  "LOGKF", "ENTR0", "LOGHY",
                                               "DIPOL", "HEATV", "MOLVL", "RETIX", "CRITT", "POLAR"};

// ---- rings, fragment codes and functional groups ----

// Largest number of rings a ring list holds.
inline constexpr int32_t MaxRings = 100;

// One ring: its atoms in path order, atom k (1..RingSize) at AtList[k - 1].
struct RingType {
  uint8_t RingSize = 0;
  std::array<uint8_t, 64> AtList{};
};
// Rings 1..NrOfRings; ring k at RList[k - 1].
struct RingListType {
  int32_t NrOfRings = 0;
  std::array<RingType, MaxRings> RList{};
};

// Functional groups and bond kinds counted by TCTab::FragmentCount.
enum FrgType {
  NSglBnd,
  NCCSgl,
  NDblBnd,
  NCCDbl,
  NTrplBnd,
  NCCTrpl,
  NAroBnd,
  NBranch,
  XCnt,
  COOH,
  COO,
  NO2,
  AnyCO,
  AroCl,
  AroBr,
  AnyOH,
  PhOH,
  NH2,
  NHR,
  NR2,
  NCON,
  CN,
  CONR2,
  CHO,
  COX,
  AnySO,
  OCH3,
  NO,
  NNH2
};

// ---- substructure search ----

// The customary name of the search trace file (see TCTab::SetSearchTraceFile).
inline constexpr const char* SubStrucTraceName = "substrct.txt";

}  // namespace Qel_cstruct

QEL_API_END
