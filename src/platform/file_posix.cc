// The POSIX half of the file facility.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "platform/file.h"

// Files over 2 GiB must work in the 32-bit build too.
static_assert(sizeof(off_t) == 8, "build with 64-bit file offsets (-D_FILE_OFFSET_BITS=64)");

namespace platform {
namespace {

// The kind of a failure with errno err.
util::ErrorKind KindOf(int err) { return err == ENOENT ? util::ErrorKind::kNotFound : util::ErrorKind::kOther; }

// "op PATH: reason", the reason in the lower-case form users know from the shell.
util::Error OpError(std::string_view op, const std::string& path, int err) {
  std::string reason = std::strerror(err);
  if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z' &&
      !(reason.size() > 1 && reason[1] >= 'A' && reason[1] <= 'Z')) {
    reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
  }
  return util::Error(std::string(op) + " " + path + ": " + reason, KindOf(err));
}

// "op PATH: Reason", the system's reason as it is.
util::Error RawError(std::string_view op, const std::string& path, int err) {
  return util::Error(std::string(op) + " " + path + ": " + std::strerror(err), KindOf(err));
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string DirName(const std::string& p) {
  std::size_t slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return p.substr(0, slash);
}

std::string TooLarge(const std::string& path) {
  return "read " + path + ": file too large (limit " + std::to_string(kMaxReadSize) + " bytes)";
}

// Whether the kernel would follow a link owned by link_uid that sits in
// dir: in a sticky, world-writable directory only a link of the caller's
// or of the directory's owner is followed, so that nobody can point a
// privileged writer at a file they could not write themselves.
bool MayFollow(const std::string& dir, uid_t link_uid) {
  struct stat d;
  if (::stat(dir.c_str(), &d) != 0) return false;
  if ((d.st_mode & S_ISVTX) == 0 || (d.st_mode & S_IWOTH) == 0) return true;
  return link_uid == ::geteuid() || link_uid == d.st_uid;
}

// Follows symbolic links at the last component to the file they name.
// Sets exists/st for the final file.
util::Error ResolveTarget(const std::string& path, std::string& target, bool& exists, struct stat& st) {
  target = path;
  for (int hops = 0; hops < 40; ++hops) {
    if (::lstat(target.c_str(), &st) != 0) {
      if (errno == ENOENT) {
        exists = false;
        return std::nullopt;
      }
      return OpError("open", path, errno);
    }
    if (!S_ISLNK(st.st_mode)) {
      exists = true;
      return std::nullopt;
    }
    if (!MayFollow(DirName(target), st.st_uid)) return OpError("open", path, EACCES);
    std::vector<char> buf(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    ssize_t n = ::readlink(target.c_str(), buf.data(), buf.size());
    if (n < 0) return OpError("open", path, errno);
    std::string link(buf.data(), static_cast<std::size_t>(n));
    target = (!link.empty() && link[0] == '/') ? link : DirName(target) + "/" + link;
  }
  return OpError("open", path, ELOOP);
}

// Makes room for size bytes in the open regular file before a byte of it
// changes: the process's file-size limit is checked (a write past it would
// stop half-way), then the blocks are allocated, so that a full disk fails
// here with the old content whole. A file that had to grow for the
// reservation is given its old size back.
int Reserve(int fd, off_t old_size, std::uint64_t size) {
  struct rlimit lim;
  if (::getrlimit(RLIMIT_FSIZE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY && size > lim.rlim_cur) return EFBIG;
  if (size == 0) return 0;
  int err = ::posix_fallocate(fd, 0, static_cast<off_t>(size));
  // A file system that cannot allocate ahead (glibc emulates it where it
  // can) keeps the old way: the write finds out.
  if (err == EOPNOTSUPP || err == EINVAL) return 0;
  struct stat now;
  if (err != 0 && ::fstat(fd, &now) == 0 && now.st_size != old_size && ::ftruncate(fd, old_size) != 0) {
    // The reservation's failure is the one to report.
  }
  return err;
}

// The way of writing for files a replacement cannot stand in for: room for
// the new content is made first, then it is written over the old, the file
// cut to its length and synced.
util::Error WriteInPlace(const std::string& path, const std::string& target, std::string_view data,
                         bool regular) {
  int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | (regular ? 0 : O_TRUNC));
  if (fd < 0) return OpError("open", path, errno);
  auto fail = [&](std::string_view op, int err) -> util::Error {
    ::close(fd);
    return OpError(op, path, err);
  };
  if (regular) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return fail("open", errno);
    if (int err = Reserve(fd, st.st_size, data.size())) return fail("write", err);
  }
  if (!WriteAll(fd, data)) return fail("write", errno);
  if (regular && ::ftruncate(fd, static_cast<off_t>(data.size())) != 0) return fail("truncate", errno);
  if (regular && ::fsync(fd) != 0) return fail("sync", errno);
  if (::close(fd) != 0) return OpError("close", path, errno);
  return std::nullopt;
}

// The names of a file's extended attributes; empty where it has none or
// the file system keeps none.
std::vector<std::string> XattrNames(const std::string& path, int fd) {
  std::vector<std::string> names;
  std::vector<char> buf;
  for (int tries = 0; tries < 4; ++tries) {
    ssize_t n = fd >= 0 ? ::flistxattr(fd, nullptr, 0) : ::listxattr(path.c_str(), nullptr, 0);
    if (n <= 0) return names;
    buf.resize(static_cast<std::size_t>(n));
    n = fd >= 0 ? ::flistxattr(fd, buf.data(), buf.size()) : ::listxattr(path.c_str(), buf.data(), buf.size());
    if (n < 0 && errno == ERANGE) continue;  // grew in between
    if (n <= 0) return names;
    for (std::size_t i = 0; i < static_cast<std::size_t>(n);) {
      std::string name(buf.data() + i);
      i += name.size() + 1;
      if (!name.empty()) names.push_back(std::move(name));
    }
    return names;
  }
  return names;
}

// One attribute's value; false where the process may not read it.
bool XattrValue(const std::string& path, const std::string& name, std::vector<char>& value) {
  for (int tries = 0; tries < 4; ++tries) {
    ssize_t n = ::getxattr(path.c_str(), name.c_str(), nullptr, 0);
    if (n < 0) return false;
    value.resize(static_cast<std::size_t>(n));
    if (n == 0) return true;
    n = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
    if (n >= 0) {
      value.resize(static_cast<std::size_t>(n));
      return true;
    }
    if (errno != ERANGE) return false;
  }
  return false;
}

// Gives the new file fd the extended attributes of the old file (its ACL,
// security label and the rest) and drops any it gained from the directory
// that the old one did not have. Fails, naming the first attribute that
// cannot be set, when the new file could not stand in for the old one.
util::Error CopyXattrs(const std::string& from, int fd) {
  auto refused = [](const std::string& name) {
    return util::Error("its extended attribute " + name + " cannot be given to a new file");
  };
  std::vector<std::string> names = XattrNames(from, -1);
  std::vector<char> value;
  for (const std::string& name : names) {
    if (!XattrValue(from, name, value)) continue;
    if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0) return refused(name);
  }
  for (const std::string& name : XattrNames("", fd)) {
    if (std::find(names.begin(), names.end(), name) != names.end()) continue;
    if (::fremovexattr(fd, name.c_str()) != 0 && errno != ENODATA) return refused(name);
  }
  return std::nullopt;
}

class PosixFileLock final : public FileLock {
 public:
  explicit PosixFileLock(int fd) : fd_(fd) {}
  ~PosixFileLock() override { ::close(fd_); }

 private:
  int fd_;
};

// Opens path for reading without waiting on a pipe, and refuses anything
// but a regular file (or a directory, which fails at the read as before).
int OpenRegular(const std::string& path, struct stat& st, util::Error& err) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    err = OpError("open", path, errno);
    return -1;
  }
  if (::fstat(fd, &st) != 0) {
    err = OpError("read", path, errno);
  } else if (S_ISDIR(st.st_mode)) {
    err = OpError("read", path, EISDIR);
  } else if (!S_ISREG(st.st_mode)) {
    err = "read " + path + ": not a regular file";
  } else {
    return fd;
  }
  ::close(fd);
  return -1;
}

// A name beside target for the finished temporary file.
std::string TempName(const std::string& dir, const std::string& target) {
  static unsigned counter = 0;
  std::string base = target.substr(target.rfind('/') == std::string::npos ? 0 : target.rfind('/') + 1);
  if (base.size() > 200) base.resize(200);
  return dir + "/." + base + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

}  // namespace

util::Error ReadFile(const std::string& path, std::string& out) {
  // The system would stop the name at the first NUL and open another file.
  if (path.find('\0') != std::string::npos) return OpError("open", path, EINVAL);
  struct stat st;
  util::Error err;
  int fd = OpenRegular(path, st, err);
  if (fd < 0) return err;
  if (static_cast<std::uint64_t>(st.st_size) > kMaxReadSize) {
    ::close(fd);
    return TooLarge(path);
  }
  try {
    std::string data;
    if (st.st_size > 0) data.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    while (true) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0) {
        if (errno == EINTR) continue;
        int e = errno;
        ::close(fd);
        return OpError("read", path, e);
      }
      if (n == 0) break;
      // The file may have grown since it was measured.
      if (data.size() + static_cast<std::size_t>(n) > kMaxReadSize) {
        ::close(fd);
        return TooLarge(path);
      }
      data.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    out = std::move(data);
  } catch (const std::bad_alloc&) {
    ::close(fd);
    return "read " + path + ": out of memory";
  }
  return std::nullopt;
}

util::Error LockFile(const std::string& path, std::unique_ptr<FileLock>& lock) {
  lock.reset();
  if (path.find('\0') != std::string::npos) return OpError("open", path, EINVAL);
  for (int tries = 0; tries < 100; ++tries) {
    struct stat st;
    util::Error err;
    int fd = OpenRegular(path, st, err);
    if (fd < 0) {
      // Nothing to guard; the read reports a missing file in its own words.
      if (IsNotExist(err)) return std::nullopt;
      return err;
    }
    int rc;
    do {
      rc = ::flock(fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      int e = errno;
      ::close(fd);
      // A file system without locks leaves the file unguarded, as before.
      if (e == ENOLCK || e == EOPNOTSUPP) return std::nullopt;
      return OpError("lock", path, e);
    }
    // The holder before us may have replaced the file: lock what the path
    // names now.
    struct stat now;
    if (::fstat(fd, &st) == 0 && ::stat(path.c_str(), &now) == 0 && now.st_dev == st.st_dev &&
        now.st_ino == st.st_ino) {
      lock = std::make_unique<PosixFileLock>(fd);
      return std::nullopt;
    }
    ::close(fd);
  }
  return OpError("lock", path, EAGAIN);
}

util::Error WriteFileAtomic(const std::string& path, std::string_view data, std::uint32_t new_mode,
                            WriteReport* report) {
  std::string target;
  bool exists = false;
  struct stat st;
  if (util::Error err = ResolveTarget(path, target, exists, st)) return err;
  if (exists && S_ISDIR(st.st_mode)) return OpError("open", path, EISDIR);
  if (exists && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
    return "open " + path + ": not a regular file";
  }
  if (exists && !S_ISREG(st.st_mode)) return WriteInPlace(path, target, data, false);

  auto in_place = [&](std::string why) {
    if (report) {
      report->in_place = true;
      report->why = std::move(why);
    }
    return WriteInPlace(path, target, data, true);
  };
  // Every name of the file must see the new content.
  if (exists && st.st_nlink > 1) {
    return in_place("it has " + std::to_string(st.st_nlink) + " hard links");
  }

  std::string dir = DirName(target);
  // Unnamed until complete, so an interrupted write leaves nothing behind.
  std::string tmp;
  bool named = false;
  int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0 && (errno == EISDIR || errno == EOPNOTSUPP || errno == EINVAL)) {
    tmp = dir + "/." + target.substr(target.rfind('/') == std::string::npos ? 0 : target.rfind('/') + 1);
    if (tmp.size() > dir.size() + 202) tmp.resize(dir.size() + 202);
    tmp += ".tmpXXXXXX";
    fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    named = true;
  }
  if (fd < 0) return OpError("open", path, errno);

  auto drop = [&] {
    if (fd >= 0) ::close(fd);
    if (named) ::unlink(tmp.c_str());
  };
  auto fail = [&](std::string_view op, int err) -> util::Error {
    drop();
    return OpError(op, path, err);
  };
  if (!WriteAll(fd, data)) return fail("write", errno);
  if (exists) {
    struct stat tmp_st;
    if (::fstat(fd, &tmp_st) != 0) return fail("open", errno);
    if ((tmp_st.st_uid != st.st_uid || tmp_st.st_gid != st.st_gid) &&
        ::fchown(fd, st.st_uid, st.st_gid) != 0) {
      if (errno != EPERM) return fail("chown", errno);
      drop();
      return in_place("its owner or group cannot be given to a new file");
    }
    // After chown, which may clear set-id bits; before the attributes, as
    // an ACL's mask must end as the old file has it.
    if (::fchmod(fd, st.st_mode & 07777) != 0) return fail("chmod", errno);
    if (util::Error why = CopyXattrs(target, fd)) {
      drop();
      return in_place(*why);
    }
  } else if (::fchmod(fd, static_cast<mode_t>(new_mode)) != 0) {
    return fail("chmod", errno);
  }
  if (::fsync(fd) != 0) return fail("sync", errno);

  if (!named) {
    // Give the finished file a name beside the target.
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    for (int tries = 0; tries < 100 && !named; ++tries) {
      tmp = TempName(dir, target);
      if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, tmp.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
          ::linkat(fd, "", AT_FDCWD, tmp.c_str(), AT_EMPTY_PATH) == 0) {
        named = true;
      } else if (errno != EEXIST) {
        return fail("link", errno);
      }
    }
    if (!named) return fail("link", EEXIST);
  }
  if (::close(fd) != 0) {
    fd = -1;
    return fail("close", errno);
  }
  fd = -1;
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    // A file mounted over another cannot be renamed over.
    if (err == EBUSY) return in_place("it is a mount point");
    return OpError("rename", path, err);
  }
  // Make the rename itself durable; the new content is in place either way.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return std::nullopt;
}

util::Error ReadDirNames(const std::string& dir, std::vector<std::string>& names) {
  names.clear();
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return RawError("open", dir, errno);
  errno = 0;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
    errno = 0;
  }
  int err = errno;
  ::closedir(d);
  if (err != 0) return RawError("read", dir, err);
  return std::nullopt;
}

namespace {
FileStatus StatusOf(const struct stat& st) {
  FileStatus status;
  status.kind = S_ISREG(st.st_mode)   ? FileKind::kRegular
                : S_ISDIR(st.st_mode) ? FileKind::kDirectory
                : S_ISLNK(st.st_mode) ? FileKind::kSymlink
                                      : FileKind::kOther;
  status.size = static_cast<std::uint64_t>(st.st_size);
  status.mode = static_cast<std::uint32_t>(st.st_mode & 07777);
  return status;
}
}  // namespace

util::Error Lstat(const std::string& path, FileStatus& status) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return RawError("lstat", path, errno);
  status = StatusOf(st);
  return std::nullopt;
}

util::Error Stat(const std::string& path, FileStatus& status) {
  if (path.find('\0') != std::string::npos) return OpError("stat", path, EINVAL);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return OpError("stat", path, errno);
  status = StatusOf(st);
  return std::nullopt;
}

MatchResult MatchName(const std::string& pattern, const std::string& name) {
  int m = ::fnmatch(pattern.c_str(), name.c_str(), 0);
  if (m == 0) return MatchResult::kMatch;
  return m == FNM_NOMATCH ? MatchResult::kNoMatch : MatchResult::kBadPattern;
}

}  // namespace platform
