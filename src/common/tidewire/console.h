// The Windows tools' console log: one line per record on standard error,
// prefixed with the local date, time and the logging statement's file base
// name and line ("2026/12/14 19:04:47 nicops.cc:42: message").
#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "marlog/marlog.h"
#include "util/strformat.h"

namespace tidewire {

using util::Join;
using util::Sprintf;

// A list as the log shows it: its items between square brackets, separated
// by blanks ("[10.0.0.5 10.0.0.6]", "[]").
std::string ListText(const std::vector<std::string>& items);

namespace console {

// Writes one record: the prefix (when on), msg and a line end unless msg
// already ends with one.
void Print(const std::string& msg, const char* file, int line);

// Whether records carry the date, time and source prefix (on by default).
void SetPrefix(bool on);
bool Prefix();

// Where records go instead of standard error (tests); nullptr restores it.
void SetSink(std::function<void(const std::string&)> sink);

// Writes text to standard output as it is, without the log's prefix.
void Stdout(const std::string& text);
// Where that text goes instead (tests); nullptr restores standard output.
void SetStdoutSink(std::function<void(const std::string&)> sink);

namespace internal {
template <typename T>
void Put(std::ostringstream& out, const T& v) {
  out << v;
}
inline void Put(std::ostringstream& out, const std::vector<std::string>& v) { out << ListText(v); }
inline void Put(std::ostringstream& out, bool v) { out << (v ? "true" : "false"); }

template <typename... Args>
std::string JoinOperands(const Args&... args) {
  std::ostringstream out;
  bool first = true;
  ((out << (first ? "" : " "), Put(out, args), first = false), ...);
  return out.str();
}
}  // namespace internal

}  // namespace console

// A formatted record. Texts go in as const char* (c_str()); lists are
// turned into text with ListText first.
template <typename... Args>
void Logf(marlog::FormatAt fmt, Args... args) {
  static_assert((std::is_scalar_v<Args> && ...), "pass texts as const char* (c_str())");
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
  console::Print(Sprintf(fmt.format, args...), fmt.file, fmt.line);
#pragma GCC diagnostic pop
}

// A print-line record: the operands' text forms separated by blanks (a list
// as ListText shows it).
template <typename... Args>
struct Logln {
  explicit Logln(const Args&... args, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    console::Print(console::internal::JoinOperands(args...), file, line);
  }
};
template <typename... Args>
Logln(const Args&...) -> Logln<Args...>;

}  // namespace tidewire
