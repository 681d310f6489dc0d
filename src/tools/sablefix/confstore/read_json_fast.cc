// A one-pass JSON reader for the documents configuration files nearly always
// are. It builds values as it goes, takes unescaped strings as one slice of
// the input, and gives up (the library's reader then decides) at the first
// byte it is not sure about.
#include "tools/sablefix/confstore/read_json_fast.h"

#include <array>
#include <bit>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "util/ascii.h"
#include "util/utf8.h"

namespace sablefix::confstore {
namespace {

// Bytes a string holds as they are: printable ASCII but the quote and the
// backslash. The rest need a look (end, escape, control, UTF-8 sequence).
constexpr std::array<bool, 256> kPlain = [] {
  std::array<bool, 256> t{};
  for (int c = 0x20; c < 0x80; ++c) t[c] = c != '"' && c != '\\';
  return t;
}();

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHigh = 0x8080808080808080u;

// Eight bytes at once, where the byte order lets the lowest set bit name the
// first of them in the text.
constexpr bool kWordAtATime = std::endian::native == std::endian::little;

inline std::uint64_t Load8(const char* p) {
  std::uint64_t x;
  std::memcpy(&x, p, 8);
  return x;
}

// The top bit of every byte that is not plain. Bytes above the first flagged
// one may be flagged wrongly (borrows); the first is always right.
inline std::uint64_t SpecialBytes(std::uint64_t x) {
  auto zero_bytes = [](std::uint64_t v) { return (v - kOnes) & ~v & kHigh; };
  return zero_bytes(x ^ (kOnes * '"')) | zero_bytes(x ^ (kOnes * '\\')) |
         ((x - kOnes * 0x20) & ~x & kHigh) | (x & kHigh);
}

inline bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD == 0
// Powers of ten a double holds exactly.
constexpr double kExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
#endif

class Reader {
 public:
  explicit Reader(std::string_view data) : p_(data.data()), end_(data.data() + data.size()) {}

  bool Document(Table& out) {
    // A byte-order mark is skipped; a broken one is the library's to report.
    if (p_ != end_ && static_cast<unsigned char>(*p_) == 0xEF) {
      if (end_ - p_ < 3 || static_cast<unsigned char>(p_[1]) != 0xBB ||
          static_cast<unsigned char>(p_[2]) != 0xBF) {
        return false;
      }
      p_ += 3;
    }
    SkipSpace();
    if (p_ == end_ || *p_ != '{') return false;
    ++p_;
    Table root;
    if (!Object(root, 1)) return false;
    SkipSpace();
    if (p_ != end_) return false;
    out = std::move(root);
    return true;
  }

 private:
  void SkipSpace() {
    while (p_ != end_) {
      char c = *p_;
      if (c == ' ' && kWordAtATime && end_ - p_ >= 8) {
        // Indentation: past the run of spaces in one step.
        std::uint64_t other = Load8(p_) ^ (kOnes * ' ');
        p_ += other != 0 ? std::countr_zero(other) / 8 : 8;
      } else if (IsSpace(c)) {
        ++p_;
      } else {
        return;
      }
    }
  }

  // After "{" of a container at `depth` (the document's object is 1).
  bool Object(Table& table, int depth) {
    bool more = false;
    if (!Open('}', more)) return false;
    while (more) {
      if (p_ == end_ || *p_ != '"') return false;
      ++p_;
      std::string_view spelled;
      if (!String(spelled)) return false;
      std::string key = ToLowerAscii(spelled);
      SkipSpace();
      if (p_ == end_ || *p_ != ':') return false;
      ++p_;
      SkipSpace();
      Value value = Element(depth);
      if (failed_) return false;
      table.insert_or_assign(std::move(key), std::move(value));
      if (!Next('}', more)) return false;
    }
    return true;
  }

  bool Array(List& list, int depth) {
    bool more = false;
    if (!Open(']', more)) return false;
    while (more) {
      list.push_back(Element(depth));
      if (failed_ || !Next(']', more)) return false;
    }
    return true;
  }

  // Just inside a container: `more` says whether an item follows, false
  // when the container closes at once.
  bool Open(char close, bool& more) {
    SkipSpace();
    if (p_ == end_) return false;
    more = *p_ != close;
    if (!more) ++p_;
    return true;
  }

  // After an item: "," (more follow) or the closing character (no more);
  // anything else is no JSON this reader takes.
  bool Next(char close, bool& more) {
    SkipSpace();
    if (p_ == end_) return false;
    if (*p_ == ',') {
      ++p_;
      SkipSpace();
      more = true;
      return true;
    }
    if (*p_ != close) return false;
    ++p_;
    more = false;
    return true;
  }

  // A value inside a container at `depth`, built where the caller wants it.
  // On failure failed_ is set and the value is meaningless.
  Value Element(int depth) {
    if (p_ == end_) return Fail();
    switch (*p_) {
      case '"': {
        ++p_;
        std::string_view s;
        if (!String(s)) return Fail();
        return Value(s);
      }
      case '{': {
        // The library's reader refuses it with its own message.
        if (depth >= kMaxNesting) return Fail();
        ++p_;
        Table table;
        if (!Object(table, depth + 1)) return Fail();
        return Value(std::move(table));
      }
      case '[': {
        if (depth >= kMaxNesting) return Fail();
        ++p_;
        List list;
        if (!Array(list, depth + 1)) return Fail();
        return Value(std::move(list));
      }
      case 't':
        if (!Literal("true")) return Fail();
        return Value(true);
      case 'f':
        if (!Literal("false")) return Fail();
        return Value(false);
      case 'n':
        if (!Literal("null")) return Fail();
        return Value();
      default:
        return Number();
    }
  }

  Value Fail() {
    failed_ = true;
    return Value();
  }

  bool Literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() ||
        std::memcmp(p_, word.data(), word.size()) != 0) {
      return false;
    }
    p_ += word.size();
    return true;
  }

  // After the opening quote. `out` views the input when the string has no
  // escapes, else scratch_.
  bool String(std::string_view& out) {
    const char* start = p_;
    for (;;) {
      if constexpr (kWordAtATime) {
        for (;;) {
          if (end_ - p_ < 8) {
            while (p_ != end_ && kPlain[static_cast<unsigned char>(*p_)]) ++p_;
            break;
          }
          std::uint64_t special = SpecialBytes(Load8(p_));
          if (special != 0) {
            p_ += std::countr_zero(special) / 8;
            break;
          }
          p_ += 8;
        }
      } else {
        while (p_ != end_ && kPlain[static_cast<unsigned char>(*p_)]) ++p_;
      }
      if (p_ == end_) return false;
      char c = *p_;
      if (c == '"') {
        out = std::string_view(start, static_cast<std::size_t>(p_ - start));
        ++p_;
        return true;
      }
      if (c == '\\') {
        scratch_.assign(start, p_);
        if (!EscapedRest()) return false;
        out = scratch_;
        return true;
      }
      if (!Utf8Sequence()) return false;
    }
  }

  // From the first backslash to the closing quote, into scratch_.
  bool EscapedRest() {
    for (;;) {
      const char* run = p_;
      while (p_ != end_ && kPlain[static_cast<unsigned char>(*p_)]) ++p_;
      scratch_.append(run, p_);
      if (p_ == end_) return false;
      char c = *p_;
      if (c == '"') {
        ++p_;
        return true;
      }
      if (c == '\\') {
        if (!Escape()) return false;
        continue;
      }
      run = p_;
      if (!Utf8Sequence()) return false;
      scratch_.append(run, p_);
    }
  }

  // At a backslash.
  bool Escape() {
    if (end_ - p_ < 2) return false;
    char c = p_[1];
    p_ += 2;
    switch (c) {
      case '"': scratch_.push_back('"'); return true;
      case '\\': scratch_.push_back('\\'); return true;
      case '/': scratch_.push_back('/'); return true;
      case 'b': scratch_.push_back('\b'); return true;
      case 'f': scratch_.push_back('\f'); return true;
      case 'n': scratch_.push_back('\n'); return true;
      case 'r': scratch_.push_back('\r'); return true;
      case 't': scratch_.push_back('\t'); return true;
      case 'u': break;
      default: return false;
    }
    int cp = Hex4();
    if (cp < 0 || (cp >= 0xDC00 && cp <= 0xDFFF)) return false;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
      p_ += 2;
      int low = Hex4();
      if (low < 0xDC00 || low > 0xDFFF) return false;
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    util::utf8::Append(scratch_, static_cast<char32_t>(cp));
    return true;
  }

  int Hex4() {
    if (end_ - p_ < 4) return -1;
    int cp = 0;
    for (int i = 0; i < 4; ++i) {
      int d = util::ascii::HexValue(p_[i]);
      if (d < 0) return -1;
      cp = cp * 16 + d;
    }
    p_ += 4;
    return cp;
  }

  // At a byte of 0x80 or above: one well-formed UTF-8 sequence (no overlong
  // forms, no surrogates, nothing above U+10FFFF).
  bool Utf8Sequence() {
    auto at = [&](std::ptrdiff_t i) { return static_cast<unsigned char>(p_[i]); };
    auto in = [](unsigned char b, unsigned char lo, unsigned char hi) { return b >= lo && b <= hi; };
    unsigned char lead = at(0);
    std::ptrdiff_t left = end_ - p_;
    unsigned char lo = 0x80, hi = 0xBF;
    int length;
    if (in(lead, 0xC2, 0xDF)) {
      length = 2;
    } else if (in(lead, 0xE0, 0xEF)) {
      length = 3;
      if (lead == 0xE0) lo = 0xA0;
      if (lead == 0xED) hi = 0x9F;
    } else if (in(lead, 0xF0, 0xF4)) {
      length = 4;
      if (lead == 0xF0) lo = 0x90;
      if (lead == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (left < length || !in(at(1), lo, hi)) return false;
    for (int i = 2; i < length; ++i) {
      if (!in(at(i), 0x80, 0xBF)) return false;
    }
    p_ += length;
    return true;
  }

  Value Number() {
    const char* start = p_;
    bool negative = false;
    if (*p_ == '-') {
      negative = true;
      ++p_;
      if (p_ == end_) return Fail();
    }
    std::uint64_t mantissa = 0;
    int digits = 0;  // all digits, integer and fraction: the mantissa is exact up to 19
    if (*p_ == '0') {
      ++p_;
      digits = 1;
    } else if (*p_ >= '1' && *p_ <= '9') {
      for (; p_ != end_ && IsDigit(*p_); ++p_, ++digits) {
        if (digits < 19) mantissa = mantissa * 10 + static_cast<unsigned>(*p_ - '0');
      }
    } else {
      return Fail();
    }
    bool whole = true;
    int fraction_digits = 0;
    if (p_ != end_ && *p_ == '.') {
      whole = false;
      ++p_;
      if (p_ == end_ || !IsDigit(*p_)) return Fail();
      for (; p_ != end_ && IsDigit(*p_); ++p_, ++digits, ++fraction_digits) {
        if (digits < 19) mantissa = mantissa * 10 + static_cast<unsigned>(*p_ - '0');
      }
    }
    int exponent = 0;
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      whole = false;
      ++p_;
      bool exponent_negative = false;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) {
        exponent_negative = *p_ == '-';
        ++p_;
      }
      if (p_ == end_ || !IsDigit(*p_)) return Fail();
      for (; p_ != end_ && IsDigit(*p_); ++p_) {
        if (exponent < 100000) exponent = exponent * 10 + (*p_ - '0');
      }
      if (exponent_negative) exponent = -exponent;
    }
    std::string_view spelled(start, static_cast<std::size_t>(p_ - start));

    if (whole) {
      // Up to 15 digits the mantissa is below 2^53, so the float is exact.
      if (digits <= 15) {
        const auto d = static_cast<double>(mantissa);
        return Value(negative ? -d : d);
      }
      // Past ~1e308 the library reports an overflow: left to it.
      if (digits > 308) return Fail();
      return WholeNumber(spelled);
    }

#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD == 0
    // Both operands exact and one rounding: the correctly rounded value,
    // which is what strtod gives. Not where the arithmetic runs in extended
    // precision and would round twice.
    int scale = exponent - fraction_digits;
    if (digits <= 19 && mantissa <= (std::uint64_t{1} << 53) && scale >= -22 && scale <= 22) {
      double d = static_cast<double>(mantissa);
      d = scale < 0 ? d / kExactPow10[-scale] : d * kExactPow10[scale];
      return Value(negative ? -d : d);
    }
#endif
    char buffer[64];
    if (spelled.size() >= sizeof buffer) return Fail();
    std::memcpy(buffer, spelled.data(), spelled.size());
    buffer[spelled.size()] = '\0';
    char* stop = nullptr;
    double d = std::strtod(buffer, &stop);
    // The library refuses an infinite result; a locale whose decimal point
    // is not "." is left to it too.
    if (stop != buffer + spelled.size() || !std::isfinite(d)) return Fail();
    return Value(d);
  }

  const char* p_;
  const char* end_;
  std::string scratch_;
  bool failed_ = false;
};

}  // namespace

bool ParseJsonFast(std::string_view data, Table& out) { return Reader(data).Document(out); }

Value WholeNumber(std::string_view spelled) {
  const char* first = spelled.data();
  const char* last = first + spelled.size();
  double d = 0;
  if (auto [ptr, ec] = std::from_chars(first, last, d); ec == std::errc() && ptr == last) {
    // The float's exact decimal value, which is the spelling only when the
    // float holds the integer exactly (JSON has no leading zeros or "+").
    char exact[512];
    auto r = std::to_chars(exact, exact + sizeof exact, d, std::chars_format::fixed, 0);
    if (r.ec == std::errc() && std::string_view(exact, static_cast<std::size_t>(r.ptr - exact)) == spelled) {
      return Value(d);
    }
  }
  std::int64_t i = 0;
  if (auto [ptr, ec] = std::from_chars(first, last, i); ec == std::errc() && ptr == last) return Value(i);
  return Value::BigInteger(std::string(spelled));
}

}  // namespace sablefix::confstore
