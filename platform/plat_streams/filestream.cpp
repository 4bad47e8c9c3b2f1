// TFileStream, the stream on a file. It opens files as the files' loads and saves do, under
// their locks and record checks, which are private to plat_files (see docs/architecture.md).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/plat_files/internal/records.h"
#include "platform/plat_files/internal/temporaries.h"
#include "platform/plat_streams.h"

namespace plat {

namespace {

// Why a save failed (Err): the files' own reason (see SaveFailureReason) or the system's words;
// and where the whole new file stayed when the old one was cut (Kept).
String SaveFailure(int err, const String& kept) {
  const char* known = files::SaveFailureReason(err);
  String reason = known != nullptr ? known : std::strerror(err);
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
  // Held against saves that write the file over, and refused when one was interrupted.
  const String cut = create ? String() : files::LookBeforeUse(AFileName, FHandle);
  if (!cut.empty()) {
    files::EndUse(FHandle);
    FHandle = -1;
    throw EFOpenError("Cannot open file \"" + AFileName + "\". " + cut);
  }
}

TFileStream::~TFileStream() {
  if (FReplacement.IsOpen())
    FReplacement.Commit();
  else if (FHandle >= 0)
    files::EndUse(FHandle);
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

}  // namespace plat
