#include "platform/env.h"

#include <gtest/gtest.h>

#include "platform/sysinfo.h"

namespace platform {
namespace {

// Overrides two things; everything else must reach the real system.
class TwoFakes final : public EnvWrapper {
 public:
  TwoFakes() : EnvWrapper(Env::Default()) {}
  std::chrono::system_clock::time_point Now() override { return std::chrono::system_clock::time_point{}; }
  int Pid() override { return 7; }
};

TEST(Env, WrapperForwardsWhatItDoesNotOverride) {
  TwoFakes fake;
  SetEnv(&fake);
  EXPECT_EQ(&CurrentEnv(), &fake);
  EXPECT_EQ(CurrentEnv().Now(), std::chrono::system_clock::time_point{});
  EXPECT_EQ(CurrentEnv().Pid(), 7);
  EXPECT_EQ(CurrentEnv().HostName(), HostName());
  EXPECT_EQ(CurrentEnv().TempDir(), TempDir());
  EXPECT_EQ(CurrentEnv().Getwd(), Getwd());
  EXPECT_EQ(CurrentEnv().Getenv("PATH"), Getenv("PATH"));
#ifdef _WIN32
  auto r = CurrentEnv().Run({"cmd", "/c", "echo child"}, ProcessOptions());
  EXPECT_TRUE(r.ok()) << r.err;
  EXPECT_EQ(r.output, "child\r\n");  // a real child ran
#else
  auto r = CurrentEnv().Run({"sh", "-c", "echo $$"}, ProcessOptions());
  EXPECT_TRUE(r.ok()) << r.err;
  EXPECT_NE(r.output, std::to_string(Pid()) + "\n");  // a real child, not us
#endif
  std::string data;
  EXPECT_EQ(CurrentEnv().ReadFile("/nonexistent/x", data), "open /nonexistent/x: no such file or directory");
  FileStatus st;
  const std::string missing = TempDir() + "/nonexistent/x";
  EXPECT_EQ(CurrentEnv().Stat(missing, st), Stat(missing, st));
  EXPECT_EQ(CurrentEnv().Lstat(missing, st), Lstat(missing, st));
  std::vector<std::string> names;
  EXPECT_EQ(CurrentEnv().ReadDirNames(missing, names), ReadDirNames(missing, names));
  EXPECT_TRUE(CurrentEnv().ReadDirNames(missing, names).has_value());

  SetEnv(nullptr);
  EXPECT_EQ(&CurrentEnv(), Env::Default());
  EXPECT_EQ(CurrentEnv().Pid(), Pid());
}

}  // namespace
}  // namespace platform
