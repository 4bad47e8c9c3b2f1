// Module Qel_membl: TMemBasedLearner, a k-nearest-neighbour learner whose model is a data
// table of known objects, with its XML and binary model files.
//
// Model files are outside data: the readers check what they read, and a load that fails
// leaves the learner's model and settings as they were (a file is read into a learner of
// its own, which is taken over only when the whole file was sound). A loaded neighbour
// count goes through SetNumNearestNb once the model table is in.
//
// XML model file (StoreModelXML, LoadModelXML), one element a line; every text written
// (comment, model name, data identifier, names, identifiers) goes through
// Qel_streams::EscapeXML and is decoded when read:
//   <?xml version="1.0"?>
//   <membasedlearner sig="QELLibSet" vers="1.000" id="DataID">
//   <!-- TMemBasedLearner / Numoria -->
//   <comment>Comment</comment>
//   <modelname>ModelName</modelname>
//   <numnnb>NumNearestNb in decimal</numnnb>
//   <distmode>euclidean | manhattan | mahalanobis</distmode>
//   <scaling>unscaled | standardized</scaling>
//   <locmodel>average | weighted average | majority vote | regression</locmodel>
//   <modeldata>
//   ...ModelData as a datatable element (below), id "MBLModel", 10 significant digits...
//   </modeldata>
//   </membasedlearner>
// The reader skips the first line, looks for the root element, takes DataId from its id
// attribute, and applies the root's child elements in any order until modeldata, which
// ends the reading (it needs its end tag; what follows it is not read); the mode names
// are matched without regard to case (an unknown name leaves the mode as it was).
//
// The datatable element (Qel_membl::DataTableXML; tag names of TDTxmlTags), one element a
// line, the children of colnames, rownames, colattrib, rowattrib, vardef and datacells
// indented by two blanks:
//   <datatable sig="QELLibSet" vers="1.000" id="MBLModel">
//   <comment>the table's Comment</comment>
//   <size cols="C" rows="R" />
//   <vardef col="c" scale="nominal">             one per column, scale the lower-cased
//     <idf ord="k">identifier of slot k</idf>     MScaleTypeNames entry; in nominal and
//   </vardef>                                     ordinal columns one idf per non-empty
//                                                 slot; self-closing without any
//   <colnames>
//     <col ix="c">name of column c</col>       one per column
//   </colnames>
//   <rownames>
//     <row ix="r">name of row r</row>          one per row
//   </rownames>
//   <colattrib>
//     <col ix="c">attribute of column c</col>  decimal
//   </colattrib>
//   <rowattrib>
//     <row ix="r">attribute of row r</row>
//   </rowattrib>
//   <datacells>
//     <cell col="c" row="r" state="s">value</cell>   every cell, column by column; the
//   </datacells>                                     value as the table's Elem gives it,
//   </datatable>                                     NaN and infinities as nan, inf, -inf
// A reader rebuilds the table from size (which must come before every element that names
// a column or row, and only once) and takes the other elements in any order; elements it
// does not know are passed over. A size is refused when the element's text is too short
// to hold a cell element for every cell; cells that are left out keep 0 and state 0.
//
// Binary model file (StoreModelBin, LoadModelBin), written through a
// Qel_streams::TMixedFStream. Integers are 32-bit little-endian, Doubles 8-byte IEEE; a
// text record is an Integer with the number of bytes, the bytes, then CR LF:
//    1 text "TMemBasedLearner/Numoria"     2 text "vers=1.000"     3 text "DataID=" DataID
//    4 text Comment     5 text ModelName     6 Integer NumNearestNb
//    7-9 Integers DistMode, ScalingMode, LocalModel (ordinals)
//   10 text ModelData's comment     11-12 Integers columns C, rows R
//   13 Integer identifier slots per column S (150)
//   14 per column: its scale (ordinal) as an Integer; a nominal or ordinal column is
//      followed by S lines (slot 1 to S, the identifier and CR LF, no length)
//   15 per column its name, 16 per row its name (texts, without surrounding blanks)
//   17 per column its attribute, 18 per row its attribute (Integers)
//   19 row by row, column by column, the value as ModelData's Elem gives it (Doubles)
//   20 row by row, column by column, the state byte
// The reader reads text records by their length (names keep every byte) and refuses a
// record or size that runs past the end of the file, a negative count, a missing CR LF
// after a text, and a mode or scale outside its enumeration.
#pragma once

#include "qelnumerics/Qel_membl/TMemBasedLearner.h"
#include "qelnumerics/Qel_membl/tablexml.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

QEL_API_END
