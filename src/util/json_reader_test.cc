/*
 * Checks the JSON reader against its rules with tables of cases, each read more than one way so
 * that the ways must agree. Extent cases go through Skip alone, as a stream reader would, and
 * through Skip then End, as a whole-document reader would. String cases go through String and
 * again through Skip. Nesting cases go through Skip and through Walk, which drives the container
 * steps the way decoders do.
 */
#include "util/json_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace util::json {
namespace {

using namespace std::string_literals;

// One value read as a whole document, and as the first value of a stream.
struct ExtentCase {
  const char* name;
  std::string text;
  // whole is the expected result of Skip then End, and stream is that of Skip alone; "12x" is true
  // only as a stream, since the number stops at x and End then finds x.
  bool whole;
  bool stream;
};

TEST(JsonReaderTest, WholeDocumentAndFirstValue) {
  // Texts holding a NUL are built with the s suffix, since a plain literal would end the
  // std::string at the NUL and lose the text after it.
  const ExtentCase cases[] = {
      {"white space around", " \t\r\n{\"a\": [1, \"x\", null]} \n", true, true},
      {"text after the value", "{} x", false, true},
      {"a second value", "[1][2]", false, true},
      {"a NUL after the value", "{}\0junk"s, false, true},
      {"a byte-order mark", "\xEF\xBB\xBF{}", false, false},
      {"a form feed is no white space", "\f{}", false, false},
      {"a NUL before the value", "\0{}"s, false, false},
      {"empty", "", false, false},
      {"only white space", " \n", false, false},
      {"a cut-off value", "{\"a\": [1", false, false},
      {"a number then text", "12x", false, true},
  };
  for (const ExtentCase& c : cases) {
    SCOPED_TRACE(c.name);
    Reader whole(c.text);
    EXPECT_EQ(whole.Skip() && whole.End(), c.whole) << whole.error();
    Reader stream(c.text);
    EXPECT_EQ(stream.Skip(), c.stream) << stream.error();
  }
}

// A string literal's text, whether anything in it was replaced by U+FFFD,
// and where.
struct StringCase {
  const char* name;
  std::string literal;
  std::string text;
  bool replaced;
  std::size_t offset;
};

TEST(JsonReaderTest, StringsAndTheirReplacements) {
  const StringCase cases[] = {
      {"plain", R"("abc")", "abc", false, 0},
      {"escapes", R"("\"\\\/\b\f\n\r\t\u00e9")", "\"\\/\b\f\n\r\t\u00e9", false, 0},
      {"a pair", R"("\ud83d\ude00")", "\U0001F600", false, 0},
      {"U+FFFD escaped", R"("a\ufffd")", "a\uFFFD", false, 0},
      {"U+FFFD as it is", "\"a\xEF\xBF\xBD\"", "a\uFFFD", false, 0},
      {"a lone high surrogate", R"("ab\uD800c")", "ab\uFFFDc", true, 3},
      {"a lone low surrogate", R"("\udc00")", "\uFFFD", true, 1},
      {"a high one before a pair", R"("\ud83d\ud83d\ude00")", "\uFFFD\U0001F600", true, 1},
      {"a byte that is not UTF-8", "\"x\xFFy\"", "x\uFFFDy", true, 2},
      {"each byte of a cut sequence", "\"\xE2\x82\"", "\uFFFD\uFFFD", true, 1},
      {"an encoded surrogate", "\"ok\xED\xA0\x80\"", "ok\uFFFD\uFFFD\uFFFD", true, 3},
  };
  for (const StringCase& c : cases) {
    SCOPED_TRACE(c.name);
    Reader in(c.literal);
    ASSERT_EQ(in.Peek(), Token::kString);
    std::string text;
    ASSERT_TRUE(in.String(&text)) << in.error();
    // End succeeding here shows that String stopped just past the closing quote.
    EXPECT_TRUE(in.End()) << in.error();
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(in.replaced(), c.replaced);
    if (c.replaced) {
      EXPECT_EQ(in.replaced_offset(), c.offset);
    }

    // Stepped over unread, a string replaces nothing.
    Reader skipped(c.literal);
    ASSERT_TRUE(skipped.Skip());
    EXPECT_FALSE(skipped.replaced());
  }
}

TEST(JsonReaderTest, AReplacementInAKeyCounts) {
  Reader in(R"({"ok": 1, "k\udfff": 2})");
  ASSERT_EQ(in.Peek(), Token::kObject);
  bool more;
  ASSERT_TRUE(in.OpenObject(&more));
  std::string key;
  std::string_view number;
  while (more) {
    ASSERT_TRUE(in.Key(&key));
    ASSERT_EQ(in.Peek(), Token::kNumber);
    ASSERT_TRUE(in.Number(&number));
    ASSERT_TRUE(in.NextMember(&more));
  }
  EXPECT_EQ(key, "k\uFFFD");
  EXPECT_EQ(number, "2");
  EXPECT_TRUE(in.replaced());
  EXPECT_EQ(in.replaced_offset(), 12u);
}

TEST(JsonReaderTest, NumbersAsSpelled) {
  // The spelled text comes back unchanged even past a double's range (1e400) or any integer
  // type's, since conversion is left to the caller.
  for (const std::string number : {"0", "-0", "12", "-1.50", "1e400", "2E-3", "123456789012345678901234567890"}) {
    SCOPED_TRACE(number);
    Reader in(number);
    ASSERT_EQ(in.Peek(), Token::kNumber);
    std::string_view spelled;
    ASSERT_TRUE(in.Number(&spelled)) << in.error();
    EXPECT_EQ(spelled, number);
    EXPECT_TRUE(in.End());
  }
}

// Walks a value through the container steps (not Skip), as the decoders do.
bool Walk(Reader& in) {
  // kEnd and kOther go to ExpectedValue, so a missing value fails with the reader's own syntax
  // error; values of the other kinds go to Skip.
  switch (in.Peek()) {
    case Token::kObject:
    case Token::kArray: {
      const bool object = in.Peek() == Token::kObject;
      bool more;
      if (!(object ? in.OpenObject(&more) : in.OpenArray(&more))) return false;
      while (more) {
        // An object member needs Key before its value; an array element does not.
        if (object && !in.Key(nullptr)) return false;
        if (!Walk(in)) return false;
        if (!(object ? in.NextMember(&more) : in.NextElement(&more))) return false;
      }
      return true;
    }
    case Token::kEnd:
    case Token::kOther: return in.ExpectedValue();
    default: return in.Skip();
  }
}

// The limit counts the containers open at once, whether the reader steps
// through them or skips them, and a closed one no longer counts.
TEST(JsonReaderTest, NestingLimit) {
  struct Case {
    const char* name;
    std::string text;
    std::string error;  // empty: read
  } cases[] = {
      {"at the limit", "[[[1]]]", ""},
      {"one past it", "[[[[1]]]]", "syntax error at offset 3: nesting deeper than 3 levels"},
      {"an empty container past it", "[[[{}]]]", "syntax error at offset 3: nesting deeper than 3 levels"},
      {"objects", R"({"a": {"b": {"c": {}}}})", "syntax error at offset 18: nesting deeper than 3 levels"},
      {"siblings at the limit", "[[[1], [2]], [[3]], {\"a\": [4]}]", ""},
      {"past it after siblings", "[[[1]], [[[2]]]]", "syntax error at offset 10: nesting deeper than 3 levels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // With max_depth 3, the fourth open container fails at its opening bracket: offset 3 in
    // "[[[[1]]]]", and offset 10 in "[[[1]], [[[2]]]]", where the second branch goes four deep
    // after the first has closed back to one level.
    Reader skipped(c.text, 3);
    EXPECT_EQ(skipped.Skip() && skipped.End(), c.error.empty());
    EXPECT_EQ(skipped.error().value_or(""), c.error);
    Reader walked(c.text, 3);
    EXPECT_EQ(Walk(walked) && walked.End(), c.error.empty());
    EXPECT_EQ(walked.error().value_or(""), c.error);
  }
}

TEST(JsonReaderTest, DefaultNestingLimitIsTenThousand) {
  const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // The reader works on the caller's text, which must outlive it.
  const std::string at = nested(10000), past = nested(10001), deep = nested(200000);
  // 10000 nested arrays meet the default limit exactly; 10001 fail at offset 10000, the last
  // opening bracket.
  Reader at_limit(at);
  EXPECT_TRUE(at_limit.Skip() && at_limit.End()) << at_limit.error();
  Reader past_limit(past);
  EXPECT_FALSE(past_limit.Skip());
  EXPECT_EQ(past_limit.error(), "syntax error at offset 10000: nesting deeper than 10000 levels");
  // kNoLimit turns the limit off, so 200000 levels read through.
  Reader unlimited(deep, Reader::kNoLimit);
  EXPECT_TRUE(unlimited.Skip() && unlimited.End()) << unlimited.error();
}

}  // namespace
}  // namespace util::json
