#include "platform/process.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

#ifdef _WIN32
// The children below are POSIX tools.
constexpr const char* kPosixTools = "runs the POSIX tools sh, printf and cat";
#endif

TEST(Process, CapturesStdoutAloneOrCombined) {
#ifdef _WIN32
  GTEST_SKIP() << kPosixTools;
#else
  auto& r = SystemProcessRunner();
  auto only = r.Run({"sh", "-c", "echo out; echo err >&2"}, Capture::kStdout);
  EXPECT_EQ(only.output, "out\n");
  EXPECT_EQ(only.exit_status, 0);
  EXPECT_TRUE(only.ok());

  auto both = r.Run({"sh", "-c", "echo out; echo err >&2"}, Capture::kCombined);
  EXPECT_EQ(both.output, "out\nerr\n");
#endif
}

TEST(Process, NonZeroStatusAndStartFailure) {
#ifdef _WIN32
  GTEST_SKIP() << kPosixTools;
#else
  auto& r = SystemProcessRunner();
  auto failed = r.Run({"sh", "-c", "echo partial; exit 8"}, Capture::kCombined);
  EXPECT_EQ(failed.exit_status, 8);
  EXPECT_EQ(failed.error, "exit status 8");
  EXPECT_EQ(failed.output, "partial\n");

  auto missing = r.Run({"no-such-program-here"}, Capture::kStdout);
  EXPECT_EQ(missing.exit_status, -1);
  EXPECT_EQ(missing.error, "exec: \"no-such-program-here\": No such file or directory");
#endif
}

TEST(Process, ArgumentsReachTheChildUnchangedAndStdinIsEmpty) {
#ifdef _WIN32
  GTEST_SKIP() << kPosixTools;
#else
  auto& r = SystemProcessRunner();
  // No shell sits between us and the child: metacharacters stay literal.
  auto res = r.Run({"printf", "%s|", "a b", "$HOME", "`x`;"}, Capture::kStdout);
  EXPECT_EQ(res.output, "a b|$HOME|`x`;|");
  auto in = r.Run({"cat"}, Capture::kStdout);
  EXPECT_EQ(in.output, "");
  EXPECT_TRUE(in.ok());
#endif
}

}  // namespace
}  // namespace platform
