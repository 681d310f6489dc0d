// dotenv: KEY=value or KEY: value lines, an optional "export", "#" comments.
// Single quotes are literal; double quotes take \\ \" \$ \` \n escapes and
// may span lines; unquoted values are trimmed and end at " #". References
// $NAME / ${NAME} expand when the options ask for it.
//
// One pass over the file: keys and spellings are views of it, and a value is
// copied once, into the text the tree keeps.
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "platform/env.h"
#include "tools/sablefix/confstore/codec.h"
#include "tools/sablefix/confstore/key_map.h"
#include "tools/sablefix/confstore/text.h"

namespace sablefix::confstore {
namespace {

// What a key's characters are, looked up once per character: every key
// character has kKey; small letters add kSmall, and "." and "-" (which no
// reference can name) kNotName.
enum : unsigned char { kKey = 1, kSmall = 2, kNotName = 4 };

constexpr auto kKeyClass = [] {
  std::array<unsigned char, 256> t{};
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = kKey;
  for (int c = '0'; c <= '9'; ++c) t[c] = kKey;
  for (int c = 'a'; c <= 'z'; ++c) t[c] = kKey | kSmall;
  t['_'] = kKey;
  t['.'] = t['-'] = kKey | kNotName;
  return t;
}();

unsigned char KeyClass(char c) { return kKeyClass[static_cast<unsigned char>(c)]; }

bool IsNameChar(char c) { return KeyClass(c) == kKey; }

bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

// Text that references add, over the whole file: each line can double the
// one before it, so a small file could otherwise ask for gigabytes.
constexpr std::size_t kExpansionBudget = 16u << 20;

class Parser {
 public:
  Parser(std::string_view data, const ReadOptions& options) : s_(data), options_(options) {}

  std::size_t lookup_steps() const { return shadowed_.steps(); }

  Error Run(Table& out) {
    out = Table{};
    // One key per line at most: room for all at once, rather than growing
    // a table of tens of thousands through copies twice its size.
    out.reserve(static_cast<std::size_t>(std::count(s_.begin(), s_.end(), '\n')) + 1);
    out_ = &out;
    const std::size_t n = s_.size();
    std::string value;
    while (pos_ < n) {
      line_start_ = pos_;
      SkipSpaces();
      if (AtLineEnd() || s_[pos_] == '#') {
        SkipLineEnd();
        continue;
      }
      if (n - pos_ > 6 && s_.compare(pos_, 6, "export") == 0 && IsSpaceOrTab(s_[pos_ + 6])) {
        pos_ += 6;
        SkipSpaces();
      }
      std::size_t key_start = pos_;
      unsigned char key_class = 0;
      while (pos_ < n) {
        unsigned char c = KeyClass(s_[pos_]);
        if (!c) break;
        key_class |= c;
        ++pos_;
      }
      std::string_view key = s_.substr(key_start, pos_ - key_start);
      SkipSpaces();
      if (key.empty() || pos_ >= n || (s_[pos_] != '=' && s_[pos_] != ':')) return LineError();
      ++pos_;
      SkipSpaces();
      value.clear();
      std::string_view spelling;
      if (Error err = ReadValue(value, spelling)) return err;
      if (expanded_ > kExpansionBudget) {
        return "variable references expand to more than " + std::to_string(kExpansionBudget) +
               " bytes";
      }
      std::string lower = ToLowerAscii(key);
      if (options_.expand_references && !(key_class & kNotName)) Remember(key_class & kSmall, lower);
      out.insert_or_assign(std::move(lower), Value::Spelled(std::move(value), std::string(spelling)));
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
    if (pos_ >= s_.size()) return;
    const void* nl = std::memchr(s_.data() + pos_, '\n', s_.size() - pos_);
    pos_ = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - s_.data()) : s_.size();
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
    const std::size_t n = s_.size();
    if (pos_ < n && s_[pos_] == '\'') {
      std::size_t close = s_.find('\'', pos_ + 1);
      if (close == std::string_view::npos) return LineError();
      value.assign(s_.substr(pos_ + 1, close - pos_ - 1));
      pos_ = close + 1;
      spelling = s_.substr(open, pos_ - open);
      return AfterQuoted();
    }
    if (pos_ < n && s_[pos_] == '"') {
      ++pos_;
      const bool expand = options_.expand_references;
      while (true) {
        // The plain run up to the next character that means something.
        std::size_t run = pos_;
        while (run < n && s_[run] != '"' && s_[run] != '\\' && (s_[run] != '$' || !expand)) ++run;
        value.append(s_.data() + pos_, run - pos_);
        pos_ = run;
        if (pos_ >= n) return LineError();
        char c = s_[pos_];
        if (c == '"') {
          ++pos_;
          spelling = s_.substr(open, pos_ - open);
          return AfterQuoted();
        }
        if (c == '\\' && pos_ + 1 < n) {
          char next = s_[pos_ + 1];
          pos_ += 2;
          switch (next) {
            case '\\': case '"': case '$': case '`': value += next; break;
            case 'n': value += '\n'; break;
            case '\n': break;  // a continued line
            default: value += '\\'; value += next; break;
          }
          continue;
        }
        if (c == '$') {
          std::size_t used = ExpandAt(s_, pos_, value);
          if (used) {
            pos_ += used;
            continue;
          }
        }
        value += c;
        ++pos_;
      }
    }
    std::size_t start = pos_;
    SkipToLineEnd();
    std::string_view raw = s_.substr(start, pos_ - start);
    // A comment starts at a "#" after a blank.
    for (std::size_t i = 1; i < raw.size(); ++i) {
      const void* hash = std::memchr(raw.data() + i, '#', raw.size() - i);
      if (!hash) break;
      i = static_cast<std::size_t>(static_cast<const char*>(hash) - raw.data());
      if (IsSpaceOrTab(raw[i - 1])) {
        raw = raw.substr(0, i);
        break;
      }
    }
    raw = text::Trim(raw);
    spelling = raw;
    if (options_.expand_references) {
      for (std::size_t i = 0; i < raw.size();) {
        const void* dollar = std::memchr(raw.data() + i, '$', raw.size() - i);
        std::size_t at = dollar ? static_cast<std::size_t>(static_cast<const char*>(dollar) - raw.data())
                                : raw.size();
        value.append(raw.data() + i, at - i);
        i = at;
        if (i == raw.size()) break;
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
    const std::optional<std::string> env = platform::CurrentEnv().Getenv(name);
    const std::string_view with = env ? std::string_view(*env) : Earlier(name).value_or(std::string_view());
    // Past the budget nothing more is added; the line's end reports it.
    expanded_ += with.size();
    if (expanded_ <= kExpansionBudget) value += with;
    return j - i;
  }

  // A reference names an earlier key exactly, capitals and all; the tree
  // keeps the last value of each key in lower case. So the tree answers for
  // NAME unless a key with small letters, the same in lower case, came after
  // NAME's last line: then `shadowed_` holds NAME's value (or none) from
  // before.
  std::optional<std::string_view> Earlier(std::string_view name) {
    std::string lower = ToLowerAscii(name);
    if (!shadowed_.empty()) {
      if (const std::optional<std::string>* before = shadowed_.find(lower)) {
        if (!*before) return std::nullopt;
        return std::string_view(**before);
      }
    }
    auto it = out_->find(lower);
    if (it == out_->end()) return std::nullopt;
    std::string_view text = it->second.text();
    return text;
  }

  // Called before the tree takes a key a reference could name in lower case
  // (`lower`); `small` when the file spelled it with small letters.
  void Remember(bool small, const std::string& lower) {
    if (!small) {
      if (!shadowed_.empty()) shadowed_.erase(lower);
      return;
    }
    auto [before, added] = shadowed_.try_emplace(lower);
    if (!added) return;
    if (auto it = out_->find(lower); it != out_->end()) {
      std::string_view text = it->second.text();
      before->emplace(text);
    }
  }

  std::string_view s_;
  const ReadOptions& options_;
  Table* out_ = nullptr;
  std::size_t pos_ = 0;
  std::size_t line_start_ = 0;
  KeyMap<std::optional<std::string>> shadowed_;
  std::size_t expanded_ = 0;
};

}  // namespace

Error ParseDotenv(std::string_view data, const ReadOptions& options, Table& out, ReadInfo* info) {
  Parser parser(text::StripBom(data), options);
  Error err = parser.Run(out);
  if (info) info->lookup_steps += parser.lookup_steps();
  return err;
}

}  // namespace sablefix::confstore
