// File-system helpers of the library, by topic.
//
// Text files go through the platform's text-file layer (platform/plat_files.h) with
// input/output checking on: unless a routine says otherwise, a file that cannot be
// opened, created or read raises the platform's EInOutError.
#pragma once

#include "platform/plat_classes.h"
#include "platform/plat_files.h"
#include "platform/plat_streams.h"
#include "platform/plat_types.h"
#include "qelcore/Qel_qelbase.h"

namespace Qel_filesys {

// The module's exception class.
class EQELFileSysError : public Qel_qelbase::EQELError {
 public:
  using Qel_qelbase::EQELError::EQELError;
};

// =========================================================================================
// Text files: appending, reading the last lines, counting, searching, words, line ends,
// encoding marks.

enum TTextfileType { tftUnicode_le, tftUnicode_be, tftUnicode4_le, tftUnicode4_be, tftRTF, tftUTF8, tftUnknown };

// Appends the line, or every line of the list in order, each with a line end. A file that
// does not exist is created; an existing file that cannot be opened for appending is left
// as it is and the platform's EInOutError is raised. A null list appends nothing.
void AppendToTextFile(const plat::String& FName, const plat::String& Line);
void AppendToTextFile(const plat::String& FName, const plat::TStrings* List);

// The last n lines of an assigned text file, oldest first; when the file has fewer than n
// lines the result begins with empty strings. NumLines gets the file's line count. The
// file is reset (opened for reading) before and after; n below 1 gives an empty result.
Qel_qelbase::TStrArray ReadLastNLinesOfTextFile(plat::TextFile& F, plat::Integer n, plat::Integer& NumLines);
// The same on a named file, which is opened and closed again.
Qel_qelbase::TStrArray ReadLastNLinesOfTextFile(const plat::String& FName, plat::Integer n,
                                                plat::Integer& NumLines);

// The number of lines of an assigned text file. After every 1000th line FeedBack, when
// assigned, is called with (nullptr, lines so far, 0). The file is reset before and after.
plat::Integer CountLinesInTextFile(plat::TextFile& F, const Qel_qelbase::TFeedbackProc& FeedBack);
// The same on a named file, which is opened and closed again.
plat::Integer CountLinesInTextFile(const plat::String& FName, const Qel_qelbase::TFeedbackProc& FeedBack);

// The character offset of the first occurrence of Text, counted over the lines without
// their line ends (the lines before it in full, then the position in its line); 0 when
// it does not occur within the first Maximum characters, or Text is empty. IgnoreCase
// compares A-Z without case.
plat::Integer DetectStringInFile(const plat::String& FName, const plat::String& Text, bool IgnoreCase,
                                 plat::Integer Maximum);

// The position of Text in the first line that holds it, Line getting that line; 0 and an
// empty Line when no line does (or Text is empty).
plat::Integer FindFirstMatchInTextFile(const plat::String& FName, const plat::String& Text, bool IgnoreCase,
                                       plat::String& Line);

// The next run of characters above code 32 in a text file open for reading; the character
// that ends it is consumed. Empty at the end of the file.
plat::String ReadNextWordInTextFile(plat::TextFile& F);

// Copies InFile to OutFile (created or replaced) so that every CR is followed by LF:
// a CR without LF gets one, CR LF and a lone LF stay as they are. InFile and OutFile may
// name the same file.
void EnsureCRLFInFile(const plat::String& InFile, const plat::String& OutFile);

// The encoding mark at the start of the file: EF BB BF UTF-8, FF FE 00 00 and 00 00 FE FF
// UTF-32, FF FE and FE FF UTF-16, "{\r" RTF; tftUnknown otherwise. Missing bytes of a
// shorter file count as 0. A file that cannot be opened raises EInOutError.
TTextfileType CheckTextFileType(const plat::String& FName);

// =========================================================================================
// The header of the library's ASC data files:
//   line 1 a comment; line 2 the column count, a TAB and ";nr. of columns"; line 3 the row
//   count, a TAB and ";nr. of rows"; line 4 three or four words TRUE or FALSE (row
//   attributes, column names, row names, nominal variables), a TAB and a comment.
// Lines may end with LF, CR LF or CR.
//
// Status: 0 header read; -1 column count missing, not a number or below 1; -2 the same for
// the row count; -3 one of the first three flag words is neither TRUE nor FALSE. (-4, a
// comment holding an LF because the line ends were not recognised, cannot arise, as every
// line end is accepted.) The arguments keep whatever was read before a failure; the four
// flags are set to false before line 4 is read.

// From a file, opened and closed here. A file that cannot be opened raises EInOutError.
plat::Integer ReadHeaderOfASC(const plat::String& FName, plat::String& Comment, plat::Integer& NrCols,
                              plat::Integer& NrRows, bool& RowAttrib, bool& ColNames, bool& RowNames,
                              bool& NomVars);
// From the stream's position; the stream is left after line 4, or after the line where
// reading stopped. On this form the words of line 4 must be separated by blanks.
plat::Integer ReadHeaderOfASC(plat::TStream* Stream, plat::String& Comment, plat::Integer& NrCols,
                              plat::Integer& NrRows, bool& RowAttrib, bool& ColNames, bool& RowNames,
                              bool& NomVars);

}  // namespace Qel_filesys
