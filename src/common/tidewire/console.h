// The Windows tools' console log: one line per record on standard error,
// prefixed with the local date, time and the logging statement's file base
// name and line ("2026/12/14 19:04:47 nicops.cc:42: message").
//
// What a record quotes mostly comes from outside: dump and cluster files,
// the prep-config, command output, the machine's own names. A line feed in
// such a value would start a line that reads as a record of its own, an
// escape sequence would rewrite the terminal. So every text argument of
// Logf and Textf and every text operand of Logln (lists item by item) goes
// in with its control characters escaped, and with them what log readers
// take as a line end outside ASCII (util::EscapeControlUnicode: "\n",
// "\x1b", "\u2028", ...); only the format, this program's own literal, goes
// in as written. Texts go in with their length (std::string,
// std::string_view or a literal), so that a NUL in a value shows as "\x00"
// with the rest of the value after it; a bare const char* (c_str()) does
// not compile. The one way to keep a line feed is to wrap the text in Lines:
// it keeps line ends and tabs and escapes every other control character.
// Lines is for texts laid out by this program (error texts included, whose
// outside values were escaped where the text was built, by Textf or
// ListText). A command's output is a value from outside like any other: it
// goes in as Output, escaped whole but for the line ends that close it.
#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "marlog/marlog.h"
#include "util/strformat.h"

namespace tidewire {

using util::Join;
using util::Sprintf;

// A list as the log shows it: its items, escaped, between square brackets,
// separated by blanks ("[10.0.0.5 10.0.0.6]", "[]").
std::string ListText(const std::vector<std::string>& items);

namespace console {

// Text that spans lines on purpose (see above). It refers to the text, which
// must outlive the logging statement.
struct Lines {
  explicit Lines(std::string_view t) : text(t) {}
  std::string_view text;
};

// A command's output as a record quotes it: the line ends that close it are
// the record's own, every other control character (inner line feeds
// included) is escaped, as the machine's names travel in such output.
struct Output {
  explicit Output(std::string_view t) : text(t) {}
  std::string_view text;
};

// How a record shows a value: every control character escaped, C1 controls
// and the Unicode line and paragraph separators included.
std::string Escaped(std::string_view value);
// How a record shows Lines: line ends (a line feed with the carriage
// returns just before it) and tabs kept, every other control character
// escaped as for a value.
std::string Escaped(Lines lines);
// How a record shows Output: without its closing line ends, escaped whole.
std::string Escaped(Output output);

// Writes one record: the prefix (when on), msg as it is and a line end
// unless msg already ends with one. Logf and Logln make msg safe.
void Print(const std::string& msg, const char* file, int line);

// Whether records carry the date, time and source prefix (on by default).
void SetPrefix(bool on);

// Where records go instead of standard error (tests); nullptr restores it.
void SetSink(std::function<void(const std::string&)> sink);

// Writes text to standard output as it is, without the log's prefix.
void Stdout(const std::string& text);
// Where that text goes instead (tests); nullptr restores standard output.
void SetStdoutSink(std::function<void(const std::string&)> sink);

namespace internal {
template <typename T>
inline constexpr bool kTextLike = std::is_convertible_v<const T&, std::string_view>;

// Held against the arguments of Logf, Textf and Logln where they are
// called: no bare const char* (or char*), which would end at a NUL.
template <typename... Args>
constexpr void CheckTexts() {
  static_assert((!std::is_pointer_v<Args> && ...),
                "a text goes in with its length (std::string, std::string_view, a literal), not c_str()");
}

template <typename T>
void Put(std::ostringstream& out, const T& v) {
  if constexpr (std::is_same_v<T, bool>) {
    out << (v ? "true" : "false");
  } else if constexpr (std::is_arithmetic_v<T>) {
    out << v;
  } else if constexpr (std::is_same_v<T, Lines> || std::is_same_v<T, Output>) {
    out << Escaped(v);
  } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
    out << ListText(v);
  } else {
    static_assert(kTextLike<T>, "a Logln operand is a text, a list of texts, Lines, a number or a bool");
    out << Escaped(std::string_view(v));
  }
}

template <typename... Args>
std::string JoinOperands(const Args&... args) {
  std::ostringstream out;
  bool first = true;
  ((out << (first ? "" : " "), Put(out, args), first = false), ...);
  return out.str();
}

// A Logf or Textf argument as printf gets it: a number as it is, a text
// escaped into a temporary that lasts until the formatting is done. A
// literal (an array) is this program's own text, and ends at its NUL.
template <typename T>
auto Held(const T& v) {
  if constexpr (std::is_array_v<T> || std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>) {
    return Escaped(std::string_view(v));
  } else if constexpr (std::is_same_v<T, Lines> || std::is_same_v<T, Output>) {
    return Escaped(v);
  } else {
    // A pointer has failed the caller's check already.
    static_assert(std::is_pointer_v<T> || std::is_arithmetic_v<T> || std::is_enum_v<T>,
                  "a Logf argument is a text, Lines, Output or a number; lists go through ListText");
    return v;
  }
}

template <typename T>
T Raw(T v) {
  return v;
}
inline const char* Raw(const std::string& s) { return s.c_str(); }

template <typename... Args>
std::string Format(const char* format, const Args&... args) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
  return Sprintf(format, Raw(Held(args))...);
#pragma GCC diagnostic pop
}
}  // namespace internal

}  // namespace console
// A text formatted as Logf formats a record, for a text that is logged
// later (an error text): its text arguments escaped, Lines kept in lines.
template <typename... Args>
std::string Textf(const char* format, const Args&... args) {
  console::internal::CheckTexts<Args...>();
  return console::internal::Format(format, args...);
}

// A formatted record. Texts go in with their length or as Lines or Output;
// lists are turned into text with ListText first.
template <typename... Args>
void Logf(marlog::FormatAt fmt, const Args&... args) {
  console::internal::CheckTexts<Args...>();
  console::Print(console::internal::Format(fmt.format, args...), fmt.file, fmt.line);
}

// A print-line record: the operands' text forms separated by blanks (a list
// as ListText shows it).
template <typename... Args>
struct Logln {
  explicit Logln(const Args&... args, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    console::internal::CheckTexts<Args...>();
    console::Print(console::internal::JoinOperands(args...), file, line);
  }
};
template <typename... Args>
Logln(const Args&...) -> Logln<Args...>;

}  // namespace tidewire
