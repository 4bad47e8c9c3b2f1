// Private to the files: the platform's errors of the files, raised alike by the loads and saves
// (files.cpp) and by ResetAt (wholeread.cpp).
#pragma once

#include "platform/plat_types.h"

namespace plat::files {

// Raises EInOutError of the code: its text (see plat_files.h), the file's name in quotes when
// given, and the reason after it when given.
[[noreturn]] void IOError(Integer Code, const String& Name, const String& Reason = String());
// Why the file Name could not be opened (the system's error Err), in the platform's codes. A
// missing file is "file not found" only when its folder is there; Creating never finds a file
// missing.
Integer OpenErrorCode(int Err, const String& Name, bool Creating);
// The system's words where the platform's code alone would mislead (a loop of links is "path
// not found" there); empty otherwise.
String OpenErrorReason(int Err);

}  // namespace plat::files
