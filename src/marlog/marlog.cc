// The record side of the logger: its options, the record header, the
// routing of a finished record and the free list of line buffers.
#include "marlog/marlog.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "marlog/logging.h"
#include "marlog/marlog_testing.h"
#include "platform/clock.h"
#include "platform/flags.h"
#include "platform/textconv.h"

namespace marlog::internal {
namespace {

constexpr int kInfo = static_cast<int>(Severity::kInfo);
constexpr int kError = static_cast<int>(Severity::kError);
constexpr int kFatal = static_cast<int>(Severity::kFatal);

constexpr const char* kVmoduleSyntax = "syntax error: expect comma-separated list of filename=N";
constexpr const char* kTraceSyntax = "syntax error: expect file:234";

std::optional<std::int32_t> ParseDecimal(std::string_view text, std::string* error) {
  auto r = platform::ParseInt(text, 10, 32);
  if (!r.ok()) {
    if (error) *error = r.error;
    return std::nullopt;
  }
  return static_cast<std::int32_t>(r.value);
}

std::vector<std::string_view> Split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  for (;;) {
    std::size_t at = text.find(sep);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// Option `v`.
class LevelValue final : public platform::flags::Value {
 public:
  explicit LevelValue(Logging& l) : l_(l) {}
  std::optional<std::string> Set(std::string_view text) override {
    std::string err;
    auto v = ParseDecimal(text, &err);
    if (!v) return err;
    std::lock_guard lk(l_.mu);
    l_.verbosity = *v;  // the pattern list stays
    return std::nullopt;
  }
  std::string String() const override { return std::to_string(l_.verbosity.load()); }
  std::string ZeroText() const override { return "0"; }

 private:
  Logging& l_;
};

// Option `stderrthreshold`: a severity name in any case, or any number.
class SeverityValue final : public platform::flags::Value {
 public:
  explicit SeverityValue(Logging& l) : l_(l) {}
  std::optional<std::string> Set(std::string_view text) override {
    std::string upper(text);
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (int s = 0; s < kNumSeverity; ++s) {
      if (upper == kSeverityName[s]) {
        l_.stderr_threshold = s;
        return std::nullopt;
      }
    }
    std::string err;
    auto v = ParseDecimal(text, &err);
    if (!v) return err;
    l_.stderr_threshold = *v;
    return std::nullopt;
  }
  std::string String() const override { return std::to_string(l_.stderr_threshold.load()); }
  std::string ZeroText() const override { return "0"; }

 private:
  Logging& l_;
};

// Option `vmodule`: "pattern=N,...".
class ModuleSpecValue final : public platform::flags::Value {
 public:
  explicit ModuleSpecValue(Logging& l) : l_(l) {}
  std::optional<std::string> Set(std::string_view text) override {
    std::vector<ModulePat> filter;
    for (std::string_view item : Split(text, ',')) {
      if (item.empty()) continue;
      auto parts = Split(item, '=');
      if (parts.size() != 2 || parts[0].empty() || parts[1].empty()) return kVmoduleSyntax;
      auto level = ParseDecimal(parts[1], nullptr);
      if (!level) return kVmoduleSyntax;
      if (*level < 0) return "negative value for vmodule level";
      if (*level == 0) continue;  // the same as no entry
      std::string pattern(parts[0]);
      bool literal = pattern.find_first_of("\\*?[]") == std::string::npos;
      filter.push_back({std::move(pattern), literal, *level});
    }
    std::lock_guard lk(l_.mu);
    l_.vmodule = std::move(filter);  // the verbosity stays
    return std::nullopt;
  }
  std::string String() const override {
    std::lock_guard lk(l_.mu);
    std::string out;
    for (const auto& p : l_.vmodule) {
      if (!out.empty()) out += ',';
      out += p.pattern + "=" + std::to_string(p.level);
    }
    return out;
  }

 private:
  Logging& l_;
};

// Option `log_backtrace_at`: "file.ext:line".
class TraceLocationValue final : public platform::flags::Value {
 public:
  explicit TraceLocationValue(Logging& l) : l_(l) {}
  std::optional<std::string> Set(std::string_view text) override {
    if (text.empty()) {
      std::lock_guard lk(l_.mu);
      l_.trace_location = {};
      return kTraceSyntax;
    }
    auto parts = Split(text, ':');
    if (parts.size() != 2 || parts[0].find('.') == std::string_view::npos) return kTraceSyntax;
    auto line = ParseDecimal(parts[1], nullptr);
    if (!line) return kTraceSyntax;
    if (*line <= 0) return "negative or zero value for level";
    std::lock_guard lk(l_.mu);
    l_.trace_location = {std::string(parts[0]), *line};
    return std::nullopt;
  }
  std::string String() const override {
    std::lock_guard lk(l_.mu);
    return l_.trace_location.file + ":" + std::to_string(l_.trace_location.line);
  }
  std::string ZeroText() const override { return ":0"; }

 private:
  Logging& l_;
};

void ReadProcessValues(Logging& l) {
  sys::Facts& facts = sys::CurrentFacts();
  l.pid = facts.Pid();
  auto host = facts.HostName();
  l.host = host ? sys::ShortHostName(*host) : "unknownhost";
  auto user = facts.UserName();
  l.user_name = user ? *user : "unknownuser";
  // A Windows account reads DOMAIN\user; keep the separator out of file names.
  for (char& c : l.user_name)
    if (c == '\\') c = '_';
}

Buffer* GetBuffer(Logging& l) {
  Buffer* b = nullptr;
  {
    std::lock_guard lk(l.free_list_mu);
    b = l.free_list;
    if (b) l.free_list = b->next;
  }
  if (!b) return new Buffer;
  b->next = nullptr;
  b->text.clear();
  return b;
}

void PutBuffer(Logging& l, Buffer* b) {
  if (b->text.size() >= 256) {
    delete b;  // keep the pool from holding on to big records
    return;
  }
  std::lock_guard lk(l.free_list_mu);
  b->next = l.free_list;
  l.free_list = b;
}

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

void AppendDecimal(std::string& out, long long d) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + d % 10);
    d /= 10;
  } while (d > 0);
  while (n > 0) out += digits[--n];
}

Buffer* FormatHeader(Logging& l, int s, const char* file, int line) {
  if (line < 0) line = 0;
  if (s < kInfo || s > kFatal) s = kInfo;
  Buffer* b = GetBuffer(l);
  b->tmp[0] = kSeverityChar[s];
  if (l.to_syslog && *l.to_syslog) {
    // The system log stamps its own time and process id.
    b->tmp[1] = ' ';
    b->text.append(b->tmp, 2);
  } else {
    using namespace std::chrono;
    auto us =
        duration_cast<microseconds>(platform::CurrentClock().Now().time_since_epoch()).count();
    long long secs = us / 1000000;
    long long frac = us % 1000000;
    if (frac < 0) {
      frac += 1000000;
      --secs;
    }
    std::tm tm = sys::LocalTime(static_cast<std::time_t>(secs));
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

CallSite Site(const char* path, int line) {
  if (!path || !*path) return {"???", 1};
  std::string_view p(path);
  std::size_t slash = p.rfind('/');
  if (slash != std::string_view::npos) p.remove_prefix(slash + 1);
  return {std::string(p), line};
}

void Output(Logging& l, int s, Buffer* buf, const std::string& file, int line) {
  std::unique_lock lk(l.mu);
  const bool started = l.to_stderr != nullptr;
  if (started && *l.to_syslog && !l.sys_logger) {
    std::string err;
    l.sys_logger = sys::NewSysLogger(l.program, l.pid, l.syslog_path, &err);
    if (!l.sys_logger) {
      WriteStderr(err + "\n");
      ExitProcess(2);
    }
  }
  if (l.trace_location.IsSet() && l.trace_location.file == file && l.trace_location.line == line)
    buf->text += Stacks(l, false);

  const std::string& data = buf->text;
  if (!started || !platform::flags::CommandLine().Parsed()) {
    WriteStderr("ERROR: logging before Parse: " + data);
  } else if (*l.to_stderr) {
    WriteStderr(data);
  } else if (*l.to_syslog) {
    l.sys_logger->Log(SyslogSeverity(s), data);
  } else {
    bool on_stderr = false;
    if (*l.also_to_stderr || s >= l.stderr_threshold.load()) {
      WriteStderr(data);
      on_stderr = true;
    }
    if (!l.file[s]) {
      if (auto err = CreateFiles(l, s)) {
        if (!on_stderr) WriteStderr(data);  // so that the record is not lost
        Exit(l, *err);
      }
    }
    for (int i = s; i >= kInfo; --i)
      if (l.file[i]) l.file[i]->Write(data);
  }
  if (s == kFatal) FinishFatal(l, lk);
  PutBuffer(l, buf);
}

int ClampSeverity(Severity severity) {
  int s = static_cast<int>(severity);
  return s < kInfo || s > kFatal ? kInfo : s;
}

}  // namespace

Logging& State() {
  static Logging* logging = new Logging;
  return *logging;
}

void WriteStderr(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void ExitProcess(int status) {
  std::fflush(nullptr);
  std::_Exit(status);
}

std::string ProgramName(const char* argv0) { return sys::BaseName(argv0 ? argv0 : ""); }

int SyslogSeverity(int sev) {
  static constexpr int kMap[kNumSeverity] = {6, 4, 3, 0};
  return sev >= kInfo && sev <= kFatal ? kMap[sev] : kMap[kInfo];
}

void Printf(Severity severity, const char* file, int line, const char* format, ...) {
  Logging& l = State();
  int s = ClampSeverity(severity);
  CallSite site = Site(file, line);
  Buffer* b = FormatHeader(l, s, site.file.c_str(), site.line);
  va_list ap;
  va_start(ap, format);
  va_list again;
  va_copy(again, ap);
  int n = std::vsnprintf(nullptr, 0, format, ap);
  va_end(ap);
  if (n > 0) {
    std::size_t at = b->text.size();
    b->text.resize(at + static_cast<std::size_t>(n) + 1);
    std::vsnprintf(b->text.data() + at, static_cast<std::size_t>(n) + 1, format, again);
    b->text.resize(at + static_cast<std::size_t>(n));
  }
  va_end(again);
  if (b->text.back() != '\n') b->text += '\n';
  Output(l, s, b, site.file, site.line);
}

void Println(Severity severity, const char* file, int line, const std::string& message) {
  Logging& l = State();
  int s = ClampSeverity(severity);
  CallSite site = Site(file, line);
  Buffer* b = FormatHeader(l, s, site.file.c_str(), site.line);
  b->text += message;
  b->text += '\n';
  Output(l, s, b, site.file, site.line);
}

}  // namespace marlog::internal

namespace marlog {

void Init(const char* argv0) {
  static std::once_flag once;
  std::call_once(once, [argv0] {
    using namespace internal;
    Logging& l = State();
    l.program = ProgramName(argv0);
    ReadProcessValues(l);

    auto& set = platform::flags::CommandLine();
    l.log_dir = set.String("log_dir", "", "If non-empty, write log files in this directory");
    l.to_stderr = set.Bool("logtostderr", false, "log to standard error instead of files");
    l.to_syslog = set.Bool("logtosyslog", false, "log to syslog instead of files");
    l.also_to_stderr = set.Bool("alsologtostderr", false, "log to standard error as well as files");
    auto add = [&](std::unique_ptr<platform::flags::Value> v, const char* name, const char* help) {
      set.Var(v.get(), name, help);
      l.option_values.push_back(std::move(v));
    };
    add(std::make_unique<LevelValue>(l), "v", "log level for V logs");
    add(std::make_unique<SeverityValue>(l), "stderrthreshold",
        "logs at or above this threshold go to stderr");
    add(std::make_unique<ModuleSpecValue>(l), "vmodule",
        "comma-separated list of pattern=N settings for file-filtered logging");
    add(std::make_unique<TraceLocationValue>(l), "log_backtrace_at",
        "when logging hits line file:N, emit a stack trace");
    // Only now, so the default the option set recorded is 0.
    l.stderr_threshold = kError;
    {
      std::lock_guard lk(l.mu);
      l.verbosity = 0;
      l.vmodule.clear();
    }
    StartFlushDaemon(l);
  });
}

}  // namespace marlog

namespace marlog::testhooks {

void Reset() {
  using namespace internal;
  Logging& l = State();
  {
    std::lock_guard lk(l.mu);
    CloseFiles(l);
    l.sys_logger.reset();
    l.log_dirs_made = false;
    l.log_dirs.clear();
    if (l.to_stderr) {
      *l.to_stderr = *l.to_syslog = *l.also_to_stderr = false;
      l.log_dir->clear();
    }
    l.trace_location = {};
    l.vmodule.clear();
    l.verbosity = 0;
    l.finishing_fatal = false;
    l.max_size = kDefaultMaxSize;
    l.fatal_flush_timeout = kDefaultFatalFlushTimeout;
    l.syslog_path.clear();
    l.stack_dumper = nullptr;
    l.fatal_flush_hook = nullptr;
    ReadProcessValues(l);
  }
  l.stderr_threshold = kError;
  SetFlushInterval(kDefaultFlushInterval);
}

void SetMaxSize(std::uint64_t bytes) {
  auto& l = internal::State();
  std::lock_guard lk(l.mu);
  l.max_size = bytes;
}

void SetFlushInterval(std::chrono::nanoseconds interval) {
  auto& l = internal::State();
  {
    std::lock_guard lk(l.daemon_mu);
    l.flush_interval = interval;
    ++l.interval_generation;
  }
  l.daemon_cv.notify_all();
}

void SetFatalFlushTimeout(std::chrono::nanoseconds timeout) {
  auto& l = internal::State();
  std::lock_guard lk(l.mu);
  l.fatal_flush_timeout = timeout;
}

void SetSyslogPath(std::string path) {
  auto& l = internal::State();
  std::lock_guard lk(l.mu);
  l.syslog_path = std::move(path);
}

void SetStackDumper(std::function<std::string(bool)> dumper) {
  auto& l = internal::State();
  std::lock_guard lk(l.mu);
  l.stack_dumper = std::move(dumper);
}

void SetFatalFlushHook(std::function<void()> hook) {
  auto& l = internal::State();
  std::lock_guard lk(l.mu);
  l.fatal_flush_hook = std::move(hook);
}

std::uint64_t PeriodicFlushCount() { return internal::State().periodic_flushes.load(); }

}  // namespace marlog::testhooks
