// Marlog: the leveled logger shared by all programs.
//
// Records carry a fixed header (severity letter, date, time, process id and
// the caller's file and line) and go to standard error, to one log file per
// severity or to the local system log, as the logger's options on the
// process-wide option set say.
//
// The logger is the one library that ends the process itself, by design: a
// FATAL record ends it with status 255, and a log file that cannot be
// created, written or rotated with status 2, since no caller could go on
// logging. Every other library returns its errors to the program's main.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <type_traits>

namespace marlog {

enum class severity : std::int32_t { infoLog = 0, warningLog = 1, errorLog = 2, fatalLog = 3 };

// A format text together with the position of the call that logs it.
// (__builtin_FILE/__builtin_LINE rather than std::source_location: the same
// call-site capture, also with compilers whose library lacks the latter.)
struct FormatAt {
  const char* format;
  const char* file;
  int line;
  FormatAt(const char* f, const char* file_ = __builtin_FILE(), int line_ = __builtin_LINE())
      : format(f), file(file_), line(line_) {}
};

namespace internal {
// The format reaches here as a runtime value (FormatAt), so no compiler
// format check applies; Logf and Errorf check the operand kinds instead.
void printf(severity sev, const char* file, int line, const char* format, ...);
void println(severity sev, const char* file, int line, const std::string& message);

template <typename... Args>
std::string JoinOperands(const Args&... args) {
  std::ostringstream out;
  out << std::boolalpha;
  bool first = true;
  ((out << (first ? "" : " ") << args, first = false), ...);
  return out.str();
}

// printf operands are passed through C varargs: a std::string there would be
// undefined behaviour, so only scalars (numbers, pointers such as c_str()) pass.
template <typename... Args>
inline constexpr bool kPrintfOperands = (std::is_scalar_v<Args> && ...);
}  // namespace internal

// A record of any severity, printf-style; a line end is added when missing.
// A FATAL record ends the process with status 255.
template <typename... Args>
void Logf(severity sev, FormatAt fmt, Args... args) {
  static_assert(internal::kPrintfOperands<Args...>, "pass texts as const char* (c_str())");
  internal::printf(sev, fmt.file, fmt.line, fmt.format, args...);
}

// A record of any severity in print-line style: the operands' text forms
// joined by one blank, then a line end.
template <typename... Args>
struct Logln {
  explicit Logln(severity sev, const Args&... args, const char* file = __builtin_FILE(),
                 int line = __builtin_LINE()) {
    internal::println(sev, file, line, internal::JoinOperands(args...));
  }
};
template <typename... Args>
Logln(severity, const Args&...) -> Logln<Args...>;

// An ERROR record, printf-style; a line end is added when missing.
template <typename... Args>
void Errorf(FormatAt fmt, Args... args) {
  static_assert(internal::kPrintfOperands<Args...>, "pass texts as const char* (c_str())");
  internal::printf(severity::errorLog, fmt.file, fmt.line, fmt.format, args...);
}

// An ERROR record in print-line style: operands joined by one blank, then a line end.
template <typename... Args>
struct Errorln {
  explicit Errorln(const Args&... args, const char* file = __builtin_FILE(),
                   int line = __builtin_LINE()) {
    internal::println(severity::errorLog, file, line, internal::JoinOperands(args...));
  }
};
template <typename... Args>
Errorln(const Args&...) -> Errorln<Args...>;

// Starts the logger: reads the process values (program name from argv0,
// process id, host and user), registers the logger's options on the
// process-wide option set and starts the flush thread. Call it at the start
// of main, before anything parses that set; later calls do nothing.
void Init(const char* argv0);

}  // namespace marlog
