/*
 * Installs a wrapper over Env::Default() that fakes only Now and Pid, then checks both fakes
 * through CurrentEnv(). It also checks that every other call tried gives what the direct platform
 * function gives for the same input. Last, it restores the default with SetEnv(nullptr). A failed
 * EXPECT does not stop the test, so a failed check still reaches that restore.
 */
#include "platform/env.h"

#include <gtest/gtest.h>

#include "platform/sysinfo.h"
#include "platform/testing.h"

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
  // $$ is the shell's own pid, so output equal to our pid would mean no child process was started.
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

  // 2100-07-15 12:00:00 UTC: the 15th of July in every time zone.
  const std::tm tm =
      CurrentEnv().LocalTime(std::chrono::system_clock::time_point(std::chrono::seconds(4119336000)));
  // tm_year counts from 1900 and tm_mon from zero, so 2100 gives 200 and July gives 6; a time past
  // 2038 also exercises 64-bit times.
  EXPECT_EQ(tm.tm_year, 200);
  EXPECT_EQ(tm.tm_mon, 6);
  EXPECT_EQ(tm.tm_mday, 15);
  auto log = CurrentEnv().CreateLogFile(missing);
  // The path lies under a directory that does not exist, so no file is created and the error must
  // match the direct call's.
  EXPECT_EQ(log.value, nullptr);
  EXPECT_EQ(log.err, CreateLogFile(missing).err);
  EXPECT_TRUE(log.err.has_value());
  fixtures::TempDir dir("env-");
  log = CurrentEnv().CreateLogFile(dir.File("log"));
  EXPECT_NE(log.value, nullptr) << log.err;
  // Lstat returns no error on success; it does not follow links, so kRegular shows the log is a
  // plain file.
  EXPECT_EQ(Lstat(dir.File("log"), st), std::nullopt);
  EXPECT_EQ(st.kind, FileKind::kRegular);
  log.value.reset();  // closed before its directory goes
#ifndef _WIN32  // Windows makes links only with a privilege, and wine not at all
  // The target is relative, so the link names the log file beside it in the same directory.
  CurrentEnv().ReplaceSymlink(dir.File("link"), "log");
  EXPECT_EQ(Lstat(dir.File("link"), st), std::nullopt);
  EXPECT_EQ(st.kind, FileKind::kSymlink);
#endif

  SetEnv(nullptr);
  EXPECT_EQ(&CurrentEnv(), Env::Default());
  EXPECT_EQ(CurrentEnv().Pid(), Pid());
}

}  // namespace
}  // namespace platform
