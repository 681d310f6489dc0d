/*
 * Exercises WriteFileAtomic and ReadWholeFile on real files in a temporary directory. The checks
 * cover content, mode, owner, link handling and exact error texts. Counting directory entries
 * after each write proves that no temporary file was left behind. The permission test forks a
 * child, which lowers its ids when running as root, and returns the error text over a pipe while
 * the exit code reports the outcome.
 */
#include "platform/confstore/file_io.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/confstore/test_support.h"

namespace platform::confstore {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// lstat reports a symbolic link as a link rather than its target. A failure records a non-fatal
// expectation and returns a zeroed stat.
struct stat Stat(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

// Counts every entry, so a leftover temporary file makes the count exceed 1.
std::size_t EntryCount(const std::string& dir) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

TEST(WriteFileAtomicTest, NewFileIs0644WhateverTheUmask) {
  TempDir dir;
  // A 077 umask would turn a plain 0644 create into 0600. The umask is restored before any ASSERT,
  // because an early return would otherwise leak it into later tests.
  mode_t old = ::umask(077);
  Error err = WriteFileAtomic(dir.File("new"), "data");
  ::umask(old);
  ASSERT_FALSE(err) << *err;
  EXPECT_EQ(ReadFile(dir.File("new")), "data");
  EXPECT_EQ(Stat(dir.File("new")).st_mode & 07777, 0644u);
  EXPECT_EQ(EntryCount(dir.path()), 1u);  // no temporary file left
}

TEST(WriteFileAtomicTest, ExistingFileKeepsModeAndOwner) {
  TempDir dir;
  std::string path = dir.File("cfg");
  // The old content is longer than the new, so a missing truncation would show up as trailing
  // bytes.
  WriteFile(path, "old content that is longer than the new one");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  // Only root can chown to arbitrary ids; without root, only the mode is checked.
  bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(path.c_str(), 4321, 8765), 0);
  }
  ASSERT_FALSE(WriteFileAtomic(path, "new"));
  EXPECT_EQ(ReadFile(path), "new");
  struct stat st = Stat(path);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 8765u);
  }
  EXPECT_EQ(EntryCount(dir.path()), 1u);
}

TEST(WriteFileAtomicTest, SymbolicLinksAreFollowedAndKept) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("real"));
  WriteFile(dir.File("real/target"), "old");
  // The relative link resolves against its own directory. The chain is chain to relative to
  // real/target, and both links must still be links afterwards.
  std::filesystem::create_symlink("real/target", dir.File("relative"));
  std::filesystem::create_symlink(dir.File("relative"), dir.File("chain"));
  ASSERT_FALSE(WriteFileAtomic(dir.File("chain"), "via chain"));
  EXPECT_TRUE(S_ISLNK(Stat(dir.File("chain")).st_mode));
  EXPECT_TRUE(S_ISLNK(Stat(dir.File("relative")).st_mode));
  EXPECT_EQ(ReadFile(dir.File("real/target")), "via chain");

  // A link to a file not there yet creates that file.
  std::filesystem::create_symlink("real/later", dir.File("dangling"));
  ASSERT_FALSE(WriteFileAtomic(dir.File("dangling"), "created"));
  EXPECT_TRUE(S_ISLNK(Stat(dir.File("dangling")).st_mode));
  EXPECT_EQ(ReadFile(dir.File("real/later")), "created");

  // A link pointing at itself makes the open fail with too many levels of links.
  std::filesystem::create_symlink("loop", dir.File("loop"));
  EXPECT_EQ(WriteFileAtomic(dir.File("loop"), "x"),
            "open " + dir.File("loop") + ": too many levels of symbolic links");
}

TEST(WriteFileAtomicTest, FailuresLeaveTheTargetByteIdentical) {
  TempDir dir;
  std::string path = dir.File("cfg");
  const std::string original = "original\ncontent\n";
  WriteFile(path, original);
  // A 0555 directory forbids creating the temporary file next to the target, so the write must
  // fail before the target is touched.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);

  // Root ignores directory permissions, so the attempt runs as nobody.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(fds[0]);
    // Exit code 3 means the privilege drop failed, 0 means the write failed as intended, and 1
    // means it succeeded.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    Error err = WriteFileAtomic(path, "replacement");
    std::string msg = err.value_or("");
    // _exit skips atexit handlers and stdio flushing, so the child runs no test-framework
    // teardown.
    ssize_t ignored = ::write(fds[1], msg.data(), msg.size());
    (void)ignored;
    ::_exit(err ? 0 : 1);
  }
  ::close(fds[1]);
  std::string msg;
  char buf[256];
  // EOF arrives only once the child exits, because the parent closed its own write end first;
  // without that close this loop would block forever.
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) msg.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 3) << "could not drop privileges";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the write succeeded";
  EXPECT_EQ(msg, "open " + path + ": permission denied");
  EXPECT_EQ(ReadFile(path), original);
  EXPECT_EQ(EntryCount(dir.path()), 1u);
}

TEST(WriteFileAtomicTest, DirectoriesAndDevices) {
  TempDir dir;
  EXPECT_EQ(WriteFileAtomic(dir.path(), "x"), "open " + dir.path() + ": is a directory");
  EXPECT_EQ(WriteFileAtomic(dir.File("no/such/dir"), "x"),
            "open " + dir.File("no/such/dir") + ": no such file or directory");
  // A device is written in place, never replaced by a regular file.
  ASSERT_FALSE(WriteFileAtomic("/dev/null", "discarded"));
  // S_ISCHR confirms /dev/null is still a character device, so it was written in place rather than
  // replaced by a regular file.
  EXPECT_TRUE(S_ISCHR(Stat("/dev/null").st_mode));
}

TEST(ReadWholeFileTest, ContentAndErrors) {
  TempDir dir;
  // A large file with a NUL in the middle shows the read neither stops at a NUL nor truncates the
  // data.
  std::string data(200000, 'x');
  data[12345] = '\0';
  WriteFile(dir.File("f"), data);
  std::string out;
  ASSERT_FALSE(ReadWholeFile(dir.File("f"), out));
  EXPECT_EQ(out, data);
  EXPECT_EQ(ReadWholeFile(dir.File("none"), out),
            "open " + dir.File("none") + ": no such file or directory");
  // A directory opens successfully but fails at read, hence the "read" prefix.
  EXPECT_EQ(ReadWholeFile(dir.path(), out), "read " + dir.path() + ": is a directory");
}

}  // namespace
}  // namespace platform::confstore
