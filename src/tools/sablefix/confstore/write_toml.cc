// TOML: each table's plain keys before its sub-tables, each group in key
// order; lists of tables become arrays of tables. TOML has no null, so nil
// values are left out.
#include <cmath>

#include "tools/sablefix/confstore/codec.h"
#include "tools/sablefix/confstore/text.h"
#include "util/textconv.h"

namespace sablefix::confstore {
namespace {

void AppendString(std::string_view s, std::string& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '"';
  for (std::size_t i = 0; i < s.size();) {
    // A run of bytes that stand for themselves goes in at once.
    std::size_t plain = i;
    while (plain < s.size()) {
      unsigned char p = static_cast<unsigned char>(s[plain]);
      // Control bytes, DEL, bytes from 0x80 up, the quote and the backslash all end the run.
      if (p < 0x20 || p >= 0x7F || p == '"' || p == '\\') break;
      ++plain;
    }
    if (plain != i) {
      out.append(s.data() + i, plain - i);
      i = plain;
      continue;
    }
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      text::NextRune(s, i, &out);
      continue;
    }
    ++i;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

// A key is bare only if it is non-empty and made of ASCII letters, digits, '_' and '-'. Anything
// else is quoted. An empty key becomes "", and "a.b" becomes "a.b" in quotes, so the dot is not
// read as a path separator.
void AppendKey(std::string_view key, std::string& out) {
  bool bare = !key.empty();
  for (char c : key) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
          c == '-')) {
      bare = false;
      break;
    }
  }
  if (bare) {
    out += key;
  } else {
    AppendString(key, out);
  }
}

// Joins the path with dots, quoting each part as needed; {"srv", "a b"} gives srv."a b".
std::string DottedPath(const std::vector<std::string>& path) {
  std::string out;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (i) out += '.';
    AppendKey(path[i], out);
  }
  return out;
}

// Values written under a [header] or [[header]] instead of as key = value lines.
bool IsSection(const Value& v) { return v.is_table() || text::IsListOfTables(v); }

// Offset date-times exist for four-digit years only; others stay texts.
bool IsTomlDateTime(const std::string& s) {
  // A string whose first byte is not a digit, or whose index 4 is not '-', is quoted instead.
  return s.size() >= 20 && s[4] == '-' && s[0] >= '0' && s[0] <= '9';
}

// Writes v as one inline TOML value. Nil writes nothing, and every container skips its nil items.
// NaN and infinities use TOML's nan/inf/-inf. Durations have no TOML type and go out as quoted
// strings.
void AppendInline(const Value& v, std::string& out) {
  switch (v.kind()) {
    case Value::Kind::kNil:
      return;  // callers skip nil
    case Value::Kind::kText:
      // Texts marked is_toml_local go in unquoted as they stand; every other text is quoted.
      if (v.is_toml_local()) {
        out += v.text();
      } else {
        AppendString(v.text(), out);
      }
      return;
    case Value::Kind::kBool:
      out += v.boolean() ? "true" : "false";
      return;
    case Value::Kind::kInt:
      out += std::to_string(v.integer());
      return;
    case Value::Kind::kFloat: {
      double f = v.floating();
      if (std::isnan(f)) {
        out += "nan";
      } else if (std::isinf(f)) {
        out += f > 0 ? "inf" : "-inf";
      } else {
        out += text::FloatText(f);
      }
      return;
    }
    case Value::Kind::kTime: {
      std::string s = util::FormatRFC3339Nano(v.time());
      if (IsTomlDateTime(s)) {
        out += s;
      } else {
        AppendString(s, out);
      }
      return;
    }
    case Value::Kind::kDuration:
      AppendString(util::FormatDuration(v.duration()), out);
      return;
    case Value::Kind::kList: {
      out += '[';
      bool first = true;
      for (const Value& item : v.list()) {
        // [1, nil, 2] is written as [1, 2], so later items move to lower positions.
        if (item.is_nil()) continue;
        if (!first) out += ", ";
        first = false;
        AppendInline(item, out);
      }
      out += ']';
      return;
    }
    case Value::Kind::kTable: {
      bool first = true;
      out += '{';
      for (const auto& [key, item] : v.table()) {
        if (item.is_nil()) continue;
        out += first ? " " : ", ";
        first = false;
        AppendKey(key, out);
        out += " = ";
        AppendInline(item, out);
      }
      // If first is still set, no item was written and the result is "{}" without inner blanks.
      out += first ? "}" : " }";
      return;
    }
  }
}

void StartSection(std::string_view open, const std::vector<std::string>& path,
                  std::string_view close, std::string& out) {
  // A blank line separates each header from what came before, except at the very start of the
  // output.
  if (!out.empty()) out += '\n';
  out += open;
  out += DottedPath(path);
  out += close;
  out += '\n';
}

// All plain keys are written before any section, because TOML puts every key that follows a header
// into that header's table. path holds the keys from the root: it is pushed before recursing and
// popped after, so headers show the full dotted path.
void AppendBody(const Table& table, std::vector<std::string>& path, std::string& out) {
  for (const auto& [key, value] : table) {
    if (value.is_nil() || IsSection(value)) continue;
    AppendKey(key, out);
    out += " = ";
    AppendInline(value, out);
    out += '\n';
  }
  for (const auto& [key, value] : table) {
    if (!IsSection(value)) continue;
    path.push_back(key);
    if (value.is_table()) {
      // A table holding only sub-tables needs no header of its own.
      bool has_own = value.table().empty();
      for (const auto& [k, v] : value.table()) {
        if (!v.is_nil() && !IsSection(v)) has_own = true;
      }
      bool has_sections = false;
      for (const auto& [k, v] : value.table()) {
        if (IsSection(v)) has_sections = true;
      }
      // {a: {b: {x: 1}}} writes only [a.b], not [a]. A table whose keys are all nil, with no
      // sections, still gets its header.
      if (has_own || !has_sections) StartSection("[", path, "]", out);
      AppendBody(value.table(), path, out);
    } else {
      // Each item gets its own [[path]] header, followed by its body.
      for (const Value& item : value.list()) {
        StartSection("[[", path, "]]", out);
        AppendBody(item.table(), path, out);
      }
    }
    path.pop_back();
  }
}

}  // namespace

// Builds into a local string and assigns out only at the end; it returns no error.
Error EncodeToml(const Table& settings, std::string& out) {
  std::string text;
  std::vector<std::string> path;
  AppendBody(settings, path, text);
  out = std::move(text);
  return std::nullopt;
}

}  // namespace sablefix::confstore
