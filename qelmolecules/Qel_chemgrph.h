// Qel_chemgrph: the structure drawing control TChemGraph. It owns one connection table
// and draws it as a structure formula (single, double, triple and dashed aromatic bonds,
// element labels with their hydrogens and charges), fitted into the control inside a
// frame or into any box of a canvas; it reports the atom under the mouse pointer, finds
// the ring or chain next to a point and improves a drawing's layout by a random search.
#pragma once

#include "qelmolecules/Qel_chemgrph/Qel_chemgrph_base.h"
#include "qelmolecules/Qel_chemgrph/TChemGraph.h"
