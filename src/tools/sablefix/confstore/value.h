// The values a configuration store holds: what the file readers produce, what
// a set stores and what the writers encode.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/timeconv.h"

namespace sablefix::confstore {

class Value;
using List = std::vector<Value>;
// Keys are kept in lower case; std::map gives the byte order the writers sort by.
using Table = std::map<std::string, Value, std::less<>>;

class Value {
 public:
  enum class Kind { kNil, kText, kBool, kInt, kFloat, kTime, kDuration, kList, kTable };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(std::string text) : v_(std::move(text)) {}
  Value(std::string_view text) : v_(std::string(text)) {}
  Value(const char* text) : v_(std::string(text)) {}
  Value(bool b) : v_(b) {}
  template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
  Value(T i) : v_(static_cast<std::int64_t>(i)) {}
  Value(double f) : v_(f) {}
  Value(platform::Time t) : v_(std::move(t)) {}
  Value(platform::Duration d) : v_(d) {}
  Value(List l) : v_(std::move(l)) {}
  Value(Table t) : v_(std::move(t)) {}

  // A TOML local date, time or date-time, kept as its TOML text. It is a text
  // everywhere but in the TOML writer, which writes it back unquoted so the
  // file keeps its type.
  static Value TomlLocal(std::string text) {
    Value v(std::move(text));
    v.toml_local_ = true;
    return v;
  }

  // An integer beyond 64 bits, kept as its decimal digits (an optional "-"
  // and no "+"): a text everywhere but in the JSON and YAML writers, which
  // write it back as the number it was.
  static Value BigInteger(std::string digits) {
    Value v(std::move(digits));
    v.big_integer_ = true;
    return v;
  }

  // A text as read, with the text that spelled it in the file (quotes,
  // escapes and references as written). The dotenv writer writes that text
  // back, so a value nobody set reads in a shell exactly as before. The
  // spelling takes no part in comparisons.
  static Value Spelled(std::string text, std::string spelling) {
    Value v(std::move(text));
    v.spelling_ = std::move(spelling);
    v.spelled_ = true;
    return v;
  }

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool is_nil() const { return kind() == Kind::kNil; }
  bool is_text() const { return kind() == Kind::kText; }
  bool is_bool() const { return kind() == Kind::kBool; }
  bool is_int() const { return kind() == Kind::kInt; }
  bool is_float() const { return kind() == Kind::kFloat; }
  bool is_time() const { return kind() == Kind::kTime; }
  bool is_duration() const { return kind() == Kind::kDuration; }
  bool is_list() const { return kind() == Kind::kList; }
  bool is_table() const { return kind() == Kind::kTable; }
  bool is_toml_local() const { return toml_local_; }
  bool is_big_integer() const { return big_integer_; }
  // The file's spelling of a text read from a dotenv file, or nullptr.
  const std::string* spelling() const { return spelled_ ? &spelling_ : nullptr; }

  // Accessors; calling one for another kind is a programming error.
  const std::string& text() const { return std::get<std::string>(v_); }
  bool boolean() const { return std::get<bool>(v_); }
  std::int64_t integer() const { return std::get<std::int64_t>(v_); }
  double floating() const { return std::get<double>(v_); }
  const platform::Time& time() const { return std::get<platform::Time>(v_); }
  platform::Duration duration() const { return std::get<platform::Duration>(v_); }
  const List& list() const { return std::get<List>(v_); }
  List& list() { return std::get<List>(v_); }
  const Table& table() const { return std::get<Table>(v_); }
  Table& table() { return std::get<Table>(v_); }

  friend bool operator==(const Value& a, const Value& b) {
    return a.toml_local_ == b.toml_local_ && a.big_integer_ == b.big_integer_ && a.v_ == b.v_;
  }

 private:
  // Alternative order matches Kind.
  std::variant<std::monostate, std::string, bool, std::int64_t, double, platform::Time, platform::Duration,
               List, Table>
      v_;
  bool toml_local_ = false;
  bool big_integer_ = false;
  bool spelled_ = false;
  std::string spelling_;
};

// The plain text form shown to users ("%v"): texts unchanged, numbers and
// booleans plain, nil "<nil>", tables "map[k1:v1 k2:v2]" in key order, lists
// "[a b]", times as FormatDefault, durations as FormatDuration.
std::string FormatValue(const Value& value);

// The kind's name for messages and test output: "nil", "text", ...
std::string_view KindName(Value::Kind kind);

// ASCII lower case: keys are compared without regard to ASCII letter case.
std::string ToLowerAscii(std::string_view s);

// A copy with every table key, at every depth (inside lists too), in lower
// case; of two keys that collide the later in key order wins.
Value LowerKeys(Value value);

}  // namespace sablefix::confstore
