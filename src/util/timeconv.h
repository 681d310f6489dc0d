// Durations and points in time as text: reading the forms users write in
// configuration values, and writing them back in one canonical form.
// Civil dates are computed with our own proleptic Gregorian arithmetic, so
// neither the C library's time zone database nor the locale is involved.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/textconv.h"

namespace util {

// A signed count of nanoseconds (64 bits on every target).
using Duration = std::chrono::nanoseconds;

// "300ms", "-1.5h", "2h45m", "1µs" (U+00B5 or U+03BC), "0". Each number may
// carry a fraction; a unit is required after every number except a lone "0".
// Errors: `time: invalid duration "x"`, `time: unknown unit "u" in duration
// "x"`, `time: missing unit in duration "x"`; overflow is an invalid duration.
Result<Duration> ParseDuration(std::string_view text);

// "1h2m3.5s", "1.5s", "2ms", "1µs", "0s", "-1m0s".
std::string FormatDuration(Duration d);

// An instant with the zone it was written in.
struct Time {
  static constexpr std::int64_t kZeroSeconds = -62135596800;  // 0001-01-01T00:00:00Z

  std::int64_t seconds = kZeroSeconds;  // since 1970-01-01T00:00:00Z
  std::int32_t nanos = 0;               // 0..999999999
  std::int32_t offset = 0;              // seconds east of UTC
  std::string zone = "UTC";             // "UTC", an abbreviation, or empty

  // Midnight UTC, 1 January of year 1: what a time that did not convert is.
  bool IsZero() const { return seconds == kZeroSeconds && nanos == 0; }
  friend bool operator==(const Time&, const Time&) = default;
};

// The wall-clock reading of a Time in its own offset.
struct CivilTime {
  std::int64_t year = 1;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int nanos = 0;
  friend bool operator==(const CivilTime&, const CivilTime&) = default;
};

CivilTime ToCivil(const Time& t);
// Fields must be in range; `offset` is seconds east of UTC.
Time FromCivil(const CivilTime& c, std::int32_t offset, std::string zone);

// Tries the common layouts in turn: RFC 3339 (with or without a fraction),
// the e-mail and Usenet forms with numeric or named zones, the C library and
// Unix date forms, "YYYY-MM-DD[ hh:mm:ss[ zone]]", "02 Jan 2006", "3:04PM"
// and the "Jan _2 15:04:05" stamps. A fraction may follow the seconds of any
// layout. Without a numeric offset the time is UTC; a named zone other than
// UTC/GMT keeps its name with offset 0. Forms without a year give year 0.
// Error: `unable to parse date: <text>`.
Result<Time> ParseAnyTime(std::string_view text);

// "2006-01-02T15:04:05.999999999Z07:00": the fraction without trailing zeros
// (none at all when zero), "Z" for a zero offset.
std::string FormatRFC3339Nano(const Time& t);

// "2006-01-02 15:04:05.999999999 -0700 MST"; without a zone name the numeric
// offset stands in its place ("+0200 +0200").
std::string FormatDefault(const Time& t);

// The editor's typed conversions. A text with none of the unit letters
// n, s, u, µ, m, h counts as nanoseconds ("1500" is 1.5µs).
Result<Duration> ToDuration(std::string_view text);
Result<Time> ToTime(std::string_view text);

}  // namespace util
