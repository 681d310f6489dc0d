// The system facts on this machine.
#include "platform/sysinfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace platform {
namespace {

// 2100-07-15 12:00:00 UTC is the 15th of July in every time zone, and past
// the 32-bit time_t range of 32-bit Windows.
TEST(Sysinfo, LocalTimeAfter2038) {
  constexpr std::int64_t kSeconds = 4119336000;
  for (const std::tm& tm : {LocalTime(kSeconds),
                            LocalTime(std::chrono::system_clock::time_point(std::chrono::seconds(kSeconds)))}) {
    EXPECT_EQ(tm.tm_year, 200);
    EXPECT_EQ(tm.tm_mon, 6);
    EXPECT_EQ(tm.tm_mday, 15);
  }
}

TEST(Sysinfo, EnvironmentAndWorkingDirectory) {
  ASSERT_TRUE(Setenv("PLATFORM_TEST_VAR", "a=b"));
  EXPECT_EQ(Getenv("PLATFORM_TEST_VAR"), "a=b");
  auto env = Environ();
  EXPECT_NE(std::find(env.begin(), env.end(), "PLATFORM_TEST_VAR=a=b"), env.end());
  ASSERT_TRUE(Setenv("PLATFORM_TEST_VAR", std::nullopt));
  EXPECT_EQ(Getenv("PLATFORM_TEST_VAR"), std::nullopt);
  EXPECT_EQ(Getwd(), std::filesystem::current_path().string());
}

}  // namespace
}  // namespace platform
