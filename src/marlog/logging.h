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
#include "platform/env.h"
#include "platform/logfile.h"
#include "platform/sysinfo.h"
#include "util/flags.h"

namespace marlog::internal {

constexpr int numSeverity = 4;
inline constexpr const char* severityName[numSeverity] = {"INFO", "WARNING", "ERROR", "FATAL"};
inline constexpr char kSeverityChar[] = "IWEF";

// A verbosity number (option v and the pattern list's levels).
using Level = std::int32_t;

constexpr std::uint64_t kDefaultMaxSize = 1800ull * 1024 * 1024;
constexpr std::size_t bufferSize = 256 * 1024;
constexpr auto kDefaultFlushInterval = std::chrono::seconds(30);
constexpr auto kDefaultFatalFlushTimeout = std::chrono::seconds(10);

// One record under construction; reused through the free list.
struct Buffer {
  std::string text;
  char tmp[64];
  Buffer* next = nullptr;
};

struct modulePat {
  std::string pattern;
  bool literal = false;
  Level level = 0;
};

struct moduleSpec {
  std::vector<modulePat> filter;
};

struct traceLocation {
  std::string file;
  int line = 0;
  bool IsSet() const { return line > 0; }
};

// A write buffer over a file that keeps the first write error and fails
// every later write and flush with it.
class BufWriter {
 public:
  BufWriter(platform::LogFile* file, std::size_t size) : file_(file), buf_(size) {}
  util::Error Write(std::string_view p, std::size_t* written);
  util::Error Flush();

 private:
  platform::LogFile* file_;
  std::vector<char> buf_;
  std::size_t n_ = 0;
  util::Error err_;
};

// What the logger keeps of one severity's log file.
class flushSyncWriter {
 public:
  virtual ~flushSyncWriter() = default;
  // Empties the write buffer into the file.
  virtual util::Error Flush() = 0;
  // Asks the system to commit the file to disk; errors are of no interest.
  virtual void Sync() = 0;
  // Writes one record; file errors end the process (but for a FATAL record).
  virtual void Write(std::string_view p) = 0;
};

struct loggingT;

// The writer of one severity's log file.
class syncBuffer final : public flushSyncWriter {
 public:
  syncBuffer(loggingT& l, int s) : logger(l), sev(s) {}
  // Closes the current file, if any, and opens a new one named for now, as
  // env reads it in local time.
  util::Error rotateFile(platform::Env& env, std::chrono::system_clock::time_point now);
  void Write(std::string_view p) override;
  util::Error Flush() override;
  void Sync() override;

 private:
  loggingT& logger;
  std::unique_ptr<BufWriter> writer;
  std::unique_ptr<platform::LogFile> file;
  int sev;
  std::uint64_t nbytes = 0;
};

struct loggingT {
  // Options owned by the process-wide option set.
  bool* toStderr = nullptr;
  bool* toSyslog = nullptr;
  bool* alsoToStderr = nullptr;
  std::atomic<severity> stderrThreshold{severity::infoLog};

  std::unique_ptr<platform::sysLogger> sysLogger;

  Buffer* freeList = nullptr;
  std::mutex freeListMu;

  std::mutex mu;  // the main lock
  std::unique_ptr<flushSyncWriter> file[numSeverity];
  // The elaborated form keeps the member from hiding its own type's name.
  struct traceLocation traceLocation;
  moduleSpec vmodule;
  std::atomic<Level> verbosity{0};

  std::string* log_dir = nullptr;  // option log_dir
  std::vector<std::unique_ptr<util::flags::Value>> optionValues;

  // Process values.
  int pid = 0;
  std::string program;
  std::string host = "unknownhost";
  std::string userName = "unknownuser";

  // Candidate directories, fixed at the first file creation.
  bool logDirsMade = false;
  std::vector<std::string> logDirs;

  // Set while a FATAL record is being finished: file errors then only report.
  bool finishingFatal = false;

  // The size at which a log file is replaced; tests lower it.
  std::uint64_t MaxSize = kDefaultMaxSize;

  // Knobs tests turn.
  std::chrono::nanoseconds fatalFlushTimeout = kDefaultFatalFlushTimeout;
  std::string syslogPath;
  std::function<std::string(bool)> stackDumper;
  std::function<void()> fatalFlushHook;

  // Flush thread.
  std::mutex daemonMu;
  std::condition_variable daemonCv;
  std::chrono::nanoseconds flushInterval = kDefaultFlushInterval;  // under daemonMu
  std::uint64_t intervalGeneration = 0;                            // under daemonMu
  std::atomic<std::uint64_t> periodicFlushes{0};
};

// The one logger of the process, made at its first use and never destroyed:
// a record made while another file's statics are set up still finds it, and
// the flush thread and late records never meet a destroyed object while the
// process exits.
loggingT& logging();

// Unbuffered write to standard error.
void WriteStderr(std::string_view text);

// Ends the process at once with status: the output streams are flushed, but
// no exit handler or static destructor runs, since the main lock may be held
// and other threads may still be logging.
[[noreturn]] void ExitProcess(int status);

// File side; each needs the main lock held, but for lockAndFlushAll, which
// takes it.
util::Error createFiles(loggingT& l, int sev);
void flushAll(loggingT& l);
void lockAndFlushAll(loggingT& l);
// Reports a file error and, unless a FATAL record is being finished, ends
// the process with status 2.
void exit(loggingT& l, const std::string& err);
[[noreturn]] void FinishFatal(loggingT& l, std::unique_lock<std::mutex>& main_lock);

std::string stacks(loggingT& l, bool all);
void StartFlushDaemon(loggingT& l);
void CloseFiles(loggingT& l);

// Record side, exposed for tests.
std::string ProgramName(const char* argv0);
int SyslogSeverity(int sev);

}  // namespace marlog::internal
