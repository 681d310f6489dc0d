/*
 * Tests the start-up effects of utils::Init: the nil UUID text, the key-seed path built from
 * APP_ROOT, and which key wins when the seed file is missing, empty, binary or unreadable.
 * ScopedEnv swaps an environment variable for one test and restores it afterwards. KeyAfterStartUp
 * resets the global key before each Init, so a key from one case cannot leak into the next. The
 * last test puts a script named cat first on PATH to show that reading the key starts no program.
 */
#include "common/utils/utils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "common/utils/build_key.h"
#include "testutil/run.h"

namespace {

namespace fs = std::filesystem;

// Sets an environment variable (or unsets it, for none) for one test.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    // Keeps any earlier value so the destructor can restore it, or unset the variable if it had
    // none.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

std::string KeyAfterStartUp() {
  // Init replaces the key only when the read works, so without this reset a key from an earlier
  // case would survive a failing case.
  utils::DefaultEncryptionKey = GUESTTOOLS_DEFAULT_ENCRYPTION_KEY;
  utils::Init();
  return utils::DefaultEncryptionKey;
}

TEST(Utils, BuiltInKeyIsThirtyTwoPrintableCharacters) {
  const std::string key = GUESTTOOLS_DEFAULT_ENCRYPTION_KEY;
  ASSERT_EQ(key.size(), 32u);
  for (char c : key) EXPECT_TRUE(c >= 0x20 && c <= 0x7e);
}

TEST(Utils, NilUUIDText) {
  utils::Init();
  EXPECT_EQ(utils::NilUUIDString, "00000000-0000-0000-0000-000000000000");
}

TEST(Utils, KeySeedCases) {
  testutil::TempDir root;
  fs::create_directory(root.path() + "/key");
  struct Case {
    const char* what;
    std::optional<std::string> content;  // none: no file
    bool folder;                         // a folder in the file's place: unreadable
    std::string key;
  } cases[] = {
      {"no file keeps the default", std::nullopt, false, GUESTTOOLS_DEFAULT_ENCRYPTION_KEY},
      {"the content whole, line end included", "0123456789abcdef\n", false, "0123456789abcdef\n"},
      {"any length, any bytes", std::string("k\0\r\n\xff", 5), false, std::string("k\0\r\n\xff", 5)},
      {"an empty file gives an empty key", "", false, ""},
      {"an unreadable file keeps the default", std::nullopt, true, GUESTTOOLS_DEFAULT_ENCRYPTION_KEY},
  };
  const std::string file = root.path() + "/key/.orvellekey";
  ScopedEnv appRoot("APP_ROOT", root.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // fs::remove also deletes the empty folder from an earlier case, so each case starts with
    // nothing at the path.
    fs::remove(file);
    if (c.content) std::ofstream(file, std::ios::binary) << *c.content;
    if (c.folder) fs::create_directory(file);
    EXPECT_EQ(KeyAfterStartUp(), c.key);
    EXPECT_EQ(utils::cryptKeySeedFile, file);
  }
}

TEST(Utils, UnsetAppRootLooksAtTheRoot) {
  ScopedEnv appRoot("APP_ROOT", std::nullopt);
  const std::string key = KeyAfterStartUp();
  EXPECT_EQ(utils::cryptKeySeedFile, "/key/.orvellekey");
  // The default is expected only when the machine has no real key-seed file at the root.
  if (!std::ifstream("/key/.orvellekey")) {
    EXPECT_EQ(key, GUESTTOOLS_DEFAULT_ENCRYPTION_KEY);
  }
}

TEST(Utils, KeyReadStartsNoProgramFromPath) {
  testutil::TempDir dir;
  const std::string marker = dir.path() + "/ran";
  const std::string cat = dir.Write("cat", "#!/bin/sh\ntouch '" + marker + "'\necho planted\n");
  fs::permissions(cat, fs::perms::owner_all);
  dir.Write("key/.orvellekey", "secret");
  ScopedEnv path("PATH", dir.path());
  ScopedEnv appRoot("APP_ROOT", dir.path());
  EXPECT_EQ(KeyAfterStartUp(), "secret");
  EXPECT_FALSE(std::ifstream(marker).good()) << "a cat found on PATH ran";
}

}  // namespace
