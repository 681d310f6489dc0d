// Files and directories: whole-file read, crash-safe replacement, directory
// listing, file status and name matching.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"

namespace platform {

// Every call below returns its failure's text, or no error on success. A
// path that does not exist gives an error of kind kNotFound.

// The largest file ReadFile reads. Configuration and prep-config files are
// a few kilobytes; a bigger one is a mistake, not something to load.
inline constexpr std::uint64_t kMaxReadSize = 64u << 20;

// Reads the whole file. Errors read "open PATH: no such file or directory",
// "read PATH: is a directory" and the like (the system's reason, first
// letter in lower case). A path holding a NUL byte is refused with
// "open PATH: invalid argument" rather than cut short. Only a regular file
// is read: a pipe or device is refused ("read PATH: not a regular file")
// without waiting for a writer, and so is a file over kMaxReadSize ("read
// PATH: file too large (limit N bytes)"); running out of memory reads
// "read PATH: out of memory".
util::Error ReadFile(const std::string& path, std::string& out);

// Whether err, from one of the calls below, says that the path does not
// exist (its kind is kNotFound).
inline bool IsNotExist(const util::Error& err) { return err.Is(util::ErrorKind::kNotFound); }

// How WriteFileAtomic wrote, for the caller's diagnostics.
struct WriteReport {
  // The file was rewritten in place rather than replaced, and why.
  bool in_place = false;
  std::string why;
};

// Replaces the content of `path` with `data`: written to an unnamed
// temporary file in the same directory (a named one where the system has
// none), given the old file's owner, mode and every extended attribute the
// process can read (POSIX ACLs and security labels among them), or
// `new_mode` for a new file whatever the umask, synced, and only then
// linked and renamed over the target, so an interrupted write leaves
// nothing behind. A symbolic link is followed and kept, but in a sticky,
// world-writable directory only when the link belongs to the caller or to
// the directory's owner ("open PATH: permission denied" otherwise), as the
// kernel rules for links it follows itself. On any failure the target is
// untouched and the error reads "<op> PATH: <reason>".
// The temporary file has no name, or is deleted when closed, until it is
// complete.
// When a new file could not carry what the old one has (more than one hard
// link, a mount point, an owner or an attribute the process cannot set), the
// file is rewritten in place instead: room for the new content is made
// first, so that a full disk (or the process's file-size limit) fails the
// write with the old content whole; then it is written, cut to its length
// and synced; the report says so. A device is written in place too; a pipe or socket is
// refused ("open PATH: not a regular file").
util::Error WriteFileAtomic(const std::string& path, std::string_view data,
                            std::uint32_t new_mode = 0644, WriteReport* report = nullptr);

// An exclusive advisory lock on one file, held until the object goes away
// (or the process ends). Cooperating writers take it from their read to
// their replacement of the file, so no update is lost between them.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

// Waits for the exclusive lock on the file `path` names, and checks once it
// is granted that the path still names the locked file (a writer that held
// it may have replaced it); if not, locks the new file. `lock` is empty
// where the file does not exist or the system has no such locks. A pipe or
// device is refused as ReadFile refuses it. No file is created for the lock.
util::Error LockFile(const std::string& path, std::unique_ptr<FileLock>& lock);

// The listing and status calls below word their errors with the system's
// reason as it is ("lstat PATH: No such file or directory").

// The names in dir, without "." and "..", in no particular order.
// Errors: "open DIR: reason", "read DIR: reason".
util::Error ReadDirNames(const std::string& dir, std::vector<std::string>& names);

enum class FileKind { kRegular, kDirectory, kSymlink, kOther };

struct FileStatus {
  FileKind kind = FileKind::kOther;
  std::uint64_t size = 0;
  std::uint32_t mode = 0;  // permission bits; 0 where the system has none
};

// Status of path itself, a symbolic link not followed. Error: "lstat PATH: reason".
util::Error Lstat(const std::string& path, FileStatus& status);

// Status of what path names, symbolic links followed. Unlike Lstat, its error
// is worded as ReadFile words its own: "stat PATH: no such file or directory".
util::Error Stat(const std::string& path, FileStatus& status);

enum class MatchResult { kMatch, kNoMatch, kBadPattern };

// Shell wildcard match of a whole name: '*', '?', bracket expressions and
// backslash escapes; '/' and a leading '.' are not special. The POSIX half
// asks the C library (fnmatch); Windows has no such call and uses
// util::MatchGlob, which refuses no pattern.
MatchResult MatchName(const std::string& pattern, const std::string& name);

}  // namespace platform
