// The folder tree: a read-only tree view of the file system's folders.
#pragma once

#include "qelcontrols/Qel_foldertree/TFolderTree.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

QEL_API_END
