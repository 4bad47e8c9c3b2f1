/*
 * Implements the stream, mixed-file and XML tag routines declared in the header. Binary numbers go
 * out as raw memory images through WriteNumber and come back through ReadRaw, which zero-fills its
 * buffer and turns a short read or stream exception into an error flag. The text scanners pull
 * bytes through TByteReader, which reads small blocks and on Release seeks back over bytes not
 * consumed, so each scanner leaves the stream right after its last consumed byte. The tag reader
 * is one template driven by a character source, with an adapter over TByteReader for streams and
 * one over the platform's text files.
 */
#include "qelcore/Qel_streams.h"

#include <locale.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "platform/plat_sysutils.h"
#include "qelcore/Qel_stringl.h"
#include "qelcore/Qel_univconst.h"
#include "qelcore/internal/extended80.h"
#include "qelcore/internal/xmltext.h"

using namespace plat;

namespace Qel_streams {

// WriteNumber and ReadNumber copy raw memory, which matches the little-endian file format only on
// a little-endian host; elsewhere the build stops here.
static_assert(std::endian::native == std::endian::little,
              "binary numbers are written as their little-endian memory image");

namespace {

constexpr Byte kCR = 13;
constexpr Byte kLF = 10;
constexpr Byte kTAB = 9;

// Hands out a stream's bytes one at a time but reads them in small blocks; Release seeks
// back over what was not handed out, so the stream ends up right after the last byte
// consumed, as if it had been read byte by byte. A stream that cannot seek (a pipe) is
// read byte by byte, so that no byte is taken that cannot be given back.
class TByteReader {
 public:
  // Seekable streams are read 256 bytes at a time, others one byte at a time, since bytes read
  // ahead could not be returned.
  explicit TByteReader(TStream* Stream) : FStream(Stream), FBlock(CanSeek(Stream) ? sizeof FBuf : 1) {}
  TByteReader(const TByteReader&) = delete;
  TByteReader& operator=(const TByteReader&) = delete;
  // Giving back read-ahead here keeps the position right even when a caller leaves early; after an
  // explicit Release nothing is unread and this does nothing. A destructor must not throw, hence
  // the catch.
  ~TByteReader() {
    try {
      Release();
    } catch (...) {
      // Only reached while another exception from the stream is on its way.
    }
  }

  bool Next(Byte& B) {
    // Refill only once every buffered byte is handed out; a Read of 0 or less counts as the end,
    // and FLen is reset so Release sees nothing unread.
    if (FPos == FLen) {
      FPos = 0;
      FLen = FStream->Read(FBuf, FBlock);
      if (FLen <= 0) {
        FLen = 0;
        return false;
      }
    }
    B = FBuf[FPos++];
    return true;
  }

  void Release() {
    // Example: 256 bytes buffered and 10 handed out, so the stream seeks back 246. The counters
    // are reset before the seek.
    Int64 unread = FLen - FPos;
    FPos = FLen = 0;
    if (unread > 0) FStream->Seek(-unread, soCurrent);
  }

 private:
  static bool CanSeek(TStream* Stream) {
    // Seek(0, soCurrent) leaves the position as it is; only EStreamError counts as not seekable,
    // any other exception leaves the constructor.
    try {
      Stream->Seek(0, soCurrent);
      return true;
    } catch (const EStreamError&) {
      return false;
    }
  }

  TStream* FStream;
  // Small, because most callers take one short line and give the rest back.
  Byte FBuf[256];
  Int64 FBlock;
  Int64 FPos = 0;
  Int64 FLen = 0;
};

// HasPrev is false for the first byte of a call, so in modes 3 and 4 a pair split between two
// calls is not a line end.
bool IsLineEnd(Integer Mode, bool HasPrev, Byte Prev, Byte B) {
  switch (Mode) {
    case 0:
      return B == kLF;
    case 1:
      return B == kCR;
    case 2:
      return B == kCR || B == kLF;
    case 3:
      return B == kCR && HasPrev && Prev == kLF;
    case 4:
      return B == kLF && HasPrev && Prev == kCR;
    default:
      return false;
  }
}

bool IsCRLF(char c) { return c == '\r' || c == '\n'; }

// Reads N bytes into a zeroed buffer; false on a short read or any error of the stream.
bool ReadRaw(TStream* Stream, void* Buffer, Int64 N) {
  // Zeroing first leaves the missing bytes of a short read at 0, as the header promises; every
  // exception from the stream becomes false.
  std::memset(Buffer, 0, static_cast<size_t>(N));
  try {
    return Stream->Read(Buffer, N) == N;
  } catch (...) {
    return false;
  }
}

template <typename T>
T ReadNumber(TStream* Stream, bool& Error) {
  // The bytes are copied into T rather than cast, so the buffer needs no alignment for T.
  Byte buf[sizeof(T)];
  Error = !ReadRaw(Stream, buf, sizeof(T));
  T value;
  std::memcpy(&value, buf, sizeof(T));
  return value;
}

template <typename T>
void WriteNumber(TStream* Stream, T Value) {
  // WriteBuffer raises when the stream takes fewer bytes, so writes need no error flag.
  Stream->WriteBuffer(&Value, sizeof(T));
}

Extended ReadExtendedRaw(TStream* Stream, bool& Error) {
  // The 10-byte image is read raw and converted by the extended80 helper; after a short read it
  // converts the zero-filled remainder too.
  Byte buf[qelcore_internal::extended80::kBytes];
  Error = !ReadRaw(Stream, buf, sizeof buf);
  return qelcore_internal::extended80::ReadLongDouble(buf);
}

void AppendUTF8(String& Out, uint32_t Code) {
  // Encodes one code point in 1 to 4 bytes; e.g. U+00E9 gives C3 A9. Callers pass at most
  // U+10FFFF.
  if (Code < 0x80) {
    Out += static_cast<char>(Code);
  } else if (Code < 0x800) {
    Out += static_cast<char>(0xC0 | (Code >> 6));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  } else if (Code < 0x10000) {
    Out += static_cast<char>(0xE0 | (Code >> 12));
    Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | (Code >> 18));
    Out += static_cast<char>(0x80 | ((Code >> 12) & 0x3F));
    Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  }
}

String UTF16LEToUTF8(const String& Bytes) {
  String out;
  out.reserve(Bytes.size() / 2);
  // n counts whole 16-bit units, so an odd last byte is ignored.
  size_t n = Bytes.size() / 2;
  auto unit = [&](size_t i) -> uint32_t {
    return static_cast<Byte>(Bytes[2 * i]) | (static_cast<uint32_t>(static_cast<Byte>(Bytes[2 * i + 1])) << 8);
  };
  for (size_t i = 0; i < n; ++i) {
    uint32_t u = unit(i);
    // A high surrogate followed by a low one joins into one code point: D83D then DE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and both units are used.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
      AppendUTF8(out, 0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      AppendUTF8(out, 0xFFFD);
    } else {
      AppendUTF8(out, u);
    }
  }
  return out;
}

// The rest of the stream, in blocks.
String ReadRest(TStream* Stream) {
  String data;
  // Reading stops at the first Read that returns 0 or less.
  char buf[65536];
  for (;;) {
    Int64 n = Stream->Read(buf, sizeof buf);
    if (n <= 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  return data;
}

Integer ScanDecimalBytes(TByteReader& R) {
  Byte b = 0;
  bool have = R.Next(b);
  while (have && (b == ' ' || b == kLF || b == kCR)) have = R.Next(b);
  bool negative = false;
  if (have && (b == '-' || b == '+')) {
    negative = b == '-';
    have = R.Next(b);
  }
  uint32_t value = 0;  // wraps at 32 bits
  while (have && b >= '0' && b <= '9') {
    // Example: "4294967297" wraps to 1.
    value = value * 10u + static_cast<uint32_t>(b - '0');
    have = R.Next(b);
  }
  // Negation in unsigned arithmetic: "-5" builds 5, becomes 4294967291, and the conversion to
  // Integer gives -5.
  if (negative) value = 0u - value;
  return static_cast<Integer>(value);
}

// A decimal number with "." as separator converted into the extended type, independent
// of the process locale.
Extended DotTextToExtended(const String& Text) {
  // Created once and kept for the process; strtold_l then reads "." as the separator whatever the
  // global locale is.
  static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return strtold_l(Text.c_str(), nullptr, cLocale);
}

Double ScanFPNumBytes(TByteReader& R, bool AllowExp, Integer DecPChar) {
  // States start at 1 so that state - 1 is the table row; sEnd and sError have no row because the
  // loop stops on them.
  enum TState { sStart = 1, sSign, sInt, sSep, sFrac, sE, sExpSign, sExp, sEnd, sError };
  enum TClass { cSep, cWhite, cSign, cDigit, cE, cOther };
  constexpr TState kEOrEnd = sE;  // "6 or end": end when no exponent is allowed
  static constexpr TState kNext[8][6] = {
      // separator, white space, sign, digit, E, other
      {sSep, sStart, sSign, sInt, sError, sError},       // 1 start
      {sSep, sError, sError, sInt, sError, sError},      // 2 after the sign
      {sSep, sEnd, sEnd, sInt, kEOrEnd, sEnd},           // 3 integer digits
      {sError, sEnd, sEnd, sFrac, kEOrEnd, sEnd},        // 4 after the separator
      {sError, sEnd, sEnd, sFrac, kEOrEnd, sEnd},        // 5 fraction digits
      {sError, sError, sExpSign, sExp, sError, sError},  // 6 after E
      {sError, sError, sError, sExp, sError, sError},    // 7 after the exponent's sign
      {sEnd, sEnd, sEnd, sExp, sEnd, sEnd},              // 8 exponent digits
  };
  bool dot = DecPChar == 1 || DecPChar == 3;
  bool comma = DecPChar == 2 || DecPChar == 3;

  TState state = sStart;
  String collected;
  Int64 exponent = 0;  // magnitude of the exponent digits so far, saturated
  while (state != sEnd && state != sError) {
    Byte c = 0;
    TClass cls = cOther;  // also the end of the stream
    if (R.Next(c)) {
      if (c >= 'a' && c <= 'z') c = static_cast<Byte>(c - 32);
      if ((c == '.' && dot) || (c == ',' && comma))
        cls = cSep;
      else if (c == kTAB || c == kLF || c == kCR || c == ' ')
        cls = cWhite;
      else if (c == '+' || c == '-')
        cls = cSign;
      else if (c >= '0' && c <= '9')
        cls = cDigit;
      else if (c == 'E')
        cls = cE;
    }
    // The class order matches the table columns; the end of the stream falls in cOther.
    TState next = kNext[state - 1][cls];
    // Without AllowExp an "E" ends the number; the E is still consumed.
    if (cls == cE && next == sE && !AllowExp) next = sEnd;
    // The exponent magnitude stops growing past 1000000, so it cannot overflow.
    if (next == sExp && cls == cDigit && exponent <= 1000000) exponent = exponent * 10 + (c - '0');
    // Only printable bytes that keep the scan going are collected, so leading white space is left
    // out; a comma separator is stored as "." for the C-locale parse. Once the exponent passes
    // 4200 further digits are read but not copied, e.g. "1E99999" is parsed as "1E9999".
    if (next < sEnd && c > 32 && exponent <= 4200) collected += c == ',' ? '.' : static_cast<char>(c);
    state = next;
  }
  // Malformed input such as "1.5.2" (a second separator) or "-" followed by a blank gives 0.
  if (state == sError) return 0;
  if (!collected.empty() && collected.back() == '.') collected += '0';
  Extended value = DotTextToExtended(collected);
  // Clamping in the extended type before narrowing keeps a huge value such as 1E9999 at the
  // largest double instead of an infinity.
  if (value > Qel_univconst::uc_MaxDouble) value = Qel_univconst::uc_MaxDouble;
  if (value < -Qel_univconst::uc_MaxDouble) value = -Qel_univconst::uc_MaxDouble;
  return static_cast<Double>(value);
}

}  // namespace

// ---- Writing ----------------------------------------------------------------------------

void WriteStringStream(TStream* Stream, const String& Text) {
  constexpr size_t kPiece = 4096;
  // Empty text writes nothing; a raise from WriteBuffer leaves earlier pieces written.
  for (size_t at = 0; at < Text.size(); at += kPiece)
    Stream->WriteBuffer(Text.data() + at, static_cast<Int64>(std::min(kPiece, Text.size() - at)));
}

void WriteLnStream(TStream* Stream, const String& Text) {
  WriteStringStream(Stream, Text);
  // CR LF follows even an empty text, so an empty line is two bytes.
  Stream->WriteBuffer("\r\n", 2);
}

void WriteLongintToStream(TStream* Stream, Integer Value) { WriteNumber(Stream, Value); }
void WriteSingleToStream(TStream* Stream, Single Value) { WriteNumber(Stream, Value); }
void WriteDoubleToStream(TStream* Stream, Double Value) { WriteNumber(Stream, Value); }

void WriteExtendedToStream(TStream* Stream, Extended Value) {
  Byte buf[qelcore_internal::extended80::kBytes];
  qelcore_internal::extended80::WriteLongDouble(Value, buf);
  Stream->WriteBuffer(buf, sizeof buf);
}

// ---- Reading binary numbers -------------------------------------------------------------

Integer ReadLongintFromStream(TStream* Stream, bool& Error) { return ReadNumber<Integer>(Stream, Error); }
Single ReadSingleFromStream(TStream* Stream, bool& Error) { return ReadNumber<Single>(Stream, Error); }
Double ReadDoubleFromStream(TStream* Stream, bool& Error) { return ReadNumber<Double>(Stream, Error); }
Extended ReadExtendedFromStream(TStream* Stream, bool& Error) { return ReadExtendedRaw(Stream, Error); }

// ---- Reading text -----------------------------------------------------------------------

String ReadLnStream(TStream* Stream, bool& EndOfStream, Integer EOLMode) {
  EndOfStream = false;
  String line;
  TByteReader reader(Stream);
  bool found = false;
  bool hasPrev = false;
  Byte prev = 0;
  Byte b = 0;
  // Every byte read, the line end included, is appended; the end is removed after the loop.
  while (!found) {
    if (!reader.Next(b)) {
      EndOfStream = true;
      break;
    }
    line += static_cast<char>(b);
    found = IsLineEnd(EOLMode, hasPrev, prev, b);
    prev = b;
    hasPrev = true;
  }
  // Releasing here leaves the stream right after the line end.
  reader.Release();
  if (found) {
    line.pop_back();  // the line end itself, always CR or LF
    // One more CR or LF is dropped: in mode 0, "abc" CR LF reads as "abc". In mode 2 the same
    // bytes stop at the CR, leaving the LF, and the next call returns an empty line.
    if (!line.empty() && IsCRLF(line.back())) line.pop_back();
  }
  return line;
}

bool FindInStream(TStream* Stream, Byte B) {
  // On a match Release gives back the bytes after B; when B never comes the reader is at the end
  // with nothing to give back.
  TByteReader reader(Stream);
  Byte b = 0;
  while (reader.Next(b)) {
    if (b == B) {
      reader.Release();
      return true;
    }
  }
  return false;
}

String StreamAsString(TStream* Stream) { return UTF16LEToUTF8(ReadRest(Stream)); }

String StreamAsByteString(TStream* Stream) { return ReadRest(Stream); }

String ReadStreamUntil(TStream* Stream, const String& Find, Integer& Status) {
  // Reads plain 256-byte pieces rather than through TByteReader, and sets the position back only
  // on a match; otherwise reading has stopped at the end.
  Status = -1;
  const String find = LowerCase(Find);
  const Int64 start = Stream->Position();
  String text;
  String lower;
  size_t match = String::npos;
  char piece[256];
  for (;;) {
    Int64 n = Stream->Read(piece, sizeof piece);
    if (n <= 0) break;
    // Only the new text and the tail that a match could still straddle need a look.
    size_t from = lower.size() >= find.size() ? lower.size() - find.size() + 1 : 0;
    text.append(piece, static_cast<size_t>(n));
    lower += LowerCase(String(piece, static_cast<size_t>(n)));
    if (!find.empty()) match = lower.find(find, from);
    // A piece shorter than 256 is taken as the end of the stream.
    if (match != String::npos || n < static_cast<Int64>(sizeof piece)) break;
  }
  if (match != String::npos) {
    Status = 0;
    // The match index from the lowered copy cuts text and sets the position to start plus the end
    // of the match.
    text.resize(match + find.size());
    Stream->SetPosition(start + static_cast<Int64>(match + find.size()));
  }
  return text;
}

Integer ScanStreamDecimal(TStream* Stream) {
  TByteReader reader(Stream);
  // Release leaves the stream right after the byte that ended the number.
  Integer value = ScanDecimalBytes(reader);
  reader.Release();
  return value;
}

Double ScanStreamFPNum(TStream* Stream, bool AllowExp, Integer DecPChar) {
  TByteReader reader(Stream);
  Double value = ScanFPNumBytes(reader, AllowExp, DecPChar);
  reader.Release();
  return value;
}

Integer CountLinesInStream(TStream* Stream) {
  Integer count = 0;
  char buf[65536];
  for (;;) {
    // Counts LF bytes only, so a file whose lines end in CR alone counts 0.
    Int64 n = Stream->Read(buf, sizeof buf);
    if (n <= 0) break;
    count += static_cast<Integer>(std::count(buf, buf + n, '\n'));
  }
  return count;
}

// ---- TMixedFStream ----------------------------------------------------------------------

TMixedFStream::TMixedFStream(const String& AFileName, Word Mode) : TFileStream(AFileName, Mode) {}

bool TMixedFStream::Eos() { return Position() >= Size(); }

void TMixedFStream::Write(const String& AString) { WriteStringStream(this, AString); }
void TMixedFStream::WriteDouble(Double aNum) { WriteNumber(this, aNum); }
void TMixedFStream::WriteInteger(Integer aNum) { WriteNumber(this, aNum); }
void TMixedFStream::WriteByte(Byte aNum) { WriteNumber(this, aNum); }
void TMixedFStream::WriteLn(const String& AString) { WriteLnStream(this, AString); }

// Unlike ReadLnStream, bytes below 32 other than TAB never enter the line, so CR and LF need no
// trimming, yet each byte is still tested for the line end. Example mode 4 on "ab" CR LF "cd": the
// LF after the CR ends the line, giving "ab" with the stream at "c".
String TMixedFStream::ReadLn(Integer EOLMode) {
  String line;
  TByteReader reader(this);
  bool hasPrev = false;
  Byte prev = 0;
  Byte b = 0;
  while (reader.Next(b)) {
    if (b >= 32 || b == kTAB) line += static_cast<char>(b);
    if (IsLineEnd(EOLMode, hasPrev, prev, b)) break;
    prev = b;
    hasPrev = true;
  }
  reader.Release();
  return line;
}

Extended TMixedFStream::ReadExtended(bool& Error) { return ReadExtendedRaw(this, Error); }
Double TMixedFStream::ReadDouble(bool& Error) { return ReadNumber<Double>(this, Error); }
Byte TMixedFStream::ReadByte(bool& Error) { return ReadNumber<Byte>(this, Error); }
Integer TMixedFStream::ReadInteger(bool& Error) { return ReadNumber<Integer>(this, Error); }
Integer TMixedFStream::ReadDecimal() { return ScanStreamDecimal(this); }
Double TMixedFStream::ReadFPNum(bool AllowExp, Integer DecPChar) { return ScanStreamFPNum(this, AllowExp, DecPChar); }

// ---- XML ----------------------------------------------------------------------------------

String EscapeXML(const String& Text) { return qelcore_internal::EscapeXML(Text); }

String UnescapeXML(const String& Text) { return qelcore_internal::UnescapeXML(Text); }

namespace {

// The name is lowered and compared exactly, so TagList entries must be lower case; a name not
// found gets the last index.
Integer TagListIndex(const String& Name, std::span<const String> TagList) {
  String name = LowerCase(Name);
  for (size_t i = 0; i < TagList.size(); ++i)
    if (TagList[i] == name) return static_cast<Integer>(i);
  return static_cast<Integer>(TagList.size()) - 1;
}

// LowerTail must already be lower case; only A-Z in Text is folded.
bool EndsWithNoCase(const String& Text, const String& LowerTail) {
  if (Text.size() < LowerTail.size()) return false;
  size_t at = Text.size() - LowerTail.size();
  for (size_t i = 0; i < LowerTail.size(); ++i) {
    char c = Text[at + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != LowerTail[i]) return false;
  }
  return true;
}

// The tag reader over any source of characters with bool Next(char&). The text-file form
// takes the contents in pieces that end at ">", so at the end of the file it drops an
// unfinished last piece (KeepUnfinished false); the stream form keeps every byte.
template <typename TSource>
Integer ReadNextTag(TSource& Source, std::span<const String> TagList, String& Attributes, String& Contents,
                    bool KeepUnfinished) {
  // Both outputs are cleared first, so the end of input gives empty attributes and contents.
  Attributes.clear();
  Contents.clear();
  String tag;
  char c = 0;
  // Skip to the next "<", then collect through ">" without the "<"; a tag starting with "!" sends
  // the loop round for the next one. At the end of input tag stays empty and the loop stops.
  do {
    tag.clear();
    bool open = false;
    while (Source.Next(c)) {
      if (c == '<') {
        open = true;
        break;
      }
    }
    if (open) {
      while (Source.Next(c)) {
        tag += c;
        if (c == '>') break;
      }
    }
  } while (!tag.empty() && tag[0] == '!');

  // Only a space separates the name from the attributes; a TAB or line break stays in the name.
  size_t blank = tag.find(' ');
  // A "/>" anywhere makes the tag self-closing: attributes lie between the first space and "/>",
  // and no Contents are read.
  size_t selfClose = tag.find("/>");
  if (selfClose != String::npos) {
    String name;
    if (blank != String::npos && blank < selfClose) {
      Attributes = Qel_stringl::StripLTBlanks(tag.substr(blank + 1, selfClose - blank - 1));
      name = tag.substr(0, blank);
    } else {
      name = tag.substr(0, selfClose);
    }
    return TagListIndex(name, TagList);
  }

  // close excludes a final ">"; a tag cut off by the end of input has none, so its whole text
  // counts.
  size_t close = !tag.empty() && tag.back() == '>' ? tag.size() - 1 : tag.size();
  String name;
  if (blank != String::npos) {
    Attributes = Qel_stringl::StripLTBlanks(tag.substr(blank + 1, close > blank ? close - blank - 1 : 0));
    name = tag.substr(0, blank);
  } else {
    name = tag.substr(0, close);
  }
  name = LowerCase(name);

  // Only an opening tag with a name reads Contents; end tags start with "/".
  if (!name.empty() && name[0] != '/') {
    const String endTag = "</" + name + ">";
    bool matched = false;
    // The end tag is checked, without case, only when a ">" arrives; the first "</name>" met ends
    // Contents whatever nesting lies before it, and the end tag itself is cut off.
    while (!matched && Source.Next(c)) {
      Contents += c;
      if (c == '>' && EndsWithNoCase(Contents, endTag)) {
        Contents.resize(Contents.size() - endTag.size());
        matched = true;
      }
    }
    // Text files drop what follows the last ">"; with no ">" at all Contents becomes empty.
    if (!matched && !KeepUnfinished) {
      size_t lastClose = Contents.rfind('>');
      Contents.resize(lastClose == String::npos ? 0 : lastClose + 1);
    }
    // Text of a single element is decoded here; nested elements are decoded when they
    // are read in their turn.
    if (Contents.find('<') == String::npos) Contents = UnescapeXML(Contents);
  }
  return TagListIndex(name, TagList);
}

// Adapts TByteReader to the character source the template expects; Release, or the reader's
// destructor, hands back read-ahead.
class TStreamChars {
 public:
  explicit TStreamChars(TStream* Stream) : FReader(Stream) {}
  bool Next(char& C) {
    Byte b = 0;
    if (!FReader.Next(b)) return false;
    C = static_cast<char>(b);
    return true;
  }
  void Release() { FReader.Release(); }

 private:
  TByteReader FReader;
};

class TTextFileChars {
 public:
  explicit TTextFileChars(TextFile& F) : FFile(F) {}
  bool Next(char& C) {
    // Eof is tested before each Read so no character is read past the end.
    if (Eof(FFile)) return false;
    Read(FFile, C);
    return true;
  }

 private:
  TextFile& FFile;
};

}  // namespace

String ScanForXMLAttrib(const String& AttribText, const String& AttribName) {
  return qelcore_internal::ScanForXMLAttrib(AttribText, AttribName);
}

Integer ReadNextTagInTextFile(TextFile& F, std::span<const String> TagList, String& Attributes, String& Contents) {
  TTextFileChars source(F);
  // false: an unfinished last piece of a text file is dropped.
  return ReadNextTag(source, TagList, Attributes, Contents, false);
}

Integer ReadNextTagInStream(TStream* Stream, std::span<const String> TagList, String& Attributes, String& Contents) {
  TStreamChars source(Stream);
  Integer index = ReadNextTag(source, TagList, Attributes, Contents, true);
  // Gives back buffered bytes, leaving the stream right after the tag or the end tag's ">".
  source.Release();
  return index;
}

}  // namespace Qel_streams
