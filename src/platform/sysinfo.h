// Facts about the process and the machine, and the operating system's ways
// with paths and local time. Code that tests must control reads the facts
// and local time through CurrentEnv() (env.h); these are the real answers
// behind it.
#pragma once

#include <chrono>
#include <cstdint>

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

int Pid();
// The full host name; nullopt when it cannot be read.
std::optional<std::string> HostName();
// The current user's name as the system spells it (DOMAIN\user on Windows);
// nullopt when unknown. Needs no name service, as the shipped Linux
// programs are static.
std::optional<std::string> UserName();
// The directory for temporary files.
std::string TempDir();
// An environment variable; nullopt when unset.
std::optional<std::string> Getenv(const std::string& name);
// Sets (or, with nullopt, removes) an environment variable of this process.
bool Setenv(const std::string& name, const std::optional<std::string>& value);
// The whole environment as "NAME=value" entries.
std::vector<std::string> Environ();
// The current working directory; nullopt when it cannot be read.
std::optional<std::string> Getwd();

// Path handling of the platform.
bool IsPathSeparator(char c);
char PreferredSeparator();

// Broken-down local time of seconds since the Unix epoch. Takes 64-bit
// seconds: 32-bit Windows keeps a 32-bit time_t.
std::tm LocalTime(std::int64_t unix_seconds);
inline std::tm LocalTime(std::chrono::system_clock::time_point t) {
  // Floor, not truncation: a time just before the epoch is in second -1.
  return LocalTime(static_cast<std::int64_t>(
      std::chrono::floor<std::chrono::seconds>(t.time_since_epoch()).count()));
}

// "linux", "windows", ...
const char* OsName();

// Text dump of the calling thread's stack, or of every thread the platform
// can show when all_threads is set.
std::string StackDump(bool all_threads);

}  // namespace platform
