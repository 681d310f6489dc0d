// The logger's state, shared by its record side (marlog.cc) and its file
// side (files.cc).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "marlog/marlog.h"
#include "marlog/sysinfo.h"
#include "platform/flags.h"

namespace marlog::internal {

constexpr int kNumSeverity = 4;
inline constexpr const char* kSeverityName[kNumSeverity] = {"INFO", "WARNING", "ERROR", "FATAL"};
inline constexpr char kSeverityChar[] = "IWEF";

constexpr std::uint64_t kDefaultMaxSize = 1800ull * 1024 * 1024;
constexpr std::size_t kBufferSize = 256 * 1024;
constexpr auto kDefaultFlushInterval = std::chrono::seconds(30);
constexpr auto kDefaultFatalFlushTimeout = std::chrono::seconds(10);

// One record under construction; reused through the free list.
struct Buffer {
  std::string text;
  char tmp[64];
  Buffer* next = nullptr;
};

struct ModulePat {
  std::string pattern;
  bool literal = false;
  std::int32_t level = 0;
};

struct TraceLocation {
  std::string file;
  int line = 0;
  bool IsSet() const { return line > 0; }
};

// A write buffer over a file that keeps the first write error and fails
// every later write and flush with it.
class BufWriter {
 public:
  BufWriter(sys::File* file, std::size_t size) : file_(file), buf_(size) {}
  std::optional<std::string> Write(std::string_view p, std::size_t* written);
  std::optional<std::string> Flush();

 private:
  sys::File* file_;
  std::vector<char> buf_;
  std::size_t n_ = 0;
  std::optional<std::string> err_;
};

struct Logging;

// The writer of one severity's log file.
class SyncBuffer {
 public:
  SyncBuffer(Logging& logger, int sev) : logger_(logger), sev_(sev) {}
  // Closes the current file, if any, and opens a new one named for now.
  std::optional<std::string> RotateFile(std::chrono::system_clock::time_point now);
  // Writes one record; file errors end the process (but for a FATAL record).
  void Write(std::string_view p);
  std::optional<std::string> Flush();
  void Sync();
  std::uint64_t nbytes() const { return nbytes_; }

 private:
  Logging& logger_;
  std::unique_ptr<sys::File> file_;
  std::unique_ptr<BufWriter> writer_;
  int sev_;
  std::uint64_t nbytes_ = 0;
};

struct Logging {
  // Options owned by the process-wide option set.
  bool* to_stderr = nullptr;
  bool* to_syslog = nullptr;
  bool* also_to_stderr = nullptr;
  std::string* log_dir = nullptr;
  std::atomic<std::int32_t> stderr_threshold{0};

  std::unique_ptr<sys::SysLogger> sys_logger;

  Buffer* free_list = nullptr;
  std::mutex free_list_mu;

  std::mutex mu;  // the main lock
  std::unique_ptr<SyncBuffer> file[kNumSeverity];
  TraceLocation trace_location;
  std::vector<ModulePat> vmodule;
  std::atomic<std::int32_t> verbosity{0};
  std::vector<std::unique_ptr<platform::flags::Value>> option_values;

  // Process values.
  int pid = 0;
  std::string program;
  std::string host = "unknownhost";
  std::string user_name = "unknownuser";

  // Candidate directories, fixed at the first file creation.
  bool log_dirs_made = false;
  std::vector<std::string> log_dirs;

  // Set while a FATAL record is being finished: file errors then only report.
  bool finishing_fatal = false;

  // Knobs tests turn.
  std::uint64_t max_size = kDefaultMaxSize;
  std::chrono::nanoseconds fatal_flush_timeout = kDefaultFatalFlushTimeout;
  std::string syslog_path;
  std::function<std::string(bool)> stack_dumper;
  std::function<void()> fatal_flush_hook;

  // Flush thread.
  std::mutex daemon_mu;
  std::condition_variable daemon_cv;
  std::chrono::nanoseconds flush_interval = kDefaultFlushInterval;  // under daemon_mu
  std::uint64_t interval_generation = 0;                            // under daemon_mu
  std::atomic<std::uint64_t> periodic_flushes{0};
};

// The one logger of the process; never destroyed, so the flush thread and
// late records never meet a destroyed object while the process exits.
Logging& State();

// Unbuffered write to standard error.
void WriteStderr(std::string_view text);

// Ends the process at once with status: the output streams are flushed, but
// no exit handler or static destructor runs, since the main lock may be held
// and other threads may still be logging.
[[noreturn]] void ExitProcess(int status);

// File side; each needs the main lock held.
std::optional<std::string> CreateFiles(Logging& l, int sev);
void FlushAll(Logging& l);
void Exit(Logging& l, const std::string& err);
[[noreturn]] void FinishFatal(Logging& l, std::unique_lock<std::mutex>& main_lock);

std::string Stacks(Logging& l, bool all);
void StartFlushDaemon(Logging& l);
void CloseFiles(Logging& l);

// Record side, exposed for tests.
std::string ProgramName(const char* argv0);
int SyslogSeverity(int sev);

}  // namespace marlog::internal
