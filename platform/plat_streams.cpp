#include "platform/plat_streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>

#include "platform/plat_files/internal/temporaries.h"

namespace plat {

// ---- TStream ----

void TStream::ReadBuffer(void* Buffer, Int64 Count) {
  if (Count != 0 && Read(Buffer, Count) != Count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, Int64 Count) {
  if (Count != 0 && Write(Buffer, Count) != Count) throw EWriteError("Stream write error");
}

Int64 TStream::CopyFrom(TStream* Source, Int64 Count) {
  if (Count <= 0) {
    Source->SetPosition(0);
    Count = Source->Size();
  }
  constexpr Int64 kBlock = 64 * 1024;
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
  Int64 pos = Seek(0, soCurrent);
  Int64 size = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return size;
}

// ---- TFileStream ----

namespace {

// Why a save failed (Err): the system's words, or that no name was left for its temporary
// file; and where the whole new file stayed when the old one was cut (Kept).
String SaveFailure(int err, const String& kept) {
  String reason = err == EEXIST ? String(files::kTooManySaves) : String(std::strerror(err));
  if (!kept.empty()) reason += ". The whole new file is kept as \"" + kept + "\"";
  return reason;
}

}  // namespace

TFileStream::TFileStream(const String& AFileName, Word Mode) : FFileName(AFileName) {
  bool create = (Mode & 0xFF00) == fmCreate;
  int flags = O_CLOEXEC;
  switch (Mode & 3) {
    case fmOpenWrite:
      flags |= O_WRONLY;
      break;
    case fmOpenReadWrite:
      flags |= O_RDWR;
      break;
    default:
      flags |= O_RDONLY;
      break;
  }
  FHandle = create ? FReplacement.Open(AFileName, true) : ::open(AFileName.c_str(), flags, 0666);
  int err = errno;
  if (FHandle >= 0) {
    struct stat st;
    if (::fstat(FHandle, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(FHandle);
      FHandle = -1;
      err = EISDIR;
    }
  }
  if (FHandle < 0) {
    if (create) throw EFCreateError("Cannot create file \"" + AFileName + "\". " + SaveFailure(err, String()));
    throw EFOpenError("Cannot open file \"" + AFileName + "\". " + std::strerror(err));
  }
  // A save killed while it wrote this file over in place is finished first.
  if (!create) files::FinishInterruptedSaves(AFileName, FHandle);
}

TFileStream::~TFileStream() {
  if (FReplacement.IsOpen())
    FReplacement.Commit();
  else if (FHandle >= 0)
    ::close(FHandle);
}

void TFileStream::Commit() {
  if (!FReplacement.IsOpen()) return;
  FHandle = -1;
  if (!FReplacement.Commit())
    throw EWriteError("Cannot write file \"" + FFileName + "\". " + SaveFailure(errno, FReplacement.KeptCopy()));
}

Int64 TFileStream::Read(void* Buffer, Int64 Count) {
  Int64 done = 0;
  auto* p = static_cast<char*>(Buffer);
  while (done < Count) {
    ssize_t n = ::read(FHandle, p + done, static_cast<size_t>(Count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

Int64 TFileStream::Write(const void* Buffer, Int64 Count) {
  // A file being made is written through its replacer, which also guards a pipe.
  if (FReplacement.IsOpen()) return FReplacement.Write(Buffer, Count);
  Int64 done = 0;
  auto* p = static_cast<const char*>(Buffer);
  while (done < Count) {
    ssize_t n = ::write(FHandle, p + done, static_cast<size_t>(Count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A file being made never replaces the old one with a gap in it.
      FReplacement.SetFailed();
      break;
    }
    done += n;
  }
  return done;
}

Int64 TFileStream::Seek(Int64 Offset, TSeekOrigin Origin) {
  int whence = Origin == soBeginning ? SEEK_SET : Origin == soCurrent ? SEEK_CUR : SEEK_END;
  off_t r = ::lseek(FHandle, static_cast<off_t>(Offset), whence);
  if (r < 0) throw EStreamError("Invalid stream position");
  return r;
}

Int64 TFileStream::Size() {
  struct stat st;
  if (::fstat(FHandle, &st) != 0) return TStream::Size();
  return st.st_size;
}

void TFileStream::SetSize(Int64 NewSize) {
  if (NewSize < 0) throw EStreamError("Cannot resize file \"" + FFileName + "\". " + std::strerror(EINVAL));
  if (::ftruncate(FHandle, static_cast<off_t>(NewSize)) != 0) {
    FReplacement.SetFailed();
    throw EStreamError("Cannot resize file \"" + FFileName + "\". " + std::strerror(errno));
  }
  if (Position() > NewSize) Seek(0, soEnd);
}

// ---- TMemoryStream ----

namespace {
const char* const kOutOfMemory = "Out of memory while expanding memory stream";
}

void TMemoryStream::Grow(Int64 NewSize) {
  try {
    FData.resize(static_cast<size_t>(NewSize));
  } catch (const std::bad_alloc&) {
    throw EStreamError(kOutOfMemory);
  } catch (const std::length_error&) {
    throw EStreamError(kOutOfMemory);
  }
}

Int64 TMemoryStream::Read(void* Buffer, Int64 Count) {
  Int64 size = Size();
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
  if (end > Size()) {
    // The bytes may come from this stream's own block, which growing moves.
    const auto* src = static_cast<const Byte*>(Buffer);
    const Byte* first = FData.data();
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
  std::memmove(FData.data() + FPosition, Buffer, static_cast<size_t>(Count));
  FPosition = end;
  return Count;
}

Int64 TMemoryStream::Seek(Int64 Offset, TSeekOrigin Origin) {
  Int64 base = Origin == soBeginning ? 0 : Origin == soCurrent ? FPosition : Size();
  Int64 target;
  if (__builtin_add_overflow(base, Offset, &target) || target < 0) throw EStreamError("Invalid stream position");
  FPosition = target;
  return FPosition;
}

void TMemoryStream::SetSize(Int64 NewSize) {
  if (NewSize < 0) throw EStreamError("Invalid stream size");
  Grow(NewSize);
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
  stream.Commit();
}

// ---- TStringStream ----

TStringStream::TStringStream(const String& AString) { FData.assign(AString.begin(), AString.end()); }

String TStringStream::DataString() const { return String(FData.begin(), FData.end()); }

}  // namespace plat
