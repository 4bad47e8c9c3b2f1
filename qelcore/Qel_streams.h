// Numbers and text lines in binary streams, the mixed text-and-binary file stream, and
// the reading tools of the library's XML files (attribute scanner, tag readers, escaping).
//
// Text goes to streams one byte per character and comes back one character per byte.
// Binary numbers are their raw little-endian memory image, with no tag or alignment.
// Streams are passed as pointers, as the platform's stream routines take them; they must
// not be null. Every routine works from the stream's current position.
#pragma once

#include <span>

#include "platform/plat_files.h"
#include "platform/plat_streams.h"
#include "platform/plat_types.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_streams {

// ---- End-of-line modes ------------------------------------------------------------------
// 0: a line ends at LF; 1: at CR; 2: at CR or LF; 3: at a CR that directly follows an LF;
// 4: at an LF that directly follows a CR. Any other mode has no line end. "Directly
// follows" means the byte read just before within the same call.

// ---- Writing ----------------------------------------------------------------------------
// Writers raise the platform's EWriteError when the stream takes fewer bytes than given.

// Writes the text, one byte per character, in pieces of at most 4096 bytes.
void WriteStringStream(plat::TStream* Stream, const plat::String& Text);
// WriteStringStream, then CR LF.
void WriteLnStream(plat::TStream* Stream, const plat::String& Text);
void WriteLongintToStream(plat::TStream* Stream, plat::Integer Value);    // 4 bytes
void WriteSingleToStream(plat::TStream* Stream, plat::Single Value);      // 4 bytes
void WriteDoubleToStream(plat::TStream* Stream, plat::Double Value);      // 8 bytes
void WriteExtendedToStream(plat::TStream* Stream, plat::Extended Value);  // 10 bytes

// ---- Reading binary numbers -------------------------------------------------------------
// Never raise: Error is false on success, true when fewer bytes arrived or the stream
// raised; the value is then made of the bytes that did arrive, the rest being zero.

plat::Integer ReadLongintFromStream(plat::TStream* Stream, bool& Error);
plat::Single ReadSingleFromStream(plat::TStream* Stream, bool& Error);
plat::Double ReadDoubleFromStream(plat::TStream* Stream, bool& Error);
plat::Extended ReadExtendedFromStream(plat::TStream* Stream, bool& Error);

// ---- Reading text -----------------------------------------------------------------------
// The text readers stop at the end of the stream and raise nothing of their own.

// The next line (control characters included). After a line end up to two trailing CR or
// LF characters are removed; a line cut off by the end of the stream keeps every
// character and sets EndOfStream.
plat::String ReadLnStream(plat::TStream* Stream, bool& EndOfStream, plat::Integer EOLMode);
// Reads up to and including the first byte equal to B; false when the stream ended first.
bool FindInStream(plat::TStream* Stream, plat::Byte B);
// The rest of the stream read as UTF-16LE text, returned as UTF-8 (an unpaired surrogate
// becomes U+FFFD); an odd last byte is dropped.
plat::String StreamAsString(plat::TStream* Stream);
// The rest of the stream, one character per byte.
plat::String StreamAsByteString(plat::TStream* Stream);
// The stream's text up to and including the first occurrence of Find (compared without
// case, A-Z); Status 0 and the stream left right after the match. When there is none
// (an empty Find included), Status -1, the text read to the end and the stream at its end.
plat::String ReadStreamUntil(plat::TStream* Stream, const plat::String& Find, plat::Integer& Status);
// A decimal integer: skips blanks, CR and LF, takes one "-" or "+", then digits (32-bit,
// wrapping). The first byte that is not a digit is consumed; 0 when no digit came.
plat::Integer ScanStreamDecimal(plat::TStream* Stream);
// A real number: leading TAB, LF, CR and blanks skipped, optional sign, digits with the
// separator chosen by DecPChar (1 ".", 2 ",", 3 both, other none), and with AllowExp an
// exponent "E"/"e". The result is clamped to +-1.7e308; a malformed number gives 0. The
// byte that ended the number (or caused the error) is consumed.
plat::Double ScanStreamFPNum(plat::TStream* Stream, bool AllowExp, plat::Integer DecPChar);
// The number of LF bytes from the position to the end; the stream is left at its end.
plat::Integer CountLinesInStream(plat::TStream* Stream);

// ---- TMixedFStream ----------------------------------------------------------------------

// A file stream whose files mix 8-bit text lines (written with CR LF) and raw binary
// numbers. Opening or creating a file that cannot be opened raises the platform's
// EFOpenError / EFCreateError.
class TMixedFStream : public plat::TFileStream {
 public:
  // Mode: the platform's file-stream flags (fmCreate, fmOpenRead, ...).
  TMixedFStream(const plat::String& AFileName, plat::Word Mode);

  using plat::TFileStream::Read;
  using plat::TFileStream::Write;

  // True when the position is at or beyond the size.
  bool Eos();
  // The text, one byte per character.
  void Write(const plat::String& AString);
  void WriteDouble(plat::Double aNum);
  void WriteInteger(plat::Integer aNum);
  void WriteByte(plat::Byte aNum);
  // Write, then CR LF.
  void WriteLn(const plat::String& AString);
  // The next line by the end-of-line mode; only bytes of 32 and above and TAB are kept,
  // the others are only tested for the line end. No end-of-stream flag: use Eos.
  plat::String ReadLn(plat::Integer EOLMode);
  // Number readers as ReadExtendedFromStream & co.: never raise, Error reports a short read.
  plat::Extended ReadExtended(bool& Error);
  plat::Double ReadDouble(bool& Error);
  plat::Byte ReadByte(bool& Error);
  plat::Integer ReadInteger(bool& Error);
  // As ScanStreamDecimal and ScanStreamFPNum on this stream.
  plat::Integer ReadDecimal();
  plat::Double ReadFPNum(bool AllowExp, plat::Integer DecPChar);
};

// ---- XML ----------------------------------------------------------------------------------
// The library's XML files are written line by line: an optional "<?xml version="1.0"?>"
// line, the element line with the attributes sig="QELLibSet", vers and id, a comment line
// naming the writing class, one child element a line, and the end tag. Every text and
// attribute value written goes through EscapeXML, so that no caption or comment can make
// a tag; the readers below decode it again.

// The text with "&", "<", ">" and '"' written as "&amp;", "&lt;", "&gt;" and "&quot;".
plat::String EscapeXML(const plat::String& Text);
// The inverse of EscapeXML, in one pass ("&amp;lt;" gives "&lt;"); any other "&" is kept.
plat::String UnescapeXML(const plat::String& Text);

// The value of the named attribute (name compared without case) in an attribute text such
// as 'x=1 name="Arial Black"', quotes removed and entities decoded; empty when the name
// is not there or the text is malformed before it.
plat::String ScanForXMLAttrib(const plat::String& AttribText, const plat::String& AttribName);

// Reads the next tag from a text file open for reading (comments and declarations, tags
// beginning with "!", are skipped) and returns its 0-based index in TagList (lower-case
// names, end tags with their slash); a tag not in the list, or the end of the file, gives
// the last index (-1 for an empty list). Attributes gets the raw attribute text (read its
// values with ScanForXMLAttrib). For a tag that is neither self-closing nor an end tag,
// Contents gets the text up to its matching end tag; without one, the text up to and
// including the file's last ">" (an unfinished last piece is dropped). When that text
// holds no further tag its entities are decoded, otherwise it is left as it is, to be
// read tag by tag. Read errors raise the platform's EInOutError.
plat::Integer ReadNextTagInTextFile(plat::TextFile& F, std::span<const plat::String> TagList, plat::String& Attributes,
                                    plat::String& Contents);
// The same on a stream of 8-bit text, except that without a matching end tag Contents
// runs to the very end of the stream; the stream is left right after the tag or after the
// end tag's ">".
plat::Integer ReadNextTagInStream(plat::TStream* Stream, std::span<const plat::String> TagList,
                                  plat::String& Attributes, plat::String& Contents);

}  // namespace Qel_streams

QEL_API_END
