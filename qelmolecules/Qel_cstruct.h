// Qel_cstruct: the connection table TCTab (up to 63 atoms, each with up to 10 bonds) with
// its editing operations and its readers of MDL connection tables, molfiles and SD
// records and of the clear-text CONTAB and CTABG formats; hydrogen counts, molecular
// formula and weight, coordinates and their principal axes; ring perception, atom
// attributes, fragment codes and functional groups; and the substructure search.
#pragma once

#include <cstdint>
#include <string>

#include "qelmolecules/Qel_cstruct/Qel_cstruct_base.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_cstruct {

// Every field 0, AtDispAtb $80000000.
void ClearCTElem(CTElem& Elem);

// True when every atom of Ring belongs to one and the same ring of RingList.
bool RingInRingList(const RingType& Ring, const RingListType& RingList);

// The text form of a fragment code of TCTab::FragmentCode: the atom's symbol, then for each
// neighbour its bond ("1", "2", "3", "4" aromatic) and symbol ("C2O1C1C"); "ERROR" for a
// negative code.
std::string FragmentStr(int32_t code);

}  // namespace Qel_cstruct

QEL_API_END

#include "qelmolecules/Qel_cstruct/TCTab.h"
