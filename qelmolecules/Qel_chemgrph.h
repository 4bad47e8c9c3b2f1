// Qel_chemgrph: the structure drawing control TChemGraph. It owns one connection table
// and draws it as a structure formula (single, double, triple and dashed aromatic bonds,
// element labels with their hydrogens and charges), fitted into the control inside a
// frame or into any box of a canvas; it reports the atom under the mouse pointer, finds
// the ring or chain next to a point and improves a drawing's layout by a random search.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/plat_controls/controls.h"
#include "qelmolecules/Qel_cstruct.h"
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

#include "qelmolecules/Qel_chemgrph/TChemGraph.h"

QEL_API_END
