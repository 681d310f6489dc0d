// The POSIX half of the system facts. Nothing here may need the name
// service at run time: the shipped programs are static, where such lookups
// fail or pull in shared libraries.
#include <dirent.h>
#include <execinfo.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/file.h"
#include "platform/sysinfo.h"
#include "util/passwd.h"

extern char** environ;

namespace platform {
namespace {

// Captures the calling thread's frames, up to 128, whatever tid says; tid only appears in the
// header line.
std::string ThreadStack(long tid) {
  void* frames[128];
  int n = ::backtrace(frames, 128);
  std::string out = "thread " + std::to_string(tid) + " [running]:\n";
  // backtrace_symbols returns one malloc'd block holding every string, so the single free below
  // releases all of them; when it returns null, each frame falls back to its raw address.
  char** symbols = ::backtrace_symbols(frames, n);
  for (int i = 0; i < n; ++i) {
    char addr[32];
    std::snprintf(addr, sizeof addr, "%p", frames[i]);
    out += "  #" + std::to_string(i) + " " + (symbols ? symbols[i] : addr) + "\n";
  }
  std::free(symbols);
  return out;
}

}  // namespace

int Pid() { return static_cast<int>(::getpid()); }

std::optional<std::string> HostName() {
  struct utsname u;
  if (::uname(&u) != 0 || u.nodename[0] == '\0') return std::nullopt;
  return std::string(u.nodename);
}

std::optional<std::string> UserName() {
  std::string passwd;
  // A truthy result from ReadFile is its failure, which leaves the user unknown; otherwise the uid
  // is looked up in the passwd text itself, with no name-service call.
  if (ReadFile("/etc/passwd", passwd)) return std::nullopt;
  return util::UserNameFromPasswd(passwd, static_cast<unsigned long>(::getuid()));
}

std::string TempDir() {
  const char* dir = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  return dir && *dir ? dir : "/tmp";
}

std::optional<std::string> Getenv(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

bool Setenv(const std::string& name, const std::optional<std::string>& value) {
  if (value) return ::setenv(name.c_str(), value->c_str(), 1) == 0;
  return ::unsetenv(name.c_str()) == 0;
}

std::vector<std::string> Environ() {
  std::vector<std::string> out;
  // The null check also covers an environ pointer that is itself null.
  for (char** e = environ; e && *e; ++e) out.emplace_back(*e);
  return out;
}

std::optional<std::string> Getwd() {
  std::vector<char> buf(4096);
  // getcwd fails with ERANGE while the buffer is too small, so the size doubles (4096, 8192,
  // 16384, ...) until the path fits; any other errno gives nullopt.
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE) return std::nullopt;
    buf.resize(buf.size() * 2);
  }
  return std::string(buf.data());
}

bool IsPathSeparator(char c) { return c == '/'; }
char PreferredSeparator() { return '/'; }

std::tm LocalTime(std::int64_t unix_seconds) {
  std::tm tm{};
  const std::time_t t = static_cast<std::time_t>(unix_seconds);
  ::localtime_r(&t, &tm);
  return tm;
}

const char* OsName() {
#if defined(__linux__)
  return "linux";
#else
  return "unix";
#endif
}

std::string StackDump(bool all_threads) {
  // The kernel's thread id, taken by raw syscall, so it matches the entry names under
  // /proc/self/task.
  long self = static_cast<long>(::syscall(SYS_gettid));
  std::string out = ThreadStack(self);
  if (!all_threads) return out;
  // Other threads' stacks cannot be read from here; name them at least.
  if (DIR* dir = ::opendir("/proc/self/task")) {
    while (struct dirent* e = ::readdir(dir)) {
      // Skips "." and ".."; the other entries are thread ids in decimal.
      if (e->d_name[0] == '.') continue;
      long tid = std::strtol(e->d_name, nullptr, 10);
      if (tid != self) out += "\nthread " + std::to_string(tid) + " [stack not available]\n";
    }
    ::closedir(dir);
  }
  return out;
}

}  // namespace platform
