// The POSIX half of the files: permission bits, owners, the umask,
// symbolic links and devices.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/file.h"
#include "platform/testing.h"

namespace platform {
namespace {

class TempDir : public fixtures::TempDir {
 public:
  TempDir() : fixtures::TempDir("platform-") {
    if (path().empty()) ADD_FAILURE() << "no temporary directory";
  }
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void Put(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
}

struct stat Stat(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

std::size_t EntryCount(const std::string& dir) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

TEST(WriteFileAtomicTest, NewFileIs0644WhateverTheUmask) {
  TempDir dir;
  mode_t old = ::umask(077);
  FileError err = WriteFileAtomic(dir.File("new"), "data");
  ::umask(old);
  ASSERT_FALSE(err) << *err;
  EXPECT_EQ(Slurp(dir.File("new")), "data");
  EXPECT_EQ(Stat(dir.File("new")).st_mode & 07777, 0644u);
  EXPECT_EQ(EntryCount(dir.path()), 1u);  // no temporary file left
}

TEST(WriteFileAtomicTest, ExistingFileKeepsModeAndOwner) {
  TempDir dir;
  std::string path = dir.File("cfg");
  Put(path, "old content that is longer than the new one");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(path.c_str(), 4321, 8765), 0);
  }
  ASSERT_FALSE(WriteFileAtomic(path, "new"));
  EXPECT_EQ(Slurp(path), "new");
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
  Put(dir.File("real/target"), "old");
  std::filesystem::create_symlink("real/target", dir.File("relative"));
  std::filesystem::create_symlink(dir.File("relative"), dir.File("chain"));
  ASSERT_FALSE(WriteFileAtomic(dir.File("chain"), "via chain"));
  EXPECT_TRUE(S_ISLNK(Stat(dir.File("chain")).st_mode));
  EXPECT_TRUE(S_ISLNK(Stat(dir.File("relative")).st_mode));
  EXPECT_EQ(Slurp(dir.File("real/target")), "via chain");

  // A link to a file not there yet creates that file.
  std::filesystem::create_symlink("real/later", dir.File("dangling"));
  ASSERT_FALSE(WriteFileAtomic(dir.File("dangling"), "created"));
  EXPECT_TRUE(S_ISLNK(Stat(dir.File("dangling")).st_mode));
  EXPECT_EQ(Slurp(dir.File("real/later")), "created");

  std::filesystem::create_symlink("loop", dir.File("loop"));
  EXPECT_EQ(WriteFileAtomic(dir.File("loop"), "x"),
            "open " + dir.File("loop") + ": too many levels of symbolic links");
}

TEST(WriteFileAtomicTest, FailuresLeaveTheTargetByteIdentical) {
  TempDir dir;
  std::string path = dir.File("cfg");
  const std::string original = "original\ncontent\n";
  Put(path, original);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);

  // Root ignores directory permissions, so the attempt runs as nobody.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(fds[0]);
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    FileError err = WriteFileAtomic(path, "replacement");
    std::string msg = err.value_or("");
    ssize_t ignored = ::write(fds[1], msg.data(), msg.size());
    (void)ignored;
    ::_exit(err ? 0 : 1);
  }
  ::close(fds[1]);
  std::string msg;
  char buf[256];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) msg.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 3) << "could not drop privileges";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the write succeeded";
  EXPECT_EQ(msg, "open " + path + ": permission denied");
  EXPECT_EQ(Slurp(path), original);
  EXPECT_EQ(EntryCount(dir.path()), 1u);
}

TEST(WriteFileAtomicTest, DirectoriesAndDevices) {
  TempDir dir;
  EXPECT_EQ(WriteFileAtomic(dir.path(), "x"), "open " + dir.path() + ": is a directory");
  EXPECT_EQ(WriteFileAtomic(dir.File("no/such/dir"), "x"),
            "open " + dir.File("no/such/dir") + ": no such file or directory");
  // A device is written in place, never replaced by a regular file.
  ASSERT_FALSE(WriteFileAtomic("/dev/null", "discarded"));
  EXPECT_TRUE(S_ISCHR(Stat("/dev/null").st_mode));
}

TEST(DirectoryTest, NamesStatusAndErrors) {
  TempDir dir;
  Put(dir.File("a.txt"), "12345");
  std::filesystem::create_directory(dir.File("sub"));
  std::filesystem::create_symlink("a.txt", dir.File("link"));
  std::vector<std::string> names;
  ASSERT_FALSE(ReadDirNames(dir.path(), names));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "link", "sub"}));
  EXPECT_EQ(ReadDirNames(dir.File("none"), names),
            "open " + dir.File("none") + ": No such file or directory");
  EXPECT_EQ(ReadDirNames(dir.File("a.txt"), names), "open " + dir.File("a.txt") + ": Not a directory");

  FileStatus st;
  ASSERT_FALSE(Lstat(dir.File("a.txt"), st));
  EXPECT_EQ(st.kind, FileKind::kRegular);
  EXPECT_EQ(st.size, 5u);
  ASSERT_FALSE(Lstat(dir.File("sub"), st));
  EXPECT_EQ(st.kind, FileKind::kDirectory);
  ASSERT_FALSE(Lstat(dir.File("link"), st));
  EXPECT_EQ(st.kind, FileKind::kSymlink);
  ASSERT_FALSE(Lstat("/dev/null", st));
  EXPECT_EQ(st.kind, FileKind::kOther);
  EXPECT_EQ(Lstat(dir.File("none"), st), "lstat " + dir.File("none") + ": No such file or directory");
}

}  // namespace
}  // namespace platform
