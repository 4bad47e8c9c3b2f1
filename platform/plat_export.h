// What the shared libraries export. Every library is built with hidden visibility, so that a
// symbol leaves its library only where a header says so:
//
//   #include ...                          // the header's includes first
//   #include "platform/plat_export.h"
//
//   QEL_API_BEGIN
//   ... the header's declarations ...
//   QEL_API_END
//
// A public header (one a user includes) encloses all its declarations this way: its functions,
// variables and classes (with their virtual tables and type information) are exported, and so
// are the inline functions and templates the library builds from them. What a library declares
// only in its sources or private headers stays inside it. A private header that a library
// above includes is interface between the two libraries and is enclosed the same way.
//
// A private header that the tests reach inside encloses its declarations in
// QEL_TEST_API_BEGIN ... QEL_TEST_API_END instead: exported only when the library is built with
// the CMake option QEL_TEST_EXPORTS (the test builds of ./test.sh), hidden in the libraries a
// user installs. A single definition that must be exported without a header (one that stands
// in for another library's function) says QEL_EXPORT. A public class's private helpers (member
// functions only the library's own sources call, structures its friends are made of) say
// QEL_HIDDEN, so that they stay inside the library with the class exported around them.
//
// scripts/symbols.sh compares what each library exports with the lists in symbols/: a change
// there is a change of the libraries' interface.
#pragma once

#define QEL_EXPORT __attribute__((visibility("default")))
#define QEL_HIDDEN __attribute__((visibility("hidden")))
#define QEL_API_BEGIN _Pragma("GCC visibility push(default)")
#define QEL_API_END _Pragma("GCC visibility pop")

#if defined(QEL_TEST_EXPORTS)
#define QEL_TEST_API_BEGIN QEL_API_BEGIN
#define QEL_TEST_API_END QEL_API_END
#else
#define QEL_TEST_API_BEGIN
#define QEL_TEST_API_END
#endif
