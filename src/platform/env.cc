#include "platform/env.h"

#include <atomic>
#include <ctime>
#include <thread>

#include "platform/logfile.h"
#include "platform/sysinfo.h"

// Times past January 2038 must work in the 32-bit build too.
#if defined(_WIN32) && !defined(_WIN64)
// 32-bit Windows keeps the 32-bit time_t of its C runtime and thread library
// (see cmake/i686-w64-mingw32.cmake): code there must carry times as
// std::chrono values or __time64_t (_localtime64_s and the like), not time_t.
#else
static_assert(sizeof(std::time_t) == 8, "build with a 64-bit time_t (-D_TIME_BITS=64)");
#endif

namespace platform {
namespace {

class SystemEnv final : public Env {
 public:
  std::chrono::system_clock::time_point Now() override { return std::chrono::system_clock::now(); }
  void Sleep(std::chrono::nanoseconds d) override { std::this_thread::sleep_for(d); }
  std::tm LocalTime(std::chrono::system_clock::time_point t) override { return platform::LocalTime(t); }
  ProcessResult Run(const std::vector<std::string>& argv, const ProcessOptions& options) override {
    return RunProcess(argv, options);
  }
  int Pid() override { return platform::Pid(); }
  std::optional<std::string> HostName() override { return platform::HostName(); }
  std::optional<std::string> UserName() override { return platform::UserName(); }
  std::string TempDir() override { return platform::TempDir(); }
  std::optional<std::string> Getenv(const std::string& name) override { return platform::Getenv(name); }
  std::optional<std::string> Getwd() override { return platform::Getwd(); }
  util::Error ReadFile(const std::string& path, std::string& out) override {
    return platform::ReadFile(path, out);
  }
  util::Error WriteFileAtomic(const std::string& path, std::string_view data,
                              std::uint32_t new_mode, WriteReport* report) override {
    return platform::WriteFileAtomic(path, data, new_mode, report);
  }
  util::Error LockFile(const std::string& path, std::unique_ptr<FileLock>& lock) override {
    return platform::LockFile(path, lock);
  }
  util::Error ReadDirNames(const std::string& dir, std::vector<std::string>& names) override {
    return platform::ReadDirNames(dir, names);
  }
  util::Error Stat(const std::string& path, FileStatus& status) override { return platform::Stat(path, status); }
  util::Error Lstat(const std::string& path, FileStatus& status) override { return platform::Lstat(path, status); }
  util::Result<std::unique_ptr<LogFile>> CreateLogFile(const std::string& path) override {
    return platform::CreateLogFile(path);
  }
  void ReplaceSymlink(const std::string& link_path, const std::string& target) override {
    platform::ReplaceSymlink(link_path, target);
  }
};

// Atomic: the logger's flush thread reads it while a test may swap it.
std::atomic<Env*> g_env{nullptr};

}  // namespace

Env* Env::Default() {
  static auto* env = new SystemEnv;
  return env;
}

Env& CurrentEnv() {
  Env* env = g_env.load();
  return env ? *env : *Env::Default();
}

void SetEnv(Env* env) { g_env.store(env); }

}  // namespace platform
