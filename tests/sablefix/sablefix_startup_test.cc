// Runs sablefix, built over a test application root, through its start-up
// with and without the override file and the key-seed file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>

#include "testutil/run.h"

namespace {

namespace fs = std::filesystem;

const std::regex kVersionOutput("\nVersion Info\n------------\nAppVersion:\\[2\\.0\\.0\\]\nGitVersion:\\[[0-9a-f]{40}\\]\n");

// One test: the override file lives at the one built-in place.
TEST(SablefixStartUp, StartsWithAndWithoutOverrideAndKeySeed) {
  const std::string override = std::string(TEST_APP_ROOT) + "/conf/global.json";
  fs::create_directories(fs::path(override).parent_path());

  testutil::TempDir dir;
  const std::string secret = "key-seed-content-not-to-be-shown\n";
  dir.Write("key/.orvellekey", secret);
  // A cat ahead on PATH that must never run.
  const std::string marker = dir.path() + "/cat-ran";
  const std::string cat = dir.Write("bin/cat", "#!/bin/sh\ntouch '" + marker + "'\n");
  fs::permissions(cat, fs::perms::owner_all);
  const std::string path = dir.path() + "/bin:" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");

  struct Case {
    const char* what;
    const char* override;  // nullptr: no file
    std::map<std::string, std::string> env;
  } cases[] = {
      {"neither file", nullptr, {{"APP_ROOT", dir.path() + "/nowhere"}, {"PATH", path}}},
      {"APP_ROOT unset", nullptr, {{"APP_ROOT", "<unset>"}, {"PATH", path}}},
      {"both files", R"({"SshPort": 2222, "sshport": 2, "AppRoot": "/x"})", {{"APP_ROOT", dir.path()}, {"PATH", path}}},
      {"malformed override, key seed", R"({"SshPort": )", {{"APP_ROOT", dir.path()}, {"PATH", path}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(override);
    if (c.override) std::ofstream(override) << c.override;
    auto r = testutil::Run({SABLEFIX_BIN, "-version", "-debug", "9"}, c.env);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::regex_match(r.out, kVersionOutput)) << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.find("key-seed-content"), std::string::npos);
    EXPECT_FALSE(fs::exists(marker)) << "a cat found on PATH ran";
  }
  fs::remove(override);
}

}  // namespace
