// Everything the programs ask of the operating system that tests need to
// replace: the clock and local time, child processes, facts about the
// process and machine, whole-file reads and writes, and the logger's files. Code asks CurrentEnv(); a test installs
// its own Env (usually an EnvWrapper over Env::Default() that overrides only
// what it needs) with SetEnv and restores the default with SetEnv(nullptr).
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "platform/logfile.h"
#include "platform/process.h"

namespace platform {

class Env {
 public:
  virtual ~Env() = default;

  // The real system. Never destroyed: a record logged while the process
  // exits, from any thread, still reads its clock and may create a log file.
  static Env* Default();

  // Clock and sleeping.
  virtual std::chrono::system_clock::time_point Now() = 0;
  virtual void Sleep(std::chrono::nanoseconds d) = 0;
  // Broken-down local time of t in the process's time zone (see sysinfo.h).
  virtual std::tm LocalTime(std::chrono::system_clock::time_point t) = 0;

  // Runs a child process to completion (see process.h).
  virtual ProcessResult Run(const std::vector<std::string>& argv, const ProcessOptions& options) = 0;

  // Facts about the process and the machine (see sysinfo.h).
  virtual int Pid() = 0;
  virtual std::optional<std::string> HostName() = 0;
  virtual std::optional<std::string> UserName() = 0;
  virtual std::string TempDir() = 0;
  virtual std::optional<std::string> Getenv(const std::string& name) = 0;
  virtual std::optional<std::string> Getwd() = 0;

  // Whole files (see file.h).
  virtual util::Error ReadFile(const std::string& path, std::string& out) = 0;
  virtual util::Error WriteFileAtomic(const std::string& path, std::string_view data,
                                      std::uint32_t new_mode, WriteReport* report = nullptr) = 0;
  virtual util::Error LockFile(const std::string& path, std::unique_ptr<FileLock>& lock) = 0;

  // Directories and file status (see file.h).
  virtual util::Error ReadDirNames(const std::string& dir, std::vector<std::string>& names) = 0;
  virtual util::Error Stat(const std::string& path, FileStatus& status) = 0;
  virtual util::Error Lstat(const std::string& path, FileStatus& status) = 0;

  // The logger's files (see logfile.h).
  virtual util::Result<std::unique_ptr<LogFile>> CreateLogFile(const std::string& path) = 0;
  virtual void ReplaceSymlink(const std::string& link_path, const std::string& target) = 0;
};

// Forwards every call to a target, so a test double overrides only what it
// needs.
class EnvWrapper : public Env {
 public:
  explicit EnvWrapper(Env* target) : target_(target) {}
  Env* target() const { return target_; }

  std::chrono::system_clock::time_point Now() override { return target_->Now(); }
  void Sleep(std::chrono::nanoseconds d) override { target_->Sleep(d); }
  std::tm LocalTime(std::chrono::system_clock::time_point t) override { return target_->LocalTime(t); }
  ProcessResult Run(const std::vector<std::string>& argv, const ProcessOptions& options) override {
    return target_->Run(argv, options);
  }
  int Pid() override { return target_->Pid(); }
  std::optional<std::string> HostName() override { return target_->HostName(); }
  std::optional<std::string> UserName() override { return target_->UserName(); }
  std::string TempDir() override { return target_->TempDir(); }
  std::optional<std::string> Getenv(const std::string& name) override { return target_->Getenv(name); }
  std::optional<std::string> Getwd() override { return target_->Getwd(); }
  util::Error ReadFile(const std::string& path, std::string& out) override {
    return target_->ReadFile(path, out);
  }
  util::Error WriteFileAtomic(const std::string& path, std::string_view data,
                              std::uint32_t new_mode, WriteReport* report = nullptr) override {
    return target_->WriteFileAtomic(path, data, new_mode, report);
  }
  util::Error LockFile(const std::string& path, std::unique_ptr<FileLock>& lock) override {
    return target_->LockFile(path, lock);
  }
  util::Error ReadDirNames(const std::string& dir, std::vector<std::string>& names) override {
    return target_->ReadDirNames(dir, names);
  }
  util::Error Stat(const std::string& path, FileStatus& status) override { return target_->Stat(path, status); }
  util::Error Lstat(const std::string& path, FileStatus& status) override { return target_->Lstat(path, status); }
  util::Result<std::unique_ptr<LogFile>> CreateLogFile(const std::string& path) override {
    return target_->CreateLogFile(path);
  }
  void ReplaceSymlink(const std::string& link_path, const std::string& target) override {
    target_->ReplaceSymlink(link_path, target);
  }

 private:
  Env* target_;
};

// The Env the programs use.
Env& CurrentEnv();
// Installs env as the current one; nullptr restores Env::Default(). Not
// synchronised: tests call it while no other thread uses the Env.
void SetEnv(Env* env);

}  // namespace platform
