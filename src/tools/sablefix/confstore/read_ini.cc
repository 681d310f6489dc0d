// INI: "[section]" headers whose name, split at ".", gives the leading key
// levels; keys before the first header belong to "default". Values are
// texts. The quoted forms the INI writer produces are read back exactly:
// """...""" (may span lines), `...` (taken as is), and "..." around a whole value.
#include <vector>

#include "tools/sablefix/confstore/codec.h"
#include "tools/sablefix/confstore/text.h"

namespace sablefix::confstore {
namespace {

using text::Trim;
using text::TrimLeft;
using text::TrimRight;

class LineReader {
 public:
  explicit LineReader(std::string_view data) : data_(data) {}
  bool Next(std::string_view& line) {
    if (pos_ >= data_.size()) return false;
    std::size_t end = data_.find('\n', pos_);
    if (end == std::string_view::npos) end = data_.size();
    line = data_.substr(pos_, end - pos_);
    pos_ = end + 1;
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

Error ReadValue(LineReader& lines, std::string_view raw, std::string_view key, std::string& value) {
  std::string_view v = TrimLeft(raw);
  for (std::string_view quote : {std::string_view("\"\"\""), std::string_view("`")}) {
    if (v.substr(0, quote.size()) != quote) continue;
    std::string_view rest = v.substr(quote.size());
    std::size_t close = rest.rfind(quote);
    if (close != std::string_view::npos) {
      value.assign(rest.substr(0, close));
      return std::nullopt;
    }
    return ReadMultiline(lines, quote, rest, key, value);
  }
  v = TrimRight(v);
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') {
    value.assign(v.substr(1, v.size() - 2));
    return std::nullopt;
  }
  std::size_t comment = v.find_first_of("#;");
  if (comment != std::string_view::npos) v = TrimRight(v.substr(0, comment));
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
  }
  value.assign(v);
  return std::nullopt;
}

}  // namespace

Error ParseIni(std::string_view data, Table& out) {
  out.clear();
  LineReader lines(text::StripBom(data));
  std::vector<std::string> section{"default"};
  std::string_view line;
  while (lines.Next(line)) {
    std::string_view t = Trim(line);
    if (t.empty() || t[0] == '#' || t[0] == ';') continue;
    if (t[0] == '[') {
      std::size_t close = t.find(']');
      if (close == std::string_view::npos) return "unclosed section: " + std::string(t);
      std::string_view name = Trim(t.substr(1, close - 1));
      if (name.empty()) return "empty section name: " + std::string(t);
      section = text::Split(ToLowerAscii(name), '.');
      // The root and one table per part: as deep as the other readers allow.
      if (static_cast<int>(section.size()) + 1 > kMaxNesting) return std::string("nesting too deep");
      continue;
    }
    std::size_t delim = t.find_first_of("=:");
    if (delim == std::string_view::npos) {
      return "key-value delimiter not found: " + std::string(t);
    }
    std::string_view key = TrimRight(t.substr(0, delim));
    if (key.empty()) return "empty key name: " + std::string(t);
    // The value from the untrimmed line: a multi-line value keeps its blanks.
    std::string_view raw = line.substr(line.size() - TrimLeft(line).size() + delim + 1);
    std::string value;
    if (Error err = ReadValue(lines, raw, key, value)) return err;

    // Walk to the section's table; a later section replaces a text in its way.
    Table* table = &out;
    for (const std::string& level : section) {
      Value& slot = (*table)[level];
      if (!slot.is_table()) slot = Value(Table{});
      table = &slot.table();
    }
    table->insert_or_assign(ToLowerAscii(key), Value(std::move(value)));
  }
  return std::nullopt;
}

}  // namespace sablefix::confstore
