// HCL (and tfvars): attributes "key = value" before blocks, each group in key
// order; tables become blocks, lists of tables repeated blocks. Texts are
// escaped so that no "${" or "%{" in a value turns into a template.
#include <cmath>

#include "tools/sablefix/confstore/codec.h"
#include "tools/sablefix/confstore/text.h"
#include "util/textconv.h"

namespace sablefix::confstore {
namespace {

// Spaces per block level: AppendBody pads a body at depth 2 with 4 spaces.
constexpr int kIndent = 2;

void AppendString(std::string_view s, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      text::NextRune(s, i, &out);
      continue;
    }
    ++i;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      // A "$" or "%" is doubled only before "{", so "${var}" becomes "$${var}" and "%{if}" becomes
      // "%%{if}", neither of which starts a template, while "$x" is kept as is.
      case '$': case '%':
        out += static_cast<char>(c);
        if (i < s.size() && s[i] == '{') out += static_cast<char>(c);
        break;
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

// A letter or underscore first, then letters, digits, underscores or hyphens. An empty key or a
// key like "odd key" fails, and AppendKey then writes it quoted.
bool IsIdentifier(std::string_view key) {
  if (key.empty()) return false;
  char c0 = key[0];
  if (!((c0 >= 'A' && c0 <= 'Z') || (c0 >= 'a' && c0 <= 'z') || c0 == '_')) return false;
  for (char c : key) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
          c == '_' || c == '-')) {
      return false;
    }
  }
  return true;
}

void AppendKey(std::string_view key, std::string& out) {
  if (IsIdentifier(key)) {
    out += key;
  } else {
    AppendString(key, out);
  }
}

// These values become blocks in AppendBody rather than attributes.
bool IsBlock(const Value& v) { return v.is_table() || text::IsListOfTables(v); }

// Writes the inline form used for attributes and for everything inside a list. A table here
// becomes "{ k = v, ... }" or "{}", so a table inside [1, { a = "b" }] stays inline. The first
// error, from a NaN or infinite float, stops the walk with out partly written.
Error AppendExpression(const Value& v, std::string& out) {
  switch (v.kind()) {
    case Value::Kind::kNil: out += "null"; return std::nullopt;
    case Value::Kind::kText: AppendString(v.text(), out); return std::nullopt;
    case Value::Kind::kBool: out += v.boolean() ? "true" : "false"; return std::nullopt;
    case Value::Kind::kInt: out += std::to_string(v.integer()); return std::nullopt;
    case Value::Kind::kFloat:
      if (!std::isfinite(v.floating())) {
        return "hcl: unsupported value: " + util::FormatFloat(v.floating());
      }
      out += util::FormatFloat(v.floating());
      return std::nullopt;
    case Value::Kind::kTime: AppendString(util::FormatRFC3339Nano(v.time()), out); return std::nullopt;
    case Value::Kind::kDuration: AppendString(util::FormatDuration(v.duration()), out); return std::nullopt;
    case Value::Kind::kList: {
      out += '[';
      bool first = true;
      for (const Value& item : v.list()) {
        if (!first) out += ", ";
        first = false;
        if (Error err = AppendExpression(item, out)) return err;
      }
      out += ']';
      return std::nullopt;
    }
    case Value::Kind::kTable: {
      out += '{';
      bool first = true;
      for (const auto& [key, item] : v.table()) {
        out += first ? " " : ", ";
        first = false;
        AppendKey(key, out);
        out += " = ";
        if (Error err = AppendExpression(item, out)) return err;
      }
      out += first ? "}" : " }";
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// Makes two passes in the table's own order: first every non-block value as "key = value", then
// one block per table and one block per item of a list of tables, all under the same key. The flag
// `wrote` puts a blank line before a block only when something already stands at this level, so a
// body of blocks alone starts without one.
Error AppendBody(const Table& table, int depth, std::string& out) {
  std::string pad(static_cast<std::size_t>(depth) * kIndent, ' ');
  bool wrote = false;
  for (const auto& [key, value] : table) {
    if (IsBlock(value)) continue;
    out += pad;
    AppendKey(key, out);
    out += " = ";
    if (Error err = AppendExpression(value, out)) return err;
    out += '\n';
    wrote = true;
  }
  auto block = [&](const std::string& key, const Table& body) -> Error {
    if (wrote) out += '\n';
    wrote = true;
    out += pad;
    AppendKey(key, out);
    out += " {\n";
    if (Error err = AppendBody(body, depth + 1, out)) return err;
    out += pad;
    out += "}\n";
    return std::nullopt;
  };
  for (const auto& [key, value] : table) {
    if (value.is_table()) {
      if (Error err = block(key, value.table())) return err;
    } else if (text::IsListOfTables(value)) {
      for (const Value& item : value.list()) {
        if (Error err = block(key, item.table())) return err;
      }
    }
  }
  return std::nullopt;
}

}  // namespace

// Writes into a local text that is moved into out only on success, so an error leaves out as it
// was.
Error EncodeHcl(const Table& settings, std::string& out) {
  std::string text;
  if (Error err = AppendBody(settings, 0, text)) return err;
  out = std::move(text);
  return std::nullopt;
}

}  // namespace sablefix::confstore
