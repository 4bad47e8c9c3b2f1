// What the structure drawing control shares with the module: its display modes, the sides
// of its clip boundary and its pointer event. Included by qelmolecules/Qel_chemgrph.h and
// by the control's header.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/plat_controls/controls.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_chemgrph {

// Which atoms are labelled: dmSkeleton only atoms without bonds and charged atoms;
// dmHeteroOnly every atom that is not carbon, and charged or unbonded carbons;
// dmAllAtoms every atom; dmNumbers every atom by its number.
enum TCGDispMode { dmSkeleton, dmHeteroOnly, dmAllAtoms, dmNumbers };
// Index of ClipBoundary.
enum TDirection { diLeft, diTop, diRight, diBottom };

// The atom nearest to the pointer, its distance and the pointer in structure coordinates.
using TMoveOverStructEvent = std::function<void(plat::TObject* Sender, int32_t ClosestAtom, double Dist,
                                                plat::TShiftState Shift, double rMousePosX, double rMousePosY)>;

}  // namespace Qel_chemgrph

QEL_API_END
