#include "tools/sablefix/confstore/text.h"

#include "platform/textconv.h"
#include "platform/utf8.h"

namespace sablefix::confstore::text {

std::vector<std::string> Split(std::string_view s, char sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t at = s.find(sep, start);
    if (at == std::string_view::npos) {
      parts.emplace_back(s.substr(start));
      return parts;
    }
    parts.emplace_back(s.substr(start, at - start));
    start = at + 1;
  }
}

namespace {

void FlattenInto(const Table& table, const std::string* prefix, char sep,
                 std::vector<std::pair<std::string, const Value*>>& out) {
  for (const auto& [key, value] : table) {
    std::string full = prefix ? *prefix + sep + key : key;
    if (value.is_table()) {
      FlattenInto(value.table(), &full, sep, out);
    } else {
      out.emplace_back(std::move(full), &value);
    }
  }
}

}  // namespace

std::vector<std::pair<std::string, const Value*>> Flatten(const Table& table, char sep) {
  std::vector<std::pair<std::string, const Value*>> out;
  FlattenInto(table, nullptr, sep, out);
  return out;
}

char32_t NextRune(std::string_view s, std::size_t& i, std::string* out) {
  char32_t r;
  const std::size_t len = platform::utf8::Decode(s, i, &r);
  if (len == 0) {
    if (out) platform::utf8::Append(*out, platform::utf8::kReplacement);
    ++i;
    return platform::utf8::kReplacement;
  }
  if (out) out->append(s.substr(i, len));
  i += len;
  return r;
}

std::string ValidUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) NextRune(s, i, &out);
  return out;
}

std::string EscapeControl(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c != 0x7f) {
      out += ch;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

std::string FloatText(double f) {
  std::string s = platform::FormatFloat(f);
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

bool IsListOfTables(const Value& v) {
  if (!v.is_list() || v.list().empty()) return false;
  for (const Value& item : v.list()) {
    if (!item.is_table()) return false;
  }
  return true;
}

}  // namespace sablefix::confstore::text
