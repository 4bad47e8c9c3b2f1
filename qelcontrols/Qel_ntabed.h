// The table editor: a grid that shows and edits a data table cell by cell.
#pragma once

#include "qelcontrols/Qel_ntabed/TNTabEd.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

QEL_API_END
