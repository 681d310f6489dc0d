// INI: "[section]" headers whose name, split at ".", gives the leading key
// levels; keys before the first header belong to "default". Values are
// texts. The quoted forms the INI writer produces are read back exactly:
// """...""" (may span lines), `...` (taken as is), and "..." around a whole value.
//
// One pass over the file: lines, keys and values are views of it, and only
// what the tree keeps is copied.
#include <array>
#include <cstring>
#include <string>

#include "tools/sablefix/confstore/codec.h"
#include "tools/sablefix/confstore/text.h"

namespace sablefix::confstore {
namespace {

using text::IsBlank;
using text::Trim;
using text::TrimLeft;
using text::TrimRight;

// The characters a line is split at, looked up once per character.
enum : unsigned char { kDelimiter = 1, kComment = 2 };

constexpr auto kSplitters = [] {
  std::array<unsigned char, 256> t{};
  t['='] = t[':'] = kDelimiter;
  t['#'] = t[';'] = kComment;
  return t;
}();

// The first character of `s` of the kind `what`, or s.size().
std::size_t FindSplitter(std::string_view s, unsigned char what) {
  std::size_t i = 0;
  while (i < s.size() && !(kSplitters[static_cast<unsigned char>(s[i])] & what)) ++i;
  return i;
}

class LineReader {
 public:
  explicit LineReader(std::string_view data) : data_(data) {}
  bool Next(std::string_view& line) {
    if (pos_ >= data_.size()) return false;
    const char* begin = data_.data() + pos_;
    const std::size_t left = data_.size() - pos_;
    const void* nl = std::memchr(begin, '\n', left);
    const std::size_t len = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - begin) : left;
    line = std::string_view(begin, len);
    pos_ += len + 1;
    return true;
  }

 private:
  std::string_view data_;
  std::size_t pos_ = 0;
};

// Reads a value opened by `quote` whose first-line remainder `rest` holds no
// closing quote: the following lines up to the one holding it.
Error ReadMultiline(LineReader& lines, std::string_view quote, std::string_view rest,
                    std::string_view key, std::string& value) {
  value.assign(rest);
  std::string_view line;
  while (lines.Next(line)) {
    value += '\n';
    std::size_t close = line.rfind(quote);
    if (close != std::string_view::npos) {
      value.append(line.substr(0, close));
      return std::nullopt;
    }
    value.append(line);
  }
  return "unclosed " + std::string(quote) + " value of key \"" + std::string(key) + "\"";
}

// The value in `raw` (the line after the delimiter): a view of the file in
// `view`, or, for a value spanning lines, built in `built` (`view` empty and
// `is_built` set).
Error ReadValue(LineReader& lines, std::string_view raw, std::string_view key, std::string_view& view,
                std::string& built, bool& is_built) {
  is_built = false;
  std::string_view v = TrimLeft(raw);
  if (!v.empty() && (v[0] == '"' || v[0] == '`')) {
    std::string_view quote;
    if (v[0] == '`') {
      quote = "`";
    } else if (v.size() >= 3 && v[1] == '"' && v[2] == '"') {
      quote = "\"\"\"";
    }
    if (!quote.empty()) {
      std::string_view rest = v.substr(quote.size());
      std::size_t close = rest.rfind(quote);
      if (close != std::string_view::npos) {
        view = rest.substr(0, close);
        return std::nullopt;
      }
      is_built = true;
      return ReadMultiline(lines, quote, rest, key, built);
    }
  }
  v = TrimRight(v);
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') {
    view = v.substr(1, v.size() - 2);
    return std::nullopt;
  }
  if (std::size_t comment = FindSplitter(v, kComment); comment != v.size()) {
    v = TrimRight(v.substr(0, comment));
  }
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
  }
  view = v;
  return std::nullopt;
}

// The table of a section named `name` (as spelled; levels split at "."),
// made on the way where missing; a text in its way is replaced. `made`
// tells whether the section's own table is new.
Table& SectionTable(Table& root, std::string_view name, bool& made) {
  Table* table = &root;
  while (true) {
    std::size_t dot = name.find('.');
    Value& slot = (*table)[ToLowerAscii(name.substr(0, dot))];
    made = !slot.is_table();
    if (made) slot = Value(Table{});
    table = &slot.table();
    if (dot == std::string_view::npos) return *table;
    name.remove_prefix(dot + 1);
  }
}

}  // namespace

Error ParseIni(std::string_view data, Table& out) {
  out = Table{};
  LineReader lines(text::StripBom(data));
  std::string_view section = "default";
  // The section's table, looked up at its first key: a section without keys
  // makes nothing. Only that table gets keys until the next header.
  Table* table = nullptr;
  // Whether this section made that table. Only then is it trimmed when the
  // section ends: a table trimmed at the end of every visit would be copied
  // whole at the first key of the next, so a file naming one section before
  // each of its keys would cost the square of its size.
  bool made = false;
  std::string built;
  std::string_view line;
  while (lines.Next(line)) {
    std::size_t begin = 0;
    while (begin < line.size() && IsBlank(line[begin])) ++begin;
    if (begin == line.size()) continue;
    const char first = line[begin];
    if (first == '#' || first == ';') continue;
    std::size_t end = line.size();
    while (IsBlank(line[end - 1])) --end;
    std::string_view t = line.substr(begin, end - begin);
    if (first == '[') {
      std::size_t close = t.find(']');
      if (close == std::string_view::npos) return "unclosed section: " + std::string(t);
      std::string_view name = Trim(t.substr(1, close - 1));
      if (name.empty()) return "empty section name: " + std::string(t);
      // The root and one table per part: as deep as the other readers allow.
      std::size_t parts = 1;
      for (char c : name) parts += c == '.';
      if (static_cast<int>(parts) + 1 > kMaxNesting) return std::string("nesting too deep");
      section = name;
      if (table && made) table->shrink_to_fit();
      table = nullptr;
      continue;
    }
    std::size_t delim = FindSplitter(t, kDelimiter);
    if (delim == t.size()) return "key-value delimiter not found: " + std::string(t);
    std::string_view key = TrimRight(t.substr(0, delim));
    if (key.empty()) return "empty key name: " + std::string(t);
    // The value from the untrimmed line: a multi-line value keeps its blanks.
    std::string_view raw = line.substr(begin + delim + 1);
    std::string_view view;
    bool is_built = false;
    if (Error err = ReadValue(lines, raw, key, view, built, is_built)) return err;

    if (!table) table = &SectionTable(out, section, made);
    table->insert_or_assign(ToLowerAscii(key), is_built ? Value(std::move(built)) : Value(view));
    built.clear();
  }
  return std::nullopt;
}

}  // namespace sablefix::confstore
