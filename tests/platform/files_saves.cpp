// Saves of whole files: a failed or abandoned save keeps the old file; saves through links,
// onto pipes, devices and files of /proc, onto files of other names, owners and mounts; what
// the new file keeps of the old one (bits, owner, group, attributes, capabilities); syncs; and
// the privacy of the temporary file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/platform/files_helpers.h"

using namespace plat;
using namespace files_test;
namespace fs = std::filesystem;

// ---- replacing a whole file ----

namespace {

// Writes Bytes through Rewrite of a text file (in pieces, so that large saves fail at a
// write and small ones at the close); false when an error was raised.
bool SaveText(const String& name, const std::string& bytes) {
  try {
    TextFile f;
    AssignFile(f, name);
    Rewrite(f);
    for (size_t at = 0; at < bytes.size(); at += 1000) Write(f, bytes.substr(at, 1000));
    CloseFile(f);
    return true;
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, 101);
    return false;
  }
}

bool SaveUntyped(const String& name, const std::string& bytes) {
  try {
    File f;
    AssignFile(f, name);
    Rewrite(f, 1);
    BlockWrite(f, bytes.data(), static_cast<Integer>(bytes.size()));
    CloseFile(f);
    return true;
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, 101);
    return false;
  }
}

}  // namespace

TEST_F(FilesTest, AFailedRewriteKeepsTheOldFile) {
  const String name = Make("user.txt", kOld);
  ::chmod(name.c_str(), 0640);
  struct Case {
    const char* what;
    bool (*save)(const String&, const std::string&);
    size_t size;
  } cases[] = {
      {"text, fails at the close", SaveText, 5000},
      {"text, fails at a write", SaveText, 200000},
      {"untyped", SaveUntyped, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string fresh(c.size, 'n');
    {
      save_test::FileSizeLimit limit(1000);
      EXPECT_FALSE(c.save(name, fresh));
    }
    EXPECT_EQ(Slurp(name), kOld);
    EXPECT_EQ(save_test::FolderEntries(dir.string()), std::vector<std::string>{"user.txt"}) << "no stray file";

    EXPECT_TRUE(c.save(name, fresh));
    EXPECT_EQ(Slurp(name), fresh);
    EXPECT_EQ(save_test::ModeOf(name), 0640u) << "the permission bits are kept";
    EXPECT_EQ(save_test::FolderEntries(dir.string()), std::vector<std::string>{"user.txt"});
    Make("user.txt", kOld);
  }
}

TEST_F(FilesTest, AnAbandonedRewriteKeepsTheOldFile) {
  const String name = Make("user.txt", kOld);
  // A write error caught by the writer, which then closes the file: reported again there.
  {
    TextFile f;
    AssignFile(f, name);
    Rewrite(f);
    save_test::FileSizeLimit limit(1000);
    EXPECT_THROW(Write(f, std::string(100000, 'n')), EInOutError);
    ExpectCode(
        101, [&] { CloseFile(f); }, "close after a caught write error");
  }
  // An exception on its way out of a half-written save: the destructor drops the file.
  try {
    TextFile f;
    AssignFile(f, name);
    Rewrite(f);
    WriteLn(f, "half");
    File g;
    AssignFile(g, name);
    Rewrite(g, 1);
    BlockWrite(g, "half", 4);
    throw std::runtime_error("the save went wrong");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(Slurp(name), kOld);
  EXPECT_EQ(save_test::FolderEntries(dir.string()), std::vector<std::string>{"user.txt"});
}

TEST_F(FilesTest, RewriteThroughALinkReplacesItsTarget) {
  fs::create_directory(dir / "real");
  const String target = Make("real/data.txt", kOld);
  ::chmod(target.c_str(), 0600);
  fs::create_symlink("real/data.txt", dir / "link.txt");
  fs::create_symlink("real/new.txt", dir / "dangling.txt");

  EXPECT_TRUE(SaveText(Path("link.txt"), "new"));
  EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
  EXPECT_EQ(Slurp(target), "new");
  EXPECT_EQ(save_test::ModeOf(target), 0600u);
  // A link to a file not yet there: the file is made where the link points.
  EXPECT_TRUE(SaveUntyped(Path("dangling.txt"), "made"));
  EXPECT_TRUE(fs::is_symlink(dir / "dangling.txt"));
  EXPECT_EQ(Slurp(Path("real/new.txt")), "made");
  EXPECT_EQ(save_test::FolderEntries((dir / "real").string()), (std::vector<std::string>{"data.txt", "new.txt"}));
}

TEST_F(FilesTest, RewriteRespectsPermissions) {
  // A new file gets what a plain create gives.
  mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_TRUE(SaveText(Path("new.txt"), "x"));
  EXPECT_EQ(save_test::ModeOf(Path("new.txt")), 0666u & ~mask);
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";

  // A read-only file stays as it is, though its folder would take a new one.
  const String locked = Make("locked.txt", kOld);
  ::chmod(locked.c_str(), 0444);
  TextFile f;
  AssignFile(f, locked);
  ExpectCode(
      5, [&] { Rewrite(f); }, "rewrite of a read-only file");
  EXPECT_EQ(Slurp(locked), kOld);

  // A folder that takes no new file: a writable file in it is written in place.
  fs::create_directory(dir / "closed");
  const String inside = Make("closed/in.txt", kOld);
  ::chmod((dir / "closed").c_str(), 0555);
  EXPECT_TRUE(SaveText(inside, "in place"));
  EXPECT_EQ(Slurp(inside), "in place");
  TextFile g;
  AssignFile(g, Path("closed/other.txt"));
  ExpectCode(
      5, [&] { Rewrite(g); }, "a new file in a closed folder");
  ::chmod((dir / "closed").c_str(), 0755);
}

// ---- saves onto special targets ----

TEST_F(FilesTest, ASaveOntoALoopOfLinksFailsAndKeepsTheLinks) {
  fs::create_symlink("b", dir / "a");
  fs::create_symlink("a", dir / "b");
  fs::create_symlink("self", dir / "self");
  for (const TSaver& s : kSavers)
    for (const char* name : {"a", "b", "self"}) {
      std::string error = s.save(Path(name), "new");
      EXPECT_NE(error.find("Too many levels of symbolic links"), std::string::npos)
          << s.what << " " << name << ": " << error;
    }
  TextFile f;
  AssignFile(f, Path("a"));
  ExpectCode(
      3, [&] { Rewrite(f); }, "text onto a loop");
  EXPECT_EQ(fs::read_symlink(dir / "a"), "b");
  EXPECT_EQ(fs::read_symlink(dir / "b"), "a");
  EXPECT_EQ(fs::read_symlink(dir / "self"), "self");
  EXPECT_EQ(save_test::FolderEntries(dir.string()), (std::vector<std::string>{"a", "b", "self"}));
}

TEST_F(FilesTest, ASaveOntoANamedPipeNeverWaitsForAReader) {
  const String pipe = Path("pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::string outcome = save_test::RunInChild([&] {
    // No reader: a clear failure at once, small save or large.
    for (const TSaver& s : kSavers)
      for (size_t size : {size_t{50}, size_t{200000}})
        EXPECT_FALSE(s.save(pipe, std::string(size, 'p')).empty()) << s.what << " " << size << " bytes reported saved";
    TextFile f;
    AssignFile(f, pipe);
    ExpectCode(
        109, [&] { Rewrite(f); }, "text onto a pipe without a reader");
    File g;
    AssignFile(g, pipe);
    ExpectCode(
        109, [&] { Rewrite(g, 1); }, "untyped onto a pipe without a reader");

    // A reader gets every byte, also from a stream opened for reading and writing.
    const std::string bytes(200000, 'r');
    int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    EXPECT_GE(reader, 0);
    pid_t writer = ::fork();
    if (writer == 0) ::_exit(TrySaveStream(pipe, bytes).empty() ? 0 : 1);
    std::string got;
    std::vector<char> buf(65536);
    while (got.size() < bytes.size()) {
      ssize_t n = ::read(reader, buf.data(), buf.size());
      if (n > 0)
        got.append(buf.data(), static_cast<size_t>(n));
      else
        ::usleep(1000);
    }
    int status = 0;
    ::waitpid(writer, &status, 0);
    ::close(reader);
    EXPECT_EQ(got, bytes);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save to a reading pipe failed";
    return true;
  });
  EXPECT_EQ(outcome, "");
  EXPECT_TRUE(S_ISFIFO(LinkStat(pipe).st_mode)) << "the pipe stays a pipe";
  EXPECT_EQ(save_test::FolderEntries(dir.string()), std::vector<std::string>{"pipe"});

  // Devices are written as before.
  for (const TSaver& s : kSavers) EXPECT_EQ(s.save("/dev/null", std::string(100000, 'd')), "") << s.what;
  EXPECT_TRUE(S_ISCHR(LinkStat("/dev/null").st_mode));
}

namespace {

// A process that reads the pipe Pipe: it opens it, and once it has (the call returns then),
// reads until the writer closes it, or only QuitAfter bytes when that is not 0, and quits.
// It exits with 0 when what it read is Expected, or its first QuitAfter bytes.
pid_t StartPipeReader(const String& Pipe, const std::string& Expected, size_t QuitAfter = 0) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    // Without waiting for a writer; until one comes and goes, poll reports no end.
    const int fd = ::open(Pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    (void)!::write(ready[1], "r", 1);
    if (fd < 0) ::_exit(2);
    const size_t want = QuitAfter > 0 ? QuitAfter : Expected.size() + 1;
    std::string got;
    std::vector<char> buf(65536);
    while (got.size() < want) {
      struct pollfd p = {fd, POLLIN, 0};
      if (::poll(&p, 1, qeltest::kHangSeconds * 1000) <= 0) ::_exit(3);  // a guard: no writer came
      const ssize_t n = ::read(fd, buf.data(), std::min(buf.size(), want - got.size()));
      if (n == 0) break;  // the writer closed the pipe
      if (n > 0) got.append(buf.data(), static_cast<size_t>(n));
    }
    ::_exit(got == Expected.substr(0, QuitAfter > 0 ? QuitAfter : Expected.size()) ? 0 : 1);
  }
  ::close(ready[1]);
  char c;
  (void)!::read(ready[0], &c, 1);
  ::close(ready[0]);
  return pid;
}

int ExitCodeOf(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

// Saves of 1 MB onto a pipe whose reader reads everything: each reaches it whole. The pipe
// is opened once, so the reader never sees its end before the save's last byte.
TEST_F(FilesTest, ASaveOntoANamedPipeReachesItsReaderWhole) {
  const String pipe = Path("pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::string outcome = save_test::RunInChild([&] {
    for (const TSaver& s : kSavers)
      for (int round = 0; round < 5; ++round) {
        std::string bytes(1 << 20, 'a');
        for (size_t i = 0; i < bytes.size(); i += 997) bytes[i] = static_cast<char>('b' + (i + round) % 20);
        const pid_t reader = StartPipeReader(pipe, bytes);
        EXPECT_EQ(s.save(pipe, bytes), "") << s.what << ", save " << round;
        EXPECT_EQ(ExitCodeOf(reader), 0) << s.what << ", save " << round << ": the reader did not get every byte";
      }
    return true;
  });
  EXPECT_EQ(outcome, "");
  EXPECT_EQ(save_test::FolderEntries(dir.string()), std::vector<std::string>{"pipe"});
}

// A reader that quits after 1,000 bytes: the save fails as a failed write, and the program
// goes on. SIGPIPE, which the system raises at such a write, is taken back: the thread's
// mask and the handling of the signal stay as they were, and a SIGPIPE that the program
// itself had pending stays pending.
TEST_F(FilesTest, AReaderThatQuitsFailsTheSaveAndTheProgramLives) {
  const String pipe = Path("pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string bytes(1 << 20, 'q');
  std::string outcome = save_test::RunInChild([&] {
    sigset_t maskBefore, maskAfter, pending;
    ::pthread_sigmask(SIG_BLOCK, nullptr, &maskBefore);
    for (const TSaver& s : kSavers) {
      const pid_t reader = StartPipeReader(pipe, bytes, 1000);
      EXPECT_NE(s.save(pipe, bytes), "") << s.what << ": reported saved";
      EXPECT_EQ(ExitCodeOf(reader), 0) << s.what;
      ::pthread_sigmask(SIG_BLOCK, nullptr, &maskAfter);
      EXPECT_EQ(sigismember(&maskAfter, SIGPIPE), sigismember(&maskBefore, SIGPIPE)) << s.what;
      ::sigpending(&pending);
      EXPECT_FALSE(sigismember(&pending, SIGPIPE)) << s.what << ": a SIGPIPE was left pending";
    }
    struct sigaction handling {};
    ::sigaction(SIGPIPE, nullptr, &handling);
    EXPECT_EQ(handling.sa_handler, SIG_DFL) << "the handling of SIGPIPE changed";

    // The program's own SIGPIPE, held back and pending, is still there after the save.
    sigset_t onlyPipe;
    sigemptyset(&onlyPipe);
    sigaddset(&onlyPipe, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &onlyPipe, nullptr);
    ::raise(SIGPIPE);
    const pid_t reader = StartPipeReader(pipe, bytes, 1000);
    EXPECT_NE(TrySaveStream(pipe, bytes), "");
    EXPECT_EQ(ExitCodeOf(reader), 0);
    ::sigpending(&pending);
    EXPECT_TRUE(sigismember(&pending, SIGPIPE)) << "the program's own SIGPIPE was taken";
    struct timespec zero {};
    EXPECT_EQ(::sigtimedwait(&onlyPipe, nullptr, &zero), SIGPIPE);
    ::pthread_sigmask(SIG_SETMASK, &maskBefore, nullptr);
    return true;
  });
  EXPECT_EQ(outcome, "");
  EXPECT_TRUE(S_ISFIFO(LinkStat(pipe).st_mode));
}

// A file with a second name (a hard link): the save writes the finished content over the
// file, so that both names still share it. A failed save leaves both with the old content.
TEST_F(FilesTest, ASaveKeepsHardLinks) {
  const String a = Make("a.txt", "old text"), b = Path("b.txt");
  ASSERT_EQ(::link(a.c_str(), b.c_str()), 0);
  const ino_t inode = LinkStat(a).st_ino;
  std::string last = "old text";
  for (const TSaver& s : kSavers)
    for (const String& name : {a, b}) {
      last = std::string("new text by ") + s.what + " through " + ExtractFileName(name);
      EXPECT_EQ(s.save(name, last), "") << s.what;
      EXPECT_EQ(Slurp(a), last);
      EXPECT_EQ(Slurp(b), last);
      EXPECT_EQ(LinkStat(a).st_nlink, 2u) << s.what;
      EXPECT_EQ(LinkStat(b).st_ino, inode) << s.what;
    }
  {
    save_test::FileSizeLimit limit(1000);
    EXPECT_FALSE(SaveText(a, std::string(5000, 'n')));
  }
  EXPECT_EQ(Slurp(b), last);
  EXPECT_EQ(save_test::FolderEntries(dir.string()), (std::vector<std::string>{"a.txt", "b.txt"}));
}

// Someone else's file in a sticky folder, writable by the saver: the rename may not
// replace it, so it is written in place.
TEST(SaveInPlace, AnotherUsersFileInAStickyFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to own the file as one user and save it as another";
  save_test::OpenScratch scratch;
  const String folder = scratch / "shared";
  ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
  const String name = folder + "/theirs.txt";
  std::ofstream(name, std::ios::binary) << "old contents";
  ASSERT_EQ(::chown(name.c_str(), 4321, 4321), 0);
  ASSERT_EQ(::chmod(name.c_str(), 0666), 0);

  std::string outcome = save_test::RunInChild([&] {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) return false;
    for (const TSaver& s : kSavers) {
      const std::string fresh = std::string("saved by ") + s.what;
      EXPECT_EQ(s.save(name, fresh), "") << s.what;
      std::ifstream in(name, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), fresh) << s.what;
    }
    return true;
  });
  if (outcome == "skip") GTEST_SKIP() << "the system refuses to drop to user 65534";
  EXPECT_EQ(outcome, "");
  struct stat st = LinkStat(name);
  EXPECT_EQ(st.st_uid, 4321u) << "the owner stays";
  EXPECT_EQ(st.st_mode & 07777, 0666u);
  EXPECT_EQ(save_test::FolderEntries(folder), std::vector<std::string>{"theirs.txt"}) << "no stray file";
}

// A bind-mounted file (as a container's /etc/hosts): the rename finds it busy, so it is
// written in place. The mount lives in a private mount namespace of a child.
TEST(SaveInPlace, ABindMountedFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to bind-mount a file";
  save_test::OpenScratch scratch;
  const String folder = scratch / "etc";
  const String name = folder + "/hosts";
  const String source = scratch / "hosts.real";
  fs::create_directory(folder);
  std::ofstream(name, std::ios::binary) << "mount point";
  std::ofstream(source, std::ios::binary) << "old contents";

  std::string last;
  std::string outcome = save_test::RunInChild([&] {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(source.c_str(), name.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      std::fprintf(stderr, "bind mount refused: %s\n", std::strerror(errno));
      return false;
    }
    for (const TSaver& s : kSavers) {
      const std::string fresh = std::string("saved by ") + s.what;
      EXPECT_EQ(s.save(name, fresh), "") << s.what;
      std::ifstream in(name, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), fresh) << s.what;
      EXPECT_EQ(save_test::FolderEntries(folder), std::vector<std::string>{"hosts"}) << "no stray file";
    }
    // Too little room for the new bytes where the file lives: the old file is kept, as the
    // room is taken before the old bytes go.
    const String small = scratch / "small", full = folder + "/full";
    fs::create_directory(small);
    std::ofstream(full, std::ios::binary) << "mount point";
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=256k") != 0) {
      std::printf("a small tmpfs was refused (%s): the full-disk case is left out\n", std::strerror(errno));
      return true;
    }
    std::ofstream(small + "/full.real", std::ios::binary) << "old contents";
    EXPECT_EQ(::mount((small + "/full.real").c_str(), full.c_str(), nullptr, MS_BIND, nullptr), 0);
    for (const TSaver& s : kSavers) {
      EXPECT_NE(s.save(full, std::string(512 * 1024, 'n')), "") << s.what;
      std::ifstream in(full, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old contents") << s.what;
    }
    EXPECT_EQ(save_test::FolderEntries(folder), (std::vector<std::string>{"full", "hosts"})) << "no stray file";
    return true;
  });
  if (outcome == "skip") GTEST_SKIP() << "the system refuses a bind mount in a private mount namespace here";
  EXPECT_EQ(outcome, "");
  std::ifstream in(source, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "saved by stream") << "written through the mount";
}

TEST_F(FilesTest, ASaveKeepsExtendedAttributes) {
  const String name = Make("tagged.txt", kOld);
  const char value[] = "kept";
  if (::setxattr(name.c_str(), "user.qel.tag", value, 4, 0) != 0)
    GTEST_SKIP() << "the file system of " << dir << " takes no user extended attributes: " << std::strerror(errno);
  for (const TSaver& s : kSavers) {
    ASSERT_EQ(s.save(name, s.what), "") << s.what;
    char got[16] = {};
    EXPECT_EQ(::getxattr(name.c_str(), "user.qel.tag", got, sizeof got), 4) << s.what;
    EXPECT_STREQ(got, "kept") << s.what;
  }
}

// A save looks for what killed saves left under the names it uses itself, one by one: it
// never reads the folder, which beside 100,000 files costs more than the save (not even
// the process's first save in the folder does).
TEST_F(FilesTest, ASaveNeverReadsItsFolder) {
  Make("other.txt", "other");
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, dir.c_str(), IN_ACCESS | IN_ONLYDIR), 0);
  // Reads of the folder itself: access events without a name.
  const auto folderReads = [watch] {
    int reads = 0;
    alignas(struct inotify_event) char buf[4096];
    for (ssize_t n; (n = ::read(watch, buf, sizeof buf)) > 0;)
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const struct inotify_event*>(buf + at);
        if ((event->mask & IN_ACCESS) != 0 && event->len == 0) ++reads;
        at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
      }
    return reads;
  };
  for (const TSaver& s : kSavers) EXPECT_EQ(s.save(Path("doc.txt"), s.what), "") << s.what;
  EXPECT_TRUE(Replace(Path("new.txt"), "new"));
  EXPECT_EQ(folderReads(), 0) << "a save read the folder";
  // The watch does see a read of the folder.
  EXPECT_EQ(save_test::FolderEntries(dir.string()).size(), 3u);
  EXPECT_GT(folderReads(), 0);
  ::close(watch);
}

// Many saves of one file at once: each commits, the last one's file stays, nothing else.
TEST_F(FilesTest, ManySavesOfOneFileAtOnce) {
  const String name = Make("doc.txt", kOld);
  std::vector<TFileReplacer> running(80);
  for (TFileReplacer& r : running) ASSERT_GE(r.Open(name, false), 0);
  for (size_t i = 0; i < running.size(); ++i) {
    const std::string bytes = "save " + std::to_string(i);
    ASSERT_EQ(::write(running[i].Handle(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    EXPECT_TRUE(running[i].Commit()) << i;
  }
  EXPECT_EQ(Slurp(name), "save 79");
  EXPECT_EQ(save_test::FolderEntries(dir.string()), std::vector<std::string>{"doc.txt"});
}

// The system drops a file's capabilities at every write to it: a save sets them again on
// the new file after its last write.
TEST_F(FilesTest, ASaveKeepsTheFilesCapabilities) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give a file capabilities";
  // Version 2 of the value: effective, and CAP_NET_BIND_SERVICE permitted.
  const uint32_t value[5] = {0x02000001u, 1u << 10, 0, 0, 0};
  const String name = Make("tool", "old program");
  ASSERT_EQ(::setxattr(name.c_str(), "user.qel.tag", "kept", 4, 0), 0);
  if (::setxattr(name.c_str(), "security.capability", value, sizeof value, 0) != 0) {
    // Nothing to keep here: a save must still work and keep the other attributes.
    const int err = errno;
    for (const TSaver& s : kSavers) EXPECT_EQ(s.save(name, s.what), "") << s.what;
    char got[8] = {};
    EXPECT_EQ(::getxattr(name.c_str(), "user.qel.tag", got, sizeof got), 4);
    GTEST_SKIP() << "the file system of " << dir << " takes no capabilities: " << std::strerror(err);
  }
  for (const TSaver& s : kSavers) {
    ASSERT_EQ(s.save(name, std::string(100000, 'p')), "") << s.what;
    uint32_t got[8] = {};
    EXPECT_EQ(::getxattr(name.c_str(), "security.capability", got, sizeof got), static_cast<ssize_t>(sizeof value))
        << s.what << ": " << std::strerror(errno);
    EXPECT_EQ(std::memcmp(got, value, sizeof value), 0) << s.what;
    char tag[8] = {};
    EXPECT_EQ(::getxattr(name.c_str(), "user.qel.tag", tag, sizeof tag), 4) << s.what;
    EXPECT_EQ(Slurp(name), std::string(100000, 'p')) << s.what;
  }
  // A save that fails leaves the old file with its capabilities.
  {
    save_test::FileSizeLimit limit(1000);
    EXPECT_FALSE(SaveText(name, std::string(5000, 'n')));
  }
  EXPECT_EQ(::getxattr(name.c_str(), "security.capability", nullptr, 0), static_cast<ssize_t>(sizeof value));
  EXPECT_EQ(save_test::FolderEntries(dir.string()), std::vector<std::string>{"tool"});
}

// A folder its user may write into but not read: the folder cannot be opened for its sync
// after the rename, so its whole file system is synced, and the save succeeds.
TEST(SaveDurability, InAFolderThatMayNotBeRead) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to save as another user";
  save_test::OpenScratch scratch;
  const String folder = scratch / "dropbox";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0300), 0);
  std::string outcome = save_test::RunInChild([&] {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) return false;
    for (const TSaver& s : kSavers) EXPECT_EQ(s.save(folder + "/note.txt", s.what), "") << s.what;
    return true;
  });
  if (outcome == "skip") GTEST_SKIP() << "the system refuses to drop to user 65534";
  EXPECT_EQ(outcome, "");
  std::ifstream in(folder + "/note.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "stream");
  EXPECT_EQ(save_test::FolderEntries(folder), std::vector<std::string>{"note.txt"});
}

// A file whose folder takes no neighbour of it (a file of /proc): written in place, as
// opening it for writing does. Tried on a child's own name.
TEST(SaveInPlace, AFileWhoseFolderTakesNoNeighbour) {
  std::string outcome = save_test::RunInChild([&] {
    for (const TSaver& s : kSavers) {
      const std::string name = std::string("qel ") + s.what;
      EXPECT_EQ(s.save("/proc/self/comm", name), "") << s.what;
      std::ifstream in("/proc/self/comm", std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), name + "\n") << s.what;
    }
    return true;
  });
  EXPECT_EQ(outcome, "");
}

// A file of a group shared by its members, saved by a member who does not own it: the file
// keeps its group (the owner cannot be kept by anyone but root), so that the next member
// may save it too. Root keeps both.
TEST(SaveOwnership, AMemberKeepsTheFilesGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to save as members of a group";
  save_test::OpenScratch scratch;
  const String folder = scratch / "shared";
  ASSERT_EQ(::mkdir(folder.c_str(), 0775), 0);
  ASSERT_EQ(::chown(folder.c_str(), 0, 2345), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0775), 0);
  const String name = folder + "/group.txt";
  std::ofstream(name, std::ios::binary) << "old contents";
  ASSERT_EQ(::chown(name.c_str(), 1235, 2345), 0);
  ASSERT_EQ(::chmod(name.c_str(), 0664), 0);

  for (const TSaver& s : kSavers) {
    for (uid_t member : {1234u, 1236u}) {
      std::string outcome = save_test::RunInChild([&] {
        const gid_t groups[] = {member, 2345};
        if (::setgroups(2, groups) != 0 || ::setgid(member) != 0 || ::setuid(member) != 0) return false;
        EXPECT_EQ(s.save(name, "by " + std::to_string(member)), "") << s.what << " by " << member;
        return true;
      });
      if (outcome == "skip") GTEST_SKIP() << "the system refuses to switch to user " << member;
      EXPECT_EQ(outcome, "") << s.what;
      struct stat st = LinkStat(name);
      EXPECT_EQ(st.st_gid, 2345u) << s.what << " by " << member;
      EXPECT_EQ(st.st_uid, member) << s.what;
      EXPECT_EQ(st.st_mode & 07777, 0664u) << s.what;
    }
    ASSERT_EQ(::chown(name.c_str(), 1235, 2345), 0);
    EXPECT_EQ(s.save(name, "by root"), "") << s.what;
    struct stat st = LinkStat(name);
    EXPECT_EQ(st.st_uid, 1235u) << s.what << " by root";
    EXPECT_EQ(st.st_gid, 2345u) << s.what << " by root";
  }
  EXPECT_EQ(save_test::FolderEntries(folder), std::vector<std::string>{"group.txt"}) << "no stray file";
}

// A private file (0600) in a folder every user may read, saved over and over while another
// user watches the folder and opens every new entry at once: a temporary file has its final
// bits, owner and attributes before it has a name, so the other user never opens one.
TEST(SavePrivacy, AnotherUserNeverOpensThePrivateFilesTemporary) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to watch the saves as another user";
  save_test::OpenScratch scratch;
  const String name = scratch / "secret.txt";
  std::ofstream(name, std::ios::binary) << "old secret";
  ASSERT_EQ(::chmod(name.c_str(), 0600), 0);
  // Attributes to copy, so that a save takes a while between making its file and its last
  // attribute.
  for (int i = 0; i < 40; ++i) (void)::setxattr(name.c_str(), ("user.tag" + std::to_string(i)).c_str(), "value", 5, 0);
  int ready[2], stop[2], report[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(stop), 0);
  ASSERT_EQ(::pipe(report), 0);
  std::fflush(stdout);
  const pid_t watcher = ::fork();
  if (watcher == 0) {
    ::close(ready[0]);
    ::close(stop[1]);
    ::close(report[0]);
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(save_test::kChildCannotSetUp);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0 || ::inotify_add_watch(watch, scratch.Path().c_str(), IN_CREATE | IN_MOVED_TO | IN_ONLYDIR) < 0)
      ::_exit(2);
    (void)!::write(ready[1], "r", 1);
    int counts[2] = {0, 0};  // names seen, files opened
    for (;;) {
      struct pollfd p[2] = {{watch, POLLIN, 0}, {stop[0], POLLIN, 0}};
      if (::poll(p, 2, 120000) <= 0 || (p[1].revents != 0 && (p[0].revents & POLLIN) == 0)) break;
      alignas(struct inotify_event) char buf[8192];
      for (ssize_t n; (n = ::read(watch, buf, sizeof buf)) > 0;)
        for (ssize_t at = 0; at < n;) {
          const auto* event = reinterpret_cast<const struct inotify_event*>(buf + at);
          at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
          if (event->len == 0 || std::string(event->name) == "secret.txt") continue;
          ++counts[0];
          const int fd = ::open((scratch / event->name).c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
          if (fd >= 0) {
            ++counts[1];
            ::close(fd);
          }
        }
    }
    (void)!::write(report[1], counts, sizeof counts);
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(stop[0]);
  ::close(report[1]);
  char c;
  const bool started = ::read(ready[0], &c, 1) == 1;
  if (!started) {
    const int code = ExitCodeOf(watcher);
    if (code == save_test::kChildCannotSetUp) GTEST_SKIP() << "the system refuses to drop to user 65534";
    FAIL() << "the watcher did not start: " << code;
  }
  for (int save = 0; save < 300; ++save) {
    const TSaver& saver = kSavers[save % 3];
    ASSERT_EQ(saver.save(name, "new secret " + std::to_string(save)), "") << saver.what;
  }
  ::close(stop[1]);
  int counts[2] = {-1, -1};
  EXPECT_EQ(::read(report[0], counts, sizeof counts), static_cast<ssize_t>(sizeof counts))
      << "the watcher gave no report";
  EXPECT_EQ(ExitCodeOf(watcher), 0);
  EXPECT_GT(counts[0], 0) << "the watcher saw no temporary file";
  EXPECT_EQ(counts[1], 0) << "another user opened a temporary file of the private file";
  EXPECT_EQ(save_test::ModeOf(name), 0600u);
  EXPECT_EQ(save_test::FolderEntries(scratch.Path()), std::vector<std::string>{"secret.txt"});
}
