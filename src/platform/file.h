// Files and directories: whole-file read, crash-safe replacement, directory
// listing, file status and name matching.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The failure's text, or nullopt on success.
using FileError = std::optional<std::string>;

// Reads the whole file. Errors read "open PATH: no such file or directory",
// "read PATH: is a directory" and the like (the system's reason, first
// letter in lower case). A path holding a NUL byte is refused with
// "open PATH: invalid argument" rather than cut short.
FileError ReadFile(const std::string& path, std::string& out);

// Replaces the content of `path` with `data`: written to a temporary file in
// the same directory, synced, given the old file's owner and mode (or
// `new_mode` for a new file, whatever the umask) where the system has them,
// then renamed over the target. A symbolic link is followed and kept. On any
// failure the target is untouched and the error reads "<op> PATH: <reason>".
// A target that is not a regular file (a device, a pipe) cannot be replaced
// and is written in place.
FileError WriteFileAtomic(const std::string& path, std::string_view data,
                          std::uint32_t new_mode = 0644);

// The listing and status calls below word their errors with the system's
// reason as it is ("lstat PATH: No such file or directory").

// The names in dir, without "." and "..", in no particular order.
// Errors: "open DIR: reason", "read DIR: reason".
FileError ReadDirNames(const std::string& dir, std::vector<std::string>& names);

enum class FileKind { kRegular, kDirectory, kSymlink, kOther };

struct FileStatus {
  FileKind kind = FileKind::kOther;
  std::uint64_t size = 0;
  std::uint32_t mode = 0;  // permission bits; 0 where the system has none
};

// Status of path itself, a symbolic link not followed. Error: "lstat PATH: reason".
FileError Lstat(const std::string& path, FileStatus& status);

enum class MatchResult { kMatch, kNoMatch, kBadPattern };

// Shell wildcard match of a whole name: '*', '?', bracket expressions and
// backslash escapes; '/' and a leading '.' are not special.
MatchResult MatchName(const std::string& pattern, const std::string& name);

// The same matching without the C library: the Windows half's MatchName
// (the POSIX half uses fnmatch). An unclosed '[' stands for itself.
MatchResult MatchNamePortable(const std::string& pattern, const std::string& name);

}  // namespace platform
