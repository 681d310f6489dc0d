#include "tools/sablefix/confstore/value.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "tools/sablefix/confstore/test_support.h"

namespace sablefix::confstore {
namespace {

platform::Time At(const char* rfc3339) {
  auto t = platform::ParseAnyTime(rfc3339);
  EXPECT_TRUE(t.ok()) << rfc3339;
  return t.value;
}

TEST(FormatValueTest, PlainForms) {
  struct Case {
    const char* name;
    Value value;
    std::string want;
  };
  const Case cases[] = {
      {"nil", Value(), "<nil>"},
      {"text unchanged", Value("a b: [c]"), "a b: [c]"},
      {"empty text", Value(""), ""},
      {"true", Value(true), "true"},
      {"false", Value(false), "false"},
      {"negative int", Value(-42), "-42"},
      {"int64 max", Value(std::numeric_limits<std::int64_t>::max()), "9223372036854775807"},
      {"float", Value(1.5), "1.5"},
      {"whole float", Value(12.0), "12"},
      {"large float", Value(1e21), "1e+21"},
      {"small float", Value(0.00001), "1e-05"},
      {"nan", Value(std::nan("")), "NaN"},
      {"inf", Value(-std::numeric_limits<double>::infinity()), "-Inf"},
      {"time", Value(At("2024-03-01T10:20:30Z")), "2024-03-01 10:20:30 +0000 UTC"},
      {"duration", Value(platform::Duration(std::chrono::hours(1))), "1h0m0s"},
      {"empty list", Value(List{}), "[]"},
      {"list", Value(List{Value("a"), Value(1), Value(List{Value("b"), Value()})}), "[a 1 [b <nil>]]"},
      {"empty table", Value(Table{}), "map[]"},
      {"table in key order",
       Value(Table{{"b", Value(Table{{"c", Value("x")}})}, {"a", Value(1)}}),
       "map[a:1 b:map[c:x]]"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatValue(c.value), c.want) << c.name;
}

TEST(ValueTest, KindsAndEquality) {
  EXPECT_TRUE(Value().is_nil());
  EXPECT_TRUE(Value("x").is_text());
  EXPECT_TRUE(Value(std::string("x")).is_text());
  EXPECT_TRUE(Value(true).is_bool());
  EXPECT_TRUE(Value(7).is_int());
  EXPECT_TRUE(Value(std::int64_t{7}).is_int());
  EXPECT_TRUE(Value(7.0).is_float());
  EXPECT_NE(Value(7), Value(7.0));
  EXPECT_NE(Value(1), Value(true));
  // A TOML local date is a text, but not the same as a plain one.
  Value local = Value::TomlLocal("1979-05-27");
  EXPECT_TRUE(local.is_text());
  EXPECT_EQ(FormatValue(local), "1979-05-27");
  EXPECT_NE(local, Value("1979-05-27"));
}

TEST(ValueTest, LowerKeysAtEveryDepth) {
  Value v(Table{{"Outer", Value(List{Value(Table{{"InList", Value(1)}})})},
                {"T", Value(Table{{"Deep", Value("Keep Case")}})}});
  Value want(Table{{"outer", Value(List{Value(Table{{"inlist", Value(1)}})})},
                   {"t", Value(Table{{"deep", Value("Keep Case")}})}});
  EXPECT_EQ(LowerKeys(v), want);
}

}  // namespace
}  // namespace sablefix::confstore
