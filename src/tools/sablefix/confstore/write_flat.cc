// The writers of flat formats: INI, dotenv and properties. Keys are the
// flattened paths of the tree; every value is written as its text form.
#include <algorithm>
#include <array>
#include <cstdint>
#include <map>

#include "tools/sablefix/confstore/codec.h"
#include "tools/sablefix/confstore/text.h"
#include "util/textconv.h"

namespace sablefix::confstore {
namespace {

// The text a flat format stores for a value; nil is empty rather than "<nil>".
std::string FlatText(const Value& v) { return v.is_nil() ? std::string() : FormatValue(v); }

bool HasBlankEnd(std::string_view s) {
  return !s.empty() && (text::IsBlank(s.front()) || text::IsBlank(s.back()));
}

// Whether `quote` occurs in no line of v but the last: the INI reader ends a
// value spanning lines at the first later line holding its closing quote.
bool OnlyInLastLine(std::string_view v, std::string_view quote) {
  std::size_t last_line = v.rfind('\n');
  std::size_t at = v.find(quote);
  return at == std::string_view::npos || (last_line != std::string_view::npos && at > last_line);
}

// The INI value forms, chosen so that the INI reader gives back the same text.
Error AppendIniValue(std::string_view key, std::string_view v, std::string& out) {
  auto quoted = [&](std::string_view q) {
    out += q;
    out += v;
    out += q;
    return std::nullopt;
  };
  // One look at each byte: most values need none of the forms.
  bool newline = false, cr_or_backtick = false, comment = false;
  for (char c : v) {
    newline |= c == '\n';
    cr_or_backtick |= c == '\r' || c == '`';
    comment |= c == '#' || c == ';';
  }
  if (newline) {
    if (OnlyInLastLine(v, "\"\"\"")) return quoted("\"\"\"");
    if (OnlyInLastLine(v, "`")) return quoted("`");
    return "value of key " + util::Quote(key) + " cannot be written to an INI file";
  }
  if (cr_or_backtick) return quoted("\"\"\"");
  if (comment || (!v.empty() && v.front() == '"')) return quoted("`");
  if (HasBlankEnd(v) || (!v.empty() && v.front() == '\'')) return quoted("\"");
  out += v;
  return std::nullopt;
}

Error CheckIniName(std::string_view name, bool section) {
  bool bad = name.empty() || HasBlankEnd(name) ||
             (!section && (name.front() == '[' || name.front() == '#' || name.front() == ';'));
  for (std::size_t i = 0; !bad && i < name.size(); ++i) {
    char c = name[i];
    bad = c == '\n' || (section ? c == ']' : (c == '=' || c == ':'));
  }
  if (bad) {
    return std::string(section ? "section" : "key") + " " + util::Quote(name) +
           " cannot be written to an INI file";
  }
  return std::nullopt;
}

// Byte classes of the dotenv writer, looked up once per byte.
enum : std::uint8_t { kWordByte = 1, kShellSafe = 2, kDotenvKeyByte = 4, kExpands = 8 };
constexpr std::array<std::uint8_t, 256> kDotenvClass = [] {
  std::array<std::uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (alnum) t[c] = kWordByte | kShellSafe | kDotenvKeyByte;
  }
  for (char c : std::string_view("_@%+=:,./-")) t[static_cast<unsigned char>(c)] |= kShellSafe;
  for (char c : std::string_view("_.-")) t[static_cast<unsigned char>(c)] |= kDotenvKeyByte;
  for (char c : std::string_view("$`\\")) t[static_cast<unsigned char>(c)] |= kExpands;
  return t;
}();

bool AllOf(std::string_view s, std::uint8_t cls) {
  for (char c : s) {
    if (!(kDotenvClass[static_cast<unsigned char>(c)] & cls)) return false;
  }
  return true;
}

bool IsShellSafe(std::string_view v) { return AllOf(v, kShellSafe); }

bool IsDotenvKey(std::string_view key) { return !key.empty() && AllOf(key, kDotenvKeyByte); }

void AppendPropertiesText(std::string_view s, bool key, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  bool leading = true;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      char32_t r = text::NextRune(s, i, nullptr);
      auto unit = [&](char32_t u) {
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(u >> shift) & 0xF];
      };
      if (r >= 0x10000) {
        r -= 0x10000;
        unit(0xD800 + (r >> 10));
        unit(0xDC00 + (r & 0x3FF));
      } else {
        unit(r);
      }
      leading = false;
      continue;
    }
    ++i;
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\f': out += "\\f"; break;
      case ' ':
        out += (key || leading) ? "\\ " : " ";
        break;
      case ':': case '=': case '#': case '!':
        if (key) out += '\\';
        out += static_cast<char>(c);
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
    if (c != ' ') leading = false;
  }
}

}  // namespace

Error EncodeIni(const Table& settings, std::string& out) {
  const auto flat = text::Flatten(settings, '.');
  // section -> (key, value); "" is the headerless part at the top. Views
  // into `flat`, which outlives them.
  using Entries = std::vector<std::pair<std::string_view, const Value*>>;
  std::map<std::string_view, Entries> sections;
  // Keys of one section mostly come together: its entries are kept at hand.
  std::string_view last_section;
  Entries* entries = nullptr;
  for (const auto& [name, value] : flat) {
    std::string_view whole(name);
    std::size_t dot = whole.rfind('.');
    std::string_view section = dot == std::string_view::npos ? std::string_view() : whole.substr(0, dot);
    std::string_view key = dot == std::string_view::npos ? whole : whole.substr(dot + 1);
    if (section == "default") section = {};
    if (Error err = CheckIniName(key, false)) return err;
    if (entries == nullptr || section != last_section) {
      if (!section.empty()) {
        if (Error err = CheckIniName(section, true)) return err;
        // A key holding dots adds section levels once written; the reader
        // would refuse a section deeper than its limit.
        if (std::count(section.begin(), section.end(), '.') + 2 > kMaxNesting) {
          return "section " + util::Quote(section.substr(0, 40)) + "... nests too deep for an INI file";
        }
      }
      entries = &sections[section];
      last_section = section;
    }
    entries->emplace_back(key, value);
  }
  std::string text;
  text.reserve(flat.size() * 32);
  std::string formatted;
  for (const auto& [section, items] : sections) {
    if (!section.empty()) {
      if (!text.empty()) text += '\n';
      text += '[';
      text += section;
      text += "]\n";
    }
    for (const auto& [key, value] : items) {
      text += key;
      text += '=';
      std::string_view v;
      if (value->is_text()) {
        v = value->text();
      } else {
        formatted = FlatText(*value);
        v = formatted;
      }
      if (Error err = AppendIniValue(key, v, text)) return err;
      text += '\n';
    }
  }
  // A first key starting like a byte order mark would lose it when read.
  if (text.starts_with("\xEF\xBB\xBF")) text.insert(text.begin(), '\n');
  out = std::move(text);
  return std::nullopt;
}

Error EncodeDotenv(const Table& settings, std::string& out) {
  auto flat = text::Flatten(settings, '_');
  // Flattening "a.b" and "a_b" alike can reorder keys; sort the joined forms.
  auto by_key = [](const auto& a, const auto& b) { return a.first < b.first; };
  if (!std::is_sorted(flat.begin(), flat.end(), by_key)) std::stable_sort(flat.begin(), flat.end(), by_key);
  std::string text;
  text.reserve(flat.size() * 32);
  std::string formatted;
  auto expands = [](std::string_view s) {
    for (char c : s) {
      if (kDotenvClass[static_cast<unsigned char>(c)] & kExpands) return true;
    }
    return false;
  };
  for (const auto& [key, value] : flat) {
    if (!IsDotenvKey(key)) return "key " + util::Quote(key) + " cannot be written to a dotenv file";
    std::size_t at = text.size();
    text += key;
    for (std::size_t i = at; i < text.size(); ++i) {
      if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
    }
    text += '=';
    std::string_view v;
    if (value->is_text()) {
      v = value->text();
    } else {
      formatted = FlatText(*value);
      v = formatted;
    }
    const bool safe = IsShellSafe(v);
    std::optional<std::string_view> spelling = value->spelling();
    if (spelling && (!safe || expands(*spelling))) {
      // Read from a dotenv file and not set since: as the file had it, so
      // a shell reads it exactly as before. Quotes around a plain word,
      // which mean nothing to a shell, are dropped below.
      text += *spelling;
    } else if (safe) {
      text += v;
    } else {
      // Double quotes keep blanks, "#" and the rest as they are for a shell;
      // only these four still mean something inside them.
      text += '"';
      for (char c : v) {
        if (c == '\\' || c == '"' || c == '$' || c == '`') text += '\\';
        text += c;
      }
      text += '"';
    }
    text += '\n';
  }
  out = std::move(text);
  return std::nullopt;
}

Error EncodeProperties(const Table& settings, std::string& out) {
  std::string text;
  for (const auto& [key, value] : text::Flatten(settings, '.')) {
    AppendPropertiesText(key, true, text);
    text += " = ";
    AppendPropertiesText(FlatText(*value), false, text);
    text += '\n';
  }
  out = std::move(text);
  return std::nullopt;
}

}  // namespace sablefix::confstore
