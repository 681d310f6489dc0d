/*
 * Runs a table of JSON documents through the one-pass reader, the library's reader and ParseJson,
 * and requires them to agree. Each case names a document and says whether the fast reader should
 * take it. Where it does, the library's reader must accept the document and build an identical
 * tree. Where it does not, the caller's table must come back unchanged. In every case ParseJson
 * must return exactly the library's error. A second test checks that the tree comparison itself
 * tells apart values that plain equality could merge.
 */
#include "tools/sablefix/confstore/read_json_fast.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/sablefix/confstore/identical.h"
#include "tools/sablefix/confstore/test_support.h"

namespace sablefix::confstore {
namespace {

using namespace std::string_literals;

// An object nested `depth` levels deep, each level under key "a", counted as the fast reader
// counts (the document's own object is 1); Nested(3) builds {"a":{"a":{}}}, and Nested(1) is just
// "{}".
std::string Nested(int depth) {
  std::string s = "{";
  for (int i = 1; i < depth; ++i) s += "\"a\":{";
  return s + std::string(depth, '}');
}

// Records shaped like the large files the tool is timed on.
std::string Records() {
  // Indented records mixing strings, a negative integer, fractions and a boolean, so most values
  // take the fast reader's common paths rather than a fallback.
  std::string s = "{\n  \"server\": {\n    \"host\": \"db.example.net\",\n    \"port\": 8080\n  }";
  for (int i = 0; i < 3; ++i) {
    std::string n = std::to_string(i);
    s += ",\n  \"node000" + n + "\": {\n    \"field00\": \"value-" + n + "-0-xxxxxxxxxxxx\",\n" +
         "    \"field01\": -876037,\n    \"field02\": 653.704,\n    \"field03\": true,\n" +
         "    \"field04\": \"host" + n + ".example.net\",\n    \"field07\": -0.5\n  }";
  }
  return s + "\n}\n";
}

// One document under test; `name` labels failures through SCOPED_TRACE.
struct Case {
  std::string name;
  std::string json;
  bool fast;  // whether the fast reader takes it rather than leaving it to the library
};

// Where a string's first special byte falls, and how long a run of blanks
// is, moves between the word-at-a-time scan and the byte-at-a-time one.
void AddEveryOffset(std::vector<Case>& cases) {
  // Runs of 0 to 17 bytes put the first special byte at every position within an 8-byte word, and
  // in the second word too, so both the word scan and its byte-by-byte tail are reached.
  for (int n = 0; n <= 17; ++n) {
    std::string run(n, 'a');
    std::string at = " at " + std::to_string(n);
    cases.push_back({"end quote" + at, "{\"" + run + "\":\"" + run + "\"}", true});
    cases.push_back({"escape" + at, "{\"" + run + "\\n" + run + "\":\"" + run + "\\u00e9\"}", true});
    cases.push_back({"UTF-8" + at, "{\"k\":\"" + run + "\xC3\xA9" + run + "\"}", true});
    // A lead byte followed by "(" instead of a continuation byte is malformed UTF-8, which the
    // fast reader leaves to the library.
    cases.push_back({"bad UTF-8" + at, "{\"k\":\"" + run + "\xC3(" + run + "\"}", false});
    // Control bytes below 0x20 are not plain, and the fast reader refuses them inside a string.
    cases.push_back({"control" + at, "{\"k\":\"" + run + "\x1F" + run + "\"}", false});
    // The input ends inside the string, so the scan reaches the end without finding a closing
    // quote.
    cases.push_back({"unterminated" + at, "{\"k\":\"" + run, false});
    std::string blanks(n, ' ');
    // Spaces between every pair of tokens and around the document; runs of 8 or more reach
    // SkipSpace's whole-word step.
    cases.push_back({"blanks" + at, blanks + "{" + blanks + "\"k\"" + blanks + ":" + blanks + "[" + blanks + "1" +
                                        blanks + "," + blanks + "2]" + blanks + "}" + blanks,
                     true});
    // Tabs and line ends break up the space runs, so SkipSpace must switch between the word step
    // and the single-byte path.
    cases.push_back({"blanks and line ends" + at, "{\n" + blanks + "\"k\": 1,\r\n\t" + blanks + "\"l\": 2\n}\n" + blanks,
                     true});
    // Anything but whitespace after the object must be refused, however many blanks come first.
    cases.push_back({"blanks then junk" + at, "{}" + blanks + "x", false});
  }
}

std::vector<Case> Cases() {
  // Many cases marked false are valid JSON that the fast reader still leaves to the library.
  // "integer near double range" has 309 digits, which passes the 308-digit cut. "longer than the
  // number buffer" is 83 characters, over the 64-byte buffer. "underflow to zero" is taken: 1e-400
  // has scale -400, outside the exact-power range, so it goes to strtod, which gives a finite 0.
  std::vector<Case> cases = {
      // Shapes and layout.
      {"benchmark records", Records(), true},
      {"empty object", "{}", true},
      {"whitespace all round", " \t\r\n{ \n\t\"a\" \r: [ 1 , { } , [ ] ] \n} \r\n\t", true},
      {"byte-order mark", "\xEF\xBB\xBF{\"a\":1}", true},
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
      {"NUL after the document", "{\"a\": 1}\0 junk"s, false},  // the library stops reading there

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
      {"integer near double range", "{\"a\": 1" + std::string(308, '0') + "}", false},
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
      {"longer than the number buffer", "{\"a\": 0." + std::string(80, '0') + "1}", false},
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
      {"lone high surrogate", R"({"a": "\uD800"})", false},
      {"high surrogate then text", R"({"a": "\uD800x"})", false},
      {"high surrogate then other escape", R"({"a": "\uD800\u0041"})", false},
      {"lone low surrogate", R"({"a": "\uDC00"})", false},
      {"bad hex", R"({"a": "\u12G4"})", false},
      {"short hex", R"({"a": "\u12"})", false},
      {"unknown escape", R"({"a": "\q"})", false},
      {"raw control character", "{\"a\": \"x\x01y\"}", false},
      {"raw tab", "{\"a\": \"x\ty\"}", false},
      {"raw NUL in string", "{\"a\": \"x\0y\"}"s, false},
      {"raw control after escape", "{\"a\": \"\\n\x1F\"}", false},
      {"overlong two bytes", "{\"a\": \"\xC0\x80\"}", false},
      {"overlong three bytes", "{\"a\": \"\xE0\x80\x80\"}", false},
      {"overlong four bytes", "{\"a\": \"\xF0\x80\x80\x80\"}", false},
      {"encoded surrogate", "{\"a\": \"\xED\xA0\x80\"}", false},
      {"above U+10FFFF", "{\"a\": \"\xF4\x90\x80\x80\"}", false},
      {"lead byte F5", "{\"a\": \"\xF5\x80\x80\x80\"}", false},
      {"stray continuation", "{\"a\": \"\x80\"}", false},
      {"truncated sequence", "{\"a\": \"\xE2\x82\"}", false},
      {"sequence cut by the end", "{\"a\": \"\xE2\x82", false},
      {"invalid UTF-8 in key", "{\"bad\xFF\": 1}", false},
      {"invalid UTF-8 after escape", "{\"a\": \"\\n\xFF\"}", false},
      {"non-ASCII outside strings", "{\"a\": 1\xC2\xA0}", false},
  };
  // The every-offset cases come after the fixed table, so the fixed cases keep their positions in
  // the list.
  AddEveryOffset(cases);
  return cases;
}

// Wherever the fast reader takes a document, the library's reader accepts it
// and reads the same tree; where it does not, it leaves the table alone.
TEST(JsonFastReaderTest, AgreesWithLibraryReader) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    // The seed entry shows whether a refused document left the table alone: the table must still
    // hold only this entry.
    Table fast;
    fast.insert_or_assign("untouched", Value(true));
    bool took = ParseJsonFast(c.json, fast);
    // A mismatch here means the fast reader took a document it should leave, or left one it should
    // take.
    EXPECT_EQ(took, c.fast);
    Table slow;
    // The library's result is the reference for both the tree and the error.
    Error err = ParseJsonLibrary(c.json, slow);
    if (took) {
      EXPECT_FALSE(err) << *err;
      // Identical, not ==, so signed zeros, big integers against strings, and integers against
      // floats all count as differences.
      EXPECT_TRUE(testing::Identical(fast, slow));
    } else {
      // A size of 1 means only the seed is there, so nothing was written on refusal.
      EXPECT_EQ(fast.size(), 1u);
    }
    Table either;
    // ParseJson must give the library's error exactly, since messages always come from the library
    // whichever reader ran.
    Error either_err = ParseJson(c.json, either);
    EXPECT_EQ(either_err, err);
    if (!err) {
      // The combined reader's tree must match the library's, whether or not the fast reader took
      // the document.
      EXPECT_TRUE(testing::Identical(either, slow));
    }
  }
}

// The comparison itself must see what == would not.
TEST(JsonFastReaderTest, IdenticalTellsSignedZeroAndBigIntegersApart) {
  // 0.0 and -0.0 are equal under IEEE comparison, so only the sign tells these apart.
  EXPECT_FALSE(testing::Identical(Value(0.0), Value(-0.0)));
  // A BigInteger keeps its digits as text, yet it must not match a string with the same
  // characters.
  EXPECT_FALSE(testing::Identical(Value(std::string("12")), Value::BigInteger("12")));
  // An integer and a float with the same numeric value are different readings of a number.
  EXPECT_FALSE(testing::Identical(Value(std::int64_t{1}), Value(1.0)));
  // The same value with the same sign must still compare identical, so a comparison that always
  // returned false would fail here.
  EXPECT_TRUE(testing::Identical(Value(-0.0), Value(-0.0)));
}

}  // namespace
}  // namespace sablefix::confstore
