// Checksums and encodings of module Qel_dstruct: CRC-16 and CRC-32 of bytes and files,
// base-85 and Base64 between streams, SHA-1 digests. None raises an exception of its
// own: decoders report bad input through their result.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "qelcore/Qel_qelbase.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace plat {
class TStream;
}

namespace Qel_dstruct {

// Start value of a CRC-16: 0 (XMODEM) or FFFF (the CCITT start).
enum TCRC16Mode { crcZModem, crcCCITT };

// A SHA-1 digest: the five state words, each most significant byte first.
using TSHACode = std::array<uint8_t, 20>;

// One CRC-16 step (polynomial 1021, most significant bit first).
uint16_t CalcNextCRC16(uint8_t b, uint16_t crc);
// CRC-16 of the first n bytes of buf (the whole buffer when n exceeds it); no final inversion.
uint16_t CRC16ofBuffer(const Qel_qelbase::TBytes& buf, int32_t n, TCRC16Mode mode);

// One step of the reflected CRC-32 (polynomial EDB88320) with no start value and no
// final inversion: callers start from -1 (all bits set) and invert at the end.
int32_t CalcNextCRC32(uint8_t b, int32_t crc);
// The standard CRC-32 of the first n bytes of buf (the whole buffer when n exceeds it).
int32_t CRC32ofBuffer(const Qel_qelbase::TBytes& buf, int32_t n);
// The standard CRC-32 of a file's bytes, read as the platform's loads read a file (see
// plat::TFileStream): a save that writes it over in place waits until it is read, so that the
// checksum is of one whole version. 0 when the file cannot be opened or read, also when a save
// or another process kept it locked for the whole wait of the loads or an interrupted save may
// have cut it (0 is also the CRC-32 of an empty file).
int32_t CalcCRC32ofFile(const std::string& FileName);

// The encoders and decoders read Source from its position and write Target at its
// position. A nil stream on either side: the encoders write nothing and the decoders
// return -1.

// Base-85 encoding of the rest of Source into Target ("!" is 0, "u" is 84; four zero
// bytes give "z"; a last group of n < 4 bytes gives the n + 1 digits of its own value);
// with LineBreaks, CR LF after every 12 five-digit groups; ends with "~>".
void EncodeASCII85(plat::TStream* Source, plat::TStream* Target, bool LineBreaks);
// Decodes base-85 text (CR and LF skipped, "~" ends it): 0, or -1 after a character
// outside "!".."u" or a group whose value exceeds 32 bits, -2 when the bad character was
// a "z" inside a group (the last one met counts). Bad groups are written all the same.
int32_t DecodeASCII85(plat::TStream* Source, plat::TStream* Target);

// Base64 encoding in blocks of 45 bytes (60 characters), CR LF after each block when
// LineBreaks is set.
void EncodeBase64(plat::TStream* Source, plat::TStream* Target, bool LineBreaks);
// Decodes Base64 text (CR and LF ignored, read in blocks of 88 characters): 0, or -1 at
// the first block that holds a character outside the alphabet, or a "=" anywhere but as
// the padding that ends a group ("x=" or "==" in its last two places); that block is not
// written and decoding stops. A last group of two or three characters yields its whole
// bytes; a lone last character yields nothing.
int32_t DecodeBase64(plat::TStream* Source, plat::TStream* Target);

// The standard SHA-1 of the string's bytes.
TSHACode SHA1FromString(const std::string& s);
// SHA-1 of the stream from its current position to its end; nil hashes no bytes.
TSHACode SHA1FromStream(plat::TStream* Stream);
// SHA-1 of a file; the platform's file-open exception passes when it cannot be opened.
TSHACode SHA1FromFile(const std::string& FileName);
// The 20 bytes as 40 upper-case hexadecimal digits.
std::string SHA1DigestToHex(const TSHACode& Digest);

}  // namespace Qel_dstruct

QEL_API_END
