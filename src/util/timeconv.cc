/*
 * Converts durations and instants to and from text. A duration is read as a series of
 * number-and-unit pairs, summed in unsigned 64-bit nanoseconds with an overflow check at each
 * step, and written back using the largest unit that fits. An instant is read by trying a fixed
 * list of layouts in order. For each layout, Apply drives a fresh Scanner over the value to fill a
 * Fields record, and the first layout that consumes the whole text and gives a valid day is turned
 * into a Time through FromCivil. Civil dates map to and from day counts since 1970 using floor
 * division, and the formatters read the wall clock back through ToCivil in the instant's own
 * offset.
 */
#include "util/timeconv.h"

#include <array>
#include <limits>
#include <optional>

#include "util/ascii.h"

namespace util {
namespace {

// Magnitudes up to this bound are accepted while summing, so a negative total can reach INT64_MIN;
// positive results are later capped one below it.
constexpr std::uint64_t kMaxMagnitude = std::uint64_t{1} << 63;  // |INT64_MIN|

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Builds a Result carrying only a syntax error, with its value left default-constructed.
template <typename T>
Result<T> Fail(std::string error) {
  Result<T> r;
  r.err = Error(std::move(error), ErrorKind::kSyntax);
  return r;
}

// ---- durations ----

struct Unit {
  std::string_view name;
  std::uint64_t nanos;
};
// Unit names are compared byte for byte against the whole run of letters after a number, so "ms"
// never matches "m" followed by "s".
constexpr std::array<Unit, 8> kUnits{{
    {"ns", 1},
    {"us", 1'000},
    {"\xC2\xB5s", 1'000},  // U+00B5 micro sign
    {"\xCE\xBCs", 1'000},  // U+03BC Greek small letter mu
    {"ms", 1'000'000},
    {"s", 1'000'000'000},
    {"m", 60'000'000'000},
    {"h", 3'600'000'000'000},
}};

// "int[.frac]" of u / 10^prec, the fraction without trailing zeros.
std::string FixedPoint(std::uint64_t u, int prec) {
  // Worked example: u=1500, prec=3 gives scale 1000, integer part "1" and remainder 500. The
  // remainder becomes "500", is trimmed to "5" and the result is "1.5".
  std::uint64_t scale = 1;
  for (int i = 0; i < prec; ++i) scale *= 10;
  std::string out = std::to_string(u / scale);
  std::uint64_t frac = u % scale;
  if (frac != 0) {
    std::string digits(static_cast<std::size_t>(prec), '0');
    // Digits are filled from the right so that leading zeros of the fraction survive; for example,
    // remainder 5 with prec 3 gives "005".
    for (int i = prec - 1; i >= 0; --i, frac /= 10) digits[static_cast<std::size_t>(i)] = static_cast<char>('0' + frac % 10);
    // find_last_not_of never returns npos here because frac is non-zero.
    digits.erase(digits.find_last_not_of('0') + 1);
    out += '.';
    out += digits;
  }
  return out;
}

// ---- civil calendar ----

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  // Rounds toward negative infinity, unlike the built-in division. FloorDiv(-1, 86400) is -1,
  // whereas -1 / 86400 is 0.
  std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The % checks also hold for negative years, since any multiple of 4 gives remainder 0 regardless
// of sign; for example, year -4 is leap.
bool IsLeap(std::int64_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

// month must be 1..12, because it indexes kDays directly.
int DaysIn(int month, std::int64_t year) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date; eras of 400 years
// keep the arithmetic exact for negative years as well.
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  // Counts the year from March, so February's leap day falls at the end of the counted year.
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = FloorDiv(y, 400);
  const std::int64_t yoe = y - era * 400;                                   // [0, 399]
  // Day of the year counted from 1 March; the (153*mp+2)/5 term gives the cumulative days of the
  // 30/31-day months from March onward.
  const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;  // [0, 365]
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;          // [0, 146096]
  // Worked example for 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe 135080. Then
  // 4*146097 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

// Exact inverse of DaysFromCivil. Worked example for z=0: doe 135080, yoe 369, doy 306, mp 10,
// giving day 1, month 1 and year 1970.
void CivilFromDays(std::int64_t z, std::int64_t& y, int& m, int& d) {
  z += 719468;
  const std::int64_t era = FloorDiv(z, 146097);
  const std::int64_t doe = z - era * 146097;
  // Removes the leap days accumulated within the era so that a plain division by 365 yields the
  // year of the era.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = yoe + era * 400 + (m <= 2 ? 1 : 0);
}

// ---- layouts ----

constexpr std::array<std::string_view, 12> kMonths{"January", "February", "March",     "April",
                                                    "May",     "June",     "July",      "August",
                                                    "September", "October", "November", "December"};
constexpr std::array<std::string_view, 7> kWeekdays{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                     "Thursday", "Friday", "Saturday"};

using ascii::Lower;

// Case-insensitive prefix test, using ascii::Lower on both sides.
bool StartsWithFold(std::string_view s, std::string_view word) {
  if (s.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (Lower(s[i]) != Lower(word[i])) return false;
  }
  return true;
}

// Layout notation (ours): a '%' and a letter stand for a field, a blank
// matches a run of blanks, any other character matches itself.
//   %Y 4-digit year     %y 2-digit year (69..99 -> 19xx, else 20xx)
//   %m 2-digit month    %b month abbreviation
//   %d 2-digit day      %e day of 1 or 2 digits, possibly blank-padded
//   %a weekday abbr.    %A weekday name (checked for form, not against the date)
//   %H hour 0-23        %I hour 1-12 with %p AM/PM
//   %M 2-digit minute   %S 2-digit second, optionally followed by a fraction
//   %f optional fraction; %l %u %n exactly 3, 6, 9 fraction digits
//   %z -0700   %o -07:00   %q Z or -0700   %Q Z or -07:00   %Z zone abbreviation
struct Fields {
  std::int64_t year = 0;
  int month = 1, day = 1, hour = 0, minute = 0, second = 0, nanos = 0;
  bool pm = false, am = false;
  std::optional<int> offset;
  std::string zone;
};

// Consumes the value from the front. Digits, OneOrTwo, Name, Literal, Fraction and ZoneName
// advance only on success, while Offset may have consumed its sign when it fails.
class Scanner {
 public:
  explicit Scanner(std::string_view value) : v_(value) {}

  // All-or-nothing: exactly n digits must be present, or nothing is consumed and out is left
  // untouched.
  bool Digits(std::size_t n, int& out) {
    if (v_.size() < n) return false;
    int x = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (!IsDigit(v_[i])) return false;
      x = x * 10 + (v_[i] - '0');
    }
    v_.remove_prefix(n);
    out = x;
    return true;
  }
  // One digit, and a second one when present.
  bool OneOrTwo(int& out) {
    if (v_.empty() || !IsDigit(v_[0])) return false;
    return Digits(v_.size() >= 2 && IsDigit(v_[1]) ? 2 : 1, out);
  }
  // One of the names, by its full spelling or (abbr) its first three letters.
  template <std::size_t N>
  bool Name(const std::array<std::string_view, N>& names, bool abbr, int& index) {
    for (std::size_t i = 0; i < N; ++i) {
      std::string_view want = abbr ? names[i].substr(0, 3) : names[i];
      if (StartsWithFold(v_, want)) {
        v_.remove_prefix(want.size());
        index = static_cast<int>(i);
        return true;
      }
    }
    return false;
  }
  bool Literal(std::string_view lit) {
    if (v_.substr(0, lit.size()) != lit) return false;
    v_.remove_prefix(lit.size());
    return true;
  }
  // Requires at least one blank and then swallows the whole run.
  bool Blanks() {
    if (v_.empty() || v_[0] != ' ') return false;
    while (!v_.empty() && v_[0] == ' ') v_.remove_prefix(1);
    return true;
  }
  // A '.' or ',' and digits; `exact` digits when non-zero, else any number.
  bool Fraction(std::size_t exact, int& nanos) {
    // Requires the separator to be followed by at least one digit, so a bare "." is not a
    // fraction.
    if (v_.size() < 2 || (v_[0] != '.' && v_[0] != ',') || !IsDigit(v_[1])) return false;
    std::size_t n = 1;
    while (n < v_.size() && IsDigit(v_[n])) ++n;
    if (exact != 0 && n - 1 != exact) return false;
    int x = 0;
    // Keeps the first nine digits and pads shorter runs with zeros: ".5" gives 500000000, and
    // ".1234567891" gives 123456789.
    for (std::size_t i = 1; i < 10; ++i) x = x * 10 + (i < n ? v_[i] - '0' : 0);  // beyond 9 digits: cut
    nanos = x;
    v_.remove_prefix(n);
    return true;
  }
  bool HasFractionStart() const { return v_.size() >= 2 && (v_[0] == '.' || v_[0] == ',') && IsDigit(v_[1]); }
  // [+-]hh[:]mm
  bool Offset(bool colon, std::optional<int>& offset) {
    // Both hh and mm are range-checked; "-0730" gives -27000 seconds.
    if (v_.empty() || (v_[0] != '+' && v_[0] != '-')) return false;
    const int sign = v_[0] == '-' ? -1 : 1;
    v_.remove_prefix(1);
    int hh = 0, mm = 0;
    if (!Digits(2, hh)) return false;
    if (colon && !Literal(":")) return false;
    if (!Digits(2, mm)) return false;
    if (hh > 23 || mm > 59) return false;
    offset = sign * (hh * 3600 + mm * 60);
    return true;
  }
  // "UTC", or three to five capital letters.
  bool ZoneName(std::string& zone) {
    std::size_t n = 0;
    while (n < v_.size() && n < 6 && v_[n] >= 'A' && v_[n] <= 'Z') ++n;
    if (n < 3 || n > 5) return false;
    zone = std::string(v_.substr(0, n));
    v_.remove_prefix(n);
    return true;
  }
  bool Empty() const { return v_.empty(); }
  char Peek() const { return v_.empty() ? '\0' : v_[0]; }

 private:
  std::string_view v_;
};

// Tells %S whether the layout itself continues with a fraction token, so that the explicit token
// receives the digits.
bool IsFractionToken(std::string_view layout, std::size_t i) {
  return i + 1 < layout.size() && layout[i] == '%' &&
         (layout[i + 1] == 'f' || layout[i + 1] == 'l' || layout[i + 1] == 'u' ||
          layout[i + 1] == 'n');
}

// Returns true only when every layout item matched, the value is fully consumed and the day exists
// in that month and year. On false, f may be partly written.
bool Apply(std::string_view layout, std::string_view value, Fields& f) {
  Scanner in(value);
  int n = 0;
  for (std::size_t i = 0; i < layout.size();) {
    const char c = layout[i];
    // A run of layout blanks is one item and matches one or more value blanks.
    if (c == ' ') {
      while (i < layout.size() && layout[i] == ' ') ++i;
      if (!in.Blanks()) return false;
      continue;
    }
    if (c != '%') {
      if (!in.Literal(layout.substr(i, 1))) return false;
      ++i;
      continue;
    }
    const char tok = layout[i + 1];
    i += 2;
    bool ok = true;
    switch (tok) {
      case 'Y': ok = in.Digits(4, n); f.year = n; break;
      // Pivot year: 68 becomes 2068, and 69 becomes 1969.
      case 'y': ok = in.Digits(2, n); f.year = n >= 69 ? 1900 + n : 2000 + n; break;
      case 'm': ok = in.Digits(2, f.month) && f.month >= 1 && f.month <= 12; break;
      // Name returns a 0-based index; January is 0.
      case 'b': ok = in.Name(kMonths, true, n); f.month = n + 1; break;
      case 'd': ok = in.Digits(2, f.day); break;
      case 'e':
        // Allows padding blanks where %e is not preceded by a layout blank.
        if (in.Peek() == ' ') in.Blanks();
        ok = in.OneOrTwo(f.day);
        break;
      // The weekday is consumed but not compared with the date.
      case 'a': ok = in.Name(kWeekdays, true, n); break;
      case 'A': ok = in.Name(kWeekdays, false, n); break;
      case 'H': ok = in.OneOrTwo(f.hour) && f.hour <= 23; break;
      case 'I': ok = in.OneOrTwo(f.hour) && f.hour >= 1 && f.hour <= 12; break;
      case 'p':
        if (in.Literal("PM")) {
          f.pm = true;
        } else {
          ok = in.Literal("AM");
          f.am = true;
        }
        break;
      case 'M': ok = in.Digits(2, f.minute) && f.minute <= 59; break;
      case 'S':
        ok = in.Digits(2, f.second) && f.second <= 59;
        // A fraction after the seconds is read even where the layout has none.
        if (ok && !IsFractionToken(layout, i) && in.HasFractionStart()) ok = in.Fraction(0, f.nanos);
        break;
      case 'f':
        // %f is optional: with no fraction present, the token matches nothing and nanos stays 0.
        if (in.HasFractionStart()) ok = in.Fraction(0, f.nanos);
        break;
      case 'l': ok = in.Fraction(3, f.nanos); break;
      case 'u': ok = in.Fraction(6, f.nanos); break;
      case 'n': ok = in.Fraction(9, f.nanos); break;
      case 'z': ok = in.Offset(false, f.offset); break;
      case 'o': ok = in.Offset(true, f.offset); break;
      case 'q':
      case 'Q':
        // %q and %Q differ only in whether the numeric form needs a colon; "Z" means offset 0 for
        // both.
        if (in.Literal("Z")) {
          f.offset = 0;
        } else {
          ok = in.Offset(tok == 'Q', f.offset);
        }
        break;
      case 'Z': ok = in.ZoneName(f.zone); break;
      default: ok = false;
    }
    if (!ok) return false;
  }
  // Trailing input makes the layout fail, which lets a later, longer layout match instead.
  if (!in.Empty()) return false;
  // 12 PM stays 12, 1 PM becomes 13, and 12 AM becomes 0.
  if (f.pm && f.hour < 12) f.hour += 12;
  if (f.am && f.hour == 12) f.hour = 0;
  return f.day >= 1 && f.day <= DaysIn(f.month, f.year);
}

// Tried in order and the first full match wins. A layout with a zone comes before the same layout
// without one, but the latter matches only when nothing follows the seconds.
constexpr std::string_view kLayouts[] = {
    "%Y-%m-%dT%H:%M:%S%Q",          // RFC 3339
    "%Y-%m-%dT%H:%M:%S",            //
    "%a, %d %b %Y %H:%M:%S %z",     // RFC 1123, numeric zone
    "%a, %d %b %Y %H:%M:%S %Z",     // RFC 1123
    "%A, %d-%b-%y %H:%M:%S %Z",     // RFC 850
    "%d %b %y %H:%M %z",            // RFC 822, numeric zone
    "%d %b %y %H:%M %Z",            // RFC 822
    "%a %b %e %H:%M:%S %Y",         // ANSI C
    "%a %b %e %H:%M:%S %Z %Y",      // Unix date
    "%a %b %d %H:%M:%S %z %Y",      // with numeric zone before the year
    "%Y-%m-%d %H:%M:%S%f %z %Z",    //
    "%Y-%m-%d %H:%M:%S %o",         //
    "%Y-%m-%d %H:%M:%S %z",         //
    "%Y-%m-%d %H:%M:%S%Q",          //
    "%Y-%m-%d %H:%M:%S",            //
    "%Y-%m-%dT%H:%M:%S%z",          //
    "%Y-%m-%d %H:%M:%S%q",          //
    "%Y-%m-%d",                     // ISO date
    "%d %b %Y",                     //
    "%I:%M%p",                      // clock only
    "%b %e %H:%M:%S",               // stamps
    "%b %e %H:%M:%S%l",             //
    "%b %e %H:%M:%S%u",             //
    "%b %e %H:%M:%S%n",             //
};

bool IsUtcName(std::string_view zone) { return zone == "UTC" || zone == "GMT"; }

// The sign goes before the zero padding, and width counts digits only: -5 with width 4 gives
// "-0005".
void AppendPadded(std::string& out, std::int64_t v, int width) {
  std::string digits = std::to_string(v < 0 ? -v : v);
  if (v < 0) out += '-';
  if (static_cast<int>(digits.size()) < width) out.append(static_cast<std::size_t>(width) - digits.size(), '0');
  out += digits;
}

// offset is in seconds and is truncated to whole minutes; -25200 gives "-0700", or "-07:00" with
// colon.
void AppendOffset(std::string& out, std::int32_t offset, bool colon) {
  const std::int32_t minutes = offset / 60;
  out += minutes < 0 ? '-' : '+';
  const std::int32_t a = minutes < 0 ? -minutes : minutes;
  AppendPadded(out, a / 60, 2);
  if (colon) out += ':';
  AppendPadded(out, a % 60, 2);
}

// "2006-01-02", the separator, "15:04:05" and the trimmed fraction.
std::string DateTimeText(const Time& t, char sep) {
  // Uses the wall clock in t's own offset, not UTC.
  const CivilTime c = ToCivil(t);
  std::string out;
  AppendPadded(out, c.year, 4);
  out += '-';
  AppendPadded(out, c.month, 2);
  out += '-';
  AppendPadded(out, c.day, 2);
  out += sep;
  AppendPadded(out, c.hour, 2);
  out += ':';
  AppendPadded(out, c.minute, 2);
  out += ':';
  AppendPadded(out, c.second, 2);
  if (c.nanos != 0) {
    std::string frac = FixedPoint(static_cast<std::uint64_t>(c.nanos), 9);
    // nanos is below 10^9, so FixedPoint returns "0.xxx"; dropping the first character leaves
    // ".xxx".
    out += frac.substr(1);  // drop the leading "0"
  }
  return out;
}

}  // namespace

Result<Duration> ParseDuration(std::string_view text) {
  // Every error message quotes the full input text, not just the failing piece.
  const auto invalid = [&] { return Fail<Duration>("time: invalid duration " + Quote(text)); };
  std::string_view s = text;
  bool neg = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  // Only a lone zero, optionally signed, may omit its unit; "00" still needs one.
  if (s == "0") return Result<Duration>{};
  if (s.empty()) return invalid();
  std::uint64_t total = 0;
  while (!s.empty()) {
    if (!(s[0] == '.' || IsDigit(s[0]))) return invalid();
    std::uint64_t whole = 0;
    bool pre = false;
    while (!s.empty() && IsDigit(s[0])) {
      // Checked before multiplying, so whole*10 stays within kMaxMagnitude and adding a digit
      // cannot wrap 64 bits.
      if (whole > kMaxMagnitude / 10) return invalid();
      whole = whole * 10 + static_cast<std::uint64_t>(s[0] - '0');
      if (whole > kMaxMagnitude) return invalid();
      pre = true;
      s.remove_prefix(1);
    }
    // Fraction digits count until they would overflow; later ones are ignored.
    std::uint64_t frac = 0;
    double scale = 1;
    bool post = false;
    if (!s.empty() && s[0] == '.') {
      s.remove_prefix(1);
      bool full = false;
      while (!s.empty() && IsDigit(s[0])) {
        post = true;
        if (!full) {
          // Stops accepting digits once another one could overflow. scale counts only the accepted
          // digits, so frac/scale keeps the intended value.
          if (frac > (kMaxMagnitude - 1) / 10) {
            full = true;
          } else {
            frac = frac * 10 + static_cast<std::uint64_t>(s[0] - '0');
            scale *= 10;
          }
        }
        s.remove_prefix(1);
      }
    }
    // Rejects a lone "." with no digits on either side; ".5s" and "5.s" are both accepted.
    if (!pre && !post) return invalid();
    std::size_t n = 0;
    while (n < s.size() && s[n] != '.' && !IsDigit(s[n])) ++n;
    if (n == 0) return Fail<Duration>("time: missing unit in duration " + Quote(text));
    const std::string_view unit_text = s.substr(0, n);
    s.remove_prefix(n);
    std::uint64_t unit = 0;
    for (const Unit& u : kUnits) {
      if (u.name == unit_text) unit = u.nanos;
    }
    if (unit == 0) {
      return Fail<Duration>("time: unknown unit " + Quote(unit_text) + " in duration " + Quote(text));
    }
    if (whole > kMaxMagnitude / unit) return invalid();
    std::uint64_t v = whole * unit;
    if (frac > 0) {
      // Example "1.5h": frac 5 and scale 10 add 5 * 3.6e12/10 = 1.8e12 to 3.6e12, giving 5.4e12.
      // Any sub-nanosecond remainder is truncated.
      v += static_cast<std::uint64_t>(static_cast<double>(frac) * (static_cast<double>(unit) / scale));
      if (v > kMaxMagnitude) return invalid();
    }
    total += v;
    if (total > kMaxMagnitude) return invalid();
  }
  Result<Duration> r;
  if (neg) {
    // Negating in unsigned arithmetic lets a total of exactly 2^63 become INT64_MIN.
    r.value = Duration(static_cast<std::int64_t>(0 - total));
  } else {
    if (total > kMaxMagnitude - 1) return invalid();
    r.value = Duration(static_cast<std::int64_t>(total));
  }
  return r;
}

std::string FormatDuration(Duration d) {
  const std::int64_t n = d.count();
  // Negates in unsigned arithmetic, so INT64_MIN gets its true magnitude.
  const std::uint64_t u = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  std::string out = n < 0 ? "-" : "";
  if (u == 0) return "0s";
  if (u < 1'000) return out + std::to_string(u) + "ns";
  // Below one millisecond the value is shown in microseconds using the U+00B5 spelling; 1500 gives
  // "1.5µs".
  if (u < 1'000'000) return out + FixedPoint(u, 3) + "\xC2\xB5s";
  if (u < 1'000'000'000) return out + FixedPoint(u, 6) + "ms";
  std::uint64_t secs = u / 1'000'000'000;
  // Example: 3723.5 s gives secs 3723 and tail "3.5s". Then mins 62 adds "2m", and hours 1 adds
  // "1h", giving "1h2m3.5s".
  std::string tail = FixedPoint(secs % 60 * 1'000'000'000 + u % 1'000'000'000, 9) + "s";
  std::uint64_t mins = secs / 60;
  // Minutes appear even when zero once hours exist, as in "1h0m0s".
  if (mins > 0) {
    tail = std::to_string(mins % 60) + "m" + tail;
    std::uint64_t hours = mins / 60;
    if (hours > 0) tail = std::to_string(hours) + "h" + tail;
  }
  return out + tail;
}

CivilTime ToCivil(const Time& t) {
  // Split first, then shift by the offset, so no sum can overflow.
  std::int64_t days = FloorDiv(t.seconds, 86400);
  // sod may fall outside 0..86399 after the offset is added. The two lines below move whole days
  // into days; seconds -1 with offset 0 gives 1969-12-31 23:59:59.
  std::int64_t sod = t.seconds - days * 86400 + t.offset;
  days += FloorDiv(sod, 86400);
  sod -= FloorDiv(sod, 86400) * 86400;
  CivilTime c;
  CivilFromDays(days, c.year, c.month, c.day);
  c.hour = static_cast<int>(sod / 3600);
  c.minute = static_cast<int>(sod / 60 % 60);
  c.second = static_cast<int>(sod % 60);
  c.nanos = t.nanos;
  return c;
}

Time FromCivil(const CivilTime& c, std::int32_t offset, std::string zone) {
  Time t;
  // The offset is subtracted because wall time east of UTC is ahead of the instant.
  t.seconds = DaysFromCivil(c.year, c.month, c.day) * 86400 + c.hour * 3600 + c.minute * 60 +
              c.second - offset;
  t.nanos = c.nanos;
  t.offset = offset;
  t.zone = std::move(zone);
  return t;
}

Result<Time> ParseAnyTime(std::string_view text) {
  for (std::string_view layout : kLayouts) {
    // Each attempt starts from fresh Fields, so nothing left by a failed layout carries over.
    Fields f;
    if (!Apply(layout, text, f)) continue;
    // A numeric offset decides the instant; a zone name alone keeps offset 0.
    std::int32_t offset = f.offset.value_or(0);
    std::string zone = f.zone;
    // A name of UTC or GMT, or no name, becomes "UTC" only at offset 0. With a non-zero offset the
    // name becomes empty, so FormatDefault repeats the numeric offset in its place.
    if (IsUtcName(zone) || zone.empty()) zone = offset == 0 ? "UTC" : "";
    Result<Time> r;
    r.value = FromCivil(CivilTime{f.year, f.month, f.day, f.hour, f.minute, f.second, f.nanos},
                        offset, std::move(zone));
    return r;
  }
  return Fail<Time>("unable to parse date: " + std::string(text));
}

std::string FormatRFC3339Nano(const Time& t) {
  std::string out = DateTimeText(t, 'T');
  // Only offset 0 prints as "Z"; any other offset gets a colon form such as "+02:00".
  if (t.offset == 0) {
    out += 'Z';
  } else {
    AppendOffset(out, t.offset, true);
  }
  return out;
}

std::string FormatDefault(const Time& t) {
  std::string out = DateTimeText(t, ' ');
  out += ' ';
  AppendOffset(out, t.offset, false);
  out += ' ';
  if (t.zone.empty()) {
    // No name means the numeric offset is written twice, as in "+0200 +0200".
    AppendOffset(out, t.offset, false);
  } else {
    out += t.zone;
  }
  return out;
}

Result<Duration> ToDuration(std::string_view text) {
  // Any unit letter means the text names its units; a bare number is nanoseconds.
  if (text.find_first_of("nsumh") != std::string_view::npos ||
      text.find("\xC2\xB5") != std::string_view::npos) {
    return ParseDuration(text);
  }
  // Appending "ns" reuses all of ParseDuration's rules; "1500" gives 1500 ns. A bare fraction is
  // truncated, so "1.5" gives 1 ns.
  return ParseDuration(std::string(text) + "ns");
}

// Same layouts and errors as ParseAnyTime.
Result<Time> ToTime(std::string_view text) { return ParseAnyTime(text); }

}  // namespace util
