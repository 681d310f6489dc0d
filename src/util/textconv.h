// Text to value conversions and back, with failures as values: the option
// parser, the configuration store and the editor's typed set all read user
// text through these, so they accept and refuse exactly the same forms.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/error.h"

namespace util {

// The conversions below return a Result: the value, or why not (e.g.
// `parsing "abc": invalid syntax`). The error's kind is kSyntax when the text
// is not of the accepted form, kRange when it is well formed but the value
// does not fit, kInvalidArgument for a bad base or bit size from the caller;
// callers that word their own complaint (the option parser says "parse
// error" / "value out of range") branch on it instead of matching the text.
// On a range error `value` holds the nearest representable value (the
// clamped integer, or +-infinity for floats); on any other failure it is the
// type's zero value.

// "1", "t", "T", "TRUE", "true", "True" and the matching false spellings.
std::optional<bool> ParseBool(std::string_view text);

// base 0 reads an optional prefix (0x, 0o, 0b, or a leading 0 for octal)
// and allows "_" between digits and after a prefix; bases 2..36 take plain
// digits. bits (1..64) is the width the value must fit, signed for ParseInt.
// ParseInt takes an optional sign in every base.
Result<std::int64_t> ParseInt(std::string_view text, int base, int bits);
Result<std::uint64_t> ParseUint(std::string_view text, int base, int bits);

// Decimal and exponent forms, hexadecimal floating point ("0x1.8p3", the
// binary exponent required), "inf"/"infinity" with an optional sign and
// "nan", case-insensitively. Values too large give +-inf and a range error;
// values too small to represent quietly give zero.
Result<double> ParseFloat(std::string_view text);

// Where FormatFloat switches from plain decimal to the exponent form.
enum class FloatStyle {
  // Plain for decimal exponents in [-4, 21), else "d.ddde+XX".
  kPlain,
  // The general form users see for a value ("%v"): plain for exponents in
  // [-4, 6), else "d.ddde+XX" (1e+06, 1.234567e+06, 1e-05).
  kGeneral,
  // JSON numbers: plain for exponents in [-6, 21) ("100000000000000000000",
  // "0.000001"), else an exponent without padding ("1e-7", "1e+21").
  kJson,
};

// The shortest text that reads back as the same double, laid out by style;
// a whole number has no fraction. "+Inf", "-Inf", "NaN".
std::string FormatFloat(double value, FloatStyle style = FloatStyle::kPlain);

// A double-quoted form for messages: C-style escapes, \xNN for control and
// invalid UTF-8 bytes, \uXXXX / \UXXXXXXXX for runes that are not printable.
std::string Quote(std::string_view text);

// The editor's typed conversions. Integers may end in "." followed only by
// zeros ("12.0", "12."), which is dropped before reading with base 0.
// ToInt keeps the 32-bit range on every build, so a file written on one
// target reads back on the other.
Result<std::int32_t> ToInt(std::string_view text);
Result<std::int32_t> ToInt32(std::string_view text);
Result<std::int64_t> ToInt64(std::string_view text);
Result<double> ToFloat64(std::string_view text);
Result<bool> ToBool(std::string_view text);

}  // namespace util
