// YAML: block style, four blanks per level, keys in order. A text is written
// plain only when no YAML reader would take it for anything else; otherwise
// it is double-quoted with escapes.
#include <array>
#include <cmath>
#include <cstdint>

#include "tools/sablefix/confstore/codec.h"
#include "tools/sablefix/confstore/text.h"
#include "tools/sablefix/confstore/yaml_scalar.h"
#include "util/textconv.h"

namespace sablefix::confstore {
namespace {

// Columns added per nesting level of a mapping's entry values.
constexpr int kIndent = 4;
// Longer keys are written in the explicit "? key" form, as readers limit
// implicit keys to 1024 characters.
constexpr std::size_t kMaxImplicitKey = 1000;

bool IsOneOf(std::string_view s, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words) {
    if (s == w) return true;
  }
  return false;
}

// True when s written plain would not read back as this same text. Cheap checks on reserved words
// and on the first and last bytes come first. A scan of every byte follows.
bool NeedsQuotes(std::string_view s) {
  if (s.empty()) return true;
  // Past these words, only a number-like start can resolve to anything but
  // a text.
  if (s.size() <= 5 && IsOneOf(s, {"~", "null", "Null", "NULL", "true", "True", "TRUE", "false", "False",
                                    "FALSE"})) {
    return true;
  }
  if ((s[0] >= '0' && s[0] <= '9') || s[0] == '-' || s[0] == '+' || s[0] == '.') {
    // "-5" resolves to an integer and so is quoted. Texts flagged is_big_integer are quoted too.
    if (Value plain = ResolveYamlPlain(s); !plain.is_text() || plain.is_big_integer()) return true;
  }
  // Older YAML readers also take these for booleans, nulls or special keys.
  if (s.size() <= 3 && IsOneOf(s, {"y", "Y", "yes", "Yes", "YES", "n", "N", "no", "No", "NO", "on", "On",
                                    "ON", "off", "Off", "OFF", "<<", "="})) {
    return true;
  }
  char c0 = s[0];
  // A leading digit always quotes, even when the core schema reads a text. "12:30" is one example.
  if (c0 >= '0' && c0 <= '9') return true;  // numbers, dates, times in any reading
  if ((c0 == '-' || c0 == '+' || c0 == '.') && s.size() > 1 &&
      ((s[1] >= '0' && s[1] <= '9') || s[1] == '.')) {
    return true;
  }
  if (std::string_view("-?:,[]{}#&*!|>'\"%@`").find(c0) != std::string_view::npos) return true;
  // Blanks at either end would be trimmed by a reader, and a trailing ':' would make a key.
  if (text::IsBlank(s.front()) || text::IsBlank(s.back()) || s.back() == ':') return true;
  // What each byte asks for: most ask for nothing.
  enum : std::uint8_t { kPlain, kQuote, kColon, kHash, kHigh };
  // Built once at compile time. Control bytes, DEL and the flow indicators always quote, ':' and
  // '#' depend on their neighbours, and bytes from 0x80 up are decoded.
  static constexpr auto kClass = [] {
    std::array<std::uint8_t, 256> t{};
    for (int c = 0; c < 0x20; ++c) t[c] = kQuote;
    for (char c : {'\x7F', ',', '[', ']', '{', '}'}) t[static_cast<unsigned char>(c)] = kQuote;
    t[':'] = kColon;
    t['#'] = kHash;
    for (int c = 0x80; c < 0x100; ++c) t[c] = kHigh;
    return t;
  }();
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    switch (kClass[c]) {
      case kPlain:
        ++i;
        continue;
      case kQuote:
        return true;
      case kColon:
        // ": " starts a mapping value: "a:b" stays plain, while "a: b" is quoted.
        if (i + 1 < s.size() && text::IsBlank(s[i + 1])) return true;
        ++i;
        continue;
      case kHash:
        // " #" starts a comment: "a#b" stays plain, while "a #b" is quoted.
        if (i > 0 && text::IsBlank(s[i - 1])) return true;
        ++i;
        continue;
      default:
        break;
    }
    // NextRune advances i past the whole rune. U+FFFD, C1 controls, NBSP, the line and paragraph
    // separators, the BOM, U+FFFE and U+FFFF all force quotes.
    char32_t r = text::NextRune(s, i, nullptr);
    if (r == 0xFFFD || (r >= 0x80 && r <= 0xA0) || r == 0x2028 || r == 0x2029 || r == 0xFEFF ||
        r == 0xFFFE || r == 0xFFFF) {
      return true;
    }
  }
  return false;
}

void AppendQuoted(std::string_view s, std::string& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '"';
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      std::size_t start = out.size();
      char32_t r = text::NextRune(s, i, &out);
      if ((r >= 0x80 && r <= 0x9F) || r == 0xA0 || r == 0x2028 || r == 0x2029 || r == 0xFEFF ||
          r == 0xFFFE || r == 0xFFFF) {
        // Drops the bytes NextRune just appended, so the escape replaces them.
        out.resize(start);
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(r >> shift) & 0xF];
      }
      continue;
    }
    ++i;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\0': out += "\\0"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\x";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

void AppendText(std::string_view s, std::string& out) {
  if (NeedsQuotes(s)) {
    AppendQuoted(s, out);
  } else {
    out += s;
  }
}

// Non-empty lists and tables continue on the following lines. Empty ones are written inline as []
// or {}.
bool IsBlockContainer(const Value& v) {
  return (v.is_table() && !v.table().empty()) || (v.is_list() && !v.list().empty());
}

// A value that fits on the line it starts: scalars and empty containers.
void AppendInline(const Value& v, std::string& out) {
  switch (v.kind()) {
    // Unlike the TOML writer, nil is written here as null, not left out.
    case Value::Kind::kNil: out += "null"; return;
    case Value::Kind::kText:
      // Big-integer texts are written unquoted, digits as they stand.
      if (v.is_big_integer()) {
        out += v.text();
      } else {
        AppendText(v.text(), out);
      }
      return;
    case Value::Kind::kBool: out += v.boolean() ? "true" : "false"; return;
    case Value::Kind::kInt: out += std::to_string(v.integer()); return;
    case Value::Kind::kFloat: {
      double f = v.floating();
      if (std::isnan(f)) {
        out += ".nan";
      } else if (std::isinf(f)) {
        out += f > 0 ? ".inf" : "-.inf";
      } else {
        out += text::FloatText(f);
      }
      return;
    }
    case Value::Kind::kTime: out += util::FormatRFC3339Nano(v.time()); return;
    case Value::Kind::kDuration: AppendText(util::FormatDuration(v.duration()), out); return;
    case Value::Kind::kList: out += "[]"; return;
    case Value::Kind::kTable: out += "{}"; return;
  }
}

void Indent(int col, std::string& out) { out.append(static_cast<std::size_t>(col), ' '); }

void AppendMapping(const Table& t, int col, bool first_inline, std::string& out);
void AppendSequence(const List& l, int col, bool first_inline, std::string& out);

// What follows "key:" (or an explicit key's ":").
void AppendEntryValue(const Value& v, int col, std::string& out) {
  if (!IsBlockContainer(v)) {
    out += ' ';
    AppendInline(v, out);
    out += '\n';
  } else if (v.is_table()) {
    out += '\n';
    AppendMapping(v.table(), col + kIndent, false, out);
  } else {
    out += '\n';
    AppendSequence(v.list(), col + kIndent, false, out);
  }
}

// When first_inline is set, the first key continues the line a "- " began, so it is not indented.
// Keys are measured after quoting: past 1000 characters the form "? key", newline, indent, ':' is
// used, and the value follows as usual.
void AppendMapping(const Table& t, int col, bool first_inline, std::string& out) {
  bool first = true;
  for (const auto& [key, value] : t) {
    if (!(first && first_inline)) Indent(col, out);
    first = false;
    std::string key_text;
    AppendText(key, key_text);
    if (key_text.size() > kMaxImplicitKey) {
      out += "? ";
      out += key_text;
      out += '\n';
      Indent(col, out);
      out += ':';
    } else {
      out += key_text;
      out += ':';
    }
    AppendEntryValue(value, col, out);
  }
}

// Nested containers sit at col + 2, so their lines line up under the first byte after "- ". At col
// 0, [{a: 1, b: 2}] becomes "- a: 1" followed by "  b: 2".
void AppendSequence(const List& l, int col, bool first_inline, std::string& out) {
  bool first = true;
  for (const Value& item : l) {
    if (!(first && first_inline)) Indent(col, out);
    first = false;
    out += "- ";
    if (!IsBlockContainer(item)) {
      AppendInline(item, out);
      out += '\n';
    } else if (item.is_table()) {
      AppendMapping(item.table(), col + 2, true, out);
    } else {
      AppendSequence(item.list(), col + 2, true, out);
    }
  }
}

}  // namespace

Error EncodeYaml(const Table& settings, std::string& out) {
  std::string text;
  // An empty mapping would write nothing at all, so "{}" keeps the document a mapping. No error is
  // ever returned.
  if (settings.empty()) {
    text = "{}\n";
  } else {
    AppendMapping(settings, 0, false, text);
  }
  out = std::move(text);
  return std::nullopt;
}

}  // namespace sablefix::confstore
