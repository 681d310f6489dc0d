// What the logger needs of the operating system, behind one seam:
// sysinfo_posix.cc and sysinfo_win32.cc each implement it for their
// platform, sysinfo.cc holds the parts that are plain text handling.
#pragma once

#include <cstddef>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace marlog::sys {

// Facts about the process and the machine, read when the logger starts.
// Tests swap them so that names and ids in file names are predictable.
class Facts {
 public:
  virtual ~Facts() = default;
  virtual int Pid() = 0;
  // The full host name; nullopt when it cannot be read.
  virtual std::optional<std::string> HostName() = 0;
  // The current user's name as the system spells it; nullopt when unknown.
  virtual std::optional<std::string> UserName() = 0;
  // The fallback directory for log files.
  virtual std::string TempDir() = 0;
};

Facts& SystemFacts();
Facts& CurrentFacts();
void SetFacts(Facts* facts);  // nullptr restores the system facts

// Path handling of the platform.
bool IsPathSeparator(char c);
char PreferredSeparator();
std::string JoinPath(const std::string& dir, const std::string& name);
// The last element of a path, ignoring trailing separators.
std::string BaseName(std::string_view path);

// Broken-down local time.
std::tm LocalTime(std::time_t t);

// Names for the "Binary:" header line of log files.
const char* OsName();
const char* ArchName();
std::string CompilerName();
std::string CompilerVersion();

// An open log file; closed when destroyed.
class File {
 public:
  virtual ~File() = default;
  // Writes all of data unless an error stops it; *written is what got out.
  // Returns the error text, or nullopt.
  virtual std::optional<std::string> Write(std::string_view data, std::size_t* written) = 0;
  // Commits the file to disk; errors are of no interest to the caller.
  virtual void Sync() = 0;
};

// Creates path for reading and writing, emptying a regular file of that
// name. Never follows a symbolic link at path and refuses anything that is
// not a regular file, since log names are predictable and often live in a
// directory shared with other users. On failure returns nullptr and sets
// *error ("open PATH: reason").
std::unique_ptr<File> CreateLogFile(const std::string& path, std::string* error);

// Removes whatever is at link_path and makes it a symbolic link to target;
// failures are ignored.
void ReplaceSymlink(const std::string& link_path, const std::string& target);

// Text dump of the calling thread's stack, or of every thread the platform
// can show when all_threads is set.
std::string StackDump(bool all_threads);

// A connection to the local system log.
class sysLogger {
 public:
  virtual ~sysLogger() = default;
  // syslog_severity is 0 (emergency) to 7 (debug); text is sent as it is.
  virtual void log(int syslog_severity, std::string_view text) = 0;
};

// Connects to the local system log under tag. socket_path empty means the
// platform's usual places. On failure returns nullptr and sets *error.
std::unique_ptr<sysLogger> NewSysLogger(const std::string& tag, int pid,
                                        const std::string& socket_path, std::string* error);

// Pure helpers, shared by both platforms and tested on their own.

// The host name up to its first point.
std::string ShortHostName(std::string_view host);
// The login name of uid in an /etc/passwd text, if listed.
std::optional<std::string> UserNameFromPasswd(std::string_view passwd, unsigned long uid);

}  // namespace marlog::sys
