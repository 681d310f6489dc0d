// JSON: two blanks per level, keys in order, <, > and & escaped so the text
// can sit inside HTML, no line end after the closing brace. Floats always
// carry a fraction or exponent so they read back as floats; times are
// RFC 3339 texts, durations integer nanoseconds.
#include <cmath>
#include <cstdio>

#include "platform/confstore/codec.h"
#include "platform/confstore/text.h"
#include "platform/strconv.h"

namespace platform::confstore {
namespace {

// Bytes from 0x80 up go through NextRune, so invalid UTF-8 leaves as U+FFFD. 0x7F and other
// printable ASCII bytes are copied unescaped.
void AppendString(std::string_view s, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      std::size_t start = out.size();
      char32_t r = text::NextRune(s, i, &out);
      if (r == 0x2028 || r == 0x2029) {
        // NextRune has already appended the rune's three bytes; cutting back to start drops them
        // before the escape is added.
        out.resize(start);
        out += r == 0x2028 ? "\\u2028" : "\\u2029";
      }
      continue;
    }
    ++i;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '<': case '>': case '&':
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
        break;
      default:
        if (c < 0x20) {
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

// Only digits lack both '.' and 'e', so "3" becomes "3.0" while "1e+21" stays as it is.
std::string FloatText(double f) {
  std::string s = FormatFloat(f);
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

Error AppendValue(const Value& v, int depth, std::string& out);
Error AppendTable(const Table& table, int depth, std::string& out);

void Indent(int depth, std::string& out) { out.append(static_cast<std::size_t>(depth) * 2, ' '); }

// depth is the nesting level of the line the value starts on. For [1, 2] at depth 1 the output is
// "[\n    1,\n    2\n  ]": entries sit at depth 2 with four blanks, and the bracket at depth 1
// with two.
Error AppendValue(const Value& v, int depth, std::string& out) {
  switch (v.kind()) {
    case Value::Kind::kNil:
      out += "null";
      return std::nullopt;
    case Value::Kind::kText:
      AppendString(v.text(), out);
      return std::nullopt;
    case Value::Kind::kBool:
      out += v.boolean() ? "true" : "false";
      return std::nullopt;
    case Value::Kind::kInt:
      out += std::to_string(v.integer());
      return std::nullopt;
    case Value::Kind::kFloat:
      if (!std::isfinite(v.floating())) {
        // A NaN or infinity anywhere aborts the whole encoding with this text.
        return "json: unsupported value: " + FormatFloat(v.floating());
      }
      out += FloatText(v.floating());
      return std::nullopt;
    case Value::Kind::kTime:
      AppendString(FormatRFC3339Nano(v.time()), out);
      return std::nullopt;
    case Value::Kind::kDuration:
      out += std::to_string(v.duration().count());
      return std::nullopt;
    case Value::Kind::kList: {
      const List& list = v.list();
      if (list.empty()) {
        out += "[]";
        return std::nullopt;
      }
      out += "[\n";
      for (std::size_t i = 0; i < list.size(); ++i) {
        Indent(depth + 1, out);
        if (Error err = AppendValue(list[i], depth + 1, out)) return err;
        out += i + 1 < list.size() ? ",\n" : "\n";
      }
      Indent(depth, out);
      out += ']';
      return std::nullopt;
    }
    case Value::Kind::kTable:
      return AppendTable(v.table(), depth, out);
  }
  // Reached only for a kind outside the switch, which is then treated as written.
  return std::nullopt;
}

Error AppendTable(const Table& table, int depth, std::string& out) {
  if (table.empty()) {
    out += "{}";
    return std::nullopt;
  }
  out += "{\n";
  std::size_t n = 0;
  for (const auto& [key, item] : table) {
    Indent(depth + 1, out);
    AppendString(key, out);
    out += ": ";
    if (Error err = AppendValue(item, depth + 1, out)) return err;
    // n counts the items written so far, so the last item gets no comma.
    out += ++n < table.size() ? ",\n" : "\n";
  }
  Indent(depth, out);
  out += '}';
  return std::nullopt;
}

}  // namespace

// The text is built in a local string, so out keeps its old content when any value fails.
Error EncodeJson(const Table& settings, std::string& out) {
  std::string text;
  if (Error err = AppendTable(settings, 0, text)) return err;
  out = std::move(text);
  return std::nullopt;
}

}  // namespace platform::confstore
