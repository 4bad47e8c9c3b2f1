/*
 * Defines three components. TRLEncoder run-length encodes or decodes into a growing FBuffer and
 * hands the output out in blocks of FBufLeng bytes. TFifo is a byte ring where equal in and out
 * positions mean empty. TStringAccu counts how often each distinct string was added, keeping
 * first-seen order. For the encoder, Encode or Decode returns true once a full block is buffered,
 * GetResult takes it, and Finish flushes the pending run and the remainder.
 */
#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "qelcore/Qel_dstruct/TFifo.h"
#include "qelcore/Qel_dstruct/TRLEncoder.h"
#include "qelcore/Qel_dstruct/TStringAccu.h"
#include "qelcore/Qel_qelbase.h"

namespace Qel_dstruct {

using namespace plat;

// ---- TRLEncoder -----------------------------------------------------------------------

TRLEncoder::TRLEncoder(TComponent* AOwner) : TComponent(AOwner) {
  try {
    // Four blocks of room let encoded output run past a block boundary before the buffer must
    // grow.
    FBuffer.assign(4 * static_cast<size_t>(FBufLeng), 0);
  } catch (const std::bad_alloc&) {
    Fail("not enough memory on heap");
  }
}

// Every allocation failure and output-buffer shortage in the encoder is reported through this
// throw.
void TRLEncoder::Fail(const char* reason) const { throw EQELDStructError(Qel_qelbase::ComponentMessage(this, reason)); }

void TRLEncoder::SetBufLeng(int32_t value) {
  if (value < 1 || value == FBufLeng) return;
  try {
    // The new buffer always holds the pending bytes, so none are lost when the block shrinks below
    // FBufPoi.
    std::vector<uint8_t> buffer(std::max(4 * static_cast<size_t>(value), FBufPoi), 0);
    std::copy_n(FBuffer.begin(), FBufPoi, buffer.begin());
    FBuffer.swap(buffer);
  } catch (const std::bad_alloc&) {
    Fail("not enough memory on heap");
  } catch (const std::length_error&) {
    Fail("not enough memory on heap");
  }
  FBufLeng = value;
}

// Pending output and any pending run are dropped and decoding restarts in rlData; FBufLeng and
// buffer capacity stay.
void TRLEncoder::Reset() {
  FBufPoi = 0;
  FCount = 0;
  FLastB = 0;
  FDecodeSt = rlData;
}

void TRLEncoder::Reserve(size_t extra) {
  if (FBufPoi + extra <= FBuffer.size()) return;
  try {
    // Growth at least doubles capacity, so repeated appends stay cheap on average.
    FBuffer.resize(std::max(FBuffer.size() * 2, FBufPoi + extra), 0);
  } catch (const std::bad_alloc&) {
    Fail("not enough memory on heap");
  }
}

void TRLEncoder::Append(uint8_t b) {
  Reserve(1);
  FBuffer[FBufPoi++] = b;
}

void TRLEncoder::AppendRun(uint8_t count, uint8_t value) {
  Reserve(3);
  // Every run is three bytes: the lead-in marker, the count, the value.
  FBuffer[FBufPoi++] = FLeadInByte;
  FBuffer[FBufPoi++] = count;
  FBuffer[FBufPoi++] = value;
}

bool TRLEncoder::Encode(std::span<const uint8_t> InBuf, int32_t NumBytes) {
  const size_t n = NumBytes <= 0 ? 0 : std::min(InBuf.size(), static_cast<size_t>(NumBytes));
  for (size_t i = 0; i < n; ++i) {
    const uint8_t b = InBuf[i];
    // FCount of 0 means no run is pending, so this byte starts one.
    if (FCount == 0) {
      FCount = 1;
      FLastB = b;
    } else if (b == FLastB) {
      // A count must fit one byte, so a run of 255 is flushed at once and the next equal byte
      // starts a new run.
      if (++FCount == 255) {
        AppendRun(255, FLastB);
        FCount = 0;
      }
    } else {
      // Runs of one or two are cheaper as literal bytes than as a 3-byte run. The lead-in value
      // itself must always go as a run, or Decode would read it as a marker: a single lead-in byte
      // becomes lead-in, 1, lead-in.
      if (FCount <= 2 && FLastB != FLeadInByte) {
        Append(FLastB);
        if (FCount == 2) Append(FLastB);
      } else {
        AppendRun(FCount, FLastB);
      }
      FCount = 1;
      FLastB = b;
    }
  }
  // The last run is still held in FCount and FLastB, not in the buffer, until a different byte or
  // Finish writes it.
  return FBufPoi >= static_cast<size_t>(FBufLeng);
}

bool TRLEncoder::Decode(uint8_t InByte) {
  switch (FDecodeSt) {
    case rlData:
      if (InByte == FLeadInByte)
        FDecodeSt = rlLeadin;
      else
        Append(InByte);
      break;
    case rlLeadin:
      FCount = InByte;
      FDecodeSt = rlCnt;
      break;
    case rlCnt:
      // A count of 0 writes nothing. A large count can leave several blocks buffered at once.
      Reserve(FCount);
      std::fill_n(FBuffer.begin() + static_cast<ptrdiff_t>(FBufPoi), FCount, InByte);
      FBufPoi += FCount;
      FCount = 0;
      FDecodeSt = rlData;
      break;
  }
  return FBufPoi >= static_cast<size_t>(FBufLeng);
}

void TRLEncoder::TakeBlock(std::span<uint8_t> OutBuf) {
  const auto block = static_cast<size_t>(FBufLeng);
  // The caller guarantees at least one block is buffered; the bytes after it move to the front.
  std::copy_n(FBuffer.begin(), block, OutBuf.begin());
  std::copy(FBuffer.begin() + static_cast<ptrdiff_t>(block), FBuffer.begin() + static_cast<ptrdiff_t>(FBufPoi),
            FBuffer.begin());
  FBufPoi -= block;
}

void TRLEncoder::GetResult(std::span<uint8_t> OutBuf) {
  // Nothing happens while less than a block is buffered. One call takes only one block, so it may
  // need repeating after a long decoded run.
  if (FBufPoi < static_cast<size_t>(FBufLeng)) return;
  if (OutBuf.size() < static_cast<size_t>(FBufLeng)) Fail("output buffer too small");
  TakeBlock(OutBuf);
}

int32_t TRLEncoder::Finish(std::span<uint8_t> OutBuf) {
  const auto block = static_cast<size_t>(FBufLeng);
  // OutBuf must hold the pending bytes plus the 3-byte final run, up to one block.
  if (OutBuf.size() < std::min(FBufPoi + 3, block)) Fail("output buffer too small");
  // A run is always appended, even with FCount 0. Empty input thus ends as lead-in, 0, 0, which
  // Decode expands to nothing.
  AppendRun(FCount, FLastB);
  FCount = 0;
  if (FBufPoi < block) {
    const size_t n = FBufPoi;
    std::copy_n(FBuffer.begin(), n, OutBuf.begin());
    FBufPoi = 0;
    return static_cast<int32_t>(n);
  }
  // With a block or more buffered, only one block is returned and the rest waits for GetResult.
  TakeBlock(OutBuf);
  return FBufLeng;
}

// ---- TFifo ----------------------------------------------------------------------------

TFifo::TFifo(TComponent* AOwner) : TComponent(AOwner) {
  try {
    FData.assign(static_cast<size_t>(FLength), 0);
  } catch (const std::bad_alloc&) {
    throw EQELDStructError(Qel_qelbase::ComponentMessage(this, "FIFO structure too large"));
  }
}

void TFifo::SetSize(int32_t value) {
  if (value <= 0 || value == FLength) return;
  std::vector<uint8_t> data;
  try {
    data.assign(static_cast<size_t>(value), 0);
  } catch (const std::bad_alloc&) {
    throw EQELDStructError(Qel_qelbase::ComponentMessage(this, "FIFO structure too large"));
  }
  // The queue restarts at position 0 with its newest bytes, so both positions lie inside
  // the new ring whatever they were.
  const int32_t count = CountBytes();
  // At most value - 1 bytes fit, so the newest are kept. For example, 10 queued bytes resized to 5
  // keep the last 4, skipping count - keep of the oldest.
  const int32_t keep = std::min(count, value - 1);
  for (int32_t i = 0; i < keep; ++i)
    data[static_cast<size_t>(i)] = FData[static_cast<size_t>((FOutPoi + (count - keep) + i) % FLength)];
  FData.swap(data);
  FLength = value;
  FOutPoi = 0;
  FInPoi = keep;
}

bool TFifo::PutByte(uint8_t InByte) {
  if (Full()) return false;
  FData[static_cast<size_t>(FInPoi)] = InByte;
  FInPoi = (FInPoi + 1) % FLength;
  return true;
}

bool TFifo::ForceByte(uint8_t InByte) {
  // A one-slot ring can hold nothing, so the byte is discarded and reported as dropped.
  if (FLength == 1) return true;
  bool dropped = false;
  if (Full()) {
    // When full, the oldest byte is dropped by advancing the read position; the return value tells
    // whether that happened.
    FOutPoi = (FOutPoi + 1) % FLength;
    dropped = true;
  }
  PutByte(InByte);
  return dropped;
}

bool TFifo::LoadBack(uint8_t InByte) {
  if (Full()) return false;
  // The byte goes in front of the oldest one, so the next GetByte returns it.
  FOutPoi = (FOutPoi + FLength - 1) % FLength;
  FData[static_cast<size_t>(FOutPoi)] = InByte;
  return true;
}

bool TFifo::GetByte(uint8_t& OutByte) {
  if (FInPoi == FOutPoi) return false;
  OutByte = FData[static_cast<size_t>(FOutPoi)];
  FOutPoi = (FOutPoi + 1) % FLength;
  return true;
}

bool TFifo::SenseByte(int32_t ix, uint8_t& OutByte) const {
  if (ix < 0 || ix >= CountBytes()) return false;
  // The sum is taken in 64 bits so it cannot overflow before the modulo.
  OutByte = FData[static_cast<size_t>((static_cast<int64_t>(FOutPoi) + ix) % FLength)];
  return true;
}

void TFifo::Clear() {
  FInPoi = 0;
  FOutPoi = 0;
}

// The double modulo wraps negative differences. For example, with FLength 8, FInPoi 2 and FOutPoi
// 6: (-4 % 8 + 8) % 8 = 4 bytes.
int32_t TFifo::CountBytes() const { return ((FInPoi - FOutPoi) % FLength + FLength) % FLength; }

// ---- TStringAccu ----------------------------------------------------------------------

TStringAccu::TStringAccu(TComponent* AOwner) : TComponent(AOwner) {}

std::string TStringAccu::GetString(int32_t ix) const {
  // ix is 1-based; an index outside 1 to FSize gives an empty string, and GetCount gives 0.
  if (ix < 1 || ix > FSize) return {};
  return FStrArray[static_cast<size_t>(ix - 1)];
}

int32_t TStringAccu::GetCount(int32_t ix) const {
  if (ix < 1 || ix > FSize) return 0;
  return FCntArray[static_cast<size_t>(ix - 1)];
}

void TStringAccu::Add(const std::string& AString) {
  // try_emplace inserts the string with the next index only when it is new; a repeat just raises
  // its count.
  const auto [it, added] = FIndex.try_emplace(AString, FStrArray.size());
  if (!added) {
    ++FCntArray[it->second];
    return;
  }
  try {
    FStrArray.push_back(AString);
    FCntArray.push_back(1);
  } catch (...) {
    // If a push fails, the index entry and any pushed string are undone so all three containers
    // stay in step, then the error is rethrown.
    FIndex.erase(it);
    if (FStrArray.size() > FCntArray.size()) FStrArray.pop_back();
    throw;
  }
  // FSize tracks the number of distinct strings, equal to FStrArray.size().
  ++FSize;
}

void TStringAccu::Clear() {
  FSize = 0;
  FStrArray.clear();
  FCntArray.clear();
  FIndex.clear();
}

}  // namespace Qel_dstruct
