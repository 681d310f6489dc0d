// Small text helpers shared by the readers and writers.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/sablefix/confstore/value.h"
#include "util/strformat.h"

namespace sablefix::confstore::text {

inline bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

inline std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}
inline std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}
inline std::string_view Trim(std::string_view s) { return TrimRight(TrimLeft(s)); }

inline std::string_view StripBom(std::string_view s) {
  if (s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
  return s;
}

// The leaves of a tree as (joined key, value) pairs in key order. Empty
// tables vanish; lists are leaves. The joined keys are views into one
// buffer the result owns.
class FlatLeaves {
 public:
  using Leaf = std::pair<std::string_view, const Value*>;
  std::vector<Leaf>::iterator begin() { return leaves_.begin(); }
  std::vector<Leaf>::iterator end() { return leaves_.end(); }
  std::vector<Leaf>::const_iterator begin() const { return leaves_.begin(); }
  std::vector<Leaf>::const_iterator end() const { return leaves_.end(); }
  std::size_t size() const { return leaves_.size(); }

 private:
  friend FlatLeaves Flatten(const Table& table, char sep);
  std::vector<char> names_;  // a vector: moving it keeps the views valid
  std::vector<Leaf> leaves_;
};
FlatLeaves Flatten(const Table& table, char sep);

// Appends the code point at s[i..] if it is well-formed UTF-8 and advances i;
// otherwise appends U+FFFD and advances i by one byte. Returns the code point
// (0xFFFD for a bad byte).
char32_t NextRune(std::string_view s, std::size_t& i, std::string* out);

using util::EscapeControl;

// A finite float's shortest text, with ".0" added where it would otherwise
// read back as an integer.
std::string FloatText(double f);

// Whether v is a non-empty list of tables only: the writers that have
// repeated blocks or sections write it as those.
bool IsListOfTables(const Value& v);

}  // namespace sablefix::confstore::text
