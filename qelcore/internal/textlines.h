// Line reading for qelcore's own file readers that must tell a whole last line from one
// that a file cut short left behind.
#pragma once

#include <algorithm>
#include <string>

#include "platform/plat_files.h"

namespace qelcore_internal {

// Reads the rest of the line into Line as plat::ReadLn does (a line ends at LF, CR LF or
// CR, which are consumed) and tells whether a line end ended it: false when the end of the
// file did. The library's writers end every line, so a last line without its line end may
// have been cut anywhere ("$0000FF" of "$0000FFAA").
inline bool ReadEndedLine(plat::TextFile& F, std::string& Line) {
  Line.clear();
  // Mostly the line end is among the bytes read ahead already (plat::Eof fills them):
  // then ReadLn ends there. Otherwise the line goes on past them, byte by byte.
  if (!plat::Eof(F)) {
    const char* begin = F.Buffer.data() + F.BufPos;
    const char* end = F.Buffer.data() + F.BufEnd;
    if (std::find_if(begin, end, [](char c) { return c == '\n' || c == '\r'; }) != end) {
      plat::ReadLn(F, Line);
      return true;
    }
  }
  while (!plat::Eof(F)) {
    char c;
    plat::Read(F, c);
    if (c == '\n') return true;
    if (c == '\r') {
      // The byte after the CR, looked at as plat::Eoln looks at it.
      if (!plat::Eof(F) && F.Buffer[F.BufPos] == '\n') plat::Read(F, c);
      return true;
    }
    Line += c;
  }
  return false;
}

}  // namespace qelcore_internal
