/*
 * Converts user text to booleans, integers and doubles, and doubles and strings back to text. Each
 * failure is a Result whose error has a kind and a message quoting the input. ScanUint reads an
 * unsigned magnitude, handling base prefixes, underscores and overflow. ParseInt strips the sign
 * first and applies the signed limits afterwards; the editor conversions drop a zero fraction
 * before calling ParseInt. ParseFloat validates the text itself and hands a cleaned mantissa and
 * exponent to std::from_chars, while FormatFloat rearranges std::to_chars's shortest scientific
 * digits by style.
 */
#include "util/textconv.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

#include "util/ascii.h"
#include "util/utf8.h"

namespace util {
namespace {

// Every message has the form parsing "<text>": <why>, with the text passed through Quote so that
// controls and invalid bytes are escaped. value is T{} unless the caller supplies a clamped one.
template <typename T>
Result<T> Failure(ErrorKind kind, std::string_view text, std::string_view why, T value = T{}) {
  Result<T> r;
  r.value = value;
  r.err = Error("parsing " + Quote(text) + ": " + std::string(why), kind);
  return r;
}

template <typename T>
Result<T> Syntax(std::string_view text) {
  return Failure<T>(ErrorKind::kSyntax, text, "invalid syntax");
}

template <typename T>
Result<T> Range(std::string_view text, T value) {
  return Failure<T>(ErrorKind::kRange, text, "value out of range", value);
}

template <typename T>
Result<T> Success(T value) {
  // err stays default-constructed; the tests expect ok() and an empty error text for such a
  // result.
  Result<T> r;
  r.value = value;
  return r;
}

using ascii::Lower;
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return ascii::HexValue(c) >= 0; }

// Underscores only separate digits: each must have a digit (or a base prefix)
// before it and a digit after it. Signs, points and exponents are not digits.
bool UnderscoreOK(std::string_view s) {
  char saw = '^';  // '^' start, '0' digit or prefix, '_' underscore, '!' other
  std::size_t i = 0;
  // The sign is skipped so that "-1_0" is checked the same as "1_0".
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
  bool hex = false;
  // A base prefix counts as a digit, so one underscore may follow it ("0x_1F"). Only after 0x do
  // letters count as digits, so the e in "1e1_0" is 'other'.
  if (s.size() >= 2 && s[0] == '0' &&
      (Lower(s[1]) == 'b' || Lower(s[1]) == 'o' || Lower(s[1]) == 'x')) {
    i = 2;
    saw = '0';
    hex = Lower(s[1]) == 'x';
  }
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (IsDigit(c) || (hex && IsHexDigit(c))) {
      saw = '0';
      continue;
    }
    if (c == '_') {
      if (saw != '0') return false;
      saw = '_';
      continue;
    }
    // An underscore followed by a non-digit, as in "1_.5", fails. A trailing one ("1_") fails on
    // return.
    if (saw == '_') return false;
    saw = '!';
  }
  return saw != '_';
}

int DigitValue(char c) {
  if (IsDigit(c)) return c - '0';
  char l = Lower(c);
  if (l >= 'a' && l <= 'z') return l - 'a' + 10;
  // 99 exceeds every base up to 36, so any non-alphanumeric byte fails the d >= base test as a
  // syntax error.
  return 99;
}

std::uint64_t MaxForBits(int bits) {
  // A shift by 64 would be undefined, so the full width is returned directly. For example, bits 8
  // gives 255.
  return bits >= 64 ? std::numeric_limits<std::uint64_t>::max() : (std::uint64_t{1} << bits) - 1;
}

// Reads an unsigned number from `digits` (no sign); messages name `original`.
// The whole text is checked for syntax before a range error is reported, so
// "99999999999999999999x" is a syntax error rather than an overflow.
Result<std::uint64_t> ScanUint(std::string_view digits, int base, int bits,
                                   std::string_view original) {
  // These checks come first, and ParseInt returns on kInvalidArgument before it shifts by bits -
  // 1.
  if (bits < 1 || bits > 64) {
    return Failure<std::uint64_t>(ErrorKind::kInvalidArgument, original,
                                  "invalid bit size " + std::to_string(bits));
  }
  if (base != 0 && (base < 2 || base > 36)) {
    return Failure<std::uint64_t>(ErrorKind::kInvalidArgument, original,
                                  "invalid base " + std::to_string(base));
  }
  if (digits.empty()) return Syntax<std::uint64_t>(original);
  const std::string_view whole = digits;
  const bool base0 = base == 0;
  if (base0) {
    base = 10;
    if (digits[0] == '0') {
      // A prefix letter needs a character after it. A bare "0x" therefore falls into the octal
      // branch, where its x fails as a digit, and "0" alone reads as octal with no digits, giving
      // 0.
      char p = digits.size() >= 3 ? Lower(digits[1]) : '\0';
      if (p == 'b' || p == 'o' || p == 'x') {
        base = p == 'b' ? 2 : p == 'o' ? 8 : 16;
        digits.remove_prefix(2);
      } else {
        base = 8;
        digits.remove_prefix(1);
      }
    }
  }
  const std::uint64_t max = MaxForBits(bits);
  std::uint64_t n = 0;
  bool overflow = false;
  bool underscores = false;
  for (char c : digits) {
    // Underscores are dropped here and judged once at the end. With an explicit base they reach
    // DigitValue and fail.
    if (c == '_' && base0) {
      underscores = true;
      continue;
    }
    int d = DigitValue(c);
    // A bad digit returns at once, even after overflow has been seen, so a syntax error outranks a
    // range error.
    if (d >= base) return Syntax<std::uint64_t>(original);
    if (overflow) continue;
    // The comparison is rearranged to avoid wraparound: n * base + d <= max exactly when n <= (max
    // - d) / base. For "256" in 8 bits, n is 25 at the last digit and (255 - 6) / 10 is 24, so
    // overflow is set.
    if (n > (max - static_cast<std::uint64_t>(d)) / static_cast<std::uint64_t>(base)) {
      overflow = true;
      continue;
    }
    n = n * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
  }
  if (underscores && !UnderscoreOK(whole)) return Syntax<std::uint64_t>(original);
  if (overflow) return Range<std::uint64_t>(original, max);
  return Success(n);
}

// ---- floating point ----

bool EqualFold(std::string_view s, std::string_view lower_word) {
  if (s.size() != lower_word.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Only s is folded, so the word must already be lower case.
    if (Lower(s[i]) != lower_word[i]) return false;
  }
  return true;
}

// ---- Printability for Quote ----

// Code points shown escaped besides the controls: separators other than the
// ASCII blank, format characters, private use, noncharacters and the large
// unassigned stretches. Unassigned points scattered inside assigned blocks
// are not tracked; they print as themselves.
struct RuneRange {
  char32_t lo, hi;
};
constexpr RuneRange kNotPrintable[] = {
    {0x00A0, 0x00A0},   {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},
    {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},
    {0x1680, 0x1680},   {0x180E, 0x180E},   {0x2000, 0x200F},   {0x2028, 0x202F},
    {0x205F, 0x2064},   {0x2066, 0x206F},   {0x3000, 0x3000},   {0xD800, 0xF8FF},
    {0xFDD0, 0xFDEF},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
    {0x323B0, 0xE00FF}, {0xE01F0, 0x10FFFF},
};

bool IsPrint(char32_t r) {
  // C0 and C1 controls and DEL are never printable; every other ASCII character is.
  if (r < 0x20 || (r >= 0x7F && r < 0xA0)) return false;
  if (r < 0x7F) return true;
  // The mask matches the last two code points of each plane.
  if ((r & 0xFFFE) == 0xFFFE) return false;  // U+xFFFE / U+xFFFF in every plane
  // upper_bound finds the first range starting above r, so only the range before it can contain r.
  // This relies on kNotPrintable being sorted by lo and non-overlapping.
  auto it = std::upper_bound(std::begin(kNotPrintable), std::end(kNotPrintable), r,
                             [](char32_t v, const RuneRange& rr) { return v < rr.lo; });
  if (it == std::begin(kNotPrintable)) return true;
  --it;
  return r > it->hi;
}

void AppendHex(std::string& out, std::uint32_t v, int digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Emits the most significant digit first, zero-padded to the given count; for example, 0x85 with
  // 4 digits gives "0085".
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(v >> shift) & 0xF];
}

// "12.0" and "12." name the integer 12: a trailing point followed only by
// zeros is dropped before the integer is read.
std::string_view TrimZeroDecimal(std::string_view s) {
  // Only the last point is examined, so "12.0.0" becomes "12.0" and then fails to parse. "." and
  // ".0" trim to empty, which is a syntax error.
  std::size_t dot = s.rfind('.');
  if (dot == std::string_view::npos) return s;
  for (std::size_t i = dot + 1; i < s.size(); ++i) {
    if (s[i] != '0') return s;
  }
  return s.substr(0, dot);
}

}  // namespace

std::optional<bool> ParseBool(std::string_view text) {
  // Matches are exact and case-sensitive with no trimming, so " true" and "tRUE" give nullopt.
  for (std::string_view t : {"1", "t", "T", "TRUE", "true", "True"}) {
    if (text == t) return true;
  }
  for (std::string_view f : {"0", "f", "F", "FALSE", "false", "False"}) {
    if (text == f) return false;
  }
  return std::nullopt;
}

Result<std::uint64_t> ParseUint(std::string_view text, int base, int bits) {
  return ScanUint(text, base, bits, text);
}

Result<std::int64_t> ParseInt(std::string_view text, int base, int bits) {
  std::string_view digits = text;
  bool neg = false;
  // The sign is stripped here rather than in ScanUint, so ParseUint refuses a sign while ParseInt
  // accepts one in every base.
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    neg = digits[0] == '-';
    digits.remove_prefix(1);
  }
  // The magnitude is read against the unsigned width of bits and checked against the signed limits
  // below.
  Result<std::uint64_t> u = ScanUint(digits, base, bits, text);
  if (u.err.Is(ErrorKind::kSyntax) || u.err.Is(ErrorKind::kInvalidArgument)) {
    Result<std::int64_t> r;
    r.err = std::move(u.err);
    return r;
  }
  // cutoff is 2^(bits-1); for 8 bits it is 128, so positive values stop at 127 and negative ones
  // at -128.
  const std::uint64_t cutoff = std::uint64_t{1} << (bits - 1);
  if (!neg && (u.err.Is(ErrorKind::kRange) || u.value >= cutoff)) {
    return Range<std::int64_t>(text, static_cast<std::int64_t>(cutoff - 1));
  }
  if (neg && (u.err.Is(ErrorKind::kRange) || u.value > cutoff)) {
    return Range<std::int64_t>(text, static_cast<std::int64_t>(0 - cutoff));
  }
  // 0 - u.value wraps in unsigned arithmetic, so a magnitude of 2^63 with a minus sign becomes
  // INT64_MIN without signed overflow.
  return Success(neg ? static_cast<std::int64_t>(0 - u.value) : static_cast<std::int64_t>(u.value));
}

Result<double> ParseFloat(std::string_view text) {
  const std::string_view s = text;
  bool neg = false;
  std::size_t i = 0;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    neg = s[0] == '-';
    i = 1;
  }
  // Infinities take a sign; NaN does not.
  const std::string_view rest = s.substr(i);
  if (EqualFold(rest, "inf") || EqualFold(rest, "infinity")) {
    return Success(neg ? -std::numeric_limits<double>::infinity()
                       : std::numeric_limits<double>::infinity());
  }
  // Because of the i == 0 test, "+nan" goes on to the digit loop and fails as syntax.
  if (i == 0 && EqualFold(rest, "nan")) return Success(std::numeric_limits<double>::quiet_NaN());

  bool hex = false;
  // The prefix is kept out of clean because chars_format::hex takes no "0x". The i + 2 < size test
  // demands a character after the prefix, so a bare "0x" is read as decimal 0 followed by a stray
  // x.
  if (i + 2 < s.size() && s[i] == '0' && Lower(s[i + 1]) == 'x') {
    hex = true;
    i += 2;
  }
  // The mantissa goes to the number parser without underscores. Where its
  // first non-zero digit sits tells overflow from underflow later on.
  std::string clean;
  bool underscores = false, sawdot = false, sawdigits = false;
  long long int_digits = 0, frac_digits = 0;
  std::optional<long long> lead_int, lead_frac;  // index of the first non-zero digit
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '_') {
      underscores = true;
      continue;
    }
    if (c == '.') {
      if (sawdot) return Syntax<double>(text);
      sawdot = true;
      clean += c;
      continue;
    }
    // The first byte that is neither a digit, a point nor an underscore ends the mantissa. The
    // exponent check or the end-of-text check then judges it.
    if (!(hex ? IsHexDigit(c) : IsDigit(c))) break;
    sawdigits = true;
    clean += c;
    // Only the first non-zero digit of the whole mantissa is recorded, in whichever part it falls.
    const bool nonzero = c != '0' && !lead_int && !lead_frac;
    if (sawdot) {
      if (nonzero) lead_frac = frac_digits;
      ++frac_digits;
    } else {
      if (nonzero) lead_int = int_digits;
      ++int_digits;
    }
  }
  if (!sawdigits) return Syntax<double>(text);

  long long exp_value = 0;
  const char exp_char = hex ? 'p' : 'e';
  if (i < s.size() && Lower(s[i]) == exp_char) {
    clean += exp_char;
    ++i;
    bool exp_neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
      exp_neg = s[i] == '-';
      clean += s[i];
      ++i;
    }
    bool exp_digits = false;
    for (; i < s.size() && (IsDigit(s[i]) || s[i] == '_'); ++i) {
      if (s[i] == '_') {
        underscores = true;
        continue;
      }
      exp_digits = true;
      clean += s[i];
      // Growth stops past a billion, so a huge exponent cannot overflow long long. clean still
      // gets every digit, so from_chars sees the true exponent.
      if (exp_value < 1'000'000'000) exp_value = exp_value * 10 + (s[i] - '0');
    }
    if (!exp_digits) return Syntax<double>(text);
    if (exp_neg) exp_value = -exp_value;
  } else if (hex) {
    return Syntax<double>(text);  // a hexadecimal mantissa needs its binary exponent
  }
  // Anything left over, such as "1f" or "1 ", is a syntax error.
  if (i != s.size()) return Syntax<double>(text);
  if (underscores && !UnderscoreOK(text)) return Syntax<double>(text);

  double v = 0;
  const char* last = clean.data() + clean.size();
  // The sign was kept out of clean and is applied at the end, so negative underflow and "-0" keep
  // their sign.
  auto [ptr, ec] = std::from_chars(clean.data(), last, v,
                                   hex ? std::chars_format::hex : std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // Out of range is only reported far beyond either end, so the sign of the
    // leading digit's exponent decides between overflow and underflow.
    long long lead = lead_int ? int_digits - 1 - *lead_int : -(*lead_frac + 1);
    // A hex digit is four bits and the p exponent is binary, so "0x1p1024" gives 0 * 4 + 1024,
    // which is positive.
    long long magnitude = (hex ? 4 * lead : lead) + exp_value;
    if (magnitude > 0) {
      const double inf = std::numeric_limits<double>::infinity();
      return Range<double>(text, neg ? -inf : inf);
    }
    return Success(neg ? -0.0 : 0.0);
  }
  if (ec != std::errc() || ptr != last) return Syntax<double>(text);
  return Success(neg ? -v : v);
}

std::string FormatFloat(double value, FloatStyle style) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  // Laid out in a buffer on the stack: writers format tens of thousands.
  char buf[64];
  // Without a precision, to_chars gives the shortest round-tripping digits, such as "1.5e+21" or
  // "1e-07". The code below only rearranges them.
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  char out[64];  // at most a sign, 21 integer digits, a point and 17 digits
  std::size_t n = 0;
  auto put = [&](std::string_view part) {
    std::memcpy(out + n, part.data(), part.size());
    n += part.size();
  };
  if (!sci.empty() && sci[0] == '-') {
    out[n++] = '-';
    sci.remove_prefix(1);
  }
  const std::size_t e = sci.find('e');
  char digit_buf[32];
  std::size_t nd = 0;
  // The significant digits are collected without the point; "1.2345675e+06" gives "12345675".
  for (char c : sci.substr(0, e)) {
    if (c != '.') digit_buf[nd++] = c;
  }
  const std::string_view digits(digit_buf, nd);
  int exp = 0;
  // Integer from_chars accepts '-' but not '+', so a '+' is skipped.
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exp);

  // Integer-valued floats up to 1e21 print in full in the plain style: the
  // configuration files show such numbers as readers expect them, while
  // very small and very large magnitudes stay readable in exponent form.
  const int low = style == FloatStyle::kJson ? -6 : -4;
  const int high = style == FloatStyle::kGeneral ? 6 : 21;
  if (exp < low || exp >= high) {
    out[n++] = digits[0];
    if (digits.size() > 1) {
      out[n++] = '.';
      put(digits.substr(1));
    }
    out[n++] = 'e';
    out[n++] = exp < 0 ? '-' : '+';
    int a = exp < 0 ? -exp : exp;
    // Exponents below 10 get a leading zero except in kJson, which gives "1e-07" versus "1e-7".
    if (a < 10 && style != FloatStyle::kJson) out[n++] = '0';
    auto r = std::to_chars(out + n, out + sizeof out, a);
    n = static_cast<std::size_t>(r.ptr - out);
    return std::string(out, n);
  }
  if (exp < 0) {
    put("0.");
    // The result is "0." followed by -exp - 1 zeros and the digits; 1e-5 in kJson gives "0.00001".
    for (int z = 0; z < -exp - 1; ++z) out[n++] = '0';
    put(digits);
    return std::string(out, n);
  }
  const std::size_t int_len = static_cast<std::size_t>(exp) + 1;
  // Digits up to the exponent plus one go before the point. 1234567.5 has exp 6, so "12345675"
  // splits as "1234567.5", and 1e20 is one digit padded with twenty zeros.
  if (digits.size() <= int_len) {
    put(digits);
    for (std::size_t z = digits.size(); z < int_len; ++z) out[n++] = '0';
  } else {
    put(digits.substr(0, int_len));
    out[n++] = '.';
    put(digits.substr(int_len));
  }
  return std::string(out, n);
}

std::string Quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    char32_t r;
    const std::size_t width = utf8::Decode(text, i, &r);
    // Decode returns 0 for a byte that does not start well-formed UTF-8. Each such byte is escaped
    // alone, and the next byte is tried afresh.
    if (width == 0) {
      out += "\\x";
      AppendHex(out, static_cast<unsigned char>(text[i]), 2);
      i += 1;
      continue;
    }
    switch (r) {
      case '\a': out += "\\a"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\v': out += "\\v"; break;
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      default:
        if (IsPrint(r)) {
          out.append(text.substr(i, width));
        } else if (r < 0x20 || r == 0x7F) {
          out += "\\x";
          AppendHex(out, r, 2);
        } else if (r < 0x10000) {
          out += "\\u";
          AppendHex(out, r, 4);
        } else {
          out += "\\U";
          AppendHex(out, r, 8);
        }
    }
    i += width;
  }
  out += '"';
  return out;
}

namespace {

// Reads an editor integer; messages name the text as given, not the trimmed one.
Result<std::int64_t> EditorInt(std::string_view text, int bits) {
  // The zero fraction is trimmed before a base-0 read, so "0x10.0" gives 16 while "12.5" still
  // fails. Errors are rebuilt to quote the untrimmed text, and range errors keep their clamped
  // value.
  Result<std::int64_t> r = ParseInt(TrimZeroDecimal(text), 0, bits);
  if (r.err.Is(ErrorKind::kSyntax)) return Syntax<std::int64_t>(text);
  if (r.err.Is(ErrorKind::kRange)) return Range<std::int64_t>(text, r.value);
  return r;
}

}  // namespace

Result<std::int32_t> ToInt(std::string_view text) { return ToInt32(text); }

Result<std::int32_t> ToInt32(std::string_view text) {
  Result<std::int64_t> r = EditorInt(text, 32);
  Result<std::int32_t> out;
  // EditorInt with 32 bits already clamps to the int32 range, so this narrowing keeps the value,
  // clamped ones included.
  out.value = static_cast<std::int32_t>(r.value);
  out.err = std::move(r.err);
  return out;
}

Result<std::int64_t> ToInt64(std::string_view text) { return EditorInt(text, 64); }

Result<double> ToFloat64(std::string_view text) { return ParseFloat(text); }

Result<bool> ToBool(std::string_view text) {
  if (std::optional<bool> b = ParseBool(text)) return Success(*b);
  return Syntax<bool>(text);
}

}  // namespace util
