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

TEST(Strformat, UpperAsciiLeavesOtherBytes) {
  EXPECT_EQ(UpperAscii("True"), "TRUE");
  EXPECT_EQ(UpperAscii("f\xc3\xa4lse-1"), "F\xc3\xa4LSE-1");
}

}  // namespace
}  // namespace util
