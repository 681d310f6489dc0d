// The platform seam's text handling and the system facts on this machine.
#include "marlog/sysinfo.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/utsname.h>
#include <unistd.h>
#endif

#include <fstream>
#include <sstream>

namespace marlog::sys {
namespace {

TEST(MarlogSysinfo, UserNameFromPasswd) {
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
  for (const auto& c : cases) EXPECT_EQ(UserNameFromPasswd(passwd, c.uid), c.name) << c.uid;
  EXPECT_EQ(UserNameFromPasswd("", 0), std::nullopt);
}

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

TEST(MarlogSysinfo, SystemFactsOfThisProcess) {
#ifdef _WIN32
  GTEST_SKIP() << "compares with uname and /etc/passwd, which Windows lacks";
#else
  Facts& facts = SystemFacts();
  EXPECT_EQ(facts.Pid(), getpid());
  struct utsname u;
  ASSERT_EQ(uname(&u), 0);
  EXPECT_EQ(facts.HostName(), std::string(u.nodename));
  // Whoever runs the tests is listed by uid in /etc/passwd here.
  std::ifstream in("/etc/passwd");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(facts.UserName(), UserNameFromPasswd(text.str(), getuid()));
  EXPECT_TRUE(facts.UserName().has_value());
#endif
}

}  // namespace
}  // namespace marlog::sys
