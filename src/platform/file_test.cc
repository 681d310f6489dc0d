#include "platform/file.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

namespace platform {
namespace {

class TempDir {
 public:
  TempDir() {
    // A name nobody holds yet: create_directory fails on an existing one.
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device random;
    for (int i = 0; i < 100 && path_.empty(); ++i) {
      const std::filesystem::path dir = base / ("platform-" + std::to_string(random()));
      std::error_code ec;
      if (std::filesystem::create_directory(dir, ec)) path_ = dir.generic_string();
    }
    if (path_.empty()) ADD_FAILURE() << "no temporary directory";
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

[[maybe_unused]] std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void Put(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
}

#ifndef _WIN32
struct stat Stat(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}
#endif

[[maybe_unused]] std::size_t EntryCount(const std::string& dir) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

TEST(WriteFileAtomicTest, NewFileIs0644WhateverTheUmask) {
#ifdef _WIN32
  GTEST_SKIP() << "checks POSIX permission bits and the umask";
#else
  TempDir dir;
  mode_t old = ::umask(077);
  FileError err = WriteFileAtomic(dir.File("new"), "data");
  ::umask(old);
  ASSERT_FALSE(err) << *err;
  EXPECT_EQ(Slurp(dir.File("new")), "data");
  EXPECT_EQ(Stat(dir.File("new")).st_mode & 07777, 0644u);
  EXPECT_EQ(EntryCount(dir.path()), 1u);  // no temporary file left
#endif
}

TEST(WriteFileAtomicTest, ExistingFileKeepsModeAndOwner) {
#ifdef _WIN32
  GTEST_SKIP() << "checks POSIX permission bits and owners";
#else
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
#endif
}

TEST(WriteFileAtomicTest, SymbolicLinksAreFollowedAndKept) {
#ifdef _WIN32
  GTEST_SKIP() << "creates symbolic links and checks them with lstat";
#else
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
#endif
}

TEST(WriteFileAtomicTest, FailuresLeaveTheTargetByteIdentical) {
#ifdef _WIN32
  GTEST_SKIP() << "needs a read-only directory by POSIX permission bits, fork and setuid";
#else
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
#endif
}

TEST(WriteFileAtomicTest, DirectoriesAndDevices) {
#ifdef _WIN32
  GTEST_SKIP() << "writes to /dev/null and checks it with lstat";
#else
  TempDir dir;
  EXPECT_EQ(WriteFileAtomic(dir.path(), "x"), "open " + dir.path() + ": is a directory");
  EXPECT_EQ(WriteFileAtomic(dir.File("no/such/dir"), "x"),
            "open " + dir.File("no/such/dir") + ": no such file or directory");
  // A device is written in place, never replaced by a regular file.
  ASSERT_FALSE(WriteFileAtomic("/dev/null", "discarded"));
  EXPECT_TRUE(S_ISCHR(Stat("/dev/null").st_mode));
#endif
}

TEST(ReadFileTest, ContentAndErrors) {
  TempDir dir;
  std::string data(200000, 'x');
  data[12345] = '\0';
  Put(dir.File("f"), data);
  std::string out;
  ASSERT_FALSE(ReadFile(dir.File("f"), out));
  EXPECT_EQ(out, data);
  EXPECT_EQ(ReadFile(dir.File("none"), out),
            "open " + dir.File("none") + ": no such file or directory");
  EXPECT_EQ(ReadFile(dir.path(), out), "read " + dir.path() + ": is a directory");
  // Cut at the NUL the name would be a readable file; it must not be read.
  std::string cut = dir.File("f") + std::string(1, '\0') + "tail";
  EXPECT_EQ(ReadFile(cut, out), "open " + cut + ": invalid argument");
}

TEST(DirectoryTest, NamesStatusAndErrors) {
#ifdef _WIN32
  GTEST_SKIP() << "creates symbolic links and looks at /dev/null";
#else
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
#endif
}

TEST(MatchNameTest, Wildcards) {
  struct Case {
    const char* pattern;
    const char* name;
    MatchResult want;
  } cases[] = {
      {"ifcfg-eth0*", "ifcfg-eth0:1", MatchResult::kMatch},
      {"ifcfg-eth0*", "ifcfg-eth1", MatchResult::kNoMatch},
      {"a?c", "abc", MatchResult::kMatch},
      {"a?c", "ac", MatchResult::kNoMatch},
      {"*", ".hidden", MatchResult::kMatch},
      {"a*", "a/b", MatchResult::kMatch},
      {"[ab]x", "bx", MatchResult::kMatch},
      {"[!ab]x", "bx", MatchResult::kNoMatch},
      {"[a-c]x", "cx", MatchResult::kMatch},
      {"\\*x", "*x", MatchResult::kMatch},
      {"\\*x", "ax", MatchResult::kNoMatch},
      {"name\\[1]", "name[1]", MatchResult::kMatch},
      {"[^a]*", "ba", MatchResult::kMatch},
      {"[]x]", "]", MatchResult::kMatch},
      {"[a", "[a", MatchResult::kMatch},
      {"*.nmconnection", "eth0.nmconnection", MatchResult::kMatch},
      {"*a*b*c", "xaxbxbxc", MatchResult::kMatch},
      {"*a*b*c", "xaxbxbx", MatchResult::kNoMatch},
      {"", "", MatchResult::kMatch},
      {"", "x", MatchResult::kNoMatch},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchName(c.pattern, c.name), c.want) << c.pattern << " " << c.name;
    EXPECT_EQ(MatchNamePortable(c.pattern, c.name), c.want) << c.pattern << " " << c.name;
  }
}

}  // namespace
}  // namespace platform
