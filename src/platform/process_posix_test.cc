// The POSIX half of child processes: POSIX tools and shell scripts as the
// children.
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "platform/sysinfo.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

ProcessResult Launch(const std::vector<std::string>& argv, Capture capture = Capture::kStdout) {
  return RunProcess(argv, ProcessOptions(capture));
}

TEST(Process, CapturesStdoutAloneOrCombined) {
  auto only = Launch({"sh", "-c", "echo out; echo err >&2"}, Capture::kStdout);
  EXPECT_EQ(only.output, "out\n");
  EXPECT_EQ(only.exit_status, 0);
  EXPECT_TRUE(only.ok());

  auto both = Launch({"sh", "-c", "echo out; echo err >&2"}, Capture::kCombined);
  EXPECT_EQ(both.output, "out\nerr\n");

  auto apart = Launch({"sh", "-c", "echo out; echo err >&2"}, Capture::kSeparate);
  EXPECT_EQ(apart.output, "out\n");
  EXPECT_EQ(apart.error_output, "err\n");
}

TEST(Process, NonZeroStatusAndStartFailure) {
  auto failed = Launch({"sh", "-c", "echo partial; exit 8"}, Capture::kCombined);
  EXPECT_EQ(failed.exit_status, 8);
  EXPECT_EQ(failed.err, "exit status 8");
  EXPECT_EQ(failed.err.kind(), util::ErrorKind::kExitNonZero);
  EXPECT_EQ(failed.output, "partial\n");

  auto missing = Launch({"no-such-program-here"}, Capture::kStdout);
  EXPECT_EQ(missing.exit_status, -1);
  EXPECT_EQ(missing.err, "exec: \"no-such-program-here\": No such file or directory");
  EXPECT_EQ(missing.err.kind(), util::ErrorKind::kNotStarted);
}

TEST(Process, KilledBySignal) {
  auto r = Launch({"sh", "-c", "kill -9 $$"});
  EXPECT_EQ(r.err.kind(), util::ErrorKind::kSignaled);
  EXPECT_EQ(r.exit_status, -1);
  EXPECT_EQ(r.err, "signal: Killed");
}

// Our programs ignore SIGXFSZ; a child must not inherit that and go on
// writing past its file-size limit where it would have stopped.
TEST(Process, ChildFindsSIGXFSZAtItsDefault) {
  struct sigaction ignore {}, saved {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &saved), 0);
  char tmpl[] = "/tmp/process_test.XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  // dash and bash both count ulimit -f in blocks of at least 512 bytes.
  auto r = Launch({"sh", "-c", "ulimit -f 1 && exec head -c 4096 /dev/zero >\"$0/f\"", tmpl}, Capture::kCombined);
  ::sigaction(SIGXFSZ, &saved, nullptr);
  fs::remove_all(tmpl);
  EXPECT_EQ(r.err.kind(), util::ErrorKind::kSignaled) << r.err << "\n" << r.output;
  EXPECT_EQ(r.err, std::string("signal: ") + ::strsignal(SIGXFSZ));
}

TEST(Process, ArgumentsReachTheChildUnchangedAndStdinIsEmpty) {
  // No shell sits between us and the child: metacharacters stay literal.
  auto res = Launch({"printf", "%s|", "a b", "$HOME", "`x`;"}, Capture::kStdout);
  EXPECT_EQ(res.output, "a b|$HOME|`x`;|");
  auto in = Launch({"cat"}, Capture::kStdout);
  EXPECT_EQ(in.output, "");
  EXPECT_TRUE(in.ok());
}

TEST(Process, EnvironmentDirectoryAndInput) {
  ProcessOptions opts;
  opts.env = std::vector<std::string>{"PATH=/usr/bin:/bin", "ONLY=this"};
  opts.dir = "/";
  opts.stdin_text = "line one\nline two\n";
  auto r = RunProcess({"sh", "-c", "env | grep -v '^PWD=' | grep -v '^SHLVL=' | grep -v '^_='; pwd; cat"}, opts);
  ASSERT_TRUE(r.ok()) << r.err;
  EXPECT_EQ(r.output, "PATH=/usr/bin:/bin\nONLY=this\n/\nline one\nline two\n");
}

TEST(Process, LargeStreamsBothWaysDoNotDeadlock) {
  // More than any pipe buffer in each direction at once.
  std::string input(1 << 21, 'x');
  ProcessOptions opts;
  opts.capture = Capture::kSeparate;
  opts.stdin_text = input;
  auto r = RunProcess({"sh", "-c", "head -c 1048576 /dev/zero >&2; cat; head -c 1048576 /dev/zero >&2"}, opts);
  ASSERT_TRUE(r.ok()) << r.err;
  EXPECT_EQ(r.output, input);
  EXPECT_EQ(r.error_output, std::string(2 << 20, '\0'));

  // A child that reads nothing: the unread input is dropped, we live on.
  opts.capture = Capture::kStdout;
  auto early = RunProcess({"true"}, opts);
  EXPECT_TRUE(early.ok()) << early.err;
}

// Start failures decided here, not by the C library's spawn: each case must
// come back as "not started", never as "exit status 127".
class ProgramLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/process_test.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    saved_path_ = Getenv("PATH");
    saved_cwd_ = fs::current_path();
  }
  void TearDown() override {
    if (dir_.empty()) return;  // SetUp failed
    Setenv("PATH", saved_path_);
    fs::current_path(saved_cwd_);
    fs::remove_all(dir_);
  }
  std::string Make(const std::string& name, const std::string& content, fs::perms perms) {
    std::string p = dir_ + "/" + name;
    fs::create_directories(fs::path(p).parent_path());
    std::ofstream(p) << content;
    fs::permissions(p, perms);
    return p;
  }

  std::string dir_;
  std::optional<std::string> saved_path_;
  fs::path saved_cwd_;
};

TEST_F(ProgramLookup, FailuresToStart) {
  Make("bin/plain", "#!/bin/sh\necho ran\n", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directories(dir_ + "/bin/adir");
  Make("bin/garbage", std::string("\x7f\x01\x02\x03garbage", 11), fs::perms::owner_all);
  const auto exec_perms = fs::perms::owner_all;
  Make("bin/works", "#!/bin/sh\necho ran\n", exec_perms);
  Setenv("PATH", dir_ + "/bin");

  struct Case {
    std::string program;
    std::string error;
  } cases[] = {
      {"plain", "exec: \"plain\": Permission denied"},
      {"adir", "exec: \"adir\": Permission denied"},
      {"absent", "exec: \"absent\": No such file or directory"},
      {dir_ + "/bin/garbage", "exec: \"" + dir_ + "/bin/garbage\": Exec format error"},
      {dir_ + "/bin/plain", "exec: \"" + dir_ + "/bin/plain\": Permission denied"},
      {dir_ + "/bin/absent", "exec: \"" + dir_ + "/bin/absent\": No such file or directory"},
  };
  for (const auto& c : cases) {
    auto r = Launch({c.program});
    EXPECT_EQ(r.err.kind(), util::ErrorKind::kNotStarted) << c.program << ": " << r.err;
    EXPECT_EQ(r.err, c.error);
    EXPECT_EQ(r.output, "");
  }
  auto works = Launch({"works"});
  EXPECT_TRUE(works.ok()) << works.err;
  EXPECT_EQ(works.output, "ran\n");
}

TEST_F(ProgramLookup, NeverTheCurrentDirectory) {
  Make("here/local-prog", "#!/bin/sh\necho ran\n", fs::perms::owner_all);
  fs::current_path(dir_ + "/here");
  for (std::string path : {"", ":", "::/nonexistent", "/nonexistent:"}) {
    Setenv("PATH", path);
    auto r = Launch({"local-prog"});
    EXPECT_EQ(r.err.kind(), util::ErrorKind::kNotStarted) << "PATH=" << path;
  }
  Setenv("PATH", ".");  // said explicitly, it is a directory like any other
  EXPECT_TRUE(Launch({"local-prog"}).ok());
  EXPECT_TRUE(Launch({"./local-prog"}).ok());  // a name with a slash is used as given
}

TEST_F(ProgramLookup, ChildPathDecidesWhenTheEnvironmentIsGiven) {
  Make("bin/only-here", "#!/bin/sh\necho ran\n", fs::perms::owner_all);
  ProcessOptions opts;
  opts.env = std::vector<std::string>{"PATH=" + dir_ + "/bin"};
  auto r = RunProcess({"only-here"}, opts);
  EXPECT_TRUE(r.ok()) << r.err;
  opts.env = std::vector<std::string>{};
  EXPECT_EQ(RunProcess({"only-here"}, opts).err.kind(), util::ErrorKind::kNotStarted);
}

}  // namespace
}  // namespace platform
