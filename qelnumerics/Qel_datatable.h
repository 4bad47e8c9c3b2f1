// Module Qel_datatable: the data table TDataTable, typed statistical data with per-cell
// states, scales of measurement, nominal identifiers, names and attributes, with range
// statistics, covariance, contingency tables, the editing, sorting and copying of rows and
// columns, the long form and fingerprints of headers and states.
#pragma once

#include "qelnumerics/Qel_datatable/types.h"
#include "qelnumerics/Qel_datatable/TDataTable.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

QEL_API_END
