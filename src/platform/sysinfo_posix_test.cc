// The system facts of this process against what uname and /etc/passwd say.
#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/sysinfo.h"
#include "util/passwd.h"

namespace platform {
namespace {

TEST(Sysinfo, FactsOfThisProcess) {
  EXPECT_EQ(Pid(), getpid());
  struct utsname u;
  ASSERT_EQ(uname(&u), 0);
  EXPECT_EQ(HostName(), std::string(u.nodename));
  // Whoever runs the tests is listed by uid in /etc/passwd here.
  std::ifstream in("/etc/passwd");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(UserName(), util::UserNameFromPasswd(text.str(), getuid()));
  EXPECT_TRUE(UserName().has_value());
}

}  // namespace
}  // namespace platform
