// A hand-written reader for the common shape of TOML. It gives up (returns
// false) on anything it is not sure the library reads the same way, so the
// library's reading and its error messages stay the only ones there are.
#include "tools/sablefix/confstore/read_toml_fast.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "tools/sablefix/confstore/key_map.h"
#include "util/ascii.h"
#include "util/utf8.h"

namespace sablefix::confstore {
namespace {

// Header parts beyond this go to the library, which also checks nesting.
constexpr int kMaxHeaderParts = 64;
// Longer numbers go to the library, which has its own length limits.
constexpr std::size_t kMaxNumberDigits = 40;
// Longer spellings (underscores included) go to the library too.
constexpr std::ptrdiff_t kMaxNumberLength = 100;
// Floats go to the library unless they are at most 15 digits times a power
// of ten up to 22: those every correctly rounding conversion gets exactly
// (the digits and the power are exact doubles, and one operation rounds),
// so ours and the library's agree on every platform's C library.
constexpr std::size_t kMaxFloatDigits = 15;
constexpr int kMaxFloatPower = 22;
// Decimal integers of up to 18 digits always fit in 64 bits.
constexpr std::size_t kMaxIntegerDigits = 18;

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Bare key bytes: 1 for those kept as they are, 2 for capitals.
constexpr std::array<unsigned char, 256> BareKeyBytes() {
  std::array<unsigned char, 256> kind{};
  for (int c = 'a'; c <= 'z'; ++c) kind[c] = 1;
  for (int c = '0'; c <= '9'; ++c) kind[c] = 1;
  kind['_'] = kind['-'] = 1;
  for (int c = 'A'; c <= 'Z'; ++c) kind[c] = 2;
  return kind;
}
constexpr std::array<unsigned char, 256> kBareKey = BareKeyBytes();

constexpr bool IsBareKeyChar(char c) { return kBareKey[static_cast<unsigned char>(c)] != 0; }

// Bytes a one-line string holds as they are: not its quote, not a
// backslash, no control character but tab, and only ASCII (UTF-8 checks are
// the library's).
constexpr std::array<bool, 256> PlainStringBytes(char quote) {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x7f; ++c) plain[c] = c != quote && c != '\\';
  plain['\t'] = true;
  return plain;
}
constexpr std::array<bool, 256> kPlainBasic = PlainStringBytes('"');
constexpr std::array<bool, 256> kPlainLiteral = PlainStringBytes('\'');

class FastReader {
 public:
  explicit FastReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  std::size_t lookup_steps() const { return implicit_.steps() + spellings_.steps(); }

  bool Read(Table& root) {
    Table* current = &root;
    while (p_ < end_) {
      const char c = *p_;
      if (c == ' ' || c == '\t' || c == '\n') {
        ++p_;
      } else if (c == '\r' || c == '#') {
        if (!LineEnd()) return false;
      } else if (c == '[') {
        if (current != &root) current->shrink_to_fit();  // complete: a table is opened once
        current = Header(root);
        if (current == nullptr || !LineEnd()) return false;
      } else if (IsBareKeyChar(c)) {
        if (!KeyValue(*current) || !LineEnd()) return false;
      } else {
        return false;
      }
    }
    return true;
  }

 private:
  void SkipBlanks() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t')) ++p_;
  }

  // A comment (tab the only control character in it) up to its line end.
  bool Comment() {
    for (++p_; p_ < end_; ++p_) {
      const char c = *p_;
      if (c == '\n' || c == '\r') return true;
      const auto u = static_cast<unsigned char>(c);
      if ((u < 0x20 && c != '\t') || u >= 0x7f) return false;
    }
    return true;
  }

  // What may follow a header or a value: blanks, a comment, then the end of
  // the line or of the text.
  bool LineEnd() {
    SkipBlanks();
    if (p_ < end_ && *p_ == '#' && !Comment()) return false;
    if (p_ == end_) return true;
    if (*p_ == '\n') {
      ++p_;
      return true;
    }
    if (*p_ == '\r' && end_ - p_ >= 2 && p_[1] == '\n') {
      p_ += 2;
      return true;
    }
    return false;
  }

  // A bare key at p_, lower-cased; `upper` tells whether it had capitals.
  std::string BareKey(bool& upper) {
    const char* begin = p_;
    unsigned seen = 0;
    while (p_ < end_) {
      const unsigned kind = kBareKey[static_cast<unsigned char>(*p_)];
      if (kind == 0) break;
      seen |= kind;
      ++p_;
    }
    std::string key(begin, p_);
    upper = (seen & 2) != 0;
    if (upper) LowerAsciiInPlace(key);
    return key;
  }

  // "[a.b.c]": the table it opens, or nullptr. The library keeps keys that
  // differ in letter case apart, so a table met again must be spelled as it
  // was first; a table may be opened once, after being made implicitly as
  // the parent of another.
  Table* Header(Table& root) {
    ++p_;
    SkipBlanks();
    path_.clear();
    spelled_.clear();
    bool any_upper = false;
    Table* table = &root;
    for (int part = 1;; ++part) {
      if (p_ == end_ || !IsBareKeyChar(*p_) || part > kMaxHeaderParts) return nullptr;
      if (part > 1) {
        path_ += '.';
        spelled_ += '.';
      }
      const char* spelled_begin = p_;
      bool upper = false;
      std::string key = BareKey(upper);
      spelled_.append(spelled_begin, p_);
      path_ += key;
      any_upper = any_upper || upper;
      SkipBlanks();
      if (p_ == end_) return nullptr;
      const bool last = *p_ == ']';
      if (!last && *p_ != '.') return nullptr;
      ++p_;
      if (!last) SkipBlanks();

      auto [it, inserted] = table->try_emplace_with(std::move(key), [] { return Value(Table()); });
      Value& value = it->second;
      if (inserted) {
        if (any_upper) spellings_.try_emplace(path_, spelled_);
        if (!last) implicit_.try_emplace(path_);
      } else {
        if (!value.is_table()) return nullptr;
        if (any_upper || !spellings_.empty()) {
          const std::string* known = spellings_.find(path_);
          const std::string& first = known ? *known : path_;
          if (first != spelled_) return nullptr;
        }
        if (last && !implicit_.erase(path_)) return nullptr;
      }
      table = &value.table();
      if (last) return table;
    }
  }

  bool KeyValue(Table& table) {
    bool upper = false;
    std::string key = BareKey(upper);
    SkipBlanks();
    if (p_ == end_ || *p_ != '=') return false;  // also dotted keys
    ++p_;
    SkipBlanks();
    Value value;
    if (!ParseValue(value, false)) return false;
    // Two keys equal but for letter case are for the library to settle.
    return table.try_emplace(std::move(key), std::move(value)).second;
  }

  // Where the library ends a number or boolean.
  bool AtTerminator() const {
    if (p_ == end_) return true;
    const char c = *p_;
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '#' || c == ',' || c == ']';
  }

  bool ParseValue(Value& out, bool in_array) {
    if (p_ == end_) return false;
    switch (*p_) {
      case '"':
        return BasicString(out);
      case '\'':
        return LiteralString(out);
      case 't':
        return Word("true", true, out);
      case 'f':
        return Word("false", false, out);
      case '[':
        return !in_array && Array(out);
      default:
        if (IsDigit(*p_) || *p_ == '+' || *p_ == '-') return Number(out);
        return false;
    }
  }

  bool Word(std::string_view word, bool value, Value& out) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() ||
        std::string_view(p_, word.size()) != word) {
      return false;
    }
    p_ += word.size();
    if (!AtTerminator()) return false;
    out = Value(value);
    return true;
  }

  bool BasicString(Value& out) {
    ++p_;
    if (end_ - p_ >= 2 && p_[0] == '"' && p_[1] == '"') return false;  // multi-line
    const char* begin = p_;
    while (p_ < end_ && kPlainBasic[static_cast<unsigned char>(*p_)]) ++p_;
    if (p_ == end_) return false;
    if (*p_ == '"') {
      out = Value(std::string_view(begin, p_ - begin));
      ++p_;
      return true;
    }
    if (*p_ != '\\') return false;
    std::string text(begin, p_);
    while (true) {
      if (p_ == end_) return false;
      const char c = *p_;
      if (c == '"') break;
      if (c != '\\') {
        if (!kPlainBasic[static_cast<unsigned char>(c)]) return false;
        const char* run = p_;
        while (p_ < end_ && kPlainBasic[static_cast<unsigned char>(*p_)]) ++p_;
        text.append(run, p_);
        continue;
      }
      if (++p_ == end_) return false;
      const char e = *p_++;
      switch (e) {
        case 'b': text += '\b'; break;
        case 'f': text += '\f'; break;
        case 'n': text += '\n'; break;
        case 'r': text += '\r'; break;
        case 't': text += '\t'; break;
        case '"': text += '"'; break;
        case '\\': text += '\\'; break;
        case 'u':
        case 'U': {
          const int digits = e == 'u' ? 4 : 8;
          if (end_ - p_ < digits) return false;
          std::uint32_t cp = 0;
          for (int i = 0; i < digits; ++i) {
            const int h = util::ascii::HexValue(*p_++);
            if (h < 0) return false;
            cp = cp * 16 + static_cast<std::uint32_t>(h);
          }
          if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return false;
          util::utf8::Append(text, static_cast<char32_t>(cp));
          break;
        }
        default:
          return false;
      }
    }
    ++p_;
    out = Value(std::move(text));
    return true;
  }

  bool LiteralString(Value& out) {
    ++p_;
    if (end_ - p_ >= 2 && p_[0] == '\'' && p_[1] == '\'') return false;  // multi-line
    const char* begin = p_;
    while (p_ < end_ && kPlainLiteral[static_cast<unsigned char>(*p_)]) ++p_;
    // A backslash is an ordinary character here.
    while (p_ < end_ && *p_ == '\\') {
      ++p_;
      while (p_ < end_ && kPlainLiteral[static_cast<unsigned char>(*p_)]) ++p_;
    }
    if (p_ == end_ || *p_ != '\'') return false;
    out = Value(std::string_view(begin, p_ - begin));
    ++p_;
    return true;
  }

  // Digits with single underscores between them, into `buf` without the
  // underscores; false if there are none, too many, or an underscore out of
  // place.
  bool Digits(char* buf, std::size_t& n) {
    if (p_ == end_ || !IsDigit(*p_)) return false;
    while (true) {
      if (n >= kMaxNumberDigits) return false;
      buf[n++] = *p_++;
      if (p_ == end_) return true;
      if (*p_ == '_') {
        if (end_ - p_ < 2 || !IsDigit(p_[1])) return false;
        ++p_;
      } else if (!IsDigit(*p_)) {
        return true;
      }
    }
  }

  // A decimal integer or a float in decimal and exponent form; hexadecimal,
  // octal, binary, inf, nan and dates are the library's.
  bool Number(Value& out) {
    const char* begin = p_;
    const bool negative = *p_ == '-';
    if (*p_ == '+' || *p_ == '-') ++p_;
    char buf[kMaxNumberDigits + 8];
    std::size_t n = 0;
    if (!Digits(buf, n)) return false;
    if (n > 1 && buf[0] == '0') return false;  // leading zero
    const std::size_t integer_digits = n;
    bool is_float = false;
    int fraction_digits = 0;
    if (p_ < end_ && *p_ == '.') {
      ++p_;
      buf[n++] = '.';
      if (!Digits(buf, n)) return false;
      is_float = true;
      fraction_digits = static_cast<int>(n - integer_digits - 1);
    }
    const std::size_t mantissa_digits = integer_digits + static_cast<std::size_t>(fraction_digits);
    int exponent = 0;
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      bool exponent_negative = false;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) exponent_negative = *p_++ == '-';
      char exp_buf[kMaxNumberDigits];
      std::size_t exp_n = 0;
      if (!Digits(exp_buf, exp_n)) return false;
      for (std::size_t i = 0; i < exp_n; ++i) {
        exponent = exponent * 10 + (exp_buf[i] - '0');
        if (exponent > 2 * kMaxFloatPower) return false;
      }
      buf[n++] = 'e';
      if (exponent_negative) buf[n++] = '-';
      const auto printed = std::to_chars(buf + n, buf + sizeof buf, exponent);
      n = static_cast<std::size_t>(printed.ptr - buf);
      if (exponent_negative) exponent = -exponent;
      is_float = true;
    }
    // The library decides what a number is from its first 127 characters.
    if (p_ - begin > kMaxNumberLength || !AtTerminator()) return false;
    if (is_float) {
      const int power = exponent - fraction_digits;
      if (mantissa_digits > kMaxFloatDigits || power < -kMaxFloatPower || power > kMaxFloatPower) {
        return false;
      }
      double d = 0;
      const auto parsed = std::from_chars(buf, buf + n, d);
      if (parsed.ec != std::errc() || parsed.ptr != buf + n || !std::isfinite(d)) return false;
      out = Value(d * (negative ? -1 : 1));
      return true;
    }
    if (integer_digits > kMaxIntegerDigits) return false;
    std::int64_t value = 0;
    for (std::size_t i = 0; i < n; ++i) value = value * 10 + (buf[i] - '0');
    out = Value(negative ? -value : value);
    return true;
  }

  // A one-level array of the values above; lines, blanks, comments and a
  // trailing comma are allowed between them as in the library.
  bool Array(Value& out) {
    ++p_;
    List items;
    bool after_value = false;
    while (true) {
      SkipBlanks();
      if (p_ == end_) return false;
      const char c = *p_;
      if (c == '\n') {
        ++p_;
      } else if (c == '\r') {
        if (end_ - p_ < 2 || p_[1] != '\n') return false;
        p_ += 2;
      } else if (c == '#') {
        if (!Comment()) return false;
      } else if (c == ']') {
        ++p_;
        break;
      } else if (c == ',') {
        if (!after_value) return false;
        after_value = false;
        ++p_;
      } else {
        if (after_value) return false;
        Value item;
        if (!ParseValue(item, true)) return false;
        items.push_back(std::move(item));
        after_value = true;
      }
    }
    out = Value(std::move(items));
    return true;
  }

  const char* p_;
  const char* end_;
  // The header being read: its path lower-cased and as spelled.
  std::string path_;
  std::string spelled_;
  // Tables made only as the parent of a header, by lower-cased path.
  KeySet implicit_;
  // How tables whose path has capitals were first spelled.
  KeyMap<std::string> spellings_;
};

}  // namespace

bool ParseTomlFast(std::string_view data, Table& out, ReadInfo* info) {
  out = Table();
  FastReader reader(data);
  const bool handled = reader.Read(out);
  if (info) info->lookup_steps += reader.lookup_steps();
  return handled;
}

}  // namespace sablefix::confstore
