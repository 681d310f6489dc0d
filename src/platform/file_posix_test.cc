// The POSIX half: modes, owners, links, attributes, locks and devices.
#include "platform/file.h"

#ifndef _WIN32
#include <grp.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/testing.h"

namespace platform {
namespace {

class TempDir : public fixtures::TempDir {
 public:
  TempDir() : fixtures::TempDir("platform-") {
    // An empty path means the fixture made no directory; ADD_FAILURE records a non-fatal failure,
    // so the test still runs on and fails, instead of stopping here.
    if (path().empty()) ADD_FAILURE() << "no temporary directory";
  }
};

// Reads the whole file as bytes. A file that cannot be opened yields an empty string, not an
// error. It is marked maybe_unused because every caller is compiled out on Windows.
[[maybe_unused]] std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Truncates any old content first and checks no error, so a setup failure shows up later as a
// wrong read.
void Put(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
}

#ifndef _WIN32
// Uses lstat, so a symbolic link reports itself rather than its target. A failed lstat adds a
// non-fatal failure and returns a zero-filled struct.
struct stat Stat(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}
#endif

// directory_iterator skips "." and "..", so the count is real entries only. The tests use it to
// show that no temporary file stays behind.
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
  // Under umask 077 a plainly created file would get 0600. The old mask is restored right after
  // the call and before any ASSERT, so a failed assertion cannot leave the process with the
  // changed mask.
  mode_t old = ::umask(077);
  util::Error err = WriteFileAtomic(dir.File("new"), "data");
  ::umask(old);
  ASSERT_FALSE(err) << *err;
  EXPECT_EQ(Slurp(dir.File("new")), "data");
  // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
  // file-type bits.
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
  // The old content is longer than the new, so the content check also shows that no old tail
  // survives.
  Put(path, "old content that is longer than the new one");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  // Only root may chown a file to foreign ids, so the owner half of the test runs only as root.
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
  // A relative link target resolves from the link's own directory, so "relative" points into
  // dir/real.
  std::filesystem::create_symlink("real/target", dir.File("relative"));
  std::filesystem::create_symlink(dir.File("relative"), dir.File("chain"));
  ASSERT_FALSE(WriteFileAtomic(dir.File("chain"), "via chain"));
  // Both names must still be links: the write reached the final file through chain, then relative,
  // instead of replacing a link with a regular file.
  EXPECT_TRUE(S_ISLNK(Stat(dir.File("chain")).st_mode));
  EXPECT_TRUE(S_ISLNK(Stat(dir.File("relative")).st_mode));
  EXPECT_EQ(Slurp(dir.File("real/target")), "via chain");

  // A link to a file not there yet creates that file.
  std::filesystem::create_symlink("real/later", dir.File("dangling"));
  ASSERT_FALSE(WriteFileAtomic(dir.File("dangling"), "created"));
  EXPECT_TRUE(S_ISLNK(Stat(dir.File("dangling")).st_mode));
  EXPECT_EQ(Slurp(dir.File("real/later")), "created");

  // A link naming itself can never resolve, so the open fails with the too-many-levels error.
  std::filesystem::create_symlink("loop", dir.File("loop"));
  EXPECT_EQ(WriteFileAtomic(dir.File("loop"), "x"),
            "open " + dir.File("loop") + ": too many levels of symbolic links");
#endif
}

#ifndef _WIN32
// Runs fn in a child process, as nobody when running as root (which ignores
// permissions); its text comes back.
std::string AsNobody(const std::function<std::string()>& fn) {
  // The pipe carries fn's text from the child back to the parent.
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    // The supplementary groups and the gid are dropped before the uid, because once the uid is no
    // longer root the other two calls would be refused. Exit code 3 marks a failed drop.
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      ::_exit(3);
    }
    std::string msg = fn();
    // _exit skips destructors and atexit handlers in the forked copy of the test process.
    ssize_t ignored = ::write(fds[1], msg.data(), msg.size());
    (void)ignored;
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string msg;
  char buf[256];
  // Reads until EOF, which comes when the child exits and its write end closes. The parent closes
  // its own write end first, or this loop would never see EOF.
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) msg.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  // Any non-zero status fails here, including code 3 from a failed privilege drop.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "could not run as nobody";
  return msg;
}
#endif

TEST(WriteFileAtomicTest, FailuresLeaveTheTargetByteIdentical) {
#ifdef _WIN32
  GTEST_SKIP() << "needs a read-only directory by POSIX permission bits, fork and setuid";
#else
  TempDir dir;
  std::string path = dir.File("cfg");
  const std::string original = "original\ncontent\n";
  Put(path, original);
  // A 0555 directory lets no one but root create the temporary file beside the target, so the
  // write must fail before touching the original.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);

  // Root ignores directory permissions, so the attempt runs as nobody.
  std::string msg = AsNobody([&] {
    util::Error err = WriteFileAtomic(path, "replacement");
    return err ? *err : std::string("the write succeeded");
  });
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

// Pipes, devices, extended attributes, links, mounts, fork and flock: the
// POSIX half's own concerns.
#ifndef _WIN32
TEST(ReadFileTest, OnlyRegularFilesWithinTheCap) {
  TempDir dir;
  // The "untouched" sentinel shows that a failed ReadFile never assigns to out.
  std::string out = "untouched";
  // A pipe without a writer would block an ordinary open for ever.
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  // A FIFO with no writer must be refused without opening it for reading, or this test would hang.
  EXPECT_EQ(ReadFile(dir.File("fifo"), out), "read " + dir.File("fifo") + ": not a regular file");
  EXPECT_EQ(ReadFile("/dev/zero", out), "read /dev/zero: not a regular file");

  std::string big = dir.File("big");
  Put(big, "");
  // truncate makes a sparse file one byte over the cap without writing data, so the refusal must
  // come from the size alone.
  ASSERT_EQ(::truncate(big.c_str(), static_cast<off_t>(kMaxReadSize + 1)), 0);
  EXPECT_EQ(ReadFile(big, out),
            "read " + big + ": file too large (limit " + std::to_string(kMaxReadSize) + " bytes)");
  EXPECT_EQ(out, "untouched");
}

// Extended attributes through the system calls, as the acl tools may be missing.
std::optional<std::string> GetXattr(const std::string& path, const char* name) {
  char buf[4096];
  // A value larger than the 4096-byte buffer fails with ERANGE and is reported as nullopt, the
  // same as a missing attribute.
  ssize_t n = ::getxattr(path.c_str(), name, buf, sizeof buf);
  if (n < 0) return std::nullopt;
  return std::string(buf, static_cast<std::size_t>(n));
}

// A POSIX ACL in the kernel's extended-attribute form: (tag, perm, id) entries.
std::string AclBlob(std::initializer_list<std::array<std::uint32_t, 3>> entries) {
  // The layout is a 4-byte version, then 8 bytes per entry (2-byte tag, 2-byte perm, 4-byte id),
  // each little-endian. Five entries make 4 + 5*8 = 44 bytes.
  std::string blob;
  auto put = [&](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) blob += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  put(2, 4);  // version
  for (const auto& e : entries) {
    put(e[0], 2);
    put(e[1], 2);
    put(e[2], 4);
  }
  return blob;
}

// These are the tag values of the kernel's ACL form. Entries that name no particular user carry
// kNoId as their id.
constexpr std::uint32_t kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kMask = 0x10, kOther = 0x20;
constexpr std::uint32_t kNoId = 0xFFFFFFFF;

// A file "old\n" of mode 0600 in dir.
std::string OldFile(const TempDir& dir, const std::string& name) {
  std::string path = dir.File(name);
  Put(path, "old\n");
  EXPECT_EQ(::chmod(path.c_str(), 0600), 0);
  return path;
}

TEST(WriteFileAtomicTest, AclAndExtendedAttributesAreKept) {
  TempDir dir;
  std::string path = OldFile(dir, "ifcfg-eth0");
  // user::rw- user:nobody:rw- group::--- mask::rw- other::---
  const std::string acl = AclBlob({{kUserObj, 6, kNoId}, {kUser, 6, 65534}, {kGroupObj, 0, kNoId},
                                   {kMask, 6, kNoId}, {kOther, 0, kNoId}});
  // 5 is the length of "guest" without its terminator. A file system lacking either feature skips
  // the test rather than failing it.
  if (::setxattr(path.c_str(), "user.origin", "guest", 5, 0) != 0 ||
      ::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
    GTEST_SKIP() << "no ACLs or user attributes here: " << std::strerror(errno);
  }
  // With an ACL present, the group bits show the mask entry (rw), so the expected mode is read
  // back rather than assumed to be 0600.
  const mode_t mode = Stat(path).st_mode & 07777;  // the mask shows in the group bits
  // Where SELinux is absent this is nullopt, and the later check compares nullopt with nullopt.
  const std::optional<std::string> label = GetXattr(path, "security.selinux");

  WriteReport report;
  // 0644 is passed as the new mode, but the existing file's mode and ACL must win over it.
  ASSERT_FALSE(WriteFileAtomic(path, "new\n", 0644, &report));
  // in_place must be false: a replacement file carried the attributes over, rather than an
  // in-place write that keeps them trivially.
  EXPECT_FALSE(report.in_place) << report.why;
  EXPECT_EQ(Slurp(path), "new\n");
  EXPECT_EQ(GetXattr(path, "system.posix_acl_access"), acl);
  EXPECT_EQ(GetXattr(path, "user.origin"), "guest");
  EXPECT_EQ(GetXattr(path, "security.selinux"), label);
  EXPECT_EQ(Stat(path).st_mode & 07777, mode);
}

TEST(WriteFileAtomicTest, NoAclIsGainedFromTheDirectory) {
  TempDir dir;
  std::string path = OldFile(dir, "cfg");
  const std::string inherited = AclBlob({{kUserObj, 7, kNoId}, {kUser, 7, 65534}, {kGroupObj, 7, kNoId},
                                         {kMask, 7, kNoId}, {kOther, 7, kNoId}});
  // A default ACL on the directory would hand an access ACL to any file newly created there. The
  // replaced file must end with no ACL and its old mode 0600.
  if (::setxattr(dir.path().c_str(), "system.posix_acl_default", inherited.data(), inherited.size(), 0) != 0) {
    GTEST_SKIP() << "no ACLs here: " << std::strerror(errno);
  }
  ASSERT_FALSE(WriteFileAtomic(path, "new\n"));
  EXPECT_EQ(GetXattr(path, "system.posix_acl_access"), std::nullopt);
  EXPECT_EQ(Stat(path).st_mode & 07777, 0600u);
}

TEST(WriteFileAtomicTest, HardLinkedFilesAreWrittenInPlace) {
  TempDir dir;
  std::string path = dir.File("ifcfg-eth0"), other = dir.File("second-name");
  Put(path, "a longer old content\n");
  // Two names now share one inode. A rename would split them, so the write must go through the
  // existing inode, as the unchanged st_ino and the second name's content show.
  ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
  const ino_t inode = Stat(path).st_ino;
  WriteReport report;
  ASSERT_FALSE(WriteFileAtomic(path, "new\n", 0644, &report));
  EXPECT_TRUE(report.in_place);
  EXPECT_EQ(report.why, "it has 2 hard links");
  EXPECT_EQ(Slurp(other), "new\n");
  EXPECT_EQ(Stat(path).st_ino, inode);
  EXPECT_EQ(EntryCount(dir.path()), 2u);
}

// Standing in for a full disk: a file-size limit below the new content.
TEST(WriteFileAtomicTest, AnInPlaceWriteMakesRoomBeforeItChangesAByte) {
  TempDir dir;
  std::string path = dir.File("n.json"), other = dir.File("second-name");
  // Each case has its own size limit. In "growing past the limit", 1000 bytes grow to 6626 under a
  // limit of 3000: extending the file fails before any byte is overwritten, so both names keep the
  // 1000 'o's and the child exits with 1.
  struct Case {
    const char* name;
    std::size_t old_size, new_size;
    // A limit of 0 means no limit and maps to RLIM_INFINITY.
    std::uint64_t limit;  // 0: none
    bool fits;
  } cases[] = {
      {"the same size past the limit", 6626, 6626, 3000, false},
      {"growing past the limit", 1000, 6626, 3000, false},
      {"growing within the limit", 1000, 2500, 3000, true},
      {"shrinking", 6626, 10, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string old_content(c.old_size, 'o'), new_content(c.new_size, 'n');
    Put(path, old_content);
    ::unlink(other.c_str());
    ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
    // EXPECT_EXIT runs the body in a child process, so the size limit never reaches the test
    // process itself.
    EXPECT_EXIT(fixtures::ExitWithFileSizeLimit(
                    [&] { return c.limit ? c.limit : static_cast<std::uint64_t>(RLIM_INFINITY); },
                    [&] {
                      WriteReport report;
                      util::Error err = WriteFileAtomic(path, new_content, 0644, &report);
                      ::_exit(!report.in_place ? 3 : err ? 1 : 0);
                    }),
                testing::ExitedWithCode(c.fits ? 0 : 1), "");
    const std::string& want = c.fits ? new_content : old_content;
    EXPECT_EQ(Slurp(path), want);
    EXPECT_EQ(Slurp(other), want);
  }
}

TEST(WriteFileAtomicTest, AnInPlaceWriteOnAFullDiskKeepsTheOldContent) {
  TempDir dir;
  std::string mnt = dir.File("small");
  ASSERT_EQ(::mkdir(mnt.c_str(), 0700), 0);
  if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
  }
  std::string path = mnt + "/n.json", other = mnt + "/second-name";
  // 40 KiB of old content fits the 64 KiB tmpfs, but 80 KiB of new content cannot, whatever the
  // write order.
  const std::string old_content(40u << 10, 'o');
  Put(path, old_content);
  EXPECT_EQ(::link(path.c_str(), other.c_str()), 0);
  util::Error err = WriteFileAtomic(path, std::string(80u << 10, 'n'));
  // Both names are read before the unmount, because after it the paths show the empty directory
  // underneath.
  std::string seen = Slurp(path), seen_other = Slurp(other);
  ::umount(mnt.c_str());
  ASSERT_TRUE(err);
  EXPECT_EQ(*err, "write " + path + ": no space left on device");
  EXPECT_EQ(seen, old_content);
  EXPECT_EQ(seen_other, old_content);
}

TEST(WriteFileAtomicTest, AnOwnerTheWriterCannotGiveMeansInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to set up a foreign group";
  TempDir dir;
  // The 0777 directory lets nobody create the temporary file, so the only reason left to write in
  // place is the group.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  std::string path = dir.File("cfg");
  Put(path, "old content\n");
  // Nobody may write the file, but not hand a new one to group root.
  ASSERT_EQ(::chown(path.c_str(), 65534, 0), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
  std::string got = AsNobody([&] {
    WriteReport report;
    util::Error err = WriteFileAtomic(path, "new\n", 0644, &report);
    return err ? *err : report.why;
  });
  EXPECT_EQ(got, "its owner or group cannot be given to a new file");
  EXPECT_EQ(Slurp(path), "new\n");
  EXPECT_EQ(Stat(path).st_gid, 0u);
  EXPECT_EQ(EntryCount(dir.path()), 1u);
}

TEST(WriteFileAtomicTest, ABindMountedFileIsWrittenInPlace) {
  TempDir dir;
  std::string source = dir.File("source"), path = dir.File("mounted");
  Put(source, "old\n");
  Put(path, "hidden\n");
  // rename cannot replace a mount point, so the write has to go through the mounted file and land
  // in source.
  if (::mount(source.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    GTEST_SKIP() << "cannot bind-mount here: " << std::strerror(errno);
  }
  WriteReport report;
  util::Error err = WriteFileAtomic(path, "new\n", 0644, &report);
  // The file is read before the unmount, which would otherwise show the hidden "hidden\n" file
  // instead.
  std::string seen = Slurp(path);
  ::umount(path.c_str());
  ASSERT_FALSE(err) << *err;
  EXPECT_EQ(report.why, "it is a mount point");
  EXPECT_EQ(seen, "new\n");
  EXPECT_EQ(Slurp(source), "new\n");
  EXPECT_EQ(EntryCount(dir.path()), 2u);
}

TEST(WriteFileAtomicTest, AKilledWriteLeavesNothingBehind) {
  TempDir dir;
  std::string path = dir.File("cfg");
  Put(path, "old\n");
  // 128 MiB makes one write take long enough to be interrupted at measured points.
  const std::size_t size = 128u << 20;
  auto start_writer = [&] {
    pid_t pid = ::fork();
    if (pid == 0) {
      // The data is built inside the child, so the timed run and the killed runs include the same
      // setup.
      std::string data(size, 'x');
      ::_exit(WriteFileAtomic(path, data) ? 1 : 0);
    }
    return pid;
  };
  // How long a whole write takes here, then kills at points inside it.
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = start_writer();
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  auto whole = std::chrono::steady_clock::now() - t0;
  // Kills come at 3, 5, 7 and 9 tenths of the measured time. If a whole write took 400 ms, the
  // kills land at 120, 200, 280 and 360 ms.
  for (int tenths : {3, 5, 7, 9}) {
    Put(path, "old\n");
    pid = start_writer();
    std::this_thread::sleep_for(whole * tenths / 10);
    ::kill(pid, SIGKILL);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_EQ(EntryCount(dir.path()), 1u) << "killed at " << tenths << "/10 of a write";
    std::string now = Slurp(path);
    // Either outcome is allowed, since a late kill may land after the rename. A partial file or a
    // leftover temporary file is not allowed.
    EXPECT_TRUE(now == "old\n" || now.size() == size);
  }
}

TEST(WriteFileAtomicTest, LinksInStickyDirectoriesFollowTheKernelsRule) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to own links as another user";
  TempDir dir;
  std::string shared = dir.File("tmp");
  ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
  // 01777 sets the sticky bit on a world-writable directory, the case the link-following rule
  // covers.
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  std::string secret = dir.File("secret");
  Put(secret, "root's\n");
  std::string link = shared + "/cfg";
  ASSERT_EQ(::symlink(secret.c_str(), link.c_str()), 0);

  // A link of someone else's, in a directory of someone else's: refused.
  ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);
  EXPECT_EQ(WriteFileAtomic(link, "x"), "open " + link + ": permission denied");
  EXPECT_EQ(Slurp(secret), "root's\n");
  // The directory's owner's link, or the caller's own, is followed.
  ASSERT_EQ(::chown(shared.c_str(), 65534, 65534), 0);
  EXPECT_FALSE(WriteFileAtomic(link, "dir owner's\n"));
  EXPECT_EQ(Slurp(secret), "dir owner's\n");
  ASSERT_EQ(::chown(shared.c_str(), 0, 0), 0);
  ASSERT_EQ(::lchown(link.c_str(), 0, 0), 0);
  EXPECT_FALSE(WriteFileAtomic(link, "own\n"));
  EXPECT_EQ(Slurp(secret), "own\n");
  EXPECT_TRUE(S_ISLNK(Stat(link).st_mode));
}

TEST(WriteFileAtomicTest, PipesAreRefusedNotWaitedFor) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  EXPECT_EQ(WriteFileAtomic(dir.File("fifo"), "x"), "open " + dir.File("fifo") + ": not a regular file");
}

TEST(LockFileTest, LocksTheFileThePathNamesNowAndCreatesNothing) {
  TempDir dir;
  std::string path = dir.File("cfg");
  std::unique_ptr<FileLock> lock;
  // A missing file gives no error and no lock: nothing is created to lock.
  EXPECT_FALSE(LockFile(dir.File("missing"), lock));
  EXPECT_EQ(lock, nullptr);
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  EXPECT_EQ(LockFile(dir.File("fifo"), lock), "read " + dir.File("fifo") + ": not a regular file");

  Put(path, "v1\n");
  ASSERT_FALSE(LockFile(path, lock));
  ASSERT_NE(lock, nullptr);
  // A second taker waits until the holder has replaced the file and let go.
  std::atomic<bool> granted{false};
  std::string seen;
  std::thread waiter([&] {
    std::unique_ptr<FileLock> second;
    // The waiter counts as granted only when LockFile returns no error and hands back a lock.
    if (!LockFile(path, second) && second) {
      granted = true;
      seen = Slurp(path);
    }
  });
  ::usleep(100 * 1000);
  // After 100 ms the waiter must still be blocked behind the held lock.
  EXPECT_FALSE(granted);
  ASSERT_FALSE(WriteFileAtomic(path, "v2\n"));
  // Releasing the lock only after WriteFileAtomic shows the lock follows the replaced file, so the
  // waiter reads "v2\n".
  lock.reset();
  waiter.join();
  EXPECT_TRUE(granted);
  EXPECT_EQ(seen, "v2\n");
  // Only cfg and the FIFO remain, so locking made no separate lock file.
  EXPECT_EQ(EntryCount(dir.path()), 2u);  // cfg and fifo, no lock file
}

#endif  // !_WIN32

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
  // The listing order is unspecified, so the names are sorted before comparing. "." and ".." must
  // not appear.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "link", "sub"}));
  // These listing errors keep the system's capitalised wording, unlike the lower-case messages of
  // ReadFile and WriteFileAtomic.
  EXPECT_EQ(ReadDirNames(dir.File("none"), names),
            "open " + dir.File("none") + ": No such file or directory");
  EXPECT_EQ(ReadDirNames(dir.File("a.txt"), names), "open " + dir.File("a.txt") + ": Not a directory");

  FileStatus st;
  ASSERT_FALSE(Lstat(dir.File("a.txt"), st));
  EXPECT_EQ(st.kind, FileKind::kRegular);
  EXPECT_EQ(st.size, 5u);
  ASSERT_FALSE(Lstat(dir.File("sub"), st));
  EXPECT_EQ(st.kind, FileKind::kDirectory);
  // Lstat does not follow the link, so the link reports kSymlink rather than the regular file it
  // names.
  ASSERT_FALSE(Lstat(dir.File("link"), st));
  EXPECT_EQ(st.kind, FileKind::kSymlink);
  ASSERT_FALSE(Lstat("/dev/null", st));
  // A character device fits none of the named kinds and comes back as kOther.
  EXPECT_EQ(st.kind, FileKind::kOther);
  EXPECT_EQ(Lstat(dir.File("none"), st), "lstat " + dir.File("none") + ": No such file or directory");
#endif
}

}  // namespace
}  // namespace platform
