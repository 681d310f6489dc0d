// A one-pass reader for the shape most configuration YAML has. It is only an
// accelerator: whatever it is not sure to read exactly as libyaml would (and
// every error) it leaves to the full reader, so messages and rare constructs
// behave the same either way.
#include "tools/sablefix/confstore/read_yaml_fast.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tools/sablefix/confstore/yaml_scalar.h"
#include "util/utf8.h"

namespace sablefix::confstore {
namespace {

// Below the full reader's own limit, so nesting it would refuse never gets here.
constexpr std::size_t kMaxFrames = kMaxNesting - 8;
// libyaml refuses a simple key longer than 1024 characters.
constexpr std::size_t kMaxKey = 1000;

// Any byte below 0x20, 0x7f or from 0x80 up among the eight.
bool Unusual(std::uint64_t w) {
  constexpr std::uint64_t kOnes = 0x0101010101010101, kHigh = 0x8080808080808080;
  std::uint64_t del = w ^ (kOnes * 0x7F);
  return (((w - kOnes * 0x20) & ~w) | ((del - kOnes) & ~del) | w) & kHigh;
}

// A line (without its "\n") of printable text, perhaps ending in "\r", with
// nothing libyaml treats specially beyond ASCII: no tabs, no other controls,
// no Unicode line breaks and no byte-order mark.
bool OrdinaryLine(std::string_view s) {
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    if (Unusual(w)) break;
  }
  for (; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c < 0x7F) continue;
    if (c == '\r' && i + 1 == s.size()) continue;
    if (c < 0x80) return false;
    char32_t cp;
    const std::size_t len = util::utf8::Decode(s, i, &cp);
    if (len == 0) return false;
    i += len - 1;
    bool printable = (cp >= 0xA0 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
                     (cp >= 0x10000 && cp <= 0x10FFFF);
    if (!printable || cp == 0x2028 || cp == 0x2029 || cp == 0xFEFF) return false;
  }
  return true;
}

// Letters, digits and "_" may start a key; "-", "." and "/" may follow.
enum : unsigned char { kKeyStart = 1, kKeyChar = 2 };
constexpr auto kKeyClass = [] {
  std::array<unsigned char, 256> t{};
  for (int c = 0; c < 256; ++c) {
    bool start = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (start) t[c] = kKeyStart | kKeyChar;
    if (c == '-' || c == '.' || c == '/') t[c] = kKeyChar;
  }
  return t;
}();
bool IsKeyStart(char c) { return kKeyClass[static_cast<unsigned char>(c)] & kKeyStart; }
bool IsKeyChar(char c) { return kKeyClass[static_cast<unsigned char>(c)] & kKeyChar; }

// Length of the key if `s` opens with "key:" then a space or the line's end.
std::size_t KeyLength(std::string_view s) {
  if (s.empty() || !IsKeyStart(s[0])) return 0;
  std::size_t n = 1;
  while (n < s.size() && IsKeyChar(s[n])) ++n;
  if (n > kMaxKey || n == s.size() || s[n] != ':') return 0;
  if (n + 1 < s.size() && s[n + 1] != ' ') return 0;
  return n;
}

// "-" then a space or the line's end.
bool IsEntry(std::string_view s) { return !s.empty() && s[0] == '-' && (s.size() == 1 || s[1] == ' '); }

// After a quoted scalar only spaces and a comment may follow on its line.
bool OnlyComment(std::string_view rest) {
  std::size_t i = 0;
  while (i < rest.size() && rest[i] == ' ') ++i;
  return i == rest.size() || (i > 0 && rest[i] == '#');
}

bool DoubleQuoted(std::string_view s, Value& out) {
  std::size_t i = 1;
  while (i < s.size() && s[i] != '"' && s[i] != '\\') ++i;
  if (i == s.size()) return false;
  if (s[i] == '"') {
    if (!OnlyComment(s.substr(i + 1))) return false;
    out = Value(s.substr(1, i - 1));
    return true;
  }
  std::string text(s.substr(1, i - 1));
  while (i < s.size()) {
    char c = s[i];
    if (c == '"') {
      if (!OnlyComment(s.substr(i + 1))) return false;
      out = Value(std::move(text));
      return true;
    }
    if (c != '\\') {
      std::size_t j = i;
      while (j < s.size() && s[j] != '"' && s[j] != '\\') ++j;
      text.append(s.substr(i, j - i));
      i = j;
      continue;
    }
    if (i + 1 == s.size()) return false;  // continued on the next line
    switch (s[i + 1]) {
      case '0': text += '\0'; break;
      case 'a': text += '\a'; break;
      case 'b': text += '\b'; break;
      case 't': text += '\t'; break;
      case 'n': text += '\n'; break;
      case 'v': text += '\v'; break;
      case 'f': text += '\f'; break;
      case 'r': text += '\r'; break;
      case 'e': text += '\x1b'; break;
      case ' ': text += ' '; break;
      case '"': text += '"'; break;
      case '\\': text += '\\'; break;
      default: return false;
    }
    i += 2;
  }
  return false;
}

bool SingleQuoted(std::string_view s, Value& out) {
  std::size_t i = 1;
  while (i < s.size() && s[i] != '\'') ++i;
  if (i == s.size()) return false;
  if (i + 1 == s.size() || s[i + 1] != '\'') {
    if (!OnlyComment(s.substr(i + 1))) return false;
    out = Value(s.substr(1, i - 1));
    return true;
  }
  std::string text;
  i = 1;
  while (true) {
    std::size_t j = i;
    while (j < s.size() && s[j] != '\'') ++j;
    if (j == s.size()) return false;
    text.append(s.substr(i, j - i));
    if (j + 1 < s.size() && s[j + 1] == '\'') {
      text += '\'';
      i = j + 2;
      continue;
    }
    if (!OnlyComment(s.substr(j + 1))) return false;
    out = Value(std::move(text));
    return true;
  }
}

// A scalar filling the rest of its line (not empty, not a comment).
bool Scalar(std::string_view s, Value& out) {
  switch (s[0]) {
    case '"':
      return DoubleQuoted(s, out);
    case '\'':
      return SingleQuoted(s, out);
    case '-':
      if (s.size() == 1 || s[1] == ' ') return false;
      break;
    case '?': case ':': case ',': case '[': case ']': case '{': case '}': case '#':
    case '&': case '*': case '!': case '|': case '>': case '%': case '@': case '`':
      return false;
    default:
      break;
  }
  std::size_t end = s.size();
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == ':' && (i + 1 == s.size() || s[i + 1] == ' ')) return false;  // "a: b: c"
    if (c == ' ' && i + 1 < s.size() && s[i + 1] == '#') {
      end = i;
      break;
    }
  }
  while (s[end - 1] == ' ') --end;
  out = ResolveYamlPlain(s.substr(0, end));
  return true;
}

class FastReader {
 public:
  bool Run(std::string_view data, Table& out, bool& document);

 private:
  struct Frame {
    std::size_t indent;
    bool mapping;
    // A sequence at its key's own indentation ("key:\n- a").
    bool indentless = false;
    Table table;
    List list;
    // Mappings: the key of the value being read below.
    std::string key;
  };

  bool Line(std::size_t indent, std::string_view content);
  bool Entry(std::size_t column, std::string_view content);
  bool Push(std::size_t indent, bool mapping, bool indentless = false);
  void Pop();
  void Put(Value&& v);

  std::vector<Frame> stack_;
  // The last entry's value is empty: a deeper block may follow, else null.
  bool pending_ = false;
};

bool FastReader::Push(std::size_t indent, bool mapping, bool indentless) {
  if (stack_.size() >= kMaxFrames) return false;
  Frame& f = stack_.emplace_back();
  f.indent = indent;
  f.mapping = mapping;
  f.indentless = indentless;
  return true;
}

void FastReader::Put(Value&& v) {
  Frame& top = stack_.back();
  if (top.mapping) {
    top.table.insert_or_assign(std::move(top.key), std::move(v));
  } else {
    top.list.push_back(std::move(v));
  }
}

void FastReader::Pop() {
  Frame f = std::move(stack_.back());
  stack_.pop_back();
  Put(f.mapping ? Value(std::move(f.table)) : Value(std::move(f.list)));
}

bool FastReader::Line(std::size_t indent, std::string_view content) {
  if (stack_.empty()) {
    // Only a mapping is a usable top level; the full reader words the rest.
    if (!KeyLength(content)) return false;
    if (!Push(indent, true)) return false;
  } else if (pending_) {
    pending_ = false;
    const Frame& top = stack_.back();
    if (indent > top.indent) {
      bool entry = IsEntry(content);
      if (!entry && !KeyLength(content)) return false;
      if (!Push(indent, !entry)) return false;
    } else if (indent == top.indent && top.mapping && IsEntry(content)) {
      if (!Push(indent, false, true)) return false;
    } else {
      Put(Value());
    }
  } else if (indent > stack_.back().indent) {
    return false;  // a continuation line, or a block where none may start
  }
  while (stack_.back().indent > indent ||
         (stack_.back().indentless && stack_.back().indent == indent && !IsEntry(content))) {
    if (stack_.size() == 1) return false;
    Pop();
  }
  if (stack_.back().indent != indent) return false;
  return Entry(indent, content);
}

// One entry of the innermost block, which starts at `column`.
bool FastReader::Entry(std::size_t column, std::string_view content) {
  std::size_t skip;
  if (stack_.back().mapping) {
    std::size_t n = KeyLength(content);
    if (!n) return false;
    std::string& key = stack_.back().key;
    key.assign(content.data(), n);
    LowerAsciiInPlace(key);
    skip = n + 1;
  } else {
    if (!IsEntry(content)) return false;
    skip = 1;
  }
  while (skip < content.size() && content[skip] == ' ') ++skip;
  std::string_view rest = content.substr(skip);
  column += skip;
  if (rest.empty() || rest[0] == '#') {
    pending_ = true;
    return true;
  }
  if (!stack_.back().mapping) {
    // "- - a" and "- key: a" open a block at the item's own column.
    bool entry = IsEntry(rest);
    if (entry || KeyLength(rest)) {
      if (!Push(column, !entry)) return false;
      return Entry(column, rest);
    }
  }
  Value v;
  if (!Scalar(rest, v)) return false;
  Put(std::move(v));
  return true;
}

bool FastReader::Run(std::string_view data, Table& out, bool& document) {
  if (data.substr(0, 3) == "\xEF\xBB\xBF") data.remove_prefix(3);
  document = false;
  std::size_t pos = 0;
  while (pos < data.size()) {
    const char* nl = static_cast<const char*>(std::memchr(data.data() + pos, '\n', data.size() - pos));
    std::size_t eol = nl ? static_cast<std::size_t>(nl - data.data()) : data.size();
    std::string_view line = data.substr(pos, eol - pos);
    pos = eol + 1;
    if (!OrdinaryLine(line)) return false;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t indent = 0;
    while (indent < line.size() && line[indent] == ' ') ++indent;
    if (indent == line.size() || line[indent] == '#') continue;
    if (indent == 0 && (line.substr(0, 3) == "---" || line.substr(0, 3) == "...")) {
      // Only a start marker before any content, alone on its line.
      if (document || line[0] == '.' || !OnlyComment(line.substr(3)) ||
          (line.size() > 3 && line[3] != ' ')) {
        return false;
      }
      document = true;
      continue;
    }
    document = true;
    if (!Line(indent, line.substr(indent))) return false;
  }
  if (stack_.empty()) {
    out = Table();
    return true;
  }
  if (pending_) Put(Value());
  while (stack_.size() > 1) Pop();
  out = std::move(stack_.back().table);
  return true;
}

}  // namespace

bool ParseYamlFast(std::string_view data, Table& out, ReadInfo* info) {
  FastReader reader;
  bool document = false;
  Table table;
  if (!reader.Run(data, table, document)) return false;
  out = std::move(table);
  // The full reader looks past a document's end, and here the stream ends.
  if (info && document) info->more_documents = false;
  return true;
}

}  // namespace sablefix::confstore
