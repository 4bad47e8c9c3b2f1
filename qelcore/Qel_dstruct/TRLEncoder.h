// TRLEncoder: a byte-stream run-length encoder and decoder that works block by block
// through an internal buffer.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/plat_classes.h"
#include "qelcore/Qel_dstruct/Qel_dstruct_base.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_dstruct {

// State of the decoder: plain data, after a lead-in byte, after a count.
enum TDecodeSt { rlData, rlLeadin, rlCnt };

// A coded stream is a sequence of items: one literal byte other than 165, or a run of
// three bytes 165, count (0..255), value, standing for value repeated count times.
//
// Coded or decoded bytes collect in a work buffer (4 x BufLeng bytes to start with); the
// caller takes them in blocks of BufLeng bytes. The buffer grows when a call brings more
// bytes than it holds, so no input, whatever it is, writes past it and nothing is lost.
class TRLEncoder : public plat::TComponent {
 public:
  // BufLeng 256, an empty buffer of 1024 bytes, decoder state rlData, no pending run.
  // Raises EQELDStructError with the component message "not enough memory on heap" when
  // the buffer cannot be had.
  explicit TRLEncoder(plat::TComponent* AOwner = nullptr);

  plat::String ClassName() const override { return "TRLEncoder"; }

  // The block length.
  int32_t BufLeng() const { return FBufLeng; }
  // A new block length (values below 1 are ignored); the buffer becomes 4 x value bytes,
  // or more when it holds more bytes than that, and keeps the bytes it holds. Raises as
  // the constructor does.
  void SetBufLeng(int32_t value);

  // Empties the buffer, drops the pending run and sets the decoder state to rlData.
  void Reset();

  // Encodes InBuf[0..NumBytes - 1] (NumBytes is clamped to InBuf's length); True when
  // the buffer holds at least BufLeng bytes.
  bool Encode(std::span<const uint8_t> InBuf, int32_t NumBytes);
  // Feeds one coded byte to the decoder; True when the buffer holds at least BufLeng
  // bytes.
  bool Decode(uint8_t InByte);
  // When the buffer holds at least BufLeng bytes, the first BufLeng of them go to
  // OutBuf and leave the buffer; otherwise nothing. Raises EQELDStructError with the
  // component message "output buffer too small" (nothing taken) when OutBuf is shorter
  // than the block.
  void GetResult(std::span<uint8_t> OutBuf);
  // Closes the encoding: appends the pending run as a run item (even of count 0 or 1).
  // Then fewer than BufLeng buffered bytes all go to OutBuf and their number is returned;
  // otherwise one block goes as in GetResult and BufLeng is returned (call GetResult and
  // Finish again for the rest). Raises as GetResult, before anything changes, when OutBuf
  // cannot take what would go out.
  int32_t Finish(std::span<uint8_t> OutBuf);

 private:
  QEL_HIDDEN void Append(uint8_t b);
  QEL_HIDDEN void AppendRun(uint8_t count, uint8_t value);
  QEL_HIDDEN void Reserve(size_t extra);
  QEL_HIDDEN void TakeBlock(std::span<uint8_t> OutBuf);
  [[noreturn]] QEL_HIDDEN void Fail(const char* reason) const;

  int32_t FBufLeng = 256;
  std::vector<uint8_t> FBuffer;
  size_t FBufPoi = 0;
  uint8_t FLeadInByte = 165;
  TDecodeSt FDecodeSt = rlData;
  uint8_t FCount = 0;
  uint8_t FLastB = 0;
};

}  // namespace Qel_dstruct

QEL_API_END
