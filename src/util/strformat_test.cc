#include "util/strformat.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace util {
namespace {

TEST(Strformat, SprintfAndJoin) {
  EXPECT_EQ(Sprintf("%s=%d", "a", 7), "a=7");
  EXPECT_EQ(Sprintf("%s", ""), "");
  std::string big(5000, 'x');
  EXPECT_EQ(Sprintf("<%s>", big.c_str()), "<" + big + ">");
  EXPECT_EQ(Join({}, ","), "");
  EXPECT_EQ(Join({"a"}, ","), "a");
  EXPECT_EQ(Join({"a", "", "b"}, ", "), "a, , b");
}

TEST(Strformat, SplitKeepsEveryPiece) {
  using V = std::vector<std::string_view>;
  EXPECT_EQ(Split("", '\n'), (V{""}));
  EXPECT_EQ(Split("a", '\n'), (V{"a"}));
  EXPECT_EQ(Split("a\n", '\n'), (V{"a", ""}));
  EXPECT_EQ(Split("\n\n", '\n'), (V{"", "", ""}));
  EXPECT_EQ(Split("a=1\r\r\nb\r\n\nc", '\n'), (V{"a=1\r\r", "b\r", "", "c"}));
  EXPECT_EQ(SplitOwned(" a,,b ", ','), (std::vector<std::string>{" a", "", "b "}));
}

// Only ASCII white space goes: a no-break space or a NUL is text.
TEST(Strformat, TrimSpaceTakesAsciiWhiteSpaceFromBothEnds) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {" \t\r\n\v\f", ""},
      {"\r\n  Ethernet 2 \r\r\n", "Ethernet 2"},
      {"a b", "a b"},
      {"\xc2\xa0x\xc2\xa0", "\xc2\xa0x\xc2\xa0"},
      {std::string_view("\0x\0", 3), std::string_view("\0x\0", 3)},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(TrimSpace(in), want) << in;
}

// What ends or rewrites a line outside ASCII is escaped as a code point;
// its neighbours, other text and malformed bytes are not.
TEST(Strformat, EscapeControlUnicodeEscapesWhatEndsOrRewritesALine) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"corp.example", "corp.example"},
      {std::string_view("a\0b\n\r\t\x1b\x7f", 8), "a\\x00b\\n\\r\\t\\x1b\\x7f"},
      {"a\xc2\x80" "b", "a\\u0080b"},
      {"a\xc2\x85" "b", "a\\u0085b"},
      {"a\xc2\x9b" "31m", "a\\u009b31m"},
      {"a\xc2\x9f" "b", "a\\u009fb"},
      {"a\xe2\x80\xa8" "b\xe2\x80\xa9", "a\\u2028b\\u2029"},
      // Neighbours and other text stay.
      {"\x7e\xc2\xa0\xe2\x80\xa7\xe2\x80\xaa", "\x7e\xc2\xa0\xe2\x80\xa7\xe2\x80\xaa"},
      {"caf\xc3\xa9 \xe4\xb8\xad \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe4\xb8\xad \xf0\x9f\x98\x80"},
      // Bytes that are no UTF-8 stay; a good sequence right after them is read.
      {"\xc2", "\xc2"},
      {"\xc2" "A", "\xc2" "A"},
      {"\x85\xff\xe2\x80", "\x85\xff\xe2\x80"},
      {"\xe0\x82\x85", "\xe0\x82\x85"},  // U+0085 in an overlong form
      {"\xe2\xc2\x85", "\xe2\\u0085"},
      {"\xf0\xe2\x80\xa8", "\xf0\\u2028"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(EscapeControlUnicode(in), want) << in;
  // EscapeControl, for the other programs' output, stays with ASCII.
  EXPECT_EQ(EscapeControl("a\xc2\x85\xe2\x80\xa8\n"), "a\xc2\x85\xe2\x80\xa8\\n");
}

TEST(Strformat, UpperAsciiLeavesOtherBytes) {
  EXPECT_EQ(UpperAscii("True"), "TRUE");
  EXPECT_EQ(UpperAscii("f\xc3\xa4lse-1"), "F\xc3\xa4LSE-1");
}

}  // namespace
}  // namespace util
