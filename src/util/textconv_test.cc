/*
 * Table-driven GoogleTest checks for the conversions. Each row gives an input, the expected value
 * and the expected error kind, and a loop compares both, printing the row's text on failure. The
 * tables pin the accepted forms, the clamped values on range errors and the rule that syntax
 * errors outrank range errors. Further tests check exact message texts, the three float layouts, a
 * random FormatFloat-to-ParseFloat round trip, Quote's escapes and the editor conversions.
 */
#include "util/textconv.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace util {
namespace {

// These limits serve as the expected clamped values in the tables.
constexpr std::int64_t kI64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kI64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The tables' kinds: kNone for success, else the error's kind.
struct K {
  // kNone marks a row that must succeed; it is compared against KindOf.
  static constexpr std::optional<ErrorKind> kNone = std::nullopt;
  static constexpr std::optional<ErrorKind> kSyntax = ErrorKind::kSyntax;
  static constexpr std::optional<ErrorKind> kRange = ErrorKind::kRange;
  static constexpr std::optional<ErrorKind> kArgument = ErrorKind::kInvalidArgument;
};

// A result's error maps to its kind, or to nullopt when err tests false, so one EXPECT_EQ covers
// success and every failure kind.
std::optional<ErrorKind> KindOf(const Error& err) {
  return err ? std::optional<ErrorKind>(err.kind()) : std::nullopt;
}

TEST(TextconvParseBool, AcceptsExactlyTheSpellings) {
  for (const char* t : {"1", "t", "T", "TRUE", "true", "True"}) {
    EXPECT_EQ(ParseBool(t), std::optional<bool>(true)) << t;
  }
  for (const char* f : {"0", "f", "F", "FALSE", "false", "False"}) {
    EXPECT_EQ(ParseBool(f), std::optional<bool>(false)) << f;
  }
  // Mixed case, surrounding blanks and other common words must all be refused.
  for (const char* bad : {"", "tRUE", "yes", "no", "on", "2", " true", "true ", "FaLse", "10"}) {
    EXPECT_EQ(ParseBool(bad), std::nullopt) << bad;
  }
}

// text, base and bits go to ParseInt. want is expected even on failure: zero for syntax, the clamp
// for range.
struct IntCase {
  const char* text;
  int base;
  int bits;
  std::int64_t want;
  std::optional<ErrorKind> kind;
};

TEST(TextconvParseInt, Table) {
  // Some traces: "08" with base 0 selects octal via the leading zero, and 8 is no octal digit.
  // "0_7" has no prefix letter, so it reads as octal 7 with the underscore dropped. "12.0" fails
  // because only the editor conversions trim a zero fraction.
  const std::vector<IntCase> cases = {
      // Plain decimal and signs.
      {"0", 0, 64, 0, K::kNone},
      {"123", 10, 64, 123, K::kNone},
      {"-123", 0, 64, -123, K::kNone},
      {"+7", 0, 64, 7, K::kNone},
      {"-0", 0, 64, 0, K::kNone},
      // Base prefixes, either case, and the leading-zero octal.
      {"0x1F", 0, 64, 31, K::kNone},
      {"0X1f", 0, 64, 31, K::kNone},
      {"-0x10", 0, 64, -16, K::kNone},
      {"0o17", 0, 64, 15, K::kNone},
      {"0O17", 0, 64, 15, K::kNone},
      {"017", 0, 64, 15, K::kNone},
      {"00", 0, 64, 0, K::kNone},
      {"0b101", 0, 64, 5, K::kNone},
      {"0B101", 0, 64, 5, K::kNone},
      {"08", 0, 64, 0, K::kSyntax},
      {"0b2", 0, 64, 0, K::kSyntax},
      {"0x", 0, 64, 0, K::kSyntax},
      {"0b", 0, 64, 0, K::kSyntax},
      {"0xg", 0, 64, 0, K::kSyntax},
      // Underscores between digits and after a prefix, base 0 only.
      {"1_000", 0, 64, 1000, K::kNone},
      {"-1_0", 0, 64, -10, K::kNone},
      {"0x_1F", 0, 64, 31, K::kNone},
      {"0b_1_0", 0, 64, 2, K::kNone},
      {"0_7", 0, 64, 7, K::kNone},
      {"1__0", 0, 64, 0, K::kSyntax},
      {"_1", 0, 64, 0, K::kSyntax},
      {"1_", 0, 64, 0, K::kSyntax},
      {"0x_", 0, 64, 0, K::kSyntax},
      {"0_", 0, 64, 0, K::kSyntax},
      {"1_000", 10, 64, 0, K::kSyntax},
      // Explicit bases take plain digits.
      {"ff", 16, 64, 255, K::kNone},
      {"-FF", 16, 64, -255, K::kNone},
      {"0xff", 16, 64, 0, K::kSyntax},
      {"z", 36, 64, 35, K::kNone},
      {"12", 2, 64, 0, K::kSyntax},
      {"017", 10, 64, 17, K::kNone},
      // Not numbers at all.
      {"", 0, 64, 0, K::kSyntax},
      {"-", 0, 64, 0, K::kSyntax},
      {"+-1", 0, 64, 0, K::kSyntax},
      {" 1", 0, 64, 0, K::kSyntax},
      {"1 ", 0, 64, 0, K::kSyntax},
      {"abc", 0, 64, 0, K::kSyntax},
      {"1.5", 0, 64, 0, K::kSyntax},
      {"12.0", 0, 64, 0, K::kSyntax},
      // The whole text is checked before its size.
      {"99999999999999999999x", 0, 64, 0, K::kSyntax},
      // Ranges, clamped on overflow.
      {"127", 0, 8, 127, K::kNone},
      {"128", 0, 8, 127, K::kRange},
      {"-128", 0, 8, -128, K::kNone},
      {"-129", 0, 8, -128, K::kRange},
      {"2147483647", 0, 32, 2147483647, K::kNone},
      {"2147483648", 0, 32, 2147483647, K::kRange},
      {"-2147483648", 0, 32, -2147483648LL, K::kNone},
      {"-2147483649", 0, 32, -2147483648LL, K::kRange},
      {"0x7fffffff", 0, 32, 2147483647, K::kNone},
      {"0x80000000", 0, 32, 2147483647, K::kRange},
      {"9223372036854775807", 0, 64, kI64Max, K::kNone},
      {"9223372036854775808", 0, 64, kI64Max, K::kRange},
      {"-9223372036854775808", 0, 64, kI64Min, K::kNone},
      {"-9223372036854775809", 0, 64, kI64Min, K::kRange},
      {"99999999999999999999", 0, 64, kI64Max, K::kRange},
      {"-99999999999999999999", 0, 64, kI64Min, K::kRange},
      {"-0x8000000000000000", 0, 64, kI64Min, K::kNone},
      // Caller mistakes.
      {"1", 1, 64, 0, K::kArgument},
      {"1", 37, 64, 0, K::kArgument},
      {"1", 0, 0, 0, K::kArgument},
      {"1", 0, 65, 0, K::kArgument},
  };
  for (const IntCase& c : cases) {
    auto r = ParseInt(c.text, c.base, c.bits);
    EXPECT_EQ(KindOf(r.err), c.kind) << c.text << " base " << c.base << " bits " << c.bits;
    EXPECT_EQ(r.value, c.want) << c.text << " base " << c.base << " bits " << c.bits;
    // A result must report ok() exactly when its error text is empty.
    EXPECT_EQ(r.ok(), r.err.text().empty()) << c.text;
  }
}

// ParseUint strips no sign, so "-1" and "+1" fail in the digit loop as syntax. Overflow clamps to
// the width's maximum; "256" in 8 bits gives 255.
TEST(TextconvParseUint, RangesAndSigns) {
  struct Case {
    const char* text;
    int bits;
    std::uint64_t want;
    std::optional<ErrorKind> kind;
  };
  const std::vector<Case> cases = {
      {"18446744073709551615", 64, kU64Max, K::kNone},
      {"0xffffffffffffffff", 64, kU64Max, K::kNone},
      {"18446744073709551616", 64, kU64Max, K::kRange},
      {"255", 8, 255, K::kNone},
      {"256", 8, 255, K::kRange},
      {"4294967295", 32, 4294967295u, K::kNone},
      {"4294967296", 32, 4294967295u, K::kRange},
      {"0o777", 64, 511, K::kNone},
      {"-1", 64, 0, K::kSyntax},
      {"+1", 64, 0, K::kSyntax},
      {"", 64, 0, K::kSyntax},
  };
  for (const Case& c : cases) {
    auto r = ParseUint(c.text, 0, c.bits);
    EXPECT_EQ(KindOf(r.err), c.kind) << c.text;
    EXPECT_EQ(r.value, c.want) << c.text;
  }
}

// Messages pass the input through Quote, so the quote mark and newline in the ParseUint case
// appear escaped. Invalid-argument messages name the bad base or bit size.
TEST(TextconvErrors, TextsNameTheInputQuoted) {
  EXPECT_EQ(ParseInt("abc", 0, 64).err, "parsing \"abc\": invalid syntax");
  EXPECT_EQ(ParseInt("99999999999", 0, 32).err, "parsing \"99999999999\": value out of range");
  EXPECT_EQ(ParseInt("-99999999999", 0, 32).err, "parsing \"-99999999999\": value out of range");
  EXPECT_EQ(ParseUint("a\"b\n", 0, 64).err, "parsing \"a\\\"b\\n\": invalid syntax");
  EXPECT_EQ(ParseInt("1", 1, 64).err, "parsing \"1\": invalid base 1");
  EXPECT_EQ(ParseInt("1", 0, 65).err, "parsing \"1\": invalid bit size 65");
  EXPECT_EQ(ParseFloat("1e400").err, "parsing \"1e400\": value out of range");
  EXPECT_EQ(ParseFloat("x").err, "parsing \"x\": invalid syntax");
}

// want is compared with == even on failure, so range rows expect a signed infinity.
struct FloatCase {
  const char* text;
  double want;
  std::optional<ErrorKind> kind;
};

TEST(TextconvParseFloat, Table) {
  // Some traces: "1e99999999999999999999" caps its exponent past a billion but stays positive, so
  // it is +inf with a range error. "0.0000001e-400" has lead exponent -7 plus -400, so it is zero
  // without error. In "0x1e3" the e is a hex digit, so the p exponent is missing.
  const std::vector<FloatCase> cases = {
      {"1", 1, K::kNone},
      {"-1.5", -1.5, K::kNone},
      {"+2.5", 2.5, K::kNone},
      {".5", 0.5, K::kNone},
      {"5.", 5, K::kNone},
      {"007", 7, K::kNone},  // decimal: no octal for floats
      {"1e3", 1000, K::kNone},
      {"1E-3", 0.001, K::kNone},
      {"1.5e+2", 150, K::kNone},
      {"0.1", 0.1, K::kNone},
      // Hexadecimal mantissa with a binary exponent.
      {"0x1.8p3", 12, K::kNone},
      {"0X1P-2", 0.25, K::kNone},
      {"0x.8p1", 1, K::kNone},
      {"-0x1p0", -1, K::kNone},
      {"0xAp0", 10, K::kNone},
      // Underscores between digits, or after the prefix.
      {"1_000.5", 1000.5, K::kNone},
      {"0x_1p4", 16, K::kNone},
      {"1e1_0", 1e10, K::kNone},
      {"1__0", 0, K::kSyntax},
      {"_1", 0, K::kSyntax},
      {"1_", 0, K::kSyntax},
      {"1_.5", 0, K::kSyntax},
      {"1._5", 0, K::kSyntax},
      // Range: too large is +-inf with an error, too small is zero.
      {"1e400", kInf, K::kRange},
      {"-1e400", -kInf, K::kRange},
      {"1.8e308", kInf, K::kRange},
      {"0x1p1024", kInf, K::kRange},
      {"1e99999999999999999999", kInf, K::kRange},
      {"1.7976931348623157e308", std::numeric_limits<double>::max(), K::kNone},
      {"4.9e-324", std::numeric_limits<double>::denorm_min(), K::kNone},
      {"1e-400", 0, K::kNone},
      {"0.0000001e-400", 0, K::kNone},
      {"0x1p-1080", 0, K::kNone},
      {"0e99999", 0, K::kNone},
      // Malformed.
      {"", 0, K::kSyntax},
      {".", 0, K::kSyntax},
      {"e5", 0, K::kSyntax},
      {"1e", 0, K::kSyntax},
      {"1e+", 0, K::kSyntax},
      {"1.2.3", 0, K::kSyntax},
      {" 1", 0, K::kSyntax},
      {"1 ", 0, K::kSyntax},
      {"1f", 0, K::kSyntax},
      {"--1", 0, K::kSyntax},
      {"0x1.8", 0, K::kSyntax},  // binary exponent missing
      {"0x", 0, K::kSyntax},
      {"0x1p", 0, K::kSyntax},
      {"1p3", 0, K::kSyntax},
      {"0x1e3", 0, K::kSyntax},
      {"infin", 0, K::kSyntax},
      {"in", 0, K::kSyntax},
      {"+nan", 0, K::kSyntax},
      {"nan1", 0, K::kSyntax},
  };
  for (const FloatCase& c : cases) {
    auto r = ParseFloat(c.text);
    EXPECT_EQ(KindOf(r.err), c.kind) << c.text;
    EXPECT_EQ(r.value, c.want) << c.text;
  }
}

// Infinities accept either sign in any case. NaN is tested with isnan because it never compares
// equal.
TEST(TextconvParseFloat, SpecialValuesIgnoreCase) {
  for (const char* t : {"inf", "Inf", "+Inf", "INF", "infinity", "+Infinity", "INFINITY"}) {
    auto r = ParseFloat(t);
    EXPECT_TRUE(r.ok()) << t;
    EXPECT_EQ(r.value, kInf) << t;
  }
  for (const char* t : {"-inf", "-Infinity"}) {
    EXPECT_EQ(ParseFloat(t).value, -kInf) << t;
  }
  for (const char* t : {"nan", "NaN", "NAN"}) {
    auto r = ParseFloat(t);
    EXPECT_TRUE(r.ok()) << t;
    EXPECT_TRUE(std::isnan(r.value)) << t;
  }
  // Underflow keeps the sign.
  EXPECT_TRUE(std::signbit(ParseFloat("-1e-400").value));
  // The sign is applied after from_chars, so "-0" gives negative zero, which == alone could not
  // tell from 0.
  EXPECT_TRUE(std::signbit(ParseFloat("-0").value));
}

TEST(TextconvFormatFloat, Layout) {
  // kPlain keeps exponents -4 through 20 plain. 0.0001 has exponent -4 and stays plain, while
  // 0.00001 has -5 and becomes "1e-05"; 1e21 is the first power of ten in exponent form.
  const std::vector<std::pair<double, std::string>> cases = {
      {0.0, "0"},
      {-0.0, "-0"},
      {1, "1"},
      {0.5, "0.5"},
      {-2.25, "-2.25"},
      {123.456, "123.456"},
      {123456, "123456"},
      {1e6, "1000000"},
      {1234567.5, "1234567.5"},
      {1e20, "100000000000000000000"},
      {123456789012345680000.0, "123456789012345680000"},
      {1e21, "1e+21"},
      {1.5e21, "1.5e+21"},
      {-1e21, "-1e+21"},
      {1e100, "1e+100"},
      {0.0001, "0.0001"},
      {0.00012, "0.00012"},
      {0.00001, "1e-05"},
      {1.5e-5, "1.5e-05"},
      {1e-7, "1e-07"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1.0 / 3, "0.3333333333333333"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {kInf, "+Inf"},
      {-kInf, "-Inf"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
  };
  for (const auto& [v, want] : cases) {
    EXPECT_EQ(FormatFloat(v), want) << want;
  }
}

// 1234567.0 has exponent 6, kGeneral's upper limit, so it takes exponent form there but stays
// plain in kJson. 1e-6 has exponent -6, kJson's lower limit, so it prints as "0.000001".
TEST(TextconvFormatFloat, GeneralAndJsonLayouts) {
  struct Case {
    double value;
    const char* general;  // the "%v" form
    const char* json;
  } cases[] = {
      {999999.5, "999999.5", "999999.5"},
      {1234567.0, "1.234567e+06", "1234567"},
      {1e6, "1e+06", "1000000"},
      {1.5e10, "1.5e+10", "15000000000"},
      {123456789.0, "1.23456789e+08", "123456789"},
      {100000.0, "100000", "100000"},
      {0.0001, "0.0001", "0.0001"},
      {1e-5, "1e-05", "0.00001"},
      {1e-6, "1e-06", "0.000001"},
      {1e-7, "1e-07", "1e-7"},
      {-2.5e-12, "-2.5e-12", "-2.5e-12"},
      {1e20, "1e+20", "100000000000000000000"},
      {1e21, "1e+21", "1e+21"},
      {1e100, "1e+100", "1e+100"},
      {3.0, "3", "3"},
      {0.0, "0", "0"},
      {-0.0, "-0", "-0"},
      {0.1 + 0.2, "0.30000000000000004", "0.30000000000000004"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatFloat(c.value, FloatStyle::kGeneral), c.general);
    EXPECT_EQ(FormatFloat(c.value, FloatStyle::kJson), c.json);
  }
}

TEST(TextconvFormatFloat, ReadsBackBitForBit) {
  // The fixed seed makes failures repeat. Random bit patterns cover subnormals, infinities and
  // both zeros.
  std::mt19937_64 rng(12345);
  for (int i = 0; i < 20000; ++i) {
    double v = std::bit_cast<double>(rng());
    // NaNs are skipped because FormatFloat prints every NaN as "NaN", which reads back as one
    // particular quiet NaN.
    if (std::isnan(v)) continue;
    for (FloatStyle style : {FloatStyle::kPlain, FloatStyle::kGeneral, FloatStyle::kJson}) {
      std::string text = FormatFloat(v, style);
      auto r = ParseFloat(text);
      ASSERT_TRUE(r.ok()) << text;
      // Comparing bit patterns catches a zero that lost its sign, which == would miss.
      ASSERT_EQ(std::bit_cast<std::uint64_t>(r.value), std::bit_cast<std::uint64_t>(v)) << text;
    }
  }
}

TEST(TextconvQuote, Escapes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", R"("")"},
      {"abc", R"("abc")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {std::string("\x00\x01\x1f\x7f", 4), R"("\x00\x01\x1f\x7f")"},
      // Printable UTF-8 stays as it is, the replacement character included.
      {"\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac", "\"\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac\""},
      {"\xef\xbf\xbd", "\"\xef\xbf\xbd\""},
      {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},
      // Bytes that are not UTF-8, one escape per byte.
      {"\xff", R"("\xff")"},
      {"a\xc3", R"("a\xc3")"},
      {"\xc0\xaf", R"("\xc0\xaf")"},          // overlong
      {"\xed\xa0\x80", R"("\xed\xa0\x80")"},  // surrogate
      {"\xf4\x90\x80\x80", R"("\xf4\x90\x80\x80")"},  // beyond U+10FFFF
      {"\xe2\x82", R"("\xe2\x82")"},                  // cut short
      // Well-formed but not printable.
      {"\xc2\x85", R"("\u0085")"},
      {"\xc2\xa0", R"("\u00a0")"},
      {"\xe2\x80\x8b", R"("\u200b")"},
      {"\xef\xbb\xbf", R"("\ufeff")"},
      {"\xee\x80\x80", R"("\ue000")"},
      {"\xf4\x8f\xbf\xbf", R"("\U0010ffff")"},
  };
  for (const auto& [in, want] : cases) {
    EXPECT_EQ(Quote(in), want) << want;
  }
}

struct EditorIntCase {
  const char* text;
  // Expected values are checked only when the matching ok flag is set, so clamped values in
  // failing rows are listed but not compared.
  bool ok32;  // ToInt and ToInt32
  std::int32_t want32;
  bool ok64;
  std::int64_t want64;
};

TEST(TextconvEditorInts, TrailingZeroFractionAndRanges) {
  // Some traces: "12.0.0" loses only its last ".0", leaving "12.0", which ParseInt refuses.
  // "9223372036854775807.0" trims to a value that fits 64 bits but not 32. ".0" trims to empty, a
  // syntax error.
  const std::vector<EditorIntCase> cases = {
      {"12", true, 12, true, 12},
      {"12.0", true, 12, true, 12},
      {"12.", true, 12, true, 12},
      {"12.000", true, 12, true, 12},
      {"-5.0", true, -5, true, -5},
      {"0x10", true, 16, true, 16},
      {"0x10.0", true, 16, true, 16},
      {"010", true, 8, true, 8},
      {"0b11", true, 3, true, 3},
      {"0o17", true, 15, true, 15},
      {"1_000", true, 1000, true, 1000},
      {"12.5", false, 0, false, 0},
      {"12.05", false, 0, false, 0},
      {"12.0.0", false, 0, false, 0},
      {"1e3", false, 0, false, 0},
      {".", false, 0, false, 0},
      {".0", false, 0, false, 0},
      {"", false, 0, false, 0},
      {" 12", false, 0, false, 0},
      {"abc", false, 0, false, 0},
      {"2147483647", true, 2147483647, true, 2147483647},
      {"2147483648", false, 2147483647, true, 2147483648LL},
      {"-2147483648", true, -2147483647 - 1, true, -2147483648LL},
      {"-2147483649", false, -2147483647 - 1, true, -2147483649LL},
      {"9223372036854775807", false, 2147483647, true, kI64Max},
      {"9223372036854775807.0", false, 2147483647, true, kI64Max},
      {"9223372036854775808", false, 2147483647, false, kI64Max},
      {"-9223372036854775808", false, -2147483647 - 1, true, kI64Min},
  };
  for (const EditorIntCase& c : cases) {
    auto i = ToInt(c.text);
    auto i32 = ToInt32(c.text);
    auto i64 = ToInt64(c.text);
    EXPECT_EQ(i.ok(), c.ok32) << c.text;
    EXPECT_EQ(i32.ok(), c.ok32) << c.text;
    EXPECT_EQ(i64.ok(), c.ok64) << c.text;
    if (c.ok32) {
      EXPECT_EQ(i.value, c.want32) << c.text;
      EXPECT_EQ(i32.value, c.want32) << c.text;
    }
    if (c.ok64) {
      EXPECT_EQ(i64.value, c.want64) << c.text;
    }
  }
}

TEST(TextconvEditorConversions, ErrorsNameTheTextAsGiven) {
  EXPECT_EQ(ToInt("12.5").err, "parsing \"12.5\": invalid syntax");
  // "2147483648.0" is read as "2147483648", yet the message quotes the text as given.
  EXPECT_EQ(ToInt32("2147483648.0").err, "parsing \"2147483648.0\": value out of range");
  EXPECT_EQ(KindOf(ToInt32("2147483648.0").err), K::kRange);
  EXPECT_EQ(ToInt64(".").err, "parsing \".\": invalid syntax");
  EXPECT_EQ(ToBool("yes").err, "parsing \"yes\": invalid syntax");
}

TEST(TextconvEditorConversions, BoolAndFloat) {
  EXPECT_TRUE(ToBool("T").ok());
  EXPECT_TRUE(ToBool("T").value);
  EXPECT_TRUE(ToBool("0").ok());
  EXPECT_FALSE(ToBool("0").value);
  EXPECT_FALSE(ToBool("yes").ok());
  // ToFloat64 is ParseFloat, so hex floats and signed infinities pass, while a decimal comma stops
  // the mantissa and fails the end-of-text check.
  EXPECT_EQ(ToFloat64("0x1.8p3").value, 12);
  EXPECT_EQ(ToFloat64("-Inf").value, -kInf);
  EXPECT_FALSE(ToFloat64("1,5").ok());
}

}  // namespace
}  // namespace util
