// Umbrella header of the qelnumerics deliverable.
#pragma once

#include "qelnumerics/Qel_complex.h"
#include "qelnumerics/Qel_datatable.h"
#include "qelnumerics/Qel_fourier.h"
#include "qelnumerics/Qel_kohonen.h"
#include "qelnumerics/Qel_math1.h"
#include "qelnumerics/Qel_math2.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_membl.h"
#include "qelnumerics/Qel_openarrays.h"
#include "qelnumerics/Qel_sline.h"
#include "qelnumerics/Qel_statis.h"
#include "qelnumerics/Qel_vector.h"
#include "qelnumerics/Qel_wavelet.h"
#include "platform/plat_export.h"

// The API block is empty, so including this header only brings in the module headers above and the
// export macros.
QEL_API_BEGIN

QEL_API_END
