#include "common/version/version.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

TEST(Version, FilledAtInitWithBuildValues) {
  EXPECT_EQ(version::PLiteVersionConfig.DiskReaderVersion, "");
  version::Init();
  const auto& v = version::PLiteVersionConfig;
  for (const auto* s : {&v.DiskReaderVersion, &v.CbtApiVersion, &v.CbtDriverWinVersion,
                        &v.CbtDriverLinVersion, &v.CbtVerifyVersion}) {
    EXPECT_EQ(*s, "6.1.2");
  }
  EXPECT_STREQ(version::AppDisplayName, "Trevane-Skarnel");
}

TEST(Version, GitVersionIsFortyLowerCaseHexDigits) {
  EXPECT_TRUE(std::regex_match(version::GitVersion, std::regex("[0-9a-f]{40}")))
      << version::GitVersion;
}

}  // namespace
