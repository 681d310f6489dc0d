// dotenv: KEY=value or KEY: value lines, an optional "export", "#" comments.
// Single quotes are literal; double quotes take \\ \" \$ \` \n escapes and
// may span lines; unquoted values are trimmed and end at " #". References
// $NAME / ${NAME} expand when the options ask for it.
#include <cstdlib>
#include <unordered_map>

#include "tools/sablefix/confstore/codec.h"
#include "tools/sablefix/confstore/text.h"

namespace sablefix::confstore {
namespace {

bool IsKeyChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.' || c == '-';
}

bool IsNameChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

// Text that references add, over the whole file: each line can double the
// one before it, so a small file could otherwise ask for gigabytes.
constexpr std::size_t kExpansionBudget = 16u << 20;

class Parser {
 public:
  Parser(std::string_view data, const ReadOptions& options) : s_(data), options_(options) {}

  Error Run(Table& out) {
    out.clear();
    while (pos_ < s_.size()) {
      line_start_ = pos_;
      SkipSpaces();
      if (AtLineEnd()) {
        SkipLineEnd();
        continue;
      }
      if (s_[pos_] == '#') {
        SkipToLineEnd();
        SkipLineEnd();
        continue;
      }
      if (s_.substr(pos_, 6) == "export" && pos_ + 6 < s_.size() && IsSpaceOrTab(s_[pos_ + 6])) {
        pos_ += 6;
        SkipSpaces();
      }
      std::size_t key_start = pos_;
      while (pos_ < s_.size() && IsKeyChar(s_[pos_])) ++pos_;
      std::string key(s_.substr(key_start, pos_ - key_start));
      SkipSpaces();
      if (key.empty() || pos_ >= s_.size() || (s_[pos_] != '=' && s_[pos_] != ':')) {
        return LineError();
      }
      ++pos_;
      SkipSpaces();
      std::string value;
      std::string_view spelling;
      if (Error err = ReadValue(value, spelling)) return err;
      if (expanded_ > kExpansionBudget) {
        return "variable references expand to more than " + std::to_string(kExpansionBudget) +
               " bytes";
      }
      earlier_[key] = value;
      out.insert_or_assign(ToLowerAscii(key), Value::Spelled(std::move(value), std::string(spelling)));
    }
    return std::nullopt;
  }

 private:
  bool AtLineEnd() const {
    return pos_ >= s_.size() || s_[pos_] == '\n' ||
           (s_[pos_] == '\r' && (pos_ + 1 >= s_.size() || s_[pos_ + 1] == '\n'));
  }
  void SkipSpaces() {
    while (pos_ < s_.size() && IsSpaceOrTab(s_[pos_])) ++pos_;
  }
  void SkipToLineEnd() {
    while (pos_ < s_.size() && s_[pos_] != '\n') ++pos_;
  }
  void SkipLineEnd() {
    SkipToLineEnd();
    if (pos_ < s_.size()) ++pos_;
  }

  Error LineError() const {
    std::size_t end = s_.find('\n', line_start_);
    std::string_view line = s_.substr(line_start_, end == std::string_view::npos ? end : end - line_start_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return "line `" + std::string(line) + "` doesn't match format";
  }

  // The value at pos_, and its spelling in the file: quotes included, a
  // comment and the blanks around it not.
  Error ReadValue(std::string& value, std::string_view& spelling) {
    const std::size_t open = pos_;
    if (pos_ < s_.size() && s_[pos_] == '\'') {
      std::size_t close = s_.find('\'', pos_ + 1);
      if (close == std::string_view::npos) return LineError();
      value.assign(s_.substr(pos_ + 1, close - pos_ - 1));
      pos_ = close + 1;
      spelling = s_.substr(open, pos_ - open);
      return AfterQuoted();
    }
    if (pos_ < s_.size() && s_[pos_] == '"') {
      ++pos_;
      while (true) {
        if (pos_ >= s_.size()) return LineError();
        char c = s_[pos_];
        if (c == '"') {
          ++pos_;
          spelling = s_.substr(open, pos_ - open);
          return AfterQuoted();
        }
        if (c == '\\' && pos_ + 1 < s_.size()) {
          char n = s_[pos_ + 1];
          pos_ += 2;
          switch (n) {
            case '\\': case '"': case '$': case '`': value += n; break;
            case 'n': value += '\n'; break;
            case '\n': break;  // a continued line
            default: value += '\\'; value += n; break;
          }
          continue;
        }
        if (c == '$' && Expand(value)) continue;
        value += c;
        ++pos_;
      }
    }
    std::size_t start = pos_;
    SkipToLineEnd();
    std::string_view raw = s_.substr(start, pos_ - start);
    for (std::size_t i = 1; i < raw.size(); ++i) {
      if (raw[i] == '#' && IsSpaceOrTab(raw[i - 1])) {
        raw = raw.substr(0, i);
        break;
      }
    }
    raw = text::Trim(raw);
    spelling = raw;
    if (options_.expand_references) {
      for (std::size_t i = 0; i < raw.size();) {
        std::size_t used = ExpandAt(raw, i, value);
        if (used) {
          i += used;
        } else {
          value += raw[i++];
        }
      }
    } else {
      value.assign(raw);
    }
    SkipLineEnd();
    return std::nullopt;
  }

  // After a closing quote only blanks and a comment may follow.
  Error AfterQuoted() {
    SkipSpaces();
    if (pos_ < s_.size() && s_[pos_] == '\r') ++pos_;
    if (pos_ < s_.size() && s_[pos_] != '\n' && s_[pos_] != '#') return LineError();
    SkipLineEnd();
    return std::nullopt;
  }

  // Expands a reference at s_[pos_] (a "$") into value; false when there is
  // none there or expansion is off.
  bool Expand(std::string& value) {
    if (!options_.expand_references) return false;
    std::size_t used = ExpandAt(s_, pos_, value);
    pos_ += used;
    return used != 0;
  }

  // The length of the reference at text[i], its expansion appended; 0 for none.
  std::size_t ExpandAt(std::string_view text, std::size_t i, std::string& value) {
    if (text[i] != '$' || i + 1 >= text.size()) return 0;
    std::size_t j = i + 1;
    bool braced = text[j] == '{';
    if (braced) ++j;
    std::size_t name_start = j;
    while (j < text.size() && IsNameChar(text[j])) ++j;
    if (j == name_start) return 0;
    std::string name(text.substr(name_start, j - name_start));
    if (braced) {
      if (j >= text.size() || text[j] != '}') return 0;
      ++j;
    }
    std::string_view with;
    if (const char* env = std::getenv(name.c_str())) {
      with = env;
    } else if (auto it = earlier_.find(name); it != earlier_.end()) {
      with = it->second;
    }
    // Past the budget nothing more is added; the line's end reports it.
    expanded_ += with.size();
    if (expanded_ <= kExpansionBudget) value += with;
    return j - i;
  }

  std::string_view s_;
  const ReadOptions& options_;
  std::size_t pos_ = 0;
  std::size_t line_start_ = 0;
  std::unordered_map<std::string, std::string> earlier_;
  std::size_t expanded_ = 0;
};

}  // namespace

Error ParseDotenv(std::string_view data, const ReadOptions& options, Table& out) {
  return Parser(text::StripBom(data), options).Run(out);
}

}  // namespace sablefix::confstore
