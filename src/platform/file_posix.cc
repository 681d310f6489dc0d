// The POSIX half of the file facility.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/file.h"

// Files over 2 GiB must work in the 32-bit build too.
static_assert(sizeof(off_t) == 8, "build with 64-bit file offsets (-D_FILE_OFFSET_BITS=64)");

namespace platform {
namespace {

// "op PATH: reason", the reason in the lower-case form users know from the shell.
std::string OpError(std::string_view op, const std::string& path, int err) {
  std::string reason = std::strerror(err);
  if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z' &&
      !(reason.size() > 1 && reason[1] >= 'A' && reason[1] <= 'Z')) {
    reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
  }
  return std::string(op) + " " + path + ": " + reason;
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

// Follows symbolic links at the last component to the file they name.
// Sets exists/st for the final file.
FileError ResolveTarget(const std::string& path, std::string& target, bool& exists, struct stat& st) {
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
    std::vector<char> buf(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    ssize_t n = ::readlink(target.c_str(), buf.data(), buf.size());
    if (n < 0) return OpError("open", path, errno);
    std::string link(buf.data(), static_cast<std::size_t>(n));
    target = (!link.empty() && link[0] == '/') ? link : DirName(target) + "/" + link;
  }
  return OpError("open", path, ELOOP);
}

FileError WriteInPlace(const std::string& path, const std::string& target, std::string_view data) {
  int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return OpError("open", path, errno);
  bool ok = WriteAll(fd, data);
  int err = errno;
  ::close(fd);
  if (!ok) return OpError("write", path, err);
  return std::nullopt;
}

}  // namespace

FileError ReadFile(const std::string& path, std::string& out) {
  // The system would stop the name at the first NUL and open another file.
  if (path.find('\0') != std::string::npos) return OpError("open", path, EINVAL);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return OpError("open", path, errno);
  std::string data;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    data.reserve(static_cast<std::size_t>(st.st_size));
  }
  char buf[65536];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return OpError("read", path, err);
    }
    if (n == 0) break;
    data.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  out = std::move(data);
  return std::nullopt;
}

FileError WriteFileAtomic(const std::string& path, std::string_view data, std::uint32_t new_mode) {
  std::string target;
  bool exists = false;
  struct stat st;
  if (FileError err = ResolveTarget(path, target, exists, st)) return err;
  if (exists && S_ISDIR(st.st_mode)) return OpError("open", path, EISDIR);
  if (exists && !S_ISREG(st.st_mode)) return WriteInPlace(path, target, data);

  std::string dir = DirName(target);
  std::string base = target.substr(target.rfind('/') == std::string::npos ? 0 : target.rfind('/') + 1);
  if (base.size() > 200) base.resize(200);
  std::string tmp = dir + "/." + base + ".tmp" + "XXXXXX";
  int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return OpError("open", path, errno);

  auto fail = [&](std::string_view op, int err) -> FileError {
    ::close(fd);
    ::unlink(tmp.c_str());
    return OpError(op, path, err);
  };
  if (!WriteAll(fd, data)) return fail("write", errno);
  if (exists) {
    struct stat tmp_st;
    if (::fstat(fd, &tmp_st) != 0) return fail("open", errno);
    if ((tmp_st.st_uid != st.st_uid || tmp_st.st_gid != st.st_gid) &&
        ::fchown(fd, st.st_uid, st.st_gid) != 0) {
      return fail("chown", errno);
    }
    // After chown, which may clear set-id bits.
    if (::fchmod(fd, st.st_mode & 07777) != 0) return fail("chmod", errno);
  } else if (::fchmod(fd, static_cast<mode_t>(new_mode)) != 0) {
    return fail("chmod", errno);
  }
  if (::fsync(fd) != 0) return fail("sync", errno);
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return OpError("close", path, err);
  }
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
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


FileError ReadDirNames(const std::string& dir, std::vector<std::string>& names) {
  names.clear();
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return "open " + dir + ": " + std::strerror(errno);
  errno = 0;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
    errno = 0;
  }
  int err = errno;
  ::closedir(d);
  if (err != 0) return "read " + dir + ": " + std::strerror(err);
  return std::nullopt;
}

FileError Lstat(const std::string& path, FileStatus& status) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return "lstat " + path + ": " + std::strerror(errno);
  status.kind = S_ISREG(st.st_mode)   ? FileKind::kRegular
                : S_ISDIR(st.st_mode) ? FileKind::kDirectory
                : S_ISLNK(st.st_mode) ? FileKind::kSymlink
                                      : FileKind::kOther;
  status.size = static_cast<std::uint64_t>(st.st_size);
  status.mode = static_cast<std::uint32_t>(st.st_mode & 07777);
  return std::nullopt;
}

MatchResult MatchName(const std::string& pattern, const std::string& name) {
  int m = ::fnmatch(pattern.c_str(), name.c_str(), 0);
  if (m == 0) return MatchResult::kMatch;
  return m == FNM_NOMATCH ? MatchResult::kNoMatch : MatchResult::kBadPattern;
}

}  // namespace platform
