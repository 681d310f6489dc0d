#include "util/strformat.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace util
