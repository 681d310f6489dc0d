/*
 * Checks that QuoteASCII escapes quotes, backslashes, control bytes, invalid bytes and non-ASCII
 * characters, and that QuoteList joins quoted items with blanks inside brackets.
 */
#include "tools/sablefix/console_forms.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace sablefix {
namespace {


TEST(QuoteASCII, EscapesEverythingBeyondPrintableAscii) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"OS_ID=rhel", "\"OS_ID=rhel\""},
      {"caf\xc3\xa9", "\"caf\\u00e9\""},
      {"\xf0\x9f\x98\x80", "\"\\U0001f600\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\t\n", "\"\\t\\n\""},
      {"\xff", "\"\\xff\""},
      {"\xe2\x80\x8b", "\"\\u200b\""},
  };
  for (const auto& c : cases) EXPECT_EQ(QuoteASCII(c.in), c.out) << c.in;
  // An empty list gives bare brackets, and an empty item still shows as a quoted pair.
  EXPECT_EQ(QuoteList({}), "[]");
  EXPECT_EQ(QuoteList({"OS_ID=x", ""}), "[\"OS_ID=x\" \"\"]");
}

}  // namespace
}  // namespace sablefix
