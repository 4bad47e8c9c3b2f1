// The words of ASC data files, for the numeric modules' ASC readers.
#pragma once

#include <string>

#include "platform/plat_files.h"

namespace qelnumerics_internal::asc {

// The next run of characters above code 32, and the character that ends it (if any), as
// Qel_filesys::ReadNextWordInTextFile reads them; empty at the end of the file. A word may
// end with the file: a last value without a line end after it reads whole.
inline std::string ReadASCWord(plat::TextFile& F) {
  const auto isSpace = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  std::string word;
  char c = ' ';
  while (isSpace(c) && !plat::Eof(F)) plat::Read(F, c);
  if (isSpace(c)) return word;
  word += c;
  while (!plat::Eof(F)) {
    plat::Read(F, c);
    if (isSpace(c)) break;
    word += c;
  }
  return word;
}

}  // namespace qelnumerics_internal::asc
