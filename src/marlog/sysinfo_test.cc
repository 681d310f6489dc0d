// The logger's text helpers.
#include "marlog/sysinfo.h"

#include <gtest/gtest.h>

namespace marlog::sys {
namespace {

// On Windows, a trailing forward slash also counts as a separator and is kept. A missing separator
// gets a backslash.
TEST(MarlogSysinfo, ShortHostNameAndPaths) {
  EXPECT_EQ(ShortHostName("web1.example"), "web1");
  EXPECT_EQ(ShortHostName("web1"), "web1");
#ifdef _WIN32
  EXPECT_EQ(JoinPath("C:\\logs", "f"), "C:\\logs\\f");
  EXPECT_EQ(JoinPath("C:\\logs\\", "f"), "C:\\logs\\f");
  EXPECT_EQ(JoinPath("C:/logs/", "f"), "C:/logs/f");
#else
  EXPECT_EQ(JoinPath("/var/log", "f"), "/var/log/f");
  EXPECT_EQ(JoinPath("/var/log/", "f"), "/var/log/f");
#endif
}

}  // namespace
}  // namespace marlog::sys
