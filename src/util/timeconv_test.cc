/*
 * Tests duration parsing and formatting, the multi-layout time parser, RFC 3339 and default
 * formatting, and the civil-date conversions, mostly as tables run through one loop each.
 * Durations are nanosecond counts bounded by int64, so kI64Max and kI64Min mark the longest texts
 * that must still parse. ParseDuration, ParseAnyTime, ToDuration and ToTime return a result with
 * ok(), value and err, and the tests check the value and the exact error text. The formatting
 * tests parse their own output back, which keeps FormatDuration and ParseDuration inverse to each
 * other.
 */
#include "util/timeconv.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace util {
namespace {

using namespace std::chrono_literals;

// The largest duration, 9223372036854775807 ns, is 2562047h47m16.854775807s: 2562047 h is
// 9223369200 s, 47 min adds 2820 s and 16 s more gives 9223372036 s, with .854775807 s left over.
constexpr std::int64_t kI64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kI64Min = std::numeric_limits<std::int64_t>::min();

// A sign with no digits after it fails, but a bare "0" and repeated units are accepted. Digits
// finer than a nanosecond are cut off, not rounded, so "1.5ns" is 1ns and "1.0000000001s" is 1s.
// The micro sign and Greek mu both read as microseconds.
TEST(TimeconvParseDuration, Accepted) {
  const std::vector<std::pair<const char*, Duration>> cases = {
      {"0", 0ns},
      {"+0", 0ns},
      {"-0", 0ns},
      {"0s", 0ns},
      {"5s", 5s},
      {"-5s", -5s},
      {"+5s", 5s},
      {"2ns", 2ns},
      {"1us", 1us},
      {"1\xC2\xB5s", 1us},  // micro sign
      {"1\xCE\xBCs", 1us},  // Greek mu
      {"300ms", 300ms},
      {"1.5h", 90min},
      {"1h2m3.5s", 1h + 2min + 3500ms},
      {"2h45m", 2h + 45min},
      {"1h1h", 2h},
      {".5s", 500ms},
      {"5.s", 5s},
      {"0.000000001s", 1ns},
      {"1.0000000001s", 1s},  // finer than a nanosecond is dropped
      {"1.5ns", 1ns},
      {"9223372036854775807ns", Duration(kI64Max)},
      {"-9223372036854775808ns", Duration(kI64Min)},
      {"2562047h47m16.854775807s", Duration(kI64Max)},
      {"-2562047h47m16.854775808s", Duration(kI64Min)},
  };
  for (const auto& [text, want] : cases) {
    auto r = ParseDuration(text);
    // err is streamed so that a failing case shows the parser's own reason.
    EXPECT_TRUE(r.ok()) << text << ": " << r.err;
    EXPECT_EQ(r.value, want) << text;
  }
}

// Each refusal quotes the whole input. A number with no unit is "missing unit", a bare zero aside,
// and the unit is the whole run of characters after the number, so a space joins it as in "h ".
// Units are case-sensitive. Overflow is checked on the running total: "2562047h48m" fails because
// 48 min brings it to 9223372080 s, past the 9223372036 s the int64 nanoseconds allow.
TEST(TimeconvParseDuration, Refused) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"", R"(time: invalid duration "")"},
      {"-", R"(time: invalid duration "-")"},
      {"s", R"(time: invalid duration "s")"},
      {".s", R"(time: invalid duration ".s")"},
      {"1.2.3s", R"(time: missing unit in duration "1.2.3s")"},
      {"--1s", R"(time: invalid duration "--1s")"},
      {"1", R"(time: missing unit in duration "1")"},
      {"1.5", R"(time: missing unit in duration "1.5")"},
      {"1h30", R"(time: missing unit in duration "1h30")"},
      {"1x", R"(time: unknown unit "x" in duration "1x")"},
      {"1sec", R"(time: unknown unit "sec" in duration "1sec")"},
      {"1S", R"(time: unknown unit "S" in duration "1S")"},
      {"1h 2m", R"(time: unknown unit "h " in duration "1h 2m")"},
      // Overflow anywhere is an invalid duration.
      {"9223372036854775808ns", R"(time: invalid duration "9223372036854775808ns")"},
      {"99999999999999999999ns", R"(time: invalid duration "99999999999999999999ns")"},
      {"2562048h", R"(time: invalid duration "2562048h")"},
      {"2562047h48m", R"(time: invalid duration "2562047h48m")"},
      {"-2562047h47m16.854775809s", R"(time: invalid duration "-2562047h47m16.854775809s")"},
  };
  for (const auto& [text, want] : cases) {
    auto r = ParseDuration(text);
    EXPECT_FALSE(r.ok()) << text;
    EXPECT_EQ(r.err, want) << text;
  }
}

// Durations under a second use the largest of ns, µs (written with the micro sign) and ms that
// keeps a whole part, with trailing zeros of the fraction dropped, as in 1.5ms. From a minute up,
// every smaller unit down to seconds is written even when it is zero, as in 1m0s and 1h0m0s.
TEST(TimeconvFormatDuration, Forms) {
  const std::vector<std::pair<Duration, std::string>> cases = {
      {0ns, "0s"},
      {1ns, "1ns"},
      {999ns, "999ns"},
      {1us, "1\xC2\xB5s"},
      {1500ns, "1.5\xC2\xB5s"},
      {2ms, "2ms"},
      {1500us, "1.5ms"},
      {100ms + 1ns, "100.000001ms"},
      {1s, "1s"},
      {1500ms, "1.5s"},
      {-1500ms, "-1.5s"},
      {1min, "1m0s"},
      {-1min, "-1m0s"},
      {1h, "1h0m0s"},
      {1h + 2min + 3500ms, "1h2m3.5s"},
      {1h + 1ns, "1h0m0.000000001s"},
      {Duration(kI64Max), "2562047h47m16.854775807s"},
      {Duration(kI64Min), "-2562047h47m16.854775808s"},
  };
  // Each expected text is parsed back, so the formatter may only produce forms that ParseDuration
  // accepts and maps to the same count.
  for (const auto& [d, want] : cases) {
    EXPECT_EQ(FormatDuration(d), want) << d.count();
    auto back = ParseDuration(want);
    EXPECT_TRUE(back.ok()) << want;
    EXPECT_EQ(back.value, d) << want;
  }
}

// ToDuration takes digits without a unit as nanoseconds, cutting the fraction as "1.5" shows, and
// reads text with units as duration syntax. Empty text, a trailing space, an unknown unit, or bare
// digits after a unit all fail.
TEST(TimeconvToDuration, BareNumbersAreNanoseconds) {
  const std::vector<std::pair<const char*, Duration>> ok = {
      {"5", 5ns}, {"1500", 1500ns}, {"-3", -3ns}, {"1.5", 1ns}, {"10s", 10s}, {"3m", 3min},
      {"2\xC2\xB5s", 2us},
  };
  for (const auto& [text, want] : ok) {
    auto r = ToDuration(text);
    EXPECT_TRUE(r.ok()) << text;
    EXPECT_EQ(r.value, want) << text;
  }
  // A unit letter anywhere means the text carries its own units.
  for (const char* bad : {"", "abc", "5 ", "1x", "1h30", "5sec"}) {
    EXPECT_FALSE(ToDuration(bad).ok()) << bad;
  }
}

// One expected result of ParseAnyTime: the instant in RFC 3339 form, the offset in seconds east of
// UTC, and the zone name kept beside it.
struct TimeCase {
  const char* text;
  const char* rfc3339;
  std::int32_t offset;
  const char* zone;
};

// The table pins the zone rules. Z, +00:00, GMT, UTC and no zone at all give offset 0 and zone
// "UTC". Any other numeric offset gives an empty zone name. A named zone such as PST keeps its
// name but has offset 0, so the wall time is read as UTC. Fractions past nine digits are cut, and
// a comma may stand for the decimal point.
TEST(TimeconvParseAnyTime, EachLayout) {
  const std::vector<TimeCase> cases = {
      {"2024-03-01T10:20:30Z", "2024-03-01T10:20:30Z", 0, "UTC"},
      {"2024-03-01T10:20:30.123456789+02:00", "2024-03-01T10:20:30.123456789+02:00", 7200, ""},
      {"2024-03-01T10:20:30.1234567891Z", "2024-03-01T10:20:30.123456789Z", 0, "UTC"},  // cut at ns
      {"2024-03-01T10:20:30,5-09:30", "2024-03-01T10:20:30.5-09:30", -34200, ""},
      {"2024-03-01T10:20:30+00:00", "2024-03-01T10:20:30Z", 0, "UTC"},
      {"2024-03-01T10:20:30", "2024-03-01T10:20:30Z", 0, "UTC"},
      {"2024-03-01T10:20:30.25", "2024-03-01T10:20:30.25Z", 0, "UTC"},
      {"Fri, 01 Mar 2024 10:20:30 -0700", "2024-03-01T10:20:30-07:00", -25200, ""},
      {"Fri, 01 Mar 2024 10:20:30 PST", "2024-03-01T10:20:30Z", 0, "PST"},
      {"Fri, 01 Mar 2024 10:20:30 GMT", "2024-03-01T10:20:30Z", 0, "UTC"},
      {"Friday, 01-Mar-24 10:20:30 UTC", "2024-03-01T10:20:30Z", 0, "UTC"},
      {"Monday, 02-Jan-76 15:04:05 EST", "1976-01-02T15:04:05Z", 0, "EST"},
      {"01 Mar 24 10:20 +0100", "2024-03-01T10:20:00+01:00", 3600, ""},
      {"01 Mar 24 10:20 MST", "2024-03-01T10:20:00Z", 0, "MST"},
      {"Fri Mar  1 10:20:30 2024", "2024-03-01T10:20:30Z", 0, "UTC"},
      {"Fri Mar 12 10:20:30 2024", "2024-03-12T10:20:30Z", 0, "UTC"},
      {"Fri Mar  1 10:20:30 UTC 2024", "2024-03-01T10:20:30Z", 0, "UTC"},
      {"Fri Mar  1 10:20:30 CEST 2024", "2024-03-01T10:20:30Z", 0, "CEST"},
      {"Fri Mar 01 10:20:30 -0700 2024", "2024-03-01T10:20:30-07:00", -25200, ""},
      {"2024-03-01 10:20:30.5 +0000 UTC", "2024-03-01T10:20:30.5Z", 0, "UTC"},
      {"2006-01-02 15:04:05.999999999 -0700 MST", "2006-01-02T15:04:05.999999999-07:00", -25200,
       "MST"},
      {"2024-03-01 10:20:30 +0530", "2024-03-01T10:20:30+05:30", 19800, ""},
      {"2024-03-01 10:20:30 -07:00", "2024-03-01T10:20:30-07:00", -25200, ""},
      {"2024-03-01 10:20:30Z", "2024-03-01T10:20:30Z", 0, "UTC"},
      {"2024-03-01 10:20:30+05:30", "2024-03-01T10:20:30+05:30", 19800, ""},
      {"2024-03-01 10:20:30", "2024-03-01T10:20:30Z", 0, "UTC"},
      {"2024-03-01T10:20:30-0700", "2024-03-01T10:20:30-07:00", -25200, ""},
      {"2024-03-01 10:20:30+0530", "2024-03-01T10:20:30+05:30", 19800, ""},
      {"2024-03-01", "2024-03-01T00:00:00Z", 0, "UTC"},
      {"01 Mar 2024", "2024-03-01T00:00:00Z", 0, "UTC"},
      {"01 mar 2024", "2024-03-01T00:00:00Z", 0, "UTC"},
      // Clock-only and stamp forms have no year: year 0.
      {"3:04PM", "0000-01-01T15:04:00Z", 0, "UTC"},
      {"12:00AM", "0000-01-01T00:00:00Z", 0, "UTC"},
      {"12:30PM", "0000-01-01T12:30:00Z", 0, "UTC"},
      {"Mar  1 10:20:30", "0000-03-01T10:20:30Z", 0, "UTC"},
      {"Mar 12 10:20:30.123", "0000-03-12T10:20:30.123Z", 0, "UTC"},
      {"Mar 12 10:20:30.123456", "0000-03-12T10:20:30.123456Z", 0, "UTC"},
      {"Mar 12 10:20:30.123456789", "0000-03-12T10:20:30.123456789Z", 0, "UTC"},
      {"Feb 29 00:00:00", "0000-02-29T00:00:00Z", 0, "UTC"},  // year 0 is a leap year
  };
  for (const TimeCase& c : cases) {
    auto r = ParseAnyTime(c.text);
    // ASSERT ends the test at the first text that fails to parse, since checks on its value would
    // mean nothing.
    ASSERT_TRUE(r.ok()) << c.text << ": " << r.err;
    EXPECT_EQ(FormatRFC3339Nano(r.value), c.rfc3339) << c.text;
    EXPECT_EQ(r.value.offset, c.offset) << c.text;
    EXPECT_EQ(r.value.zone, c.zone) << c.text;
  }
}

// 1709287200 is 2024-03-01T10:00:00Z in seconds since 1970. The same instant written with +02:00
// or -05:00 must land on it, so the offset is taken off the wall time: 12:00 at +02:00 is 10:00
// UTC.
TEST(TimeconvParseAnyTime, OffsetMovesTheInstant) {
  auto utc = ParseAnyTime("2024-03-01T10:00:00Z");
  auto east = ParseAnyTime("2024-03-01T12:00:00+02:00");
  auto west = ParseAnyTime("2024-03-01T05:00:00-05:00");
  ASSERT_TRUE(utc.ok() && east.ok() && west.ok());
  EXPECT_EQ(utc.value.seconds, 1709287200);
  EXPECT_EQ(east.value.seconds, utc.value.seconds);
  EXPECT_EQ(west.value.seconds, utc.value.seconds);
  // A named zone without a number does not move it.
  auto named = ParseAnyTime("Fri, 01 Mar 2024 10:00:00 PST");
  ASSERT_TRUE(named.ok());
  EXPECT_EQ(named.value.seconds, utc.value.seconds);
}

// Every refused text gives the same message with the input appended. A date must exist in the
// calendar: 2023 and 1900 have no February 29, while 2024 and 2000 do. The year takes four digits
// and the month and day take two. Each field must be in range, and a seconds field of 60 is
// refused. Z, T, AM/PM and zone names must be upper case. Surrounding white space is not trimmed.
TEST(TimeconvParseAnyTime, Refused) {
  for (const char* bad : {
           "", "now", "2024-02-30", "2023-02-29", "1900-02-29", "2024-13-01", "2024-00-10",
           "2024-01-00", "2024-01-32", "2024-04-31", "2024-1-01", "24-01-01",
           "2024-01-01T24:00:00", "2024-01-01T10:60:00", "2024-01-01T10:00:60",
           "2024-01-01T10:00:00+24:00", "2024-01-01T10:00:00+02:60", "2024-01-01T10:00:00z",
           "2024-01-01t10:00:00Z", "2024-01-01T10:00:00 ", " 2024-01-01", "2024-01-01T10:00",
           "2024-01-01T10:00:00.", "13:04PM", "0:04PM", "3:04pm", "Foo, 01 Mar 2024 10:20:30 PST",
           "Fri, 01 Mar 2024 10:20:30 pst", "Fri, 01 Mar 2024 10:20:30 ABCDEF",
           "Feb 30 10:00:00", "2024-03-01 10:20:30 Z", "2024-03-01 10:20:30 -07",
       }) {
    auto r = ParseAnyTime(bad);
    // The value is printed only to show what a wrongly accepted text turned into.
    EXPECT_FALSE(r.ok()) << bad << " -> " << FormatRFC3339Nano(r.value);
    EXPECT_EQ(r.err, std::string("unable to parse date: ") + bad);
  }
  // The leap days of 2024 and 2000 must still parse, so the refusals above come from the calendar
  // and not from February 29 as such.
  EXPECT_TRUE(ParseAnyTime("2024-02-29").ok());
  EXPECT_TRUE(ParseAnyTime("2000-02-29").ok());
}

// A default Time is 0001-01-01T00:00:00Z, -62135596800 seconds from 1970, not the epoch, and
// IsZero tests for that value. A failed ToTime returns it.
TEST(TimeconvFormat, ZeroTime) {
  const Time zero;
  EXPECT_TRUE(zero.IsZero());
  EXPECT_EQ(zero.seconds, -62135596800);
  EXPECT_EQ(FormatRFC3339Nano(zero), "0001-01-01T00:00:00Z");
  EXPECT_EQ(FormatDefault(zero), "0001-01-01 00:00:00 +0000 UTC");
  auto bad = ToTime("not a time");
  EXPECT_FALSE(bad.ok());
  EXPECT_TRUE(bad.value.IsZero());
}

// The default form is date, time, offset as ±hhmm, then zone name. A time with only a numeric
// offset repeats the offset where the name goes. Fraction digits lose their trailing zeros, so
// .100 becomes .1.
TEST(TimeconvFormat, DefaultForm) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"2024-03-01T10:00:00Z", "2024-03-01 10:00:00 +0000 UTC"},
      {"2024-03-01T10:00:00+02:00", "2024-03-01 10:00:00 +0200 +0200"},
      {"2024-03-01T10:00:00-09:30", "2024-03-01 10:00:00 -0930 -0930"},
      {"2006-01-02 15:04:05.999999999 -0700 MST", "2006-01-02 15:04:05.999999999 -0700 MST"},
      {"2024-03-01T10:00:00.100Z", "2024-03-01 10:00:00.1 +0000 UTC"},
      {"Fri, 01 Mar 2024 10:00:00 PST", "2024-03-01 10:00:00 +0000 PST"},
  };
  for (const auto& [text, want] : cases) {
    auto r = ParseAnyTime(text);
    ASSERT_TRUE(r.ok()) << text;
    EXPECT_EQ(FormatDefault(r.value), want) << text;
  }
}

// seconds counts from 1970-01-01 UTC in the Gregorian calendar carried back to year 0, which is
// -62167219200. The final block checks that FromCivil reads the fields as wall time at the given
// offset: 01:30 on 2024-01-01 at +02:00 is 23:30 on 2023-12-31 UTC. ToCivil gives back the wall
// time in that offset, not in UTC.
TEST(TimeconvCivil, KnownInstants) {
  const std::vector<std::pair<CivilTime, std::int64_t>> cases = {
      {{1970, 1, 1, 0, 0, 0, 0}, 0},
      {{1969, 12, 31, 23, 59, 59, 0}, -1},
      {{2000, 3, 1, 0, 0, 0, 0}, 951868800},
      {{0, 1, 1, 0, 0, 0, 0}, -62167219200},
      {{1, 1, 1, 0, 0, 0, 0}, -62135596800},
      {{9999, 12, 31, 23, 59, 59, 0}, 253402300799},
  };
  for (const auto& [civil, seconds] : cases) {
    Time t = FromCivil(civil, 0, "UTC");
    EXPECT_EQ(t.seconds, seconds) << civil.year;
    EXPECT_EQ(ToCivil(t), civil) << civil.year;
  }
  // The wall clock follows the offset, across a day and a year boundary.
  Time t = FromCivil({2024, 1, 1, 1, 30, 0, 0}, 7200, "");
  EXPECT_EQ(t.seconds, FromCivil({2023, 12, 31, 23, 30, 0, 0}, 0, "UTC").seconds);
  EXPECT_EQ(ToCivil(t), (CivilTime{2024, 1, 1, 1, 30, 0, 0}));
}

// Walks every day of the years 0 to 9999, 3652425 days in all, at noon. It checks that consecutive
// days are exactly 86400 seconds apart and that ToCivil inverts FromCivil. ASSERT stops at the
// first wrong day instead of reporting millions of failures.
TEST(TimeconvCivil, EveryDayOfYearsZeroTo9999) {
  std::int64_t expected = FromCivil({0, 1, 1, 0, 0, 0, 0}, 0, "UTC").seconds;
  for (std::int64_t y = 0; y <= 9999; ++y) {
    // Gregorian leap rule: years 0, 400 and 2000 are leap years, and 100 and 1900 are not.
    const bool leap = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
    const int days[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int m = 1; m <= 12; ++m) {
      for (int d = 1; d <= days[m - 1]; ++d) {
        const CivilTime c{y, m, d, 12, 0, 0, 0};
        Time t = FromCivil(c, 0, "UTC");
        ASSERT_EQ(t.seconds, expected + 12 * 3600) << y << "-" << m << "-" << d;
        ASSERT_EQ(ToCivil(t), c) << y << "-" << m << "-" << d;
        expected += 86400;
      }
    }
  }
}

}  // namespace
}  // namespace util
