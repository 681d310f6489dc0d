/*
 * Tests the config readers behind ParseConfig for JSON, TOML, YAML, INI and dotenv text. Each test
 * feeds a document in and checks either the Table it builds or the exact error text it returns.
 * MustParse and MustFail wrap ParseConfig and print the offending document, so most tests are
 * arrays of cases run through one of them. Keys come back in lower case, and each format has a
 * test of what happens when two keys differ only in case. Later suites check limits the readers
 * share (nesting depth, alias and reference expansion budgets) and that building tables stays near
 * n log n steps, counted by Table::build_steps and ReadInfo::lookup_steps.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tools/sablefix/confstore/codec.h"
#include "tools/sablefix/confstore/crafted_keys.h"
#include "tools/sablefix/confstore/identical.h"
#include "tools/sablefix/confstore/read_yaml_fast.h"
#include "tools/sablefix/confstore/test_support.h"

namespace sablefix::confstore {
namespace {

using namespace std::string_literals;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Parses data as the given type and returns the table. A parse error is recorded as a non-fatal
// failure carrying the type, the message and the document, and whatever table was built is still
// returned so the test can go on.
Table MustParse(std::string_view type, std::string_view data, ReadOptions options = {}) {
  Table out;
  Error err = ParseConfig(type, data, options, out);
  EXPECT_FALSE(err) << type << ": " << *err << "\n" << data;
  return out;
}

// Returns the error text of a parse that must fail. If the parse succeeds, a failure is recorded
// and an empty string is returned, so a caller's EXPECT_EQ against a message fails as well.
std::string MustFail(std::string_view type, std::string_view data, ReadOptions options = {}) {
  Table out;
  Error err = ParseConfig(type, data, options, out);
  EXPECT_TRUE(err) << type << " accepted:\n" << data;
  return err.value_or("");
}

// Turns a timestamp text into util::Time through util::ParseAnyTime, so TOML date-times can be
// compared with a value built independently of the reader; a bad text records a failure and still
// returns whatever value came back.
util::Time At(const char* text) {
  auto t = util::ParseAnyTime(text);
  EXPECT_TRUE(t.ok()) << text;
  return t.value;
}

// ---- JSON

TEST(JsonReaderTest, ValuesAndKinds) {
  // One document covers each JSON kind. Keys are lowered at every nesting level
  // ("Nested"/"Inner"/"Deep"), every integer comes back as a double, and 1e2 reads as 100.0.
  Table t = MustParse("json", R"({
    "Text": "x", "Int": -7, "Big": 18446744073709551615, "Float": 1.0, "Exp": 1e2,
    "Yes": true, "None": null, "List": [1, "a", {"K": 2}], "Nested": {"Inner": {"Deep": 1}}
  })");
  EXPECT_EQ(t["text"], Value("x"));
  EXPECT_EQ(t["int"], Value(-7.0));
  // 18446744073709551615 lies past the int64 range and a double cannot hold it exactly, so it
  // keeps its digits as a big integer.
  EXPECT_EQ(t["big"], Value::BigInteger("18446744073709551615"));
  EXPECT_EQ(t["float"], Value(1.0));
  EXPECT_EQ(t["exp"], Value(100.0));
  EXPECT_EQ(t["yes"], Value(true));
  EXPECT_EQ(t["none"], Value());
  EXPECT_EQ(t["list"], Value(List{Value(1.0), Value("a"), Value(Table{{"k", Value(2.0)}})}));
  EXPECT_EQ(t["nested"], Value(Table{{"inner", Value(Table{{"deep", Value(1.0)}})}}));
}

// Every JSON number reads as a 64-bit float, as the appliance reads JSON
// (so -get shows 1000000 as 1e+06); only an integer that a float cannot hold
// exactly keeps its digits. One it holds exactly is marked, so that the JSON
// writer writes its digits again.
TEST(JsonReaderTest, NumbersAreFloatsUnlessThatWouldRound) {
  struct Case {
    std::string json;
    Value want;
  } cases[] = {
      {"8080", Value::IntegerFloat(8080.0)},
      {"1000000", Value::IntegerFloat(1e6)},
      {"0", Value::IntegerFloat(0.0)},
      {"-0", Value::IntegerFloat(-0.0)},
      {"-876037", Value::IntegerFloat(-876037.0)},
      {"9007199254740992", Value::IntegerFloat(9007199254740992.0)},
      {"9007199254740993", Value(std::int64_t{9007199254740993})},
      {"-9007199254740993", Value(std::int64_t{-9007199254740993})},
      {"9223372036854775807", Value(std::int64_t{9223372036854775807})},
      {"9223372036854775808", Value::IntegerFloat(9223372036854775808.0)},
      {"1152921504606846976", Value::IntegerFloat(1152921504606846976.0)},
      {"18446744073709551616", Value::IntegerFloat(18446744073709551616.0)},
      {"18446744073709551615", Value::BigInteger("18446744073709551615")},
      {"1000000000000000000000", Value::IntegerFloat(1e21)},
      {"-123456789012345678901234567890", Value::BigInteger("-123456789012345678901234567890")},
      {"1.5", Value(1.5)},
      {"1e21", Value(1e21)},
      {"100.0", Value(100.0)},
  };
  // Each number is read twice: as an object member and as a list element, so both reading paths
  // must give the same kind of value. For example, 9007199254740992 (2^53) fits a double exactly
  // and becomes IntegerFloat. 9007199254740993 would round, so it stays an int64.
  // 9223372036854775808 (2^63) is past int64 but exact as a double, so it becomes IntegerFloat
  // again. Numbers written with a fraction or an exponent ("1.5", "1e21", "100.0") are plain
  // floats, even when their value is a whole number.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const std::string doc = "{\"n\": " + c.json + ", \"list\": [" + c.json + "]}";
    Table either = MustParse("json", doc);
    // Identical is used rather than ==, so the sign of zero and the kind of value must match as
    // well as the number.
    EXPECT_TRUE(testing::Identical(either["n"], c.want)) << ::testing::PrintToString(either["n"]);
    EXPECT_TRUE(testing::Identical(either["list"], Value(List{c.want}))) << ::testing::PrintToString(either["list"]);
  }
}

TEST(JsonReaderTest, LaterKeyWinsWhateverItsCase) {
  // Key order in the document decides the winner, whatever the case of either key: the last
  // spelling's value is kept under the lowered key.
  EXPECT_EQ(MustParse("json", R"({"Key": 1, "KEY": 2})")["key"], Value(2.0));
  EXPECT_EQ(MustParse("json", R"({"KEY": 1, "key": 2, "Key": 3})")["key"], Value(3.0));
  // A later key replaces an earlier table whole rather than merging into it, so "x" from the first
  // "a" is gone.
  EXPECT_EQ(MustParse("json", R"({"a": {"x": 1}, "A": {"y": 2}})")["a"],
            Value(Table{{"y", Value(2.0)}}));
}

TEST(JsonReaderTest, Errors) {
  // Error offsets count bytes from the start of the data. For example, in {"a": } the '}' sits at
  // byte 6.
  EXPECT_EQ(MustFail("json", "[1, 2]"), "top-level value is not an object");
  EXPECT_EQ(MustFail("json", "\"text\""), "top-level value is not an object");
  EXPECT_EQ(MustFail("json", "{\"a\": }"), "syntax error at offset 6: unexpected character '}', expected a value");
  EXPECT_EQ(MustFail("json", ""), "syntax error at offset 0: unexpected end of input, expected a value");
  EXPECT_EQ(MustFail("json", "{\"a\": 1} trailing"),
            "syntax error at offset 9: unexpected character 't' after top-level value");
  // The first 512 brackets open levels and the 513th, at byte offset 512, is the one refused.
  EXPECT_EQ(MustFail("json", std::string(600, '[') + std::string(600, ']')),
            "syntax error at offset 512: nesting deeper than 512 levels");
  // A syntax error anywhere comes before the shape of the document.
  EXPECT_EQ(MustFail("json", "[1] x"), "syntax error at offset 4: unexpected character 'x' after top-level value");
}

// What reads only with U+FFFD in place of the file's bytes reads so, unless
// the file is to be written back.
TEST(JsonReaderTest, ReplacementCharactersUnlessTheFileMustRoundTrip) {
  // must_round_trip turns every spot that would be replaced by U+FFFD into an error, because
  // writing the table back would change the file's bytes.
  const ReadOptions round_trip{.must_round_trip = true};
  struct Case {
    std::string json;
    std::string key;
    std::string want;
    std::size_t offset;
  } cases[] = {
      {"{\"a\": \"caf\xe9\", \"b\": 1}", "a", "caf\xEF\xBF\xBD", 10},
      {R"({"a": "x\ud800y"})", "a", "x\xEF\xBF\xBDy", 8},
      {R"({"a": "\udc00\ud800"})", "a", "\xEF\xBF\xBD\xEF\xBF\xBD", 7},
      {"{\"b\xff\": 1}", "b\xEF\xBF\xBD", "", 3},
      {R"({"x": {"k\udbff": [1]}})", "x", "", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    Table t = MustParse("json", c.json);
    // An empty want skips the value check. It is used where the bad text sits in a key, whose
    // value is then a number or a table.
    if (!c.want.empty()) {
      EXPECT_EQ(t[c.key], Value(c.want));
    }
    // Without the round-trip option every case still reads, and the key exists. This holds even
    // when the key itself carried the bad byte and now holds the replacement character.
    EXPECT_TRUE(t.contains(c.key));
    EXPECT_EQ(MustFail("json", c.json, round_trip),
              "text at offset " + std::to_string(c.offset) +
                  " is not valid UTF-8 or is a lone surrogate escape; writing the file back would replace it with "
                  "U+FFFD");
  }
  // Whole characters, however spelled, round-trip.
  EXPECT_EQ(MustParse("json", R"({"a": "\ud83d\ude00\ufffd\u00e9"})", round_trip)["a"],
            Value("\xF0\x9F\x98\x80\xEF\xBF\xBD\xC3\xA9"));
}

// A number beyond a float has no reading, as in the appliance; a syntax
// error anywhere still comes first.
TEST(JsonReaderTest, NumbersBeyondAFloat) {
  // Offset 14 is where the 1e400 literal begins. An out-of-range number is reported only once the
  // whole document has parsed cleanly.
  EXPECT_EQ(MustFail("json", R"({"a": 1, "b": 1e400})"),
            "number 1e400 at offset 14 is beyond the range of a 64-bit float");
  // A long literal is cut to its first 40 characters plus "..." in the message: "-1" and 38 zeros.
  // Offset 7 is the minus sign just after the list's bracket.
  EXPECT_EQ(MustFail("json", "{\"a\": [-1" + std::string(400, '0') + "]}"),
            "number -1" + std::string(38, '0') + "... at offset 7 is beyond the range of a 64-bit float");
  // Here the overflow comes before a trailing comma, but the syntax error is what gets reported.
  EXPECT_EQ(MustFail("json", R"({"a": 1e400,})"), "syntax error at offset 12: unexpected character '}', expected a string key");
  // Underflow is not an error: -1e-400 reads as negative zero, and Identical checks the sign
  // survived.
  EXPECT_TRUE(testing::Identical(MustParse("json", R"({"a": -1e-400})")["a"], Value(-0.0)));
}

// Builds depth nested objects, each holding the next under key "a". For example, Nested(3) is
// {"a":{"a":{}}}, with three closing braces after the opening ones.
std::string Nested(int depth) {
  std::string s = "{";
  for (int i = 1; i < depth; ++i) s += "\"a\":{";
  return s + std::string(depth, '}');
}

// Records shaped like the large files the tool is timed on.
std::string Records() {
  // Each node mixes text, a negative integer, a fraction, a boolean and a negative float, so one
  // document exercises every value path the timed files use.
  std::string s = "{\n  \"server\": {\n    \"host\": \"db.example.net\",\n    \"port\": 8080\n  }";
  for (int i = 0; i < 3; ++i) {
    std::string n = std::to_string(i);
    s += ",\n  \"node000" + n + "\": {\n    \"field00\": \"value-" + n + "-0-xxxxxxxxxxxx\",\n" +
         "    \"field01\": -876037,\n    \"field02\": 653.704,\n    \"field03\": true,\n" +
         "    \"field04\": \"host" + n + ".example.net\",\n    \"field07\": -0.5\n  }";
  }
  return s + "\n}\n";
}

// A named JSON document and whether ParseJson must accept it; the name labels the trace when a
// case goes wrong.
struct AcceptCase {
  std::string name;
  std::string json;
  bool accepted;
};

// The same faults and forms with the special byte, or a run of blanks, at
// every offset from 0 to 17.
void AddEveryOffset(std::vector<AcceptCase>& cases) {
  // Runs of 0 to 17 'a's or blanks move each quote, escape, multi-byte sequence, control byte or
  // stray character to a different byte offset within the document. Each fault is then met at
  // every one of those positions.
  for (int n = 0; n <= 17; ++n) {
    std::string run(n, 'a');
    std::string at = " at " + std::to_string(n);
    cases.push_back({"end quote" + at, "{\"" + run + "\":\"" + run + "\"}", true});
    cases.push_back({"escape" + at, "{\"" + run + "\\n" + run + "\":\"" + run + "\\u00e9\"}", true});
    cases.push_back({"UTF-8" + at, "{\"k\":\"" + run + "\xC3\xA9" + run + "\"}", true});
    // An invalid byte inside a string is still accepted here, because ParseJson is called without
    // the round-trip option.
    cases.push_back({"bad UTF-8" + at, "{\"k\":\"" + run + "\xC3(" + run + "\"}", true});
    // A raw control byte inside a string is refused wherever it falls.
    cases.push_back({"control" + at, "{\"k\":\"" + run + "\x1F" + run + "\"}", false});
    cases.push_back({"unterminated" + at, "{\"k\":\"" + run, false});
    std::string blanks(n, ' ');
    cases.push_back({"blanks" + at, blanks + "{" + blanks + "\"k\"" + blanks + ":" + blanks + "[" + blanks + "1" +
                                        blanks + "," + blanks + "2]" + blanks + "}" + blanks,
                     true});
    cases.push_back({"blanks and line ends" + at, "{\n" + blanks + "\"k\": 1,\r\n\t" + blanks + "\"l\": 2\n}\n" + blanks,
                     true});
    // Blanks after the object are allowed, but any other character after them makes the document
    // fail.
    cases.push_back({"blanks then junk" + at, "{}" + blanks + "x", false});
  }
}

std::vector<AcceptCase> AcceptCases() {
  // Cases are grouped by kind; each fixes only acceptance, and the values read are checked
  // elsewhere.
  std::vector<AcceptCase> cases = {
      // Shapes and layout.
      {"benchmark records", Records(), true},
      {"empty object", "{}", true},
      {"whitespace all round", " \t\r\n{ \n\t\"a\" \r: [ 1 , { } , [ ] ] \n} \r\n\t", true},
      {"byte-order mark", "\xEF\xBB\xBF{\"a\":1}", false},
      {"broken byte-order mark", "\xEF\xBB{\"a\":1}", false},
      {"space before byte-order mark", " \xEF\xBB\xBF{}", false},
      {"form feed is not whitespace", "{\f}", false},
      {"nesting at the limit", Nested(kMaxNesting), true},
      {"nesting past the limit", Nested(kMaxNesting + 1), false},
      {"lists past the limit", "{\"a\":" + std::string(kMaxNesting, '[') + std::string(kMaxNesting, ']') + "}",
       false},
      {"top-level list", "[1, 2]", false},
      {"top-level text", "\"text\"", false},
      {"empty", "", false},
      {"only whitespace", " \n", false},
      {"trailing text", "{\"a\": 1} trailing", false},
      {"second object", "{}{}", false},
      {"trailing comma", "{\"a\": 1,}", false},
      {"trailing comma in list", "{\"a\": [1,]}", false},
      {"missing colon", "{\"a\" 1}", false},
      {"single quotes", "{'a': 1}", false},
      {"comment", "{/* c */}", false},
      {"unterminated object", "{\"a\": 1", false},
      {"unterminated string", "{\"a\": \"b", false},
      {"NUL between values", "{\"a\": 1\0}"s, false},
      {"NUL after the document", "{\"a\": 1}\0 junk"s, false},

      // Keys.
      {"later key wins whatever its case", R"({"Key": 1, "KEY": 2, "key": {"x": 1}, "kEy": [3]})", true},
      {"nested tables replaced whole", R"({"a": {"x": 1}, "A": {"y": 2}})", true},
      {"only ASCII letters are lowered", "{\"\xC3\x84" "B\": 1, \"\\u00C4b\": 2}", true},
      {"escaped key", R"({"A\u0042\n": 1, "ab\n": 2})", true},
      {"empty key", R"({"": 1})", true},

      // Literals.
      {"literals", R"({"t": true, "f": false, "n": null, "l": [true, false, null]})", true},
      {"short literal", R"({"a": tru})", false},
      {"literal run on", R"({"a": truex})", false},
      {"capital literal", R"({"a": True})", false},
      {"NaN", R"({"a": NaN})", false},

      // Integers.
      {"small integers", R"({"a": 0, "b": -0, "c": 7, "d": -876037, "e": 123456789012345678})", true},
      {"int64 limits", R"({"a": 9223372036854775807, "b": -9223372036854775808})", true},
      {"just past int64", R"({"a": 9223372036854775808, "b": -9223372036854775809})", true},
      {"uint64 limit and past", R"({"a": 18446744073709551615, "b": 18446744073709551616})", true},
      {"19 and 20 digits", R"({"a": 9999999999999999999, "b": -10000000000000000000})", true},
      {"hundred digits", "{\"a\": " + std::string(100, '9') + ", \"b\": -1" + std::string(99, '0') + "}",
       true},
      {"integer past double range", "{\"a\": 1" + std::string(400, '0') + "}", false},
      {"integer near double range", "{\"a\": 1" + std::string(308, '0') + "}", true},
      {"leading zero", R"({"a": 01})", false},
      {"plus sign", R"({"a": +1})", false},
      {"lone minus", R"({"a": -})", false},
      {"minus then letter", R"({"a": -x})", false},
      {"hex", R"({"a": 0x10})", false},

      // Floats.
      {"plain floats", R"({"a": 1.5, "b": -698.302, "c": 0.1, "d": 0.30000000000000004, "e": 100.0})", true},
      {"negative zero floats", R"({"a": -0.0, "b": -0e5, "c": 0.0, "d": -0.000})", true},
      {"exponents", R"({"a": 1e5, "b": 1E+2, "c": 1e-2, "d": 2.5e-3, "e": 1e22, "f": 1e23, "g": 1e0})", true},
      {"exact power edges", R"({"a": 9007199254740992.5, "b": 9007199254740993.0, "c": 1.7e-22})", true},
      {"extremes", R"({"a": 1.7976931348623157e308, "b": 4.9e-324, "c": 2.2250738585072014e-308})", true},
      {"underflow to zero", R"({"a": 1e-400, "b": -1e-400})", true},
      {"long mantissa", R"({"a": 123456789012345678901234567890.5, "b": 0.1000000000000000055511151231257827})",
       true},
      {"overflow", R"({"a": 1e400})", false},
      {"negative overflow", R"({"a": -1.8e308})", false},
      {"long fraction", "{\"a\": 0." + std::string(80, '0') + "1}", true},
      {"no fraction digits", R"({"a": 5.})", false},
      {"no integer digits", R"({"a": .5})", false},
      {"no exponent digits", R"({"a": 1e})", false},
      {"exponent sign only", R"({"a": 1e+})", false},

      // Strings.
      {"empty and plain strings", R"({"a": "", "b": "x", "c": "exactly8", "d": "more than eight bytes here"})", true},
      {"simple escapes", R"({"a": "q\"b\\s\/b\bf\fn\nr\rt\t", "b": "0123456789\n"})", true},
      {"escape after a long run", R"({"a": "abcdefghijklmnopqrstuvwxyz\"abcdefghijklmnop"})", true},
      {"unicode escapes", R"({"a": "\u0041\u00e9\u20AC\uD83D\uDE00\uFFFF\u007f", "b": "\uDBFF\uDFFF"})", true},
      {"escaped NUL", R"({"a": "x\u0000y"})", true},
      {"raw UTF-8", "{\"a\": \"\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF"
                    "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF\", \"b\": \"caf\xC3\xA9 then more ascii\"}",
       true},
      {"DEL is plain", "{\"a\": \"\x7F\"}", true},
      {"escape then UTF-8", "{\"a\": \"\\n\xC3\xA9\\t\xE2\x82\xAC\"}", true},
      // A lone surrogate escape and each byte outside well-formed UTF-8
      // read as U+FFFD.
      {"lone high surrogate", R"({"a": "\uD800"})", true},
      {"high surrogate then text", R"({"a": "\uD800x"})", true},
      {"high surrogate then other escape", R"({"a": "\uD800\u0041"})", true},
      {"lone low surrogate", R"({"a": "\uDC00"})", true},
      {"bad hex", R"({"a": "\u12G4"})", false},
      {"short hex", R"({"a": "\u12"})", false},
      {"unknown escape", R"({"a": "\q"})", false},
      {"raw control character", "{\"a\": \"x\x01y\"}", false},
      {"raw tab", "{\"a\": \"x\ty\"}", false},
      {"raw NUL in string", "{\"a\": \"x\0y\"}"s, false},
      {"raw control after escape", "{\"a\": \"\\n\x1F\"}", false},
      {"overlong two bytes", "{\"a\": \"\xC0\x80\"}", true},
      {"overlong three bytes", "{\"a\": \"\xE0\x80\x80\"}", true},
      {"overlong four bytes", "{\"a\": \"\xF0\x80\x80\x80\"}", true},
      {"encoded surrogate", "{\"a\": \"\xED\xA0\x80\"}", true},
      {"above U+10FFFF", "{\"a\": \"\xF4\x90\x80\x80\"}", true},
      {"lead byte F5", "{\"a\": \"\xF5\x80\x80\x80\"}", true},
      {"stray continuation", "{\"a\": \"\x80\"}", true},
      {"truncated sequence", "{\"a\": \"\xE2\x82\"}", true},
      {"sequence cut by the end", "{\"a\": \"\xE2\x82", false},
      {"invalid UTF-8 in key", "{\"bad\xFF\": 1}", true},
      {"invalid UTF-8 after escape", "{\"a\": \"\\n\xFF\"}", true},
      {"non-ASCII outside strings", "{\"a\": 1\xC2\xA0}", false},
  };
  // The per-offset cases go last, after the hand-written ones.
  AddEveryOffset(cases);
  return cases;
}

// ParseJson is called directly, not through ParseConfig, so only the JSON reader's own acceptance
// is tested.
TEST(JsonReaderTest, AcceptsWellFormedDocumentsOnly) {
  for (const AcceptCase& c : AcceptCases()) {
    SCOPED_TRACE(c.name);
    Table out;
    Error err = ParseJson(c.json, out);
    // The error text is printed so an unexpected refusal shows its reason.
    EXPECT_EQ(!err, c.accepted) << err.value_or("");
  }
}

// Readings at the edges of what is accepted.
TEST(JsonReaderTest, EdgeReadings) {
  // Cases are chosen where accepting a document still leaves a choice of value.
  struct Case {
    std::string json;
    std::string key;
    Value want;
  } cases[] = {
      {R"({"a": "\uD800x"})", "a", Value("\xEF\xBF\xBDx")},
      {"{\"a\": \"\xC0\x80\"}", "a", Value("\xEF\xBF\xBD\xEF\xBF\xBD")},
      {"{\"a\": 1" + std::string(308, '0') + "}", "a", Value::BigInteger("1" + std::string(308, '0'))},
      {R"({"a": 1e-400, "b": -1e-400})", "a", Value(0.0)},
      {R"({"a": 1e-400, "b": -1e-400})", "b", Value(-0.0)},
      {"{\"a\": 0." + std::string(80, '0') + "1}", "a", Value(1e-81)},
      {R"({"a": "x\u0000y"})", "a", Value("x\0y"s)},
      {R"({"a": "\uD83D\uDE00"})", "a", Value("\xF0\x9F\x98\x80")},
  };
  // Each reading is compared with Identical, so 0.0 and -0.0 count as different.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    Table t = MustParse("json", c.json);
    EXPECT_TRUE(testing::Identical(t[c.key], c.want)) << ::testing::PrintToString(t[c.key]);
  }
}

// The comparison itself must see what == would not.
TEST(JsonReaderTest, IdenticalTellsSignedZeroAndBigIntegersApart) {
  // Identical is tested first against values that == might treat as equal, so the other tests can
  // rely on it.
  EXPECT_FALSE(testing::Identical(Value(0.0), Value(-0.0)));
  EXPECT_FALSE(testing::Identical(Value(std::string("12")), Value::BigInteger("12")));
  // An int64 and a double of the same value are different kinds to Identical.
  EXPECT_FALSE(testing::Identical(Value(std::int64_t{1}), Value(1.0)));
  EXPECT_TRUE(testing::Identical(Value(-0.0), Value(-0.0)));
}

// ---- TOML

TEST(TomlReaderTest, ValuesAndKinds) {
  // Unlike JSON, TOML integers stay integers. Offset and UTC date-times become util::Time. Local
  // dates, times and date-times stay text as TomlLocal. The header [Server.Sub] is lowered at each
  // level.
  Table t = MustParse("toml", R"(
Title = "x"
n = 42
f = 1.5
inf = -inf
b = true
odt = 1979-05-27T07:32:00-08:00
utc = 1979-05-27T07:32:00.5Z
ld = 1979-05-27
lt = 07:32:00.25
ldt = 1979-05-27T07:32:00
arr = [1, "two"]
[Server.Sub]
Host = "h"
[[Items]]
id = 1
[[items]]
id = 2
)");
  EXPECT_EQ(t["title"], Value("x"));
  EXPECT_EQ(t["n"], Value(42));
  EXPECT_EQ(t["f"], Value(1.5));
  EXPECT_EQ(t["inf"], Value(-std::numeric_limits<double>::infinity()));
  EXPECT_EQ(t["b"], Value(true));
  // The offset -08:00 must survive into the same instant that util::ParseAnyTime gives for the
  // same text.
  EXPECT_EQ(t["odt"], Value(At("1979-05-27T07:32:00-08:00")));
  EXPECT_EQ(t["utc"], Value(At("1979-05-27T07:32:00.5Z")));
  EXPECT_EQ(t["ld"], Value::TomlLocal("1979-05-27"));
  EXPECT_EQ(t["lt"], Value::TomlLocal("07:32:00.25"));
  EXPECT_EQ(t["ldt"], Value::TomlLocal("1979-05-27T07:32:00"));
  EXPECT_EQ(t["arr"], Value(List{Value(1), Value("two")}));
  EXPECT_EQ(t["server"], Value(Table{{"sub", Value(Table{{"host", Value("h")}})}}));
  // "Items" and "items" are distinct TOML keys; the later one stays.
  EXPECT_EQ(t["items"], Value(List{Value(Table{{"id", Value(2)}})}));
}

TEST(TomlReaderTest, LaterKeyWinsWhateverItsCase) {
  // The TOML library orders keys itself; the file's order must decide.
  EXPECT_EQ(MustParse("toml", "b = 1\nB = 2\n")["b"], Value(2));
  EXPECT_EQ(MustParse("toml", "B = 1\nb = 2\n")["b"], Value(2));
  // A later header table replaces an earlier one of the same lowered name whole, so only y
  // remains.
  EXPECT_EQ(MustParse("toml", "[b]\nx = 1\n[B]\ny = 2\n")["b"], Value(Table{{"y", Value(2)}}));
}

TEST(TomlReaderTest, NonAsciiWhereWhitespaceMayBe) {
  // A line-ending backslash skips blanks, not letters.
  EXPECT_EQ(MustParse("toml", "s = \"\"\"a\\\n  \xc3\xa9t\xc3\xa9\"\"\"\n")["s"],
            Value("a\xc3\xa9t\xc3\xa9"));
  // Each document puts a non-ASCII character where a bare key, a blank, the equals sign or a value
  // must start; each must be refused rather than skipped.
  for (const char* doc : {"\xc3\xa9 = 1\n", "a = 1 \xd0\x96\n", "\xef\xba\xbf 1\n", "a = \xe2\xb4\x80\n"}) {
    MustFail("toml", doc);
  }
}

TEST(TomlReaderTest, Errors) {
  EXPECT_THAT(MustFail("toml", "a = 1\nb = \n"), HasSubstr("line 2"));
  // Unlike JSON, a repeated TOML key is an error rather than a replacement.
  MustFail("toml", "a = 1\na = 2\n");
  MustFail("toml", "{\"json\": 1}");
  // TOML has no replacement-character reading: an invalid byte in a string is refused outright.
  MustFail("toml", "s = \"\xff\"\n");
  // An empty TOML document reads as an empty table, not as an error.
  EXPECT_TRUE(MustParse("toml", "").empty());
  // A table header naming no key is a parse error, not a crash.
  for (const char* doc : {"[!", "[ !]\n", "[#]\n", "[\xc3\xa9]\n", "[\xdb\x8a", "[[\xdb\x8a]]\n", "[[=]]\n"}) {
    // Each header starts with a character that cannot begin a bare key, some with the bracket
    // never closed; each must give the library's key error message.
    EXPECT_THAT(MustFail("toml", doc), HasSubstr("expected bare key starting character")) << doc;
  }
}

// ---- YAML

TEST(YamlReaderTest, PlainScalarResolution) {
  struct Case {
    const char* text;
    Value want;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // Plain scalars follow these rules. Only true/false spellings are booleans, so yes/off stay
  // text. A leading zero is decimal (017 is 17), and 0x and 0o give hex and octal. Underscores
  // make text. Integers too long for int64 keep their digits, minus any '+'. Dates and times stay
  // text, and quoting or a !!str or ! tag forces text.
  const Case cases[] = {
      {"~", Value()},
      {"null", Value()},
      {"NULL", Value()},
      {"", Value()},
      {"true", Value(true)},
      {"True", Value(true)},
      {"FALSE", Value(false)},
      {"yes", Value("yes")},
      {"off", Value("off")},
      {"42", Value(42)},
      {"-17", Value(-17)},
      {"+5", Value(5)},
      {"017", Value(17)},
      {"0x1F", Value(31)},
      {"0o17", Value(15)},
      {"1_000", Value("1_000")},
      {"99999999999999999999", Value::BigInteger("99999999999999999999")},
      {"+123456789012345678901234567890", Value::BigInteger("123456789012345678901234567890")},
      {"-123456789012345678901234567890", Value::BigInteger("-123456789012345678901234567890")},
      {"1.5", Value(1.5)},
      {".5", Value(0.5)},
      {"-1.", Value(-1.0)},
      {"1e3", Value(1000.0)},
      {".inf", Value(inf)},
      {"-.Inf", Value(-inf)},
      {"2001-12-14", Value("2001-12-14")},
      {"12:30", Value("12:30")},
      {"1.2.3", Value("1.2.3")},
      {"hello world", Value("hello world")},
      {"'quoted 1'", Value("quoted 1")},
      {"\"123\"", Value("123")},
      {"'true'", Value("true")},
      {"!!str 123", Value("123")},
      {"! 123", Value("123")},
      {"!!int 12", Value(12)},
  };
  for (const Case& c : cases) {
    Table t = MustParse("yaml", std::string("k: ") + c.text + "\n");
    EXPECT_EQ(t["k"], c.want) << c.text;
  }
  // NaN is checked apart from the table, since == never holds between NaN values.
  Value nan = MustParse("yaml", "k: .NaN\n")["k"];
  ASSERT_TRUE(nan.is_float());
  EXPECT_TRUE(std::isnan(nan.floating()));
}

TEST(YamlReaderTest, StructureAndKeys) {
  // Non-text keys are turned into text: 1 becomes "1", ~ becomes "~", and the flow list [x, y]
  // becomes "[x y]". Only the first document is read.
  Table t = MustParse("yaml", R"(
Top:
  Inner: [1, two]
  Block:
    - a
    - B: 2
1: int key
~: null key
[x, y]: list key
literal: |
  line one
  line two
---
second: document
)");
  EXPECT_EQ(t["top"], Value(Table{
                          {"inner", Value(List{Value(1), Value("two")})},
                          {"block", Value(List{Value("a"), Value(Table{{"b", Value(2)}})})},
                      }));
  EXPECT_EQ(t["1"], Value("int key"));
  EXPECT_EQ(t["~"], Value("null key"));
  EXPECT_EQ(t["[x y]"], Value("list key"));
  // A literal block keeps its line breaks and one final newline.
  EXPECT_EQ(t["literal"], Value("line one\nline two\n"));
  // Keys from the second document after --- are not read.
  EXPECT_EQ(t.count("second"), 0u);
}

TEST(YamlReaderTest, AnchorsAliasesAndMerges) {
  // Aliases copy the anchored value. A merge key brings in another mapping's keys. A quoted "<<"
  // is an ordinary key.
  Table t = MustParse("yaml", R"(
base: &base {a: 1, b: 2}
list: &l [x, y]
copy: *base
again: *l
merged:
  <<: *base
  b: 3
multi:
  <<: [{c: 1}, {c: 2, d: 2}]
quoted:
  "<<": not a merge
)");
  Value base(Table{{"a", Value(1)}, {"b", Value(2)}});
  EXPECT_EQ(t["copy"], base);
  EXPECT_EQ(t["again"], Value(List{Value("x"), Value("y")}));
  // The mapping's own b: 3 wins over the merged b: 2.
  EXPECT_EQ(t["merged"], Value(Table{{"a", Value(1)}, {"b", Value(3)}}));
  // In a list of merges, the earlier mapping wins: c comes from the first, and d only exists in
  // the second.
  EXPECT_EQ(t["multi"], Value(Table{{"c", Value(1)}, {"d", Value(2)}}));
  EXPECT_EQ(t["quoted"], Value(Table{{"<<", Value("not a merge")}}));
}

// A mapping's own keys win over merged ones however they came: merged
// keys are looked up among keys not yet sorted in.
TEST(YamlReaderTest, MergedKeysYieldToOwnKeysInAnyOrder) {
  // The own keys are written in ascending, descending and scrambled order, so the result cannot
  // depend on how they were sorted when the merge arrives.
  const std::vector<int> orders[] = {
      {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19},
      {19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
      {7, 19, 2, 11, 0, 16, 5, 13, 9, 1, 18, 4, 14, 8, 17, 3, 12, 6, 15, 10},
  };
  for (const std::vector<int>& order : orders) {
    // The base shares k05 and k17 with the own keys, while a and zz exist only in the base.
    std::string doc = "base: &base {a: base, k05: base, k17: base, zz: base}\nm:\n";
    // Expected result: a and zz from the base, and every kNN from the mapping itself. That
    // includes k05 and k17, whose "own" replaces "base".
    Table want{{"a", Value("base")}, {"zz", Value("base")}};
    for (int i : order) {
      const std::string key = "k" + std::string(i < 10 ? "0" : "") + std::to_string(i);
      doc += "  " + key + ": own\n";
      want.insert_or_assign(key, Value("own"));
    }
    // The merge comes after all own keys, so it must yield to keys already inserted.
    doc += "  <<: *base\n";
    EXPECT_EQ(MustParse("yaml", doc)["m"], Value(want)) << doc;
  }
}

TEST(YamlReaderTest, LaterKeyWinsWhateverItsCase) {
  // The later spelling wins in either order, as in the other formats.
  EXPECT_EQ(MustParse("yaml", "Key: 1\nkey: 2\n")["key"], Value(2));
  EXPECT_EQ(MustParse("yaml", "key: 1\nKEY: 2\n")["key"], Value(2));
}

TEST(YamlReaderTest, EmptyDocumentsAreEmptyTables) {
  EXPECT_TRUE(MustParse("yaml", "").empty());
  EXPECT_TRUE(MustParse("yaml", "# only a comment\n").empty());
  // A document holding only a null reads as an empty table, like an empty or comment-only
  // document.
  EXPECT_TRUE(MustParse("yaml", "---\n~\n").empty());
}

TEST(YamlReaderTest, Errors) {
  // A document whose top value is a sequence or a scalar is refused with the same message.
  EXPECT_EQ(MustFail("yaml", "- a\n- b\n"), "top-level value is not a mapping");
  EXPECT_EQ(MustFail("yaml", "just text\n"), "top-level value is not a mapping");
  // An alias of an anchor never defined names the anchor in the error.
  EXPECT_THAT(MustFail("yaml", "a: *nope\n"), HasSubstr("unknown anchor 'nope'"));
  EXPECT_THAT(MustFail("yaml", "a: b: c\n"), HasSubstr("line 1"));
  EXPECT_THAT(MustFail("yaml", "a: [1, 2\n"), HasSubstr("line"));
  MustFail("yaml", "a: \xff\n");
  // A merge key whose value is a scalar, not a mapping or a list of mappings, is refused.
  MustFail("yaml", "m:\n  <<: 1\n");
  // The YAML nesting error is a fixed message without an offset, unlike the JSON one.
  EXPECT_EQ(MustFail("yaml", "a: " + std::string(600, '[') + std::string(600, ']')),
            "nesting too deep");
}

TEST(YamlReaderTest, AliasBombIsRefused) {
  // a0 holds 10 scalars, and each later ai lists 10 aliases of the one before. So a1 expands to
  // 100 scalars and a9 to 10^10, even though the document is a few hundred bytes.
  std::string doc = "a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n";
  for (int i = 1; i < 10; ++i) {
    std::string n = std::to_string(i), prev = "*a";
    prev += std::to_string(i - 1);
    doc += "a" + n + ": &a" + n + " [" + prev;
    for (int k = 1; k < 10; ++k) doc += ", " + prev;
    doc += "]\n";
  }
  EXPECT_EQ(MustFail("yaml", doc), "document contains excessive aliasing");
}

// ---- INI

TEST(IniReaderTest, SectionsKeysAndComments) {
  // Keys before any section and those under [default] share one "default" table. Section names are
  // lowered, and dots nest them. A repeated section merges into the earlier one. Values stay text,
  // so mtu is "1500".
  Table t = MustParse("ini", R"(; leading comment
top = before any section
Case=Value Kept

[Ethernet]
MAC-Address = 00:11:22:33:44:55
mtu: 1500
# a comment line
cut = value # comment after a value
semi = a;b

[ipv4.Sub]
method=manual
[IPV4]
dns = 8.8.8.8
[default]
extra = e
)");
  EXPECT_EQ(t["default"], Value(Table{{"top", Value("before any section")},
                                      {"case", Value("Value Kept")},
                                      {"extra", Value("e")}}));
  EXPECT_EQ(t["ethernet"], Value(Table{{"mac-address", Value("00:11:22:33:44:55")},
                                       {"mtu", Value("1500")},
                                       {"cut", Value("value")},
                                       {"semi", Value("a")}}));
  // "[IPV4]" is the same section as "[ipv4.Sub]"'s first level.
  EXPECT_EQ(t["ipv4"], Value(Table{{"sub", Value(Table{{"method", Value("manual")}})},
                                   {"dns", Value("8.8.8.8")}}));
}

TEST(IniReaderTest, ValueForms) {
  struct Case {
    const char* line;
    const char* want;
  };
  // Surrounding blanks are trimmed unless quoted. Backticks keep '#' and ';'. Inside triple
  // quotes, a fourth closing quote stays in the text. The first of '=' or ':' splits key from
  // value, and any later delimiter belongs to the value.
  const Case cases[] = {
      {"k =   padded   ", "padded"},
      {"k=", ""},
      {"k = \"  blanks kept  \"", "  blanks kept  "},
      {"k = 'single'", "single"},
      {"k = \"quoted\" ; comment", "quoted"},
      {"k = `a#b;c`", "a#b;c"},
      {"k = \"\"\"has `tick`\"\"\"", "has `tick`"},
      {"k = \"\"\"ends in quote\"\"\"\"", "ends in quote\""},
      {"k = a=b:c", "a=b:c"},
      {"k: colon first = ok", "colon first = ok"},
  };
  for (const Case& c : cases) {
    // Each line goes under a [s] header so its value sits at s.k.
    Table t = MustParse("ini", std::string("[s]\n") + c.line + "\n");
    EXPECT_EQ(t["s"].table().at("k"), Value(c.want)) << c.line;
  }
}

TEST(IniReaderTest, MultiLineValues) {
  // A triple-quoted value runs across lines and keeps their indentation. The next key after the
  // closing quotes is read normally.
  Table t = MustParse("ini", "[s]\nk = \"\"\"first\n  second\nthird\"\"\"\nnext = 1\n");
  EXPECT_EQ(t["s"].table().at("k"), Value("first\n  second\nthird"));
  EXPECT_EQ(t["s"].table().at("next"), Value("1"));
}

TEST(IniReaderTest, LaterKeyWinsWhateverItsCase) {
  // The later spelling replaces the earlier one inside a section too, leaving only one key.
  EXPECT_EQ(MustParse("ini", "[s]\nKey=1\nkey=2\n")["s"], Value(Table{{"key", Value("2")}}));
}

TEST(IniReaderTest, Errors) {
  // INI errors quote the offending line.
  EXPECT_THAT(MustFail("ini", "[open\n"), HasSubstr("[open"));
  EXPECT_THAT(MustFail("ini", "[s]\nno delimiter here\n"), HasSubstr("no delimiter here"));
  MustFail("ini", "[]\n");
  MustFail("ini", "= value\n");
  // A triple quote never closed is refused rather than taking the rest of the file.
  MustFail("ini", "k = \"\"\"never closed\nmore\n");
}

// ---- dotenv

TEST(DotenvReaderTest, LineForms) {
  testing::FakeEnvironment env;
  struct Case {
    const char* line;
    const char* want;
  };
  const Case cases[] = {
      {"K=plain", "plain"},
      {"K = spaced  ", "spaced"},
      {"export K=exported", "exported"},
      {"K: colon", "colon"},
      {"K=", ""},
      {"K=a b c", "a b c"},
      {"K=value # comment", "value"},
      {"K=no#comment", "no#comment"},
      {"K='single $HOME \\n'", "single $HOME \\n"},
      {"K=\"dq \\\" \\\\ \\$ \\` \\n \\t\"", "dq \" \\ $ ` \n \\t"},
      {"K=\"quoted\" # comment", "quoted"},
      {"K=\"System eth0\"", "System eth0"},
      {"K=\"multi\nline\"", "multi\nline"},
      {"K=crlf\r", "crlf"},
      {"K=\"crlf\"\r", "crlf"},
  };
  for (const Case& c : cases) {
    // The line is parsed on its own, without a trailing newline.
    Table t = MustParse("env", c.line);
    EXPECT_EQ(t["k"], Value(c.want)) << c.line;
  }
}

TEST(DotenvReaderTest, SkipsCommentsAndBlankLinesAndLowersKeys) {
  // Comment lines, blank lines and indented comments are skipped, and keys are lowered.
  Table t = MustParse("env", "# comment\n\n   \nIPADDR0=10.0.0.5\n  # indented comment\nBootProto=none\n");
  EXPECT_EQ(t, (Table{{"ipaddr0", Value("10.0.0.5")}, {"bootproto", Value("none")}}));
  // As elsewhere, the later spelling wins under the lowered key.
  EXPECT_EQ(MustParse("env", "K=1\nk=2\n")["k"], Value("2"));
}

TEST(DotenvReaderTest, ReferencesExpand) {
  testing::FakeEnvironment env;
  env.Set("CONFSTORE_TEST_VAR", "from-env");
  // Unquoted and double-quoted values expand $NAME and ${NAME}. A name is taken from an earlier
  // line or from the environment, and one set in neither expands to nothing.
  Table t = MustParse("env",
                      "BASE=/opt\n"
                      "A=$CONFSTORE_TEST_VAR/x\n"
                      "B=\"${BASE}/bin\"\n"
                      "C=[$CONFSTORE_TEST_UNSET]\n"
                      "D='$BASE'\n"
                      "E=\"\\$BASE\"\n"
                      "F=$lower ${ bad} $\n");
  EXPECT_EQ(t["a"], Value("from-env/x"));
  EXPECT_EQ(t["b"], Value("/opt/bin"));
  EXPECT_EQ(t["c"], Value("[]"));
  // Single quotes and an escaped dollar leave the reference as text.
  EXPECT_EQ(t["d"], Value("$BASE"));
  EXPECT_EQ(t["e"], Value("$BASE"));
  // Lowercase names, a blank inside braces and a lone dollar are not references and are kept
  // unchanged.
  EXPECT_EQ(t["f"], Value("$lower ${ bad} $"));
}

TEST(DotenvReaderTest, ExpansionCanBeTurnedOff) {
  testing::FakeEnvironment env;
  env.Set("CONFSTORE_TEST_VAR", "from-env");
  ReadOptions raw;
  raw.expand_references = false;
  // With expansion off, references stay as written, but the \$ escape is still undone.
  Table t = MustParse("env", "BASE=/opt\nA=$CONFSTORE_TEST_VAR\nB=\"${BASE}/bin $\"\nC=\"\\$X\"\n", raw);
  EXPECT_EQ(t["a"], Value("$CONFSTORE_TEST_VAR"));
  EXPECT_EQ(t["b"], Value("${BASE}/bin $"));
  EXPECT_EQ(t["c"], Value("$X"));
}

TEST(DotenvReaderTest, LinesInNoKnownForm) {
  struct Case {
    const char* data;
    const char* want;
  };
  // The message quotes the first line that fails, with any trailing CR removed. An unterminated
  // double quote reports only its first line, not the lines it would have swallowed.
  const Case cases[] = {
      {"GOOD=1\njust words\n", "line `just words` doesn't match format"},
      {"=value", "line `=value` doesn't match format"},
      {"A B=1\r\n", "line `A B=1` doesn't match format"},
      {"K=\"unterminated\nnext line\n", "line `K=\"unterminated` doesn't match format"},
      {"K='open", "line `K='open` doesn't match format"},
      {"K=\"x\"trailing", "line `K=\"x\"trailing` doesn't match format"},
      {"export K", "line `export K` doesn't match format"},
  };
  for (const Case& c : cases) EXPECT_EQ(MustFail("env", c.data), c.want) << c.data;
}

// ---- Limits every reader keeps

// n parts joined by dots: "p.p.p".
std::string Parts(int n) {
  // For example, Parts(3) is "p.p.p".
  std::string out = "p";
  for (int i = 1; i < n; ++i) out += ".p";
  return out;
}

TEST(ReaderLimitsTest, NestingBeyondTheLimitIsRefusedWhateverBuildsIt) {
  // At most kMaxNesting levels, the root table included; a key of n parts
  // sits n - 1 tables below the root.
  const int kMax = kMaxNesting;
  struct Case {
    const char* type;
    std::string data;
    bool ok;
  } cases[] = {
      {"toml", Parts(kMax) + " = 1\n", true},
      {"toml", Parts(kMax + 1) + " = 1\n", false},
      {"toml", Parts(15000) + " = 1\n", false},
      {"toml", "[" + Parts(kMax - 1) + "]\nk = 1\n", true},
      {"toml", "[" + Parts(kMax) + "]\nk = 1\n", false},
      {"toml", "[" + Parts(15000) + "]\n", false},
      {"toml", "[[" + Parts(15000) + "]]\n", false},
      {"toml", "[" + Parts(300) + "]\n" + Parts(300) + " = 1\n", false},
      {"toml", "[" + Parts(300) + "]\nk = { " + Parts(300) + " = 1 }\n", false},
      {"toml", "[" + Parts(300) + "]\nk = [" + std::string(250, '[') + std::string(250, ']') + "]\n",
       false},
      // Dots inside strings and comments add no level.
      {"toml", "k = \"" + Parts(15000) + "\" # " + Parts(15000) + "\n\"" + Parts(15000) + "\" = 1\n",
       true},
      {"toml", "k = '''\n[" + Parts(15000) + "]\n'''\n", true},
      {"ini", "[" + Parts(kMax - 1) + "]\nk = v\n", true},
      {"ini", "[" + Parts(kMax) + "]\nk = v\n", false},
      {"ini", "[" + Parts(50000) + "]\nk = v\n", false},
  };
  // Every refusal must give the same message, whichever construct went too deep.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.data.substr(0, 60));
    if (c.ok) {
      MustParse(c.type, c.data);
    } else {
      EXPECT_EQ(MustFail(c.type, c.data), "nesting too deep");
    }
  }
}

TEST(ReaderLimitsTest, YamlAliasesAreBudgetedByTheBytesTheyCopy) {
  // 100,000 aliases of one 64 KB text would copy 6.5 GB.
  std::string doc = "big: &big " + std::string(64 * 1024, 'x') + "\nrefs: [";
  // Each alias is one short token, so the document stays small while the copies it asks for grow.
  for (int i = 0; i < 100000; ++i) doc += "*big, ";
  doc += "]\n";
  // The budget is counted in bytes copied, not in number of aliases.
  EXPECT_EQ(MustFail("yaml", doc), "document contains excessive aliasing");
  // Modest reuse of a long text is fine.
  Table t = MustParse("yaml", "big: &big " + std::string(64 * 1024, 'x') + "\nrefs: [*big, *big]\n");
  // Two copies of the 64 KB text stay within the budget, and both are kept.
  EXPECT_EQ(t["refs"].list().size(), 2u);
}

TEST(ReaderLimitsTest, DotenvReferencesExpandWithinABudget) {
  // Each line doubles the one before: 2^40 KB in the end.
  std::string doc = "A0=" + std::string(1024, 'x') + "\n";
  for (int i = 1; i <= 40; ++i) {
    std::string prev = "$A" + std::to_string(i - 1);
    // Each line holds the previous value twice, once unquoted and once in double quotes, so the
    // value doubles every line.
    doc += "A" + std::to_string(i) + "=" + prev + "\"" + prev + "\"\n";
  }
  EXPECT_THAT(MustFail("env", doc), HasSubstr("variable references expand to more than"));
  // A small expansion reads in full: A is xy, B is xyxy, and C is xyxyxyxy.
  Table t = MustParse("env", "A=xy\nB=$A$A\nC=\"${B}$B\"\n");
  EXPECT_EQ(t["c"], Value("xyxyxyxy"));
}

// ---- Cost of building tables whatever the order of their keys

// Keys "k000000", ... in ascending, descending or shuffled order.
std::vector<std::string> NumberedKeys(int n, int order) {
  // Keys are zero-padded to six digits, so text order matches number order for up to a million
  // keys.
  std::vector<std::string> keys;
  for (int i = 0; i < n; ++i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "k%06d", i);
    keys.emplace_back(buf);
  }
  if (order == 1) std::reverse(keys.begin(), keys.end());
  // A fixed seed makes the shuffled order the same on every run. An order other than 1 or 2 leaves
  // the keys ascending.
  if (order == 2) std::shuffle(keys.begin(), keys.end(), std::mt19937(3));
  return keys;
}

std::string Upper(std::string s) {
  // Only ASCII letters are raised; other bytes pass through.
  for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return s;
}

// Each reader builds a table of n keys given in each order, of n keys
// chosen to collide in the index of the table's tail, and of n keys sharing
// one bucket of a standard unordered map; the table's own count of
// comparisons, probes and moves, and the steps of the maps the reader keeps
// of the names it looks up, must each stay within a few times n log2 n,
// where sorting each key in as it comes costs about n^2 / 4 and a chain of
// colliding names about n^2 / 2.
TEST(ReaderCostTest, TablesCostAboutNLogNInAnyKeyOrder) {
  // With n = 4000, log2 n is about 11.97, so the bound is about 239,000 steps. Sorting each key in
  // as it comes would cost about n^2 / 4 = 4,000,000, well over the bound.
  constexpr int n = 4000;
  const double bound = 5.0 * n * std::log2(n);
  using Keys = std::vector<std::string>;
  // A reader, a document builder from keys, a selector for the table that receives those keys, and
  // whether the keys are names the reader looks up.
  struct Case {
    const char* name;
    std::function<Error(std::string_view, Table&, ReadInfo*)> parse;
    std::function<std::string(const Keys&)> doc;
    // The table the keys went into.
    std::function<const Table&(const Table&)> table;
    // The keys are names the reader looks up in a map of its own.
    bool names = false;
  };
  // Wraps ParseConfig for one type with default options, passing the ReadInfo through so lookup
  // steps are counted.
  auto type = [](const char* t) {
    return [t](std::string_view data, Table& out, ReadInfo* info) {
      return ParseConfig(t, data, ReadOptions{}, out, info);
    };
  };
  // Builds head, then before + key + after for each key in order, then tail.
  auto lines = [](const char* head, const char* before, const char* after, const char* tail) {
    return [=](const Keys& keys) {
      std::string doc = head;
      for (const std::string& k : keys) doc += before + k + after;
      return doc + tail;
    };
  };
  // Calls ParseYamlEvents directly rather than going through ParseConfig.
  auto events = [](std::string_view data, Table& out, ReadInfo* info) { return ParseYamlEvents(data, out, info); };
  // Emits every key once through first, then every key again through then, so each key's second
  // line is met only after all of the first lines.
  auto twice = [](const std::function<std::string(const std::string&)>& first,
                  const std::function<std::string(const std::string&)>& then) {
    return [=](const Keys& keys) {
      std::string doc;
      for (const std::string& k : keys) doc += first(k);
      for (const std::string& k : keys) doc += then(k);
      return doc;
    };
  };
  // Selectors return the table that received the keys: the root, a named member, or the first
  // table of a named list.
  auto root = [](const Table& t) -> const Table& { return t; };
  auto at = [](const char* key) {
    return [key](const Table& t) -> const Table& { return t.at(key).table(); };
  };
  auto first_of = [](const char* key) {
    return [key](const Table& t) -> const Table& { return t.at(key).list().at(0).table(); };
  };
  // Fixed key sets for orders 3 and 4 replace the numbered keys.
  const Keys colliding = KeysCollidingUnder({0}, 8, n);
  // The only difference between a "library" TOML case and its plain counterpart is that it starts
  // with this date-time line.
  const std::string stamp = "stamp = 1979-05-27T07:32:00Z\n";
  const Case cases[] = {
      {"json object", type("json"), [](const Keys& keys) {
         std::string doc = "{";
         for (const std::string& k : keys) doc += "\"" + k + "\": 1,";
         // Overwrites the last comma with the closing brace, so no trailing comma is left.
         doc.back() = '}';
         return doc;
       }, root},
      {"json array of objects", type("json"), [](const Keys& keys) {
         std::string doc = "{\"list\": [{";
         for (const std::string& k : keys) doc += "\"" + k + "\": 1,";
         doc.back() = '}';
         return doc + "]}";
       }, first_of("list")},
      {"yaml block mapping", type("yaml"), lines("", "", ": 1\n", ""), root},
      {"yaml through libyaml", events, lines("", "", ": 1\n", ""), root},
      {"yaml merged into", events, lines("b: &b {x: 1, k000001: 2}\nm:\n  <<: *b\n", "  ", ": 1\n", ""),
       at("m")},
      {"yaml sequence of mappings", type("yaml"), lines("s:\n  -\n", "    ", ": 1\n", ""), first_of("s")},
      {"toml keys", type("toml"), lines("", "", " = 1\n", ""), root},
      {"toml headers", type("toml"), lines("", "[", "]\nx = 1\n", ""), root},
      {"toml keys, library", type("toml"), lines(stamp.c_str(), "", " = 1\n", ""), root},
      {"toml keys with capitals, library", type("toml"), [&](const Keys& keys) {
         std::string doc = stamp;
         for (const std::string& k : keys) doc += Upper(k) + " = 1\n";
         return doc;
       }, root},
      {"toml array of tables, library", type("toml"), lines("[[a]]\n", "", " = 1\n", ""), first_of("a")},
      {"toml headers, library", type("toml"), lines(stamp.c_str(), "[", "]\nx = 1\n", ""), root},
      {"ini keys", type("ini"), lines("[s]\n", "", " = 1\n", ""), at("s")},
      {"ini sections", type("ini"), lines("", "[", "]\nx = 1\n", ""), root},
      {"ini a section named before each key", type("ini"), lines("", "[s]\n", " = 1\n", ""), at("s")},
      // Lines with small letters make the reader look up the key before
      // it is set; a reference looks up an earlier key.
      {"dotenv with lookups", type("env"), lines("", "", "=$K000001\n", ""), root},
      // Keys with small letters are remembered, looked up by a reference
      // in capitals, then forgotten when the capitals' key is set.
      {"dotenv keys a reference names", type("env"),
       twice([](const std::string& k) { return k + "=1\n"; },
             [](const std::string& k) { return Upper(k) + "=${" + Upper(k) + "}\n"; }),
       root, true},
      {"toml parent tables, then opened", type("toml"),
       twice([](const std::string& k) { return "[" + k + ".x]\n"; },
             [](const std::string& k) { return "[" + k + "]\n"; }),
       root, true},
      {"toml headers with capitals, met again", type("toml"),
       twice([](const std::string& k) { return "[" + Upper(k) + "]\nx = 1\n"; },
             [](const std::string& k) { return "[" + Upper(k) + ".y]\n"; }),
       root, true},
      {"yaml anchors, each aliased", type("yaml"), [](const Keys& keys) {
         std::string doc, refs = "refs:\n";
         for (const std::string& k : keys) {
           doc += k + ": &" + k + " 1\n";
           refs += "- *" + k + "\n";
         }
         return doc + refs;
       }, root, true},
  };
  const Keys sharing = KeysSharingAStandardBucket(n);
  for (const Case& c : cases) {
    // Orders 0 to 2 use NumberedKeys; orders 3 and 4 use the fixed colliding and bucket-sharing
    // sets.
    for (int order : {0, 1, 2, 3, 4}) {
      const char* order_name = order == 0   ? "ascending"
                               : order == 1 ? "descending"
                               : order == 2 ? "shuffled"
                               : order == 3 ? "colliding"
                                            : "sharing a standard bucket";
      SCOPED_TRACE(std::string(c.name) + ", " + order_name);
      const std::string doc = c.doc(order == 3 ? colliding : order == 4 ? sharing : NumberedKeys(n, order));
      Table out;
      ReadInfo info;
      Error err = c.parse(doc, out, &info);
      ASSERT_FALSE(err) << *err;
      const Table& t = c.table(out);
      // The target table must hold at least the n keys; extra members such as x, stamp or merged
      // keys may add more.
      EXPECT_GE(t.size(), static_cast<std::size_t>(n));
      // Both the table's own build steps and the reader's lookup steps must stay under the same
      // bound.
      EXPECT_LE(static_cast<double>(t.build_steps()), bound);
      EXPECT_LE(static_cast<double>(info.lookup_steps), bound);
      // The names went through the reader's map.
      if (c.names) {
        // For name cases, at least two steps per key shows the lookups really went through the
        // counted map, so the bound above cannot pass simply because nothing was counted.
        EXPECT_GE(info.lookup_steps, static_cast<std::size_t>(2 * n));
      }
    }
  }
}

TEST(ParseConfigTest, UnknownType) {
  // An unknown type name is refused with its name quoted in the message.
  EXPECT_EQ(MustFail("xml", "<a/>"), "Unsupported Config Type \"xml\"");
}

}  // namespace
}  // namespace sablefix::confstore
