// The record side of the logger: its options, the record header, the
// routing of a finished record and the free list of line buffers.
#include "marlog/marlog.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "marlog/logging.h"
#include "marlog/marlog_testing.h"
#include "platform/env.h"
#include "platform/sysinfo.h"
#include "util/flags.h"
#include "util/path.h"
#include "util/strformat.h"
#include "util/textconv.h"

namespace marlog::internal {
namespace {

// Bounds of the valid severities, used to clamp out-of-range values to INFO.
constexpr int kInfo = static_cast<int>(severity::infoLog);
constexpr int kFatal = static_cast<int>(severity::fatalLog);

constexpr const char* kVmoduleSyntax = "syntax error: expect comma-separated list of filename=N";
constexpr const char* kTraceSyntax = "syntax error: expect file:234";

// Parses a base-10 number that must fit in 32 bits. On error the value is 0 and the error is
// passed on.
util::Result<std::int32_t> ParseDecimal(std::string_view text) {
  auto r = util::ParseInt(text, 10, 32);
  if (!r.ok()) return {0, std::move(r.err)};
  return {static_cast<std::int32_t>(r.value), std::nullopt};
}

using util::Split;

// Option `v`.
class LevelValue final : public util::flags::Value {
 public:
  explicit LevelValue(loggingT& l) : l_(l) {}
  util::Error Set(std::string_view text) override {
    auto v = ParseDecimal(text);
    if (v.err) return v.err;
    std::lock_guard lk(l_.mu);
    l_.verbosity = v.value;  // the pattern list stays
    return std::nullopt;
  }
  std::string String() const override { return std::to_string(l_.verbosity.load()); }
  std::string ZeroText() const override { return "0"; }

 private:
  loggingT& l_;
};

// Option `stderrthreshold`: a severity name in any case, or any number.
class SeverityValue final : public util::flags::Value {
 public:
  explicit SeverityValue(loggingT& l) : l_(l) {}
  // Case-insensitive for ASCII names, so "warning" gives 1. Any other text must be a number, and
  // it is taken without a range check. For example, "7" lies above FATAL, so no record reaches
  // standard error by threshold.
  util::Error Set(std::string_view text) override {
    std::string upper(text);
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (int s = 0; s < numSeverity; ++s) {
      if (upper == severityName[s]) {
        l_.stderrThreshold = static_cast<severity>(s);
        return std::nullopt;
      }
    }
    auto v = ParseDecimal(text);
    if (v.err) return v.err;
    l_.stderrThreshold = static_cast<severity>(v.value);
    return std::nullopt;
  }
  std::string String() const override {
    return std::to_string(static_cast<std::int32_t>(l_.stderrThreshold.load()));
  }
  std::string ZeroText() const override { return "0"; }

 private:
  loggingT& l_;
};

// Option `vmodule`: "pattern=N,...".
class ModuleSpecValue final : public util::flags::Value {
 public:
  explicit ModuleSpecValue(loggingT& l) : l_(l) {}
  // The whole list is parsed into a local spec and swapped in only at the end, so a syntax error
  // leaves the old list in place. In "a*=3,,b=0,main=1", the empty item is skipped, b is dropped
  // because 0 is the same as no entry, and a* is marked non-literal because it holds a pattern
  // character.
  util::Error Set(std::string_view text) override {
    moduleSpec spec;
    for (std::string_view item : Split(text, ',')) {
      if (item.empty()) continue;
      auto parts = Split(item, '=');
      if (parts.size() != 2 || parts[0].empty() || parts[1].empty()) return kVmoduleSyntax;
      auto level = ParseDecimal(parts[1]);
      if (level.err) return kVmoduleSyntax;
      if (level.value < 0) return "negative value for vmodule level";
      if (level.value == 0) continue;  // the same as no entry
      std::string pattern(parts[0]);
      bool literal = pattern.find_first_of("\\*?[]") == std::string::npos;
      spec.filter.push_back({std::move(pattern), literal, level.value});
    }
    std::lock_guard lk(l_.mu);
    l_.vmodule = std::move(spec);  // the verbosity stays
    return std::nullopt;
  }
  // Rebuilds the text from the kept entries, so entries given a level of 0 do not show up.
  std::string String() const override {
    std::lock_guard lk(l_.mu);
    std::string out;
    for (const auto& p : l_.vmodule.filter) {
      if (!out.empty()) out += ',';
      out += p.pattern + "=" + std::to_string(p.level);
    }
    return out;
  }

 private:
  loggingT& l_;
};

// Option `log_backtrace_at`: "file.ext:line".
class TraceLocationValue final : public util::flags::Value {
 public:
  explicit TraceLocationValue(loggingT& l) : l_(l) {}
  // Text that is not empty needs exactly one colon and a dot in the file part, as in
  // "files_test.cc:230", and a positive line. On those errors the old location stays. Empty text
  // clears the location but still returns the syntax error.
  util::Error Set(std::string_view text) override {
    if (text.empty()) {
      std::lock_guard lk(l_.mu);
      l_.traceLocation = {};
      return kTraceSyntax;
    }
    auto parts = Split(text, ':');
    if (parts.size() != 2 || parts[0].find('.') == std::string_view::npos) return kTraceSyntax;
    auto line = ParseDecimal(parts[1]);
    if (line.err) return kTraceSyntax;
    if (line.value <= 0) return "negative or zero value for level";
    std::lock_guard lk(l_.mu);
    l_.traceLocation = {std::string(parts[0]), line.value};
    return std::nullopt;
  }
  std::string String() const override {
    std::lock_guard lk(l_.mu);
    return l_.traceLocation.file + ":" + std::to_string(l_.traceLocation.line);
  }
  std::string ZeroText() const override { return ":0"; }

 private:
  loggingT& l_;
};

// Reads pid, host and user from the current Env. As the file-name tests show, a dotted host keeps
// only its first label, and a missing value becomes "unknownhost" or "unknownuser".
void ReadProcessValues(loggingT& l) {
  platform::Env& facts = platform::CurrentEnv();
  l.pid = facts.Pid();
  auto host = facts.HostName();
  l.host = host ? sys::ShortHostName(*host) : "unknownhost";
  auto user = facts.UserName();
  l.userName = user ? *user : "unknownuser";
  // A Windows account reads DOMAIN\user; keep the separator out of file names.
  for (char& c : l.userName)
    if (c == '\\') c = '_';
}

// Pops a buffer under freeListMu, or allocates one when the list is empty. A reused buffer's text
// is cleared but keeps its capacity.
Buffer* GetBuffer(loggingT& l) {
  Buffer* b = nullptr;
  {
    std::lock_guard lk(l.freeListMu);
    b = l.freeList;
    if (b) l.freeList = b->next;
  }
  if (!b) return new Buffer;
  b->next = nullptr;
  b->text.clear();
  return b;
}

// Records of 256 bytes or more are freed instead of pooled, so the list only holds small buffers.
void PutBuffer(loggingT& l, Buffer* b) {
  if (b->text.size() >= 256) {
    delete b;  // keep the pool from holding on to big records
    return;
  }
  std::lock_guard lk(l.freeListMu);
  b->next = l.freeList;
  l.freeList = b;
}

// Writes the last two digits of d at tmp[i] and tmp[i+1]; for example, month 1 becomes "01".
void TwoDigits(Buffer* b, int i, int d) {
  b->tmp[i + 1] = static_cast<char>('0' + d % 10);
  b->tmp[i] = static_cast<char>('0' + (d / 10) % 10);
}

// The last n digits of d right-aligned at tmp[i], padded with pad.
void NDigits(Buffer* b, int n, int i, long long d, char pad) {
  int j = n - 1;
  for (; j >= 0 && d > 0; --j) {
    b->tmp[i + j] = static_cast<char>('0' + d % 10);
    d /= 10;
  }
  for (; j >= 0; --j) b->tmp[i + j] = pad;
}

// The do-while prints "0" for zero. It expects d to be at least 0, which formatHeader ensures for
// the line number.
void AppendDecimal(std::string& out, long long d) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + d % 10);
    d /= 10;
  } while (d > 0);
  while (n > 0) out += digits[--n];
}

// Builds the fixed 30-byte prefix in tmp, for example "E0102 03:04:05.123456    4242 ", then
// appends "file:line] ". For the system log only the letter and a space are kept. Out-of-range
// severities are written as INFO, and a negative line as 0.
Buffer* formatHeader(loggingT& l, int s, const char* file, int line) {
  if (line < 0) line = 0;
  if (s < kInfo || s > kFatal) s = kInfo;
  Buffer* b = GetBuffer(l);
  b->tmp[0] = kSeverityChar[s];
  if (l.toSyslog && *l.toSyslog) {
    // The system log stamps its own time and process id.
    b->tmp[1] = ' ';
    b->text.append(b->tmp, 2);
  } else {
    using namespace std::chrono;
    platform::Env& env = platform::CurrentEnv();
    auto us = duration_cast<microseconds>(env.Now().time_since_epoch()).count();
    long long secs = us / 1000000;
    long long frac = us % 1000000;
    // Splits the time with a floor, not a truncation, so a time before the epoch still gets a
    // fraction from 0 to 999999. For example, -1 µs gives secs -1 and frac 999999.
    if (frac < 0) {
      frac += 1000000;
      --secs;
    }
    // The calendar fields come from the Env's local time, so names and headers follow the Env's
    // zone.
    std::tm tm = env.LocalTime(system_clock::time_point(seconds(secs)));
    TwoDigits(b, 1, tm.tm_mon + 1);
    TwoDigits(b, 3, tm.tm_mday);
    b->tmp[5] = ' ';
    TwoDigits(b, 6, tm.tm_hour);
    b->tmp[8] = ':';
    TwoDigits(b, 9, tm.tm_min);
    b->tmp[11] = ':';
    TwoDigits(b, 12, tm.tm_sec);
    b->tmp[14] = '.';
    NDigits(b, 6, 15, frac, '0');
    b->tmp[21] = ' ';
    NDigits(b, 7, 22, l.pid, ' ');
    b->tmp[29] = ' ';
    b->text.append(b->tmp, 30);
  }
  b->text += file;
  b->text += ':';
  AppendDecimal(b->text, line);
  b->text += "] ";
  return b;
}

struct CallSite {
  std::string file;
  int line;
};

// The caller's file (the last element of its path) and line.
CallSite header(const char* path, int line) {
  if (!path || !*path) return {"???", 1};
  return {util::BaseName(path), line};
}

// The record is routed under the main lock in a fixed order: the before-Parse notice, then
// logtostderr, then the system log, then files with an optional copy on standard error. The first
// route that applies wins.
void output(loggingT& l, int s, Buffer* buf, const std::string& file, int line) {
  std::unique_lock lk(l.mu);
  const bool started = l.toStderr != nullptr;
  // The system-log connection is made on first use. Checking started first keeps toSyslog from
  // being read before Init has set it.
  if (started && *l.toSyslog && !l.sysLogger) {
    auto connected = platform::NewSysLogger(l.program, l.pid, l.syslogPath);
    l.sysLogger = std::move(connected.value);
    if (!l.sysLogger) {
      WriteStderr(*connected.err + "\n");
      ExitProcess(2);
    }
  }
  // The dump is appended to the record's own text, so it goes wherever the record goes.
  if (l.traceLocation.IsSet() && l.traceLocation.file == file && l.traceLocation.line == line)
    buf->text += stacks(l, false);

  const std::string& data = buf->text;
  // toStderr is null until Init runs, so records made before Init or before Parse get the notice
  // whatever the options say.
  if (!started || !util::flags::CommandLine().Parsed()) {
    WriteStderr("ERROR: logging before Parse: " + data);
  } else if (*l.toStderr) {
    WriteStderr(data);
  } else if (*l.toSyslog) {
    l.sysLogger->log(SyslogSeverity(s), data);
  } else {
    bool on_stderr = false;
    if (*l.alsoToStderr || s >= static_cast<int>(l.stderrThreshold.load())) {
      WriteStderr(data);
      on_stderr = true;
    }
    // Files are created only when this severity has none yet. If creation fails, the record is
    // printed on standard error, unless it is already there, before the error is reported.
    if (!l.file[s]) {
      if (auto err = createFiles(l, s)) {
        if (!on_stderr) WriteStderr(data);  // so that the record is not lost
        exit(l, *err);
      }
    }
    // A record goes to its own severity's file and every lower one; for example, ERROR goes to the
    // ERROR, WARNING and INFO files.
    for (int i = s; i >= kInfo; --i)
      if (l.file[i]) l.file[i]->Write(data);
  }
  // FinishFatal does not return, so a FATAL record's buffer is never put back on the free list.
  if (s == kFatal) FinishFatal(l, lk);
  PutBuffer(l, buf);
}

int ClampSeverity(severity sev) {
  int s = static_cast<int>(sev);
  return s < kInfo || s > kFatal ? kInfo : s;
}

}  // namespace

loggingT& logging() {
  // The object is made on the heap at first use and never deleted. C++ makes this local static's
  // initialisation thread-safe.
  static loggingT* instance = new loggingT;
  return *instance;
}

void WriteStderr(std::string_view text) {
  // The flush makes the text appear at once, even if standard error was left buffered.
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void ExitProcess(int status) {
  std::fflush(nullptr);
  std::_Exit(status);
}

std::string ProgramName(const char* argv0) { return util::LastElement(argv0 ? argv0 : "", platform::IsPathSeparator); }

int SyslogSeverity(int sev) {
  // Indexed by severity, giving 6, 4, 3 and 0 for INFO to FATAL, the priorities the system-log
  // tests expect. Out-of-range input maps to INFO's 6.
  static constexpr int kMap[numSeverity] = {6, 4, 3, 0};
  return sev >= kInfo && sev <= kFatal ? kMap[sev] : kMap[kInfo];
}

void printf(severity sev, const char* file, int line, const char* format, ...) {
  loggingT& l = logging();
  int s = ClampSeverity(sev);
  CallSite site = header(file, line);
  Buffer* b = formatHeader(l, s, site.file.c_str(), site.line);
  va_list ap;
  va_start(ap, format);
  // va_copy is needed because the sizing pass uses up ap. The second pass formats from the copy.
  va_list again;
  va_copy(again, ap);
  int n = std::vsnprintf(nullptr, 0, format, ap);
  va_end(ap);
  if (n > 0) {
    std::size_t at = b->text.size();
    // One extra byte for the terminating NUL that vsnprintf writes; the resize after the call
    // trims it off. If n is 0 or below, only the header remains.
    b->text.resize(at + static_cast<std::size_t>(n) + 1);
    std::vsnprintf(b->text.data() + at, static_cast<std::size_t>(n) + 1, format, again);
    b->text.resize(at + static_cast<std::size_t>(n));
  }
  va_end(again);
  // A newline is added only when the text lacks one; the text is never empty, since it always
  // holds the header.
  if (b->text.back() != '\n') b->text += '\n';
  output(l, s, b, site.file, site.line);
}

void println(severity sev, const char* file, int line, const std::string& message) {
  loggingT& l = logging();
  int s = ClampSeverity(sev);
  CallSite site = header(file, line);
  Buffer* b = formatHeader(l, s, site.file.c_str(), site.line);
  b->text += message;
  // Unlike printf, a newline is always added, even if the message already ends with one.
  b->text += '\n';
  output(l, s, b, site.file, site.line);
}

}  // namespace marlog::internal

namespace marlog {

void Init(const char* argv0) {
  static std::once_flag once;
  // call_once makes every later call a no-op, even with a different argv0.
  std::call_once(once, [argv0] {
    using namespace internal;
    loggingT& l = logging();
    l.program = ProgramName(argv0);
    ReadProcessValues(l);

    auto& set = util::flags::CommandLine();
    l.log_dir = set.String("log_dir", "", "If non-empty, write log files in this directory");
    l.toStderr = set.Bool("logtostderr", false, "log to standard error instead of files");
    l.toSyslog = set.Bool("logtosyslog", false, "log to syslog instead of files");
    l.alsoToStderr = set.Bool("alsologtostderr", false, "log to standard error as well as files");
    // The option set records each Value by pointer, so the logger keeps ownership in optionValues
    // to keep them alive.
    auto add = [&](std::unique_ptr<util::flags::Value> v, const char* name, const char* help) {
      set.Var(v.get(), name, help);
      l.optionValues.push_back(std::move(v));
    };
    add(std::make_unique<LevelValue>(l), "v", "log level for V logs");
    add(std::make_unique<SeverityValue>(l), "stderrthreshold",
        "logs at or above this threshold go to stderr");
    add(std::make_unique<ModuleSpecValue>(l), "vmodule",
        "comma-separated list of pattern=N settings for file-filtered logging");
    add(std::make_unique<TraceLocationValue>(l), "log_backtrace_at",
        "when logging hits line file:N, emit a stack trace");
    // Only now, so the default the option set recorded is 0.
    l.stderrThreshold = severity::errorLog;
    {
      std::lock_guard lk(l.mu);
      l.verbosity = 0;
      l.vmodule.filter.clear();
    }
    // Started last, once the options and levels are in place.
    StartFlushDaemon(l);
  });
}

}  // namespace marlog

namespace marlog::testhooks {

// Under the main lock: closes files, drops the system-log connection, forgets the candidate
// directories so the next file picks them again, and re-reads the process values. The options are
// only touched once Init has made them.
void Reset() {
  using namespace internal;
  loggingT& l = logging();
  {
    std::lock_guard lk(l.mu);
    CloseFiles(l);
    l.sysLogger.reset();
    l.logDirsMade = false;
    l.logDirs.clear();
    if (l.toStderr) {
      *l.toStderr = *l.toSyslog = *l.alsoToStderr = false;
      l.log_dir->clear();
    }
    l.traceLocation = {};
    l.vmodule.filter.clear();
    l.verbosity = 0;
    l.finishingFatal = false;
    l.MaxSize = kDefaultMaxSize;
    l.fatalFlushTimeout = kDefaultFatalFlushTimeout;
    l.syslogPath.clear();
    l.stackDumper = nullptr;
    l.fatalFlushHook = nullptr;
    ReadProcessValues(l);
  }
  // The threshold is atomic and the flush interval has its own lock, so both are set after the
  // main lock is released.
  l.stderrThreshold = severity::errorLog;
  SetFlushInterval(kDefaultFlushInterval);
}

void SetMaxSize(std::uint64_t bytes) {
  auto& l = internal::logging();
  std::lock_guard lk(l.mu);
  l.MaxSize = bytes;
}

void SetFlushInterval(std::chrono::nanoseconds interval) {
  auto& l = internal::logging();
  {
    std::lock_guard lk(l.daemonMu);
    l.flushInterval = interval;
    // The interval change happens under daemonMu together with a new generation number. All
    // waiters on daemonCv are then woken so that the flush thread sees the new interval.
    ++l.intervalGeneration;
  }
  l.daemonCv.notify_all();
}

void SetFatalFlushTimeout(std::chrono::nanoseconds timeout) {
  auto& l = internal::logging();
  std::lock_guard lk(l.mu);
  l.fatalFlushTimeout = timeout;
}

void SetSyslogPath(std::string path) {
  auto& l = internal::logging();
  std::lock_guard lk(l.mu);
  l.syslogPath = std::move(path);
}

void SetStackDumper(std::function<std::string(bool)> dumper) {
  auto& l = internal::logging();
  std::lock_guard lk(l.mu);
  l.stackDumper = std::move(dumper);
}

void SetFatalFlushHook(std::function<void()> hook) {
  auto& l = internal::logging();
  std::lock_guard lk(l.mu);
  l.fatalFlushHook = std::move(hook);
}

// A plain atomic load, with no lock taken.
std::uint64_t PeriodicFlushCount() { return internal::logging().periodicFlushes.load(); }

}  // namespace marlog::testhooks
