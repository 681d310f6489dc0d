// Marlog: the leveled logger shared by all programs.
#pragma once

#include <source_location>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

namespace marlog {

// A format text together with the position of the call that logs it.
struct FormatAt {
  const char* format;
  std::source_location where;
  FormatAt(const char* f, std::source_location w = std::source_location::current())
      : format(f), where(w) {}
};

namespace internal {
void PrintfError(const std::source_location& where, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
void PrintlnError(const std::source_location& where, const std::string& message);

template <typename T>
void AppendOperand(std::ostringstream& out, const T& v) {
  out << v;
}
}  // namespace internal

// An ERROR record, printf-style; a line end is added when missing.
template <typename... Args>
void Errorf(FormatAt fmt, Args... args) {
  internal::PrintfError(fmt.where, fmt.format, args...);
}

// An ERROR record in print-line style: operands joined by one blank, then a line end.
template <typename... Args>
struct Errorln {
  explicit Errorln(const Args&... args,
                   std::source_location where = std::source_location::current()) {
    std::ostringstream out;
    bool first = true;
    ((out << (first ? "" : " "), internal::AppendOperand(out, args), first = false), ...);
    internal::PrintlnError(where, out.str());
  }
};
template <typename... Args>
Errorln(const Args&...) -> Errorln<Args...>;

// Starts the logger: registers its options on the process-wide option set
// and starts the flush thread. Call first thing in main, with argv[0].
void Init(const char* argv0);

}  // namespace marlog
