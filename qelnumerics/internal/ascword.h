// The words of ASC data files, for the numeric modules' ASC readers.
#pragma once

#include <string>

#include "platform/plat_files.h"

namespace qelnumerics_asc {

// The next run of characters above code 32 and the character that ends it, as
// Qel_filesys::ReadNextWordInTextFile reads them (empty at the end of the file); Cut tells
// that the end of the file ended the word instead. The writers end every row with a line
// end, so a last value that the end of the file ends may have been cut short ("1.2" of
// "1.25").
inline std::string ReadASCWord(plat::TextFile& F, bool& Cut) {
  const auto isSpace = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  std::string word;
  char c = ' ';
  while (isSpace(c) && !plat::Eof(F)) plat::Read(F, c);
  Cut = true;
  if (isSpace(c)) return word;
  word += c;
  while (!plat::Eof(F)) {
    plat::Read(F, c);
    if (isSpace(c)) {
      Cut = false;
      break;
    }
    word += c;
  }
  return word;
}

}  // namespace qelnumerics_asc
