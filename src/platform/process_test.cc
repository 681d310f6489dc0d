/*
 * Tests the child-process runner end to end, along with its helpers. Each process case runs real
 * children through RunProcess and checks output, exit status, failure kind and error text, and the
 * POSIX cases skip on Windows because they run sh and other POSIX tools. ProgramLookup builds
 * scripts in a fresh temporary directory and points PATH or the working directory at them. Its
 * TearDown restores both, since Setenv and current_path change the whole test process.
 * ProgramCandidates, Windows quoting, output decoding and UTF-16 conversion are driven by tables
 * without starting any process.
 */
#include "platform/process.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/sysinfo.h"
#include "platform/utf16.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
// The children below are POSIX tools and shell scripts.
constexpr const char* kPosixTools = "runs POSIX tools (sh, printf, cat, head) or shell scripts";
#endif

// Runs argv with ProcessOptions built from the capture mode alone; tests that need env, dir or
// stdin text build their own options and call RunProcess directly.
ProcessResult Launch(const std::vector<std::string>& argv, Capture capture = Capture::kStdout) {
  return RunProcess(argv, ProcessOptions(capture));
}

TEST(Process, CapturesStdoutAloneOrCombined) {
#ifdef _WIN32
  GTEST_SKIP() << kPosixTools;
#endif
  // The child writes to both streams, so each mode shows where stderr went: kStdout leaves it out
  // of output, kCombined appends it in write order, and kSeparate puts it in error_output.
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
#ifdef _WIN32
  GTEST_SKIP() << kPosixTools;
#endif
  // Output written before the non-zero exit is still returned, alongside the status and its error
  // text.
  auto failed = Launch({"sh", "-c", "echo partial; exit 8"}, Capture::kCombined);
  EXPECT_EQ(failed.exit_status, 8);
  EXPECT_EQ(failed.error, "exit status 8");
  EXPECT_EQ(failed.failure, ProcessFailure::kExitNonZero);
  EXPECT_EQ(failed.output, "partial\n");

  // A program that never starts has no status at all, so exit_status stays -1 and the failure is
  // kNotStarted.
  auto missing = Launch({"no-such-program-here"}, Capture::kStdout);
  EXPECT_EQ(missing.exit_status, -1);
  EXPECT_EQ(missing.error, "exec: \"no-such-program-here\": No such file or directory");
  EXPECT_EQ(missing.failure, ProcessFailure::kNotStarted);
}

TEST(Process, KilledBySignal) {
#ifdef _WIN32
  GTEST_SKIP() << kPosixTools;
#endif
  // The shell kills itself with signal 9, so there is no exit status; exit_status stays -1 and the
  // error names the signal.
  auto r = Launch({"sh", "-c", "kill -9 $$"});
  EXPECT_EQ(r.failure, ProcessFailure::kSignaled);
  EXPECT_EQ(r.exit_status, -1);
  EXPECT_EQ(r.error, "signal: Killed");
}

TEST(Process, ArgumentsReachTheChildUnchangedAndStdinIsEmpty) {
#ifdef _WIN32
  GTEST_SKIP() << kPosixTools;
#endif
  // No shell sits between us and the child: metacharacters stay literal.
  auto res = Launch({"printf", "%s|", "a b", "$HOME", "`x`;"}, Capture::kStdout);
  // printf repeats its format for each argument, adding '|' after each one; the space, $HOME and
  // backticks survive, so nothing split or expanded them.
  EXPECT_EQ(res.output, "a b|$HOME|`x`;|");
  // With no stdin_text the child's input is empty rather than the test's own stdin, so cat ends at
  // once instead of waiting.
  auto in = Launch({"cat"}, Capture::kStdout);
  EXPECT_EQ(in.output, "");
  EXPECT_TRUE(in.ok());
}

TEST(Process, EnvironmentDirectoryAndInput) {
#ifdef _WIN32
  GTEST_SKIP() << kPosixTools;
#endif
  ProcessOptions opts;
  // The given env replaces the whole environment; the sh line filters out PWD, SHLVL and _, which
  // the shell sets itself, leaving just the two given entries.
  opts.env = std::vector<std::string>{"PATH=/usr/bin:/bin", "ONLY=this"};
  opts.dir = "/";
  opts.stdin_text = "line one\nline two\n";
  auto r = RunProcess({"sh", "-c", "env | grep -v '^PWD=' | grep -v '^SHLVL=' | grep -v '^_='; pwd; cat"}, opts);
  ASSERT_TRUE(r.ok()) << r.error;
  // Output order is the environment, then pwd showing that dir took effect, then stdin echoed back
  // by cat.
  EXPECT_EQ(r.output, "PATH=/usr/bin:/bin\nONLY=this\n/\nline one\nline two\n");
}

TEST(Process, LargeStreamsBothWaysDoNotDeadlock) {
#ifdef _WIN32
  GTEST_SKIP() << kPosixTools;
#endif
  // More than any pipe buffer in each direction at once.
  std::string input(1 << 21, 'x');
  ProcessOptions opts;
  opts.capture = Capture::kSeparate;
  opts.stdin_text = input;
  // The child writes 1 MiB to stderr before reading any input and 1 MiB after. The runner must
  // therefore drain stderr while still feeding stdin and reading stdout, or one side blocks on a
  // full pipe.
  auto r = RunProcess({"sh", "-c", "head -c 1048576 /dev/zero >&2; cat; head -c 1048576 /dev/zero >&2"}, opts);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.output, input);
  // 2 << 20 is 2 MiB: the two 1 MiB runs of zeros.
  EXPECT_EQ(r.error_output, std::string(2 << 20, '\0'));

  // A child that reads nothing: the unread input is dropped, we live on.
  opts.capture = Capture::kStdout;
  auto early = RunProcess({"true"}, opts);
  EXPECT_TRUE(early.ok()) << early.error;
}

// Start failures decided here, not by the C library's spawn: each case must
// come back as "not started", never as "exit status 127".
class ProgramLookup : public ::testing::Test {
 protected:
  // On Windows the skip leaves dir_ empty, which TearDown takes as its cue to do nothing. mkdtemp
  // fills in the XXXXXX of tmpl in place, giving each test a fresh directory.
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << kPosixTools;
#else
    char tmpl[] = "/tmp/process_test.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
#endif
    // PATH and the working directory belong to the whole process and the tests below change both,
    // so they are saved for TearDown.
    saved_path_ = Getenv("PATH");
    saved_cwd_ = fs::current_path();
  }
  void TearDown() override {
    if (dir_.empty()) return;  // skipped
    Setenv("PATH", saved_path_);
    fs::current_path(saved_cwd_);
    fs::remove_all(dir_);
  }
  // Writes content to dir_/name, creating parent directories first, then sets exactly perms and
  // returns the full path.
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
  // plain lacks execute permission, adir is a directory, and garbage is executable but holds bytes
  // the system cannot run; works is the one runnable program, checked after the failures under the
  // same PATH.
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
  // Each case must fail before any child output, both for bare names found by the PATH search and
  // for paths with a slash.
  for (const auto& c : cases) {
    auto r = Launch({c.program});
    EXPECT_EQ(r.failure, ProcessFailure::kNotStarted) << c.program << ": " << r.error;
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.output, "");
  }
  auto works = Launch({"works"});
  EXPECT_TRUE(works.ok()) << works.error;
  EXPECT_EQ(works.output, "ran\n");
}

TEST_F(ProgramLookup, NeverTheCurrentDirectory) {
  Make("here/local-prog", "#!/bin/sh\necho ran\n", fs::perms::owner_all);
  fs::current_path(dir_ + "/here");
  // An empty PATH, or empty entries at its start, middle or end, must not mean the current
  // directory, where local-prog sits.
  for (std::string path : {"", ":", "::/nonexistent", "/nonexistent:"}) {
    Setenv("PATH", path);
    auto r = Launch({"local-prog"});
    EXPECT_EQ(r.failure, ProcessFailure::kNotStarted) << "PATH=" << path;
  }
  Setenv("PATH", ".");  // said explicitly, it is a directory like any other
  EXPECT_TRUE(Launch({"local-prog"}).ok());
  EXPECT_TRUE(Launch({"./local-prog"}).ok());  // a name with a slash is used as given
}

TEST_F(ProgramLookup, ChildPathDecidesWhenTheEnvironmentIsGiven) {
  Make("bin/only-here", "#!/bin/sh\necho ran\n", fs::perms::owner_all);
  ProcessOptions opts;
  // Lookup uses the PATH inside opts.env, which holds dir_/bin; with an empty env list the name is
  // not found.
  opts.env = std::vector<std::string>{"PATH=" + dir_ + "/bin"};
  auto r = RunProcess({"only-here"}, opts);
  EXPECT_TRUE(r.ok()) << r.error;
  opts.env = std::vector<std::string>{};
  EXPECT_EQ(RunProcess({"only-here"}, opts).failure, ProcessFailure::kNotStarted);
}

TEST(ProgramCandidates, Lists) {
  struct Case {
    std::string name, path;
    char list_sep;
    std::string path_sep;
    std::vector<std::string> exts;
    std::vector<std::string> want;
  } cases[] = {
      {"nmcli", "/usr/sbin:/usr/bin", ':', "/", {}, {"/usr/sbin/nmcli", "/usr/bin/nmcli"}},
      {"nmcli", "::/bin/:", ':', "/", {}, {"/bin/nmcli"}},
      {"nmcli", "", ':', "/", {}, {}},
      {"./nmcli", "/bin", ':', "/", {}, {"./nmcli"}},
      {"reg", "C:\\Windows\\system32;\"C:\\ab\"", ';', "\\/:", {".COM", ".EXE"},
       {"C:\\Windows\\system32\\reg.COM", "C:\\Windows\\system32\\reg.EXE", "C:\\ab\\reg.COM",
        "C:\\ab\\reg.EXE"}},
      {"route.exe", "C:\\w", ';', "\\/:", {".COM", ".EXE"}, {"C:\\w\\route.exe"}},
      {"C:\\w\\netsh", "C:\\x", ';', "\\/:", {".EXE"}, {"C:\\w\\netsh.EXE"}},
  };
  // Empty entries are skipped, and a trailing separator is not doubled ('/bin/' gives
  // '/bin/nmcli'). A quoted entry loses its quotes, and each extension is tried per directory. No
  // extension is added when the name already ends in one, ignoring case. A name holding a
  // separator skips the PATH search, yet still gets extensions (netsh.EXE).
  for (const auto& c : cases)
    EXPECT_EQ(ProgramCandidates(c.name, c.path, c.list_sep, c.path_sep, c.exts), c.want) << c.name << " " << c.path;
}

TEST(WindowsCommandLine, QuotingFollowsTheRuntimeRules) {
  struct Case {
    std::string arg, want;
  } cases[] = {
      {"plain", "plain"},
      {"", "\"\""},
      {"two words", "\"two words\""},
      {"tab\there", "\"tab\there\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\path\\", "C:\\path\\"},                          // no quoting: backslashes stay
      {"C:\\my dir\\", "\"C:\\my dir\\\\\""},                // doubled before the closing quote
      {"a\\\"b", "\"a\\\\\\\"b\""},                          // a\"b: backslash doubled, quote escaped
      {"a\\\\b c", "\"a\\\\b c\""},                          // not before a quote: kept as they are
      {"-Command", "-Command"},
  };
  // In these cases an argument is quoted when it is empty or holds a space, tab or quote; inside
  // quotes, backslashes are doubled only before a quote or the closing quote, and each quote gets
  // a backslash.
  for (const auto& c : cases) EXPECT_EQ(QuoteWindowsArg(c.arg), c.want) << c.arg;
  // Arguments are joined by single spaces; the third one holds a space and quotes, so it is
  // wrapped and its quotes are escaped.
  EXPECT_EQ(WindowsCommandLine({"netsh", "interface", "set name=\"x y\""}),
            "netsh interface \"set name=\\\"x y\\\"\"");
}

TEST(WindowsOutput, Decoding) {
  // The OEM fallback wraps its input in OEM(...), so each result shows whether the bytes went
  // through it.
  auto oem = [](std::string_view s) { return "OEM(" + std::string(s) + ")"; };
  struct Case {
    std::string name, bytes, want;
  } cases[] = {
      {"utf16 with mark", std::string("\xFF\xFE" "A\0b\0", 6), "Ab"},
      {"utf16 without mark", std::string("I\0P\0\r\0\n\0", 8), "IP\r\n"},
      {"utf16 non-ascii", std::string("\xFF\xFE\xE9\0\x3D\xD8\x00\xDE", 8), "\xC3\xA9\xF0\x9F\x98\x80"},
      {"utf8", "Ethernet \xC3\xA9\n", "Ethernet \xC3\xA9\n"},
      {"utf8 with mark", "\xEF\xBB\xBFok", "ok"},
      {"oem", "caf\x82", "OEM(caf\x82)"},
      {"empty", "", ""},
  };
  // UTF-16LE is recognised with or without the FF FE mark, a UTF-8 mark is stripped and valid
  // UTF-8 passes unchanged. Bytes that are not valid UTF-8 reach the fallback, and empty input
  // gives empty output.
  for (const auto& c : cases) EXPECT_EQ(DecodeWindowsOutput(c.bytes, oem), c.want) << c.name;
}

TEST(Utf16, RoundTripAndBadInput) {
  std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  std::u16string wide = Utf8ToUtf16(text);
  // One code point for each UTF-8 length; the 4-byte one becomes the surrogate pair D83D DE00.
  EXPECT_EQ(wide, (std::u16string{u'a', 0xE9, 0x20AC, 0xD83D, 0xDE00}));
  EXPECT_EQ(Utf16ToUtf8(wide), text);
  // Bad input is replaced, not rejected: a stray 0xFF byte and a lone surrogate 0xD800 each become
  // U+FFFD (EF BF BD in UTF-8), and the text after them is kept.
  EXPECT_EQ(Utf8ToUtf16("a\xFF"), (std::u16string{u'a', 0xFFFD}));
  EXPECT_EQ(Utf16ToUtf8(std::u16string{0xD800, u'x'}), "\xEF\xBF\xBDx");
}

}  // namespace
}  // namespace platform
