// What the logger needs of the operating system beyond sysinfo.h: its open
// files, the per-severity symbolic links and the local system log. The
// logger creates its files and links through CurrentEnv() (env.h), so tests
// can stand in; these are the real calls behind it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "util/error.h"

namespace platform {

// An open log file; closed when destroyed.
class LogFile {
 public:
  virtual ~LogFile() = default;
  // Writes all of data unless an error stops it; *written is what got out.
  virtual util::Error Write(std::string_view data, std::size_t* written) = 0;
  // Commits the file to disk; errors are of no interest to the caller.
  virtual void Sync() = 0;
};

// Creates path for reading and writing, emptying a regular file of that
// name. Never follows a symbolic link at path and refuses anything that is
// not a regular file, since log names are predictable and often live in a
// directory shared with other users. Errors read "open PATH: reason".
util::Result<std::unique_ptr<LogFile>> CreateLogFile(const std::string& path);

// Removes whatever is at link_path and makes it a symbolic link to target;
// failures are ignored.
void ReplaceSymlink(const std::string& link_path, const std::string& target);

// A connection to the local system log.
class sysLogger {
 public:
  virtual ~sysLogger() = default;
  // syslog_severity is 0 (emergency) to 7 (debug); text is sent as it is.
  virtual void log(int syslog_severity, std::string_view text) = 0;
};

// Connects to the local system log under tag. socket_path empty means the
// platform's usual places. Fails with "Not implemented" where the platform
// has no such log.
util::Result<std::unique_ptr<sysLogger>> NewSysLogger(const std::string& tag, int pid,
                                                      const std::string& socket_path);

}  // namespace platform
