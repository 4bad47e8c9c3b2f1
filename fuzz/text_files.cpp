// The text-file readers on an arbitrary file: the last lines, the line count, searching,
// words, the encoding mark and the line-end repair. The first byte chooses how many last
// lines to read.
// Checks: the last lines are the file's own lines, the first ones as empty strings when
// the file is shorter; a match lies in its line; words hold no blank or control character;
// after the repair every CR is followed by an LF.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/plat_files.h"
#include "qelcore/Qel_filesys.h"

namespace {

std::vector<std::string> AllLines(const std::string& name) {
  std::vector<std::string> lines;
  plat::TextFile f;
  plat::AssignFile(f, name);
  plat::Reset(f);
  std::string line;
  while (!plat::Eof(f)) {
    plat::ReadLn(f, line);
    lines.push_back(line);
  }
  plat::CloseFile(f);
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0) return 0;
  const plat::Integer n = Data[0] % 8;
  ++Data;
  --Size;
  qelfuzz::TScratchFile file("text_files", Data, Size);
  const std::string text = qelfuzz::Text(Data, Size);
  try {
    const std::vector<std::string> lines = AllLines(file.Name());
    const auto count = static_cast<plat::Integer>(lines.size());
    plat::Integer numLines = -1;
    const auto last = Qel_filesys::ReadLastNLinesOfTextFile(file.Name(), n, numLines);
    qelfuzz::Require(numLines == count && static_cast<plat::Integer>(last.size()) == n, "last lines counted");
    for (plat::Integer i = 0; i < n; ++i) {
      const plat::Integer from = count - n + i;  // the file's line at this place, if any
      qelfuzz::Require(last[static_cast<size_t>(i)] == (from >= 0 ? lines[static_cast<size_t>(from)] : ""),
                       "the last lines are the file's");
    }
    qelfuzz::Require(Qel_filesys::CountLinesInTextFile(file.Name(), nullptr) == count, "line count");

    // The file's middle bytes searched for.
    const std::string find = text.substr(text.size() / 2, 3);
    for (bool ignoreCase : {false, true}) {
      const plat::Integer at = Qel_filesys::DetectStringInFile(file.Name(), find, ignoreCase, 1 << 30);
      qelfuzz::Require(at >= 0 && at <= static_cast<plat::Integer>(Size), "offset inside the file");
      std::string line;
      const plat::Integer p = Qel_filesys::FindFirstMatchInTextFile(file.Name(), find, ignoreCase, line);
      qelfuzz::Require(p >= 0 && (p == 0 ? line.empty() : p + find.size() - 1 <= line.size()), "match in its line");
    }

    plat::TextFile f;
    plat::AssignFile(f, file.Name());
    plat::Reset(f);
    for (size_t guard = 0; !plat::Eof(f) && guard <= Size; ++guard)
      for (char c : Qel_filesys::ReadNextWordInTextFile(f))
        qelfuzz::Require(static_cast<unsigned char>(c) > 32, "word characters");
    qelfuzz::Require(plat::Eof(f), "words end with the file");
    plat::CloseFile(f);

    Qel_filesys::CheckTextFileType(file.Name());
    // The repair in place (the file is read whole before it is written): every CR is then
    // followed by an LF, and only LFs were added.
    Qel_filesys::EnsureCRLFInFile(file.Name(), file.Name());
    std::ifstream in(file.Name(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (size_t i = 0; i < bytes.size(); ++i)
      if (bytes[i] == '\r') qelfuzz::Require(i + 1 < bytes.size() && bytes[i + 1] == '\n', "CR followed by LF");
    qelfuzz::Require(bytes.size() >= Size && bytes.size() <= 2 * Size, "repaired size");
  } catch (const plat::Exception&) {
  }
  return 0;
}
