// Module Qel_datatable: the data table TDataTable, typed statistical data with per-cell
// states, scales of measurement, nominal identifiers, names and attributes, with range
// statistics, covariance, contingency tables and the editing of rows and columns.
#pragma once

#include "qelnumerics/Qel_datatable/types.h"
#include "qelnumerics/Qel_datatable/TDataTable.h"
