/*
 * Provides TStream's exact-count and copy helpers on top of the virtual Read, Write and Seek.
 * TMemoryStream is a byte vector plus a position that may lie past its end. Writes grow the
 * vector, which may move its storage. TStringStream fills the same vector from a String. File load
 * and save go through TFileStream.
 */
#include "platform/plat_streams.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>

namespace plat {

// ---- TStream ----

void TStream::ReadBuffer(void* Buffer, Int64 Count) {
  // A zero count never calls Read, so it succeeds on any stream. Any short read raises.
  if (Count != 0 && Read(Buffer, Count) != Count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, Int64 Count) {
  if (Count != 0 && Write(Buffer, Count) != Count) throw EWriteError("Stream write error");
}

Int64 TStream::CopyFrom(TStream* Source, Int64 Count) {
  // With Count <= 0, Source is rewound and copied whole. Otherwise the copy starts from Source's
  // current position.
  if (Count <= 0) {
    Source->SetPosition(0);
    Count = Source->Size();
  }
  constexpr Int64 kBlock = 64 * 1024;
  // The buffer size is capped at one block. For Count 150000, the copy runs as 65536 + 65536 +
  // 18928 bytes.
  std::vector<Byte> buffer(static_cast<size_t>(std::min(Count, kBlock)));
  Int64 left = Count;
  while (left > 0) {
    Int64 n = std::min(left, kBlock);
    Source->ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    left -= n;
  }
  return Count;
}

Int64 TStream::Size() {
  // Saves the position, seeks to the end to learn the size, then restores the position. Overrides
  // may answer directly instead.
  Int64 pos = Seek(0, soCurrent);
  Int64 size = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return size;
}

// ---- TMemoryStream ----

namespace {
const char* const kOutOfMemory = "Out of memory while expanding memory stream";
}

void TMemoryStream::Grow(Int64 NewSize) {
  try {
    // Bytes added by resize are value-initialized. Both allocation failures become the same
    // EStreamError.
    FData.resize(static_cast<size_t>(NewSize));
  } catch (const std::bad_alloc&) {
    throw EStreamError(kOutOfMemory);
  } catch (const std::length_error&) {
    throw EStreamError(kOutOfMemory);
  }
}

Int64 TMemoryStream::Read(void* Buffer, Int64 Count) {
  Int64 size = Size();
  // A position at or past the end reads 0 bytes without raising.
  if (Count <= 0 || FPosition >= size) return 0;
  Int64 n = std::min(Count, size - FPosition);
  std::memcpy(Buffer, FData.data() + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

Int64 TMemoryStream::Write(const void* Buffer, Int64 Count) {
  if (Count <= 0) return 0;
  Int64 end;
  if (__builtin_add_overflow(FPosition, Count, &end)) throw EStreamError(kOutOfMemory);
  // A write after seeking past the end fills the gap through Grow. With size 4, position 10 and 2
  // bytes, the block grows to 12 and bytes 4..9 are value-initialized.
  if (end > Size()) {
    // The bytes may come from this stream's own block, which growing moves.
    const auto* src = static_cast<const Byte*>(Buffer);
    const Byte* first = FData.data();
    // std::less compares pointers that may belong to unrelated objects. The offset is taken before
    // Grow, which can move the block.
    if (first != nullptr && std::less_equal<const Byte*>()(first, src) &&
        std::less<const Byte*>()(src, first + FData.size())) {
      const size_t offset = static_cast<size_t>(src - first);
      Grow(end);
      std::memmove(FData.data() + FPosition, FData.data() + offset, static_cast<size_t>(Count));
      FPosition = end;
      return Count;
    }
    Grow(end);
  }
  // memmove allows Buffer to overlap this block when no growth happened.
  std::memmove(FData.data() + FPosition, Buffer, static_cast<size_t>(Count));
  FPosition = end;
  return Count;
}

Int64 TMemoryStream::Seek(Int64 Offset, TSeekOrigin Origin) {
  Int64 base = Origin == soBeginning ? 0 : Origin == soCurrent ? FPosition : Size();
  Int64 target;
  // A target beyond Size is allowed; only overflow or a negative target raises.
  if (__builtin_add_overflow(base, Offset, &target) || target < 0) throw EStreamError("Invalid stream position");
  FPosition = target;
  return FPosition;
}

void TMemoryStream::SetSize(Int64 NewSize) {
  if (NewSize < 0) throw EStreamError("Invalid stream size");
  Grow(NewSize);
  // Only shrinking moves the position; growing leaves it as it was.
  if (FPosition > NewSize) FPosition = NewSize;
}

void TMemoryStream::Clear() {
  FData.clear();
  FData.shrink_to_fit();
  FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream* Stream) {
  Stream->SetPosition(0);
  Int64 count = Stream->Size();
  SetSize(count);
  // count is Stream's size read after rewinding, and SetSize has already made room for it.
  if (count != 0) Stream->ReadBuffer(FData.data(), count);
  FPosition = 0;
}

void TMemoryStream::SaveToStream(TStream* Stream) const {
  if (!FData.empty()) Stream->WriteBuffer(FData.data(), static_cast<Int64>(FData.size()));
}

void TMemoryStream::LoadFromFile(const String& FileName) {
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&stream);
}

void TMemoryStream::SaveToFile(const String& FileName) const {
  TFileStream stream(FileName, fmCreate);
  SaveToStream(&stream);
  // Committing explicitly lets a failed save raise EWriteError, where the destructor would commit
  // silently.
  stream.Commit();
}

// ---- TStringStream ----

TStringStream::TStringStream(const String& AString) { FData.assign(AString.begin(), AString.end()); }

String TStringStream::DataString() const { return String(FData.begin(), FData.end()); }

}  // namespace plat
