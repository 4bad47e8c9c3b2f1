// Reading a file found by its folder's handle, as the loads read files (see ResetAt in
// plat_files.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/plat_files.h"
#include "platform/plat_files/internal/errors.h"
#include "platform/plat_files/internal/records.h"
#include "platform/plat_files/internal/temporaries.h"

namespace plat {

// Opens Entry of the folder DirFd into F as input. An entry with a delimiter is refused before the
// open, and O_NOFOLLOW refuses a final link, so the file always lies directly in that folder and
// is a regular file.
void ResetAt(File& F, int DirFd, const String& Entry, Integer RecSize) {
  if (!F.Assigned) files::IOError(102, String());
  const String name = F.Name;
  if (RecSize < 1 || Entry.empty() || Entry.find(PathDelim) != String::npos) files::IOError(87, name);
  AssignFile(F, name);  // closes what was open
  const int fd = files::OpenRetrying(DirFd, Entry, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    const int err = errno;
    files::IOError(files::OpenErrorCode(err, name, false), name, files::OpenErrorReason(err));
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    files::IOError(5, name);
  }
  F.Handle = fd;
  F.State = fsInput;
  F.RecSize = RecSize;
  bool busy = false;
  // A non-empty reason refuses the file: the use is ended, and F is left closed before the error
  // is raised, with Busy choosing its code.
  const String reason = files::LookBeforeUse(name, fd, &busy);
  if (reason.empty()) return;
  files::EndUse(fd);
  F.Handle = -1;
  F.State = fsClosed;
  files::IOError(busy ? 32 : 1392, name, reason);
}

}  // namespace plat
