#include "common/version/version.h"

#include <gtest/gtest.h>

#include <regex>

#include "common/version/build_values.h"

namespace {

// The expected values come from the header generated out of the CMake cache,
// so the test holds for a build configured with other values.
TEST(Version, FilledAtInitWithBuildValues) {
  EXPECT_EQ(version::PLiteVersionConfig.DiskReaderVersion, "");
  version::Init();
  const auto& v = version::PLiteVersionConfig;
  EXPECT_EQ(v.DiskReaderVersion, GUESTTOOLS_DISK_READER_VERSION);
  EXPECT_EQ(v.CbtApiVersion, GUESTTOOLS_CBT_API_VERSION);
  EXPECT_EQ(v.CbtDriverWinVersion, GUESTTOOLS_CBT_DRIVER_WIN_VERSION);
  EXPECT_EQ(v.CbtDriverLinVersion, GUESTTOOLS_CBT_DRIVER_LIN_VERSION);
  EXPECT_EQ(v.CbtVerifyVersion, GUESTTOOLS_CBT_VERIFY_VERSION);
  EXPECT_STREQ(version::AppDisplayName, GUESTTOOLS_APP_DISPLAY_NAME);
  EXPECT_STREQ(version::GitVersion, GUESTTOOLS_GIT_VERSION);
}

TEST(Version, GitVersionIsFortyLowerCaseHexDigits) {
  EXPECT_TRUE(std::regex_match(version::GitVersion, std::regex("[0-9a-f]{40}")))
      << version::GitVersion;
}

}  // namespace
