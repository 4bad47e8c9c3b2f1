// Module Qel_dstruct: general data structures of the foundation. Each topic has its own
// header under qelcore/Qel_dstruct/; this one brings them all in.
#pragma once

#include "qelcore/Qel_dstruct/Qel_dstruct_base.h"  // EQELDStructError, TLogicOp, LogicOpResult

// String table.
#include "qelcore/Qel_dstruct/TStringArray.h"

// Bit field and byte matrix.
#include "qelcore/Qel_dstruct/TBitFld.h"
#include "qelcore/Qel_dstruct/TByteMatrix.h"

// Run-length coder, byte queue and string accumulator.
#include "qelcore/Qel_dstruct/TFifo.h"
#include "qelcore/Qel_dstruct/TRLEncoder.h"
#include "qelcore/Qel_dstruct/TStringAccu.h"

// Feature matrix and its text file.
#include "qelcore/Qel_dstruct/TFeatureMatrix.h"

// Checksums and encodings.
#include "qelcore/Qel_dstruct/Qel_dstruct_checksums.h"

// Associative array, combinations, permutations and nearest value.
#include "qelcore/Qel_dstruct/Qel_dstruct_combinat.h"
#include "qelcore/Qel_dstruct/TAssocArray.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

QEL_API_END
