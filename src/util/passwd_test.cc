/*
 * Checks the uid lookup against a passwd text with comment, broken, short and unterminated lines.
 */
#include "util/passwd.h"

#include <gtest/gtest.h>

namespace util {
namespace {

TEST(Passwd, UserNameOfUid) {
  const std::string passwd =
      "root:x:0:0:root:/root:/bin/bash\n"
      "# a comment:x:5:5\n"
      "broken line\n"
      "svc:x:1000\n"
      "ops:x:100:100::/home/ops:/bin/sh\n"
      "last:x:65534:65534::/:/usr/sbin/nologin";  // no final line end
  struct Case {
    unsigned long uid;
    std::optional<std::string> name;
  } cases[] = {
      {0, "root"},     {100, "ops"},       {1000, "svc"},
      {65534, "last"}, {10, std::nullopt}, {5, std::nullopt},
  };
  // Uid 5 appears only on the comment line and uid 10 nowhere, so both give no name.
  for (const auto& c : cases) EXPECT_EQ(UserNameFromPasswd(passwd, c.uid), c.name) << c.uid;
  EXPECT_EQ(UserNameFromPasswd("", 0), std::nullopt);
}

}  // namespace
}  // namespace util
