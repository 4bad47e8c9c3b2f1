// Internal to Qel_filesys: how its routines open a file of bytes that they read.
#pragma once

#include "platform/plat_files.h"

namespace Qel_filesys::internal {

// Opens the assigned untyped file F, of records of one byte, for reading only, whatever the
// platform's FileMode says (it is left as it was): as the platform's loads open a file, held
// against saves that write it over in place until it is closed. Raises as plat::Reset.
void ResetReadOnly(plat::File& F);

}  // namespace Qel_filesys::internal
