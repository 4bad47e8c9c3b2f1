// Module Qel_kohonen: TKohonen, a self-organising (Kohonen) map. A rectangular grid of
// SizeX x SizeY cells, each with a weight vector of NrOfInSens components, is trained on
// the rows of a data matrix with a shrinking neighbourhood and learning rate, optionally
// on a torus, and then finds the best-matching cell of new input vectors.
#pragma once

#include "qelnumerics/Qel_kohonen/TKohonen.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

QEL_API_END
