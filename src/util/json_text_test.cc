/*
 * Checks AppendString's output and its two style options, and what DecodeUnicodeEscape returns and
 * how long it says each escape is.
 */
#include "util/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace util::json {
namespace {

std::string Literal(std::string_view text, StringStyle style = {}) {
  std::string out = "x";  // appends, never replaces
  AppendString(out, text, style);
  return out.substr(1);
}

TEST(JsonString, EscapesQuotesBackslashAndLineEnds) {
  EXPECT_EQ(Literal("a\"b\\c\n\r\t"), R"("a\"b\\c\n\r\t")");
}

TEST(JsonString, EscapesHtmlCharactersAndOtherControls) {
  EXPECT_EQ(Literal("<a&b>"), R"("\u003ca\u0026b\u003e")");
  // DEL (0x7f) is neither below 0x20 nor an HTML character, so it stays a raw byte.
  EXPECT_EQ(Literal(std::string("\x00\x01\x1f\x7f", 4)), "\"\\u0000\\u0001\\u001f\x7f\"");
}

TEST(JsonString, EscapesLineAndParagraphSeparatorsAndKeepsOtherText) {
  EXPECT_EQ(Literal("\u2028\u2029"), R"("\u2028\u2029")");
  EXPECT_EQ(Literal("\u00e9\u20ac\U0001F600"), "\"\u00e9\u20ac\U0001F600\"");
}

TEST(JsonString, BackspaceAndFormFeedFollowTheStyle) {
  EXPECT_EQ(Literal("\b\f"), R"("\u0008\u000c")");
  EXPECT_EQ(Literal("\b\f", {.short_bf = true}), R"("\b\f")");
}

TEST(JsonString, BadBytesFollowTheStyle) {
  // One replacement for each byte of a truncated sequence.
  EXPECT_EQ(Literal("a\xe2\x82" "b"), "\"a\xef\xbf\xbd\xef\xbf\xbd" "b\"");
  // With escape_bad_bytes set, each of the two cut bytes becomes the six-character escape instead.
  EXPECT_EQ(Literal("a\xe2\x82" "b", {.escape_bad_bytes = true}), R"("a\ufffd\ufffdb")");
}

TEST(JsonUnicodeEscape, PairsJoinAndLoneSurrogatesReadAsReplacement) {
  struct Case {
    std::string text;
    std::size_t at;
    bool ok;
    char32_t cp;
    std::size_t length;
  } cases[] = {
      {R"(\u0041)", 0, true, 0x41, 6},
      {R"(x\u00e9y)", 1, true, 0xE9, 6},
      {R"(\ud83d\ude00)", 0, true, 0x1F600, 12},
      {R"(\uDBFF\uDFFF)", 0, true, 0x10FFFF, 12},
      {R"(\ud800)", 0, true, 0xFFFD, 6},
      {R"(\udc00)", 0, true, 0xFFFD, 6},
      {R"(\ude00\ud83d)", 0, true, 0xFFFD, 6},
      {R"(\ud800\u0041)", 0, true, 0xFFFD, 6},
      {R"(\ud800\udc0)", 0, true, 0xFFFD, 6},
      {R"(\u004)", 0, false, 0, 0},
      {R"(\u00g1)", 0, false, 0, 0},
      {R"(\n0041)", 0, false, 0, 0},
      {R"(\u0041)", 1, false, 0, 0},
      {"", 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char32_t cp = 0;
    std::size_t length = 0;
    // ASSERT stops the test on a wrong found/not-found result, since cp and length are only set on
    // success.
    ASSERT_EQ(DecodeUnicodeEscape(c.text, c.at, &cp, &length), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(cp, c.cp);
    EXPECT_EQ(length, c.length);
  }
}

}  // namespace
}  // namespace util::json
