// Types shared by the data table and its users (the table editor, the learner): scales of
// measurement, the short texts of names and nominal identifiers, the per-column scale
// record, the resize event and the module's exception. Included by
// qelnumerics/Qel_datatable.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/plat_classes.h"
#include "qelcore/Qel_qelbase.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_datatable {

// The scale of measurement of a column, one byte. Nominal and ordinal columns are
// categorical and store the ordinal (1 to MaxNominalIDs) of a category; interval and
// ratio columns are numeric.
enum TMScaleType : uint8_t { stUnknown, stNominal, stOrdinal, stInterval, stRatio };

// Display names of the scales, indexed by TMScaleType.
inline constexpr std::array<std::string_view, 5> MScaleTypeNames = {"Unknown", "Nominal", "Ordinal", "Interval",
                                                                    "Ratio"};

// Capacities of the fixed-length texts: a text handed in is cut to them.
inline constexpr size_t MaxNominalIDLength = 10;
inline constexpr size_t MaxDTNameLength = 50;
// Number of identifier slots of a column, numbered 1 to MaxNominalIDs.
inline constexpr int32_t MaxNominalIDs = 150;

// One nominal identifier (at most MaxNominalIDLength bytes).
using TNominalIDStr = std::string;
// A row or column name (at most MaxDTNameLength bytes).
using TDTNameStr = std::string;

// Scale and identifier slots of one column. Slot k (1-based) is IDs[k - 1] and names the
// category whose cells store the value k; an empty slot is free.
struct TVTypeSpec {
  TMScaleType MScaleType = stInterval;
  std::array<TNominalIDStr, MaxNominalIDs> IDs;
};

using TDataTableResizeEvent = std::function<void(plat::TObject* Sender, int32_t OldColumns, int32_t OldRows,
                                                 int32_t NewColumns, int32_t NewRows)>;

// The module's exception class.
class EQELDataTableError : public Qel_qelbase::EQELError {
 public:
  using Qel_qelbase::EQELError::EQELError;
};

// The state byte of a cell: bits and masks.
inline constexpr uint8_t csInvalid = 0x01;  // the entry is not a valid number
inline constexpr uint8_t csEmpty = 0x02;    // the cell is empty
inline constexpr uint8_t csImputed = 0x20;  // the value was imputed
inline constexpr uint8_t csMarkA = 0x40;
inline constexpr uint8_t csMarkB = 0x80;
// Bits 2, 3 and 4 are left to the application.

}  // namespace Qel_datatable

QEL_API_END
