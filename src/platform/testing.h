// What tests outside the platform layer need of the operating system for
// their fixtures. Built as platform_testing and linked into test programs
// only, never into the programs themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Defined where the POSIX-only fixtures below exist; tests that need them
// are compiled under `#ifdef PLATFORM_TESTING_POSIX`.
#ifndef _WIN32
#define PLATFORM_TESTING_POSIX 1
#endif

namespace platform::fixtures {

// A new, empty directory under the system's temporary directory, its name
// starting with prefix, spelt with forward slashes; empty on failure.
std::string MakeTempDir(std::string_view prefix);

// A MakeTempDir directory removed with everything in it when the object
// goes, even after a test took its own write permission away.
class TempDir {
 public:
  explicit TempDir(std::string_view prefix);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }  // empty on failure
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

#ifdef PLATFORM_TESTING_POSIX

// Sends this process's standard output (the descriptor itself, so child
// processes and every writer follow) to a new or truncated file. False on
// failure.
bool RedirectStdout(const std::string& path);

// A named pipe at path. False on failure.
bool MakeFifo(const std::string& path);

// Runs f in a child process whose files may not grow past a limit (which
// limit_of gives, called in the child before f), with SIGXFSZ ignored so a
// write past it fails instead. The child's standard error goes through a
// pipe to ours: the limit would cut a death test's own capture of it. This
// process then exits with the child's exit status (91 when it did not exit,
// 90 when the child could not be started).
[[noreturn]] void ExitWithFileSizeLimit(const std::function<std::uint64_t()>& limit_of,
                                        const std::function<void()>& f);

// A Unix-domain datagram socket bound to path: its descriptor, or -1 when
// it could not be made or bound (the path is taken, for one).
int BindDatagramSocket(const std::string& path);
// The next datagram waiting on it, without blocking; nullopt when none.
std::optional<std::string> ReceiveDatagram(int fd);
void CloseDatagramSocket(int fd);

#endif  // PLATFORM_TESTING_POSIX

}  // namespace platform::fixtures
