// Text-file routines and the ASC header reader of Qel_filesys.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <utility>

#include "platform/plat_sysutils.h"
#include "qelcore/Qel_filesys.h"
#include "qelcore/Qel_filesys/internal/reading.h"
#include "qelcore/Qel_stringl.h"

using namespace plat;
using Qel_qelbase::TStrArray;

namespace Qel_filesys {

void internal::ResetReadOnly(File& F) {
  Byte saved = FileMode;
  FileMode = 0;
  try {
    Reset(F, 1);
  } catch (...) {
    FileMode = saved;
    throw;
  }
  FileMode = saved;
}

namespace {

void OpenForAppend(TextFile& F, const String& FName) {
  AssignFile(F, FName);
  try {
    Append(F);
  } catch (const EInOutError&) {
    // Only a missing file may be created: rewriting an existing one would lose it.
    if (FileExists(FName)) throw;
    Rewrite(F);
  }
}

// Bytes of memory the system can still give: MemAvailable of /proc/meminfo, else the
// free physical pages; 0 when unknown.
uint64_t AvailableMemory() {
  if (std::FILE* f = std::fopen("/proc/meminfo", "re")) {
    char line[256];
    unsigned long long kb = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, f) != nullptr)
      found = std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1;
    std::fclose(f);
    if (found) return static_cast<uint64_t>(kb) * 1024;
  }
  long pages = ::sysconf(_SC_AVPHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
  return pages > 0 && pageSize > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) : 0;
}

// One line, or the empty text at the end of the file.
String NextLine(TextFile& F) {
  String line;
  if (!Eof(F)) ReadLn(F, line);
  return line;
}

}  // namespace

// ---- Appending ----------------------------------------------------------------------------

void AppendToTextFile(const String& FName, const String& Line) {
  TextFile f;
  OpenForAppend(f, FName);
  WriteLn(f, Line);
  CloseFile(f);
}

void AppendToTextFile(const String& FName, const TStrings* List) {
  if (List == nullptr) return;
  TextFile f;
  OpenForAppend(f, FName);
  for (Integer i = 0; i < List->Count(); ++i) WriteLn(f, List->Strings(i));
  CloseFile(f);
}

// ---- Reading and counting lines -----------------------------------------------------------

TStrArray ReadLastNLinesOfTextFile(TextFile& F, Integer n, Integer& NumLines) {
  NumLines = 0;
  Reset(F);
  while (!Eof(F)) {
    ReadLn(F);
    ++NumLines;
  }
  Reset(F);
  TStrArray result;
  if (n < 1) return result;
  // The empty strings in front are made only now that the lines are counted, and only
  // when the system can hold them all.
  const size_t size = static_cast<size_t>(n);
  const uint64_t available = AvailableMemory();
  if (size > SIZE_MAX / sizeof(String) || (available != 0 && size * sizeof(String) > available))
    throw EQELFileSysError("ReadLastNLinesOfTextFile: a result of " + IntToStr(n) + " lines cannot be held");
  try {
    result.reserve(size);
  } catch (const std::bad_alloc&) {
    throw EQELFileSysError("ReadLastNLinesOfTextFile: a result of " + IntToStr(n) + " lines cannot be held");
  }
  const Integer kept = std::min(n, NumLines);
  result.resize(size - static_cast<size_t>(kept));
  for (Integer skip = NumLines - kept; skip > 0; --skip) ReadLn(F);
  String line;
  for (Integer i = 0; i < kept; ++i) {
    ReadLn(F, line);
    result.push_back(std::move(line));
  }
  Reset(F);
  return result;
}

TStrArray ReadLastNLinesOfTextFile(const String& FName, Integer n, Integer& NumLines) {
  TextFile f;
  AssignFile(f, FName);
  Reset(f);
  TStrArray lines = ReadLastNLinesOfTextFile(f, n, NumLines);
  CloseFile(f);
  return lines;
}

Integer CountLinesInTextFile(TextFile& F, const Qel_qelbase::TFeedbackProc& FeedBack) {
  Reset(F);
  Integer count = 0;
  while (!Eof(F)) {
    ReadLn(F);
    ++count;
    if (count % 1000 == 0 && FeedBack) FeedBack(nullptr, static_cast<double>(count), 0.0);
  }
  Reset(F);
  return count;
}

Integer CountLinesInTextFile(const String& FName, const Qel_qelbase::TFeedbackProc& FeedBack) {
  TextFile f;
  AssignFile(f, FName);
  Reset(f);
  Integer count = CountLinesInTextFile(f, FeedBack);
  CloseFile(f);
  return count;
}

// ---- Searching ----------------------------------------------------------------------------

Integer DetectStringInFile(const String& FName, const String& Text, bool IgnoreCase, Integer Maximum) {
  TextFile f;
  AssignFile(f, FName);
  Reset(f);
  const String text = IgnoreCase ? LowerCase(Text) : Text;
  Int64 offset = 0;
  bool found = false;
  String line;
  while (!text.empty() && !Eof(f) && !found && offset < Maximum) {
    ReadLn(f, line);
    if (IgnoreCase) line = LowerCase(line);
    Integer p = Pos(text, line);
    if (p == 0) {
      offset += static_cast<Int64>(line.size());
    } else {
      offset += p;
      found = offset <= Maximum;
    }
  }
  CloseFile(f);
  return found ? static_cast<Integer>(offset) : 0;
}

Integer FindFirstMatchInTextFile(const String& FName, const String& Text, bool IgnoreCase, String& Line) {
  Line.clear();
  TextFile f;
  AssignFile(f, FName);
  Reset(f);
  const String text = IgnoreCase ? LowerCase(Text) : Text;
  Integer result = 0;
  String line;
  while (!text.empty() && !Eof(f)) {
    ReadLn(f, line);
    Integer p = Pos(text, IgnoreCase ? LowerCase(line) : line);
    if (p > 0) {
      result = p;
      Line = std::move(line);
      break;
    }
  }
  CloseFile(f);
  return result;
}

// ---- Words, line ends and encoding marks --------------------------------------------------

String ReadNextWordInTextFile(TextFile& F) {
  auto isSpace = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  String word;
  char c = ' ';
  while (isSpace(c) && !Eof(F)) Read(F, c);
  if (isSpace(c)) return word;
  word += c;
  while (!Eof(F)) {
    Read(F, c);
    if (isSpace(c)) break;
    word += c;
  }
  return word;
}

void EnsureCRLFInFile(const String& InFile, const String& OutFile) {
  // Blocks stay well below the Integer counts of the block routines.
  constexpr Integer kBlock = 1 << 20;
  // The whole input is read before the output is created, so that both may be one file.
  String data;
  {
    File in;
    AssignFile(in, InFile);
    internal::ResetReadOnly(in);
    Integer done = 0;
    do {
      size_t at = data.size();
      data.resize(at + kBlock);
      BlockRead(in, data.data() + at, kBlock, done);
      data.resize(at + static_cast<size_t>(done));
    } while (done > 0);
    CloseFile(in);
  }

  String out;
  out.reserve(data.size() + data.size() / 16);
  for (size_t i = 0; i < data.size(); ++i) {
    out += data[i];
    if (data[i] == '\r' && (i + 1 == data.size() || data[i + 1] != '\n')) out += '\n';
  }
  data = String();

  File dest;
  AssignFile(dest, OutFile);
  Rewrite(dest, 1);
  for (size_t at = 0; at < out.size(); at += kBlock)
    BlockWrite(dest, out.data() + at, static_cast<Integer>(std::min<size_t>(kBlock, out.size() - at)));
  CloseFile(dest);
}

TTextfileType CheckTextFileType(const String& FName) {
  File f;
  AssignFile(f, FName);
  internal::ResetReadOnly(f);
  unsigned char b[4] = {0, 0, 0, 0};
  try {
    Integer done = 0;
    BlockRead(f, b, 4, done);
  } catch (const EInOutError&) {
    // A short or failed read leaves the missing bytes at 0.
  }
  try {
    CloseFile(f);
  } catch (const EInOutError&) {
  }
  if (b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return tftUTF8;
  if (b[0] == 0xFF && b[1] == 0xFE && b[2] == 0x00 && b[3] == 0x00) return tftUnicode4_le;
  if (b[0] == 0x00 && b[1] == 0x00 && b[2] == 0xFE && b[3] == 0xFF) return tftUnicode4_be;
  if (b[0] == 0xFF && b[1] == 0xFE) return tftUnicode_le;
  if (b[0] == 0xFE && b[1] == 0xFF) return tftUnicode_be;
  if (b[0] == '{' && b[1] == '\\' && b[2] == 'r') return tftRTF;
  return tftUnknown;
}

// ---- ASC header ---------------------------------------------------------------------------

namespace {

// A count as the file form reads it: the first word of the line (blanks and TABs around
// it) must be a decimal integer of 32 bits; false otherwise.
bool ReadCountWord(const String& Line, Integer& Value) {
  size_t from = Line.find_first_not_of(" \t");
  if (from == String::npos) return false;
  size_t to = Line.find_first_of(" \t", from);
  String word = Line.substr(from, to == String::npos ? String::npos : to - from);
  Integer v = 0;
  if (!Qel_stringl::IsValidDecInt(word) || !TryStrToInt(word, v)) return false;
  Value = v;
  return true;
}

// A count as the stream form reads it: blanks skipped, a sign, digits wrapping at 32 bits;
// 0 when there are none.
Integer ScanCount(const String& Line) {
  Integer position = 1;
  return Qel_stringl::ScanDecimal(Line, position);
}

// Line 4 already upper-cased and stripped: three flag words, then the optional fourth.
Integer ReadFlags(String Line, bool& RowAttrib, bool& ColNames, bool& RowNames, bool& NomVars) {
  bool* flags[3] = {&RowAttrib, &ColNames, &RowNames};
  for (bool* flag : flags) {
    if (Line.starts_with("TRUE")) {
      *flag = true;
      Line.erase(0, 4);
    } else if (Line.starts_with("FALSE")) {
      Line.erase(0, 5);
    } else {
      return -3;
    }
    Line = Qel_stringl::StripLTBlanks(Line);
  }
  NomVars = Line.starts_with("TRUE");
  return 0;
}

// One line of the stream ended by LF, CR LF or CR, or by the end of the stream; the line
// end is consumed and left out.
String ReadAnyLine(TStream* Stream) {
  String line;
  char c = 0;
  while (Stream->Read(&c, 1) == 1) {
    if (c == '\n') break;
    if (c == '\r') {
      if (Stream->Read(&c, 1) == 1 && c != '\n') Stream->Seek(-1, soCurrent);
      break;
    }
    line += c;
  }
  return line;
}

}  // namespace

// Every line end is accepted, so the comment can never hold an LF: the status -4 of files
// whose line ends were not recognised does not arise.

Integer ReadHeaderOfASC(const String& FName, String& Comment, Integer& NrCols, Integer& NrRows, bool& RowAttrib,
                        bool& ColNames, bool& RowNames, bool& NomVars) {
  TextFile f;
  AssignFile(f, FName);
  Reset(f);
  Comment = NextLine(f);
  Integer status = 0;
  if (!ReadCountWord(NextLine(f), NrCols) || NrCols <= 0) status = -1;
  if (status == 0 && (!ReadCountWord(NextLine(f), NrRows) || NrRows <= 0)) status = -2;
  if (status == 0) {
    RowAttrib = ColNames = RowNames = NomVars = false;
    String line = Qel_stringl::ReplaceCharInString(NextLine(f), '\t', ' ');
    status = ReadFlags(Qel_stringl::StripLTBlanks(UpperCase(line)), RowAttrib, ColNames, RowNames, NomVars);
  }
  CloseFile(f);
  return status;
}

Integer ReadHeaderOfASC(TStream* Stream, String& Comment, Integer& NrCols, Integer& NrRows, bool& RowAttrib,
                        bool& ColNames, bool& RowNames, bool& NomVars) {
  Comment = ReadAnyLine(Stream);
  Integer status = 0;
  NrCols = ScanCount(ReadAnyLine(Stream));
  if (NrCols <= 0) status = -1;
  if (status == 0) {
    NrRows = ScanCount(ReadAnyLine(Stream));
    if (NrRows <= 0) status = -2;
  }
  if (status == 0) {
    RowAttrib = ColNames = RowNames = NomVars = false;
    status =
        ReadFlags(Qel_stringl::StripLTBlanks(UpperCase(ReadAnyLine(Stream))), RowAttrib, ColNames, RowNames, NomVars);
  }
  return status;
}

}  // namespace Qel_filesys
