/*
 * Tests the nmcli driver in two ways. NmcliTest installs FakeRunner over TranscriptClock, so no
 * process starts and no sleep waits; each run and each requested sleep is appended in order to one
 * transcript file. Those tests compare that file, the recorded argv lists, captured console text
 * and returned Outcomes. FakeNmcliScriptTest goes through the real process runner to a fake nmcli
 * found first on a narrowed PATH. The fake is steered by environment variables and records its
 * calls and applied settings in files the tests read back.
 */
#include "tools/sablefix/nmcli.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/testing.h"
#include "tools/sablefix/console.h"

namespace sablefix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using Argv = std::vector<std::string>;

// Binary mode keeps bytes as written. A missing file yields an empty string, which Lines turns
// into no lines; the cases expecting no calls or no state depend on that.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Splits on newlines; a final newline adds no empty line, and a carriage return stays in its line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// {"nmcli","--version"} gives "nmcli --version"; the separator goes only between items.
std::string Join(const Argv& argv, const char* sep = " ") {
  std::string s;
  for (size_t i = 0; i < argv.size(); ++i) s += (i ? sep : "") + argv[i];
  return s;
}

// Overlapping matches count, since the search resumes one character after each hit.
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A fresh directory, removed with the test.
class TempDir {
 public:
  TempDir() : path_(platform::fixtures::MakeTempDir("nmcli_test.")) {}
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Runs and waits are appended to one file, so their order is visible.
class Transcript {
 public:
  explicit Transcript(fs::path file) : file_(std::move(file)) {}
  // Opens in append mode for each line, so every line is on disk at once, and a file removed
  // between cases is recreated by the next Add.
  void Add(const std::string& line) const { std::ofstream(file_, std::ios::app) << line << "\n"; }
  std::vector<std::string> Lines() const { return sablefix::Lines(ReadFile(file_)); }

 private:
  fs::path file_;
};

// The real system, but sleeps are only written down.
class TranscriptClock final : public platform::EnvWrapper {
 public:
  explicit TranscriptClock(const Transcript& t) : EnvWrapper(platform::Env::Default()), t_(t) {}
  // The clock never advances.
  std::chrono::system_clock::time_point Now() override { return {}; }
  // Truncated to whole seconds, so 1500ms would be written as "sleep 1s"; nothing actually waits.
  void Sleep(std::chrono::nanoseconds d) override {
    t_.Add("sleep " + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(d).count()) + "s");
  }

 private:
  const Transcript& t_;
};

// Answers like an installed tool with NetworkManager up. A failure rule makes
// the first `times` runs holding `arg` fail (times < 0: every run).
class FakeRunner final : public platform::EnvWrapper {
 public:
  struct Failure {
    int times;
    int status;
    std::string output;  // "%d" stands for the attempt number
  };

  // Calls not overridden here go to target, which the fixture makes the transcript clock.
  FakeRunner(const Transcript& t, platform::Env* target) : EnvWrapper(target), t_(t) {}

  platform::ProcessResult Run(const Argv& argv, const platform::ProcessOptions& options) override {
    t_.Add(Join(argv));
    calls.push_back(argv);
    captures.push_back(options.capture);
    platform::ProcessResult r;
    // Rules are tried in the map's key order, and a rule applies when its key equals a whole
    // argument. Each matching run counts one attempt for that key. While the count is within
    // times, or times is negative, the run ends with the rule's status and output, and a non-zero
    // status adds the error text "exit status N".
    for (auto& [arg, f] : failures) {
      if (std::find(argv.begin(), argv.end(), arg) == argv.end()) continue;
      int attempt = ++attempts[arg];
      // An exhausted rule breaks out of the scan, so later rules are not tried for this run and it
      // gets the default answer.
      if (f.times >= 0 && attempt > f.times) break;
      r.exit_status = f.status;
      r.output = f.output;
      // Only the first "%d" is replaced: with times -1, the fourth run of a rule printing "Error:
      // attempt %d\n" prints "Error: attempt 4\n".
      if (auto at = r.output.find("%d"); at != std::string::npos) r.output.replace(at, 2, std::to_string(attempt));
      if (f.status != 0) {
        r.err = util::Error("exit status " + std::to_string(f.status), util::ErrorKind::kExitNonZero);
      }
      return r;
    }
    // By default every run succeeds: `which` prints a path, the running check prints "running",
    // the version query prints version, and anything else prints nothing.
    r.exit_status = 0;
    if (argv[0] == "which") r.output = "/usr/sbin/nmcli\n";
    if (Join(argv) == "nmcli -t -f RUNNING general") r.output = "running\n";
    if (Join(argv) == "nmcli --version") r.output = version;
    return r;
  }

  std::string version = "nmcli tool, version 1.42.4\n";
  std::map<std::string, Failure> failures;
  std::map<std::string, int> attempts;
  std::vector<Argv> calls;
  std::vector<platform::Capture> captures;

 private:
  const Transcript& t_;
};

// Members are built in declaration order: dir_ before the transcript that lives in it, and the
// clock before the runner that wraps it. dir_ is destroyed last.
class NmcliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every process run and sleep of the code under test now goes through runner_. DebugLevel 0
    // keeps the console silent unless a test raises it.
    platform::SetEnv(&runner_);
    DebugLevel = 0;
  }
  void TearDown() override {
    platform::SetEnv(nullptr);
    DebugLevel = 0;
  }

  // A driver whose checks already passed with the given version output.
  static Nmcli Validated(const std::string& conn, const std::string& version = "nmcli tool, version 1.42.4\n") {
    Nmcli nm = NewNmCli(conn);
    nm.isValidated = true;
    nm.version = version;
    return nm;
  }

  TempDir dir_;
  Transcript transcript_{dir_.path() / "transcript"};
  TranscriptClock clock_{transcript_};
  FakeRunner runner_{transcript_, &clock_};
};

// The five updates in the order the connection is changed, up to the first failure.
Outcome ApplyAll(Nmcli& nm) {
  if (Outcome o = nm.UpdateIpAddresses({"10.0.0.5/24", "10.0.1.5/24"}, "10.0.0.1")) return o;
  if (Outcome o = nm.UpdateGateway("10.0.0.1")) return o;
  if (Outcome o = nm.UpdateDnsIps("8.8.8.8,1.1.1.1")) return o;
  if (Outcome o = nm.DisablePeerDns()) return o;
  return nm.SetStaticMode();
}

// The three checks run once, before the first update, and later updates reuse isValidated. The old
// tool gets one address command carrying the gateway and no gateway command.
TEST_F(NmcliTest, CommandsPerToolVersion) {
  const Argv checks[] = {{"which", "nmcli"}, {"nmcli", "-t", "-f", "RUNNING", "general"}, {"nmcli", "--version"}};
  const Argv tail[] = {
      {"nmcli", "conn", "mod", "Wired 1", "ipv4.dns", "8.8.8.8,1.1.1.1"},
      {"nmcli", "conn", "mod", "Wired 1", "ipv4.ignore-auto-dns", "true"},
      {"nmcli", "conn", "mod", "Wired 1", "ipv4.method", "manual"},
  };
  struct Case {
    std::string version;
    std::vector<Argv> updates;  // before the three common ones
  } cases[] = {
      {"nmcli tool, version 1.42.4\n",
       {{"nmcli", "conn", "mod", "Wired 1", "ipv4.addresses", "10.0.0.5/24,10.0.1.5/24"},
        {"nmcli", "conn", "mod", "Wired 1", "ipv4.gateway", "10.0.0.1"}}},
      // The old tool takes the gateway inside the first address entry and has
      // no gateway setting.
      {"nmcli tool, version 0.9.10.0\n",
       {{"nmcli", "conn", "mod", "Wired 1", "ipv4.addresses", "10.0.0.5/24 10.0.0.1,10.0.1.5/24"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    // Calls are cleared and a new driver made for each case, so each case shows its own checks.
    runner_.calls.clear();
    runner_.captures.clear();
    runner_.version = c.version;
    Nmcli nm = NewNmCliFromPath("Wired 1");
    ASSERT_FALSE(ApplyAll(nm));

    std::vector<Argv> want(std::begin(checks), std::end(checks));
    want.insert(want.end(), c.updates.begin(), c.updates.end());
    want.insert(want.end(), std::begin(tail), std::end(tail));
    EXPECT_THAT(runner_.calls, ElementsAreArray(want));
    EXPECT_TRUE(nm.isValidated);
    EXPECT_EQ(nm.version, c.version);
    // Nothing a child prints may reach our own standard output.
    EXPECT_THAT(runner_.captures, Each(platform::Capture::kCombined));
  }
}

// At level 5 both verbose (5>) and basic (2>) lines print. The checks log before the first
// Executing line because UpdateIpAddresses asks for the version first. The version line ends in a
// blank line since the stored output keeps its newline. The DNS update logs only its Executing
// line: no check reruns and it prints no Output line.
TEST_F(NmcliTest, ConsoleLinesOfAFirstCommand) {
  DebugLevel = 5;
  Nmcli nm = NewNmCli("eth0");
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(nm.UpdateIpAddresses({"10.0.0.5/24", "10.0.1.5/24"}, "10.0.0.1"));
  EXPECT_FALSE(nm.UpdateDnsIps("8.8.8.8"));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "5> NetworkManager running\n"
            "5> nmcli version: nmcli tool, version 1.42.4\n\n"
            "2> Executing - nmcli [conn mod eth0 ipv4.addresses 10.0.0.5/24,10.0.1.5/24]\n"
            "5> Output: []\n"
            "2> Executing - nmcli [conn mod eth0 ipv4.dns 8.8.8.8]\n");
}

// Validated skips every run, so the result rests on the stored text alone. zero starts opposite to
// the wanted answer to prove it is written. "nmcli tool, version  0\r\n" trims to "0" with no dot
// and counts as zero; empty text does not.
TEST_F(NmcliTest, MajorVersionZeroDetection) {
  struct Case {
    std::string version;
    bool zero;
  } cases[] = {
      {"nmcli tool, version 0.9.10.0\n", true}, {"nmcli tool, version 1.42.4\n", false},
      {"nmcli tool, version 10.1.0\n", false},  {"0.9.8\n", true},
      {"nmcli tool, version  0\r\n", true},     {"", false},
  };
  for (const auto& c : cases) {
    Nmcli nm = Validated("eth0", c.version);
    bool zero = !c.zero;
    ASSERT_FALSE(nm.chkNmcliVersionEqual0(zero));
    EXPECT_EQ(zero, c.zero) << c.version;
  }
  EXPECT_THAT(runner_.calls, IsEmpty());
}

// One address on the old tool still carries the gateway; with no address both tools send an empty
// list.
TEST_F(NmcliTest, SingleAddressAndNoAddressValues) {
  struct Case {
    std::string version;
    std::vector<std::string> cidrIps;
    std::string value;
  } cases[] = {
      {"nmcli tool, version 0.9.10.0\n", {"10.0.0.5/24"}, "10.0.0.5/24 10.0.0.1"},
      {"nmcli tool, version 1.42.4\n", {"10.0.0.5/24"}, "10.0.0.5/24"},
      // No address entry to carry the gateway: an empty list, not a crash.
      {"nmcli tool, version 0.9.10.0\n", {}, ""},
      {"nmcli tool, version 1.42.4\n", {}, ""},
  };
  for (const auto& c : cases) {
    runner_.calls.clear();
    Nmcli nm = Validated("eth0", c.version);
    ASSERT_FALSE(nm.UpdateIpAddresses(c.cidrIps, "10.0.0.1"));
    EXPECT_THAT(runner_.calls, ElementsAre(Argv{"nmcli", "conn", "mod", "eth0", "ipv4.addresses", c.value}));
  }
}

TEST_F(NmcliTest, ChecksAndCommandsRecoverUnderRetry) {
  // The check operations fail with their own texts, whatever status the tool
  // gave, so any failing status is retried.
  runner_.failures["RUNNING"] = {2, 1, "Error: not yet\n"};
  runner_.failures["--version"] = {1, 1, "Error: busy\n"};
  runner_.failures["ipv4.gateway"] = {3, 1, "Error: busy\n"};
  Nmcli nm = NewNmCli("eth0");
  ASSERT_FALSE(nm.UpdateGateway("10.0.0.1"));
  // The running check fails twice and passes on its third of 8 attempts, and the version query
  // fails once then passes. The gateway command fails three times and passes on its fourth and
  // last attempt. Each operation's waits start again at 1s, and `which` is never retried.
  EXPECT_THAT(transcript_.Lines(), ElementsAre("which nmcli",                                //
                                               "nmcli -t -f RUNNING general",                //
                                               "sleep 1s",                                   //
                                               "nmcli -t -f RUNNING general",                //
                                               "sleep 2s",                                   //
                                               "nmcli -t -f RUNNING general",                //
                                               "nmcli --version",                            //
                                               "sleep 1s",                                   //
                                               "nmcli --version",                            //
                                               "nmcli conn mod eth0 ipv4.gateway 10.0.0.1",  //
                                               "sleep 1s",                                   //
                                               "nmcli conn mod eth0 ipv4.gateway 10.0.0.1",  //
                                               "sleep 2s",                                   //
                                               "nmcli conn mod eth0 ipv4.gateway 10.0.0.1",  //
                                               "sleep 4s",                                   //
                                               "nmcli conn mod eth0 ipv4.gateway 10.0.0.1"));
}

// Every run fails (times -1), so all 4 attempts run. execute still returns success, with the
// fourth run's output in output and its status in err.
TEST_F(NmcliTest, ExecuteReturnsLastOutputAndError) {
  runner_.failures["ipv4.dns"] = {-1, 4, "Error: attempt %d\n"};
  Nmcli nm = Validated("eth0");
  std::string output;
  OpResult err;
  ASSERT_FALSE(nm.execute({"conn", "mod", "eth0", "ipv4.dns", ""}, output, err));
  EXPECT_EQ(output, "Error: attempt 4\n");
  ASSERT_TRUE(err);
  EXPECT_EQ(err.text(), "exit status 4");
}

// With clock_ as the environment, the real process runner runs and sleeps are recorded. PATH is an
// empty directory, so neither `which` nor nmcli can start. The start failure of nmcli is retried
// like any other error, so all 4 attempts run and only the 3 sleeps reach the transcript.
TEST_F(NmcliTest, StartFailureCountsAsFailure) {
  platform::SetEnv(&clock_);  // the real runner
  const char* old = std::getenv("PATH");
  std::string saved = old ? old : "";
  setenv("PATH", dir_.path().c_str(), 1);  // neither `which` nor `nmcli` here
  EXPECT_FALSE(IsNmcliAvailable());
  Nmcli nm = Validated("eth0");
  std::string output;
  OpResult err;
  Outcome checks = nm.execute({"conn", "mod", "eth0", "ipv4.dns", ""}, output, err);
  // PATH is restored before any assertion can end the test early.
  setenv("PATH", saved.c_str(), 1);
  ASSERT_FALSE(checks);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.text(), "exec: \"nmcli\": No such file or directory");
  EXPECT_THAT(transcript_.Lines(), ElementsAre("sleep 1s", "sleep 2s", "sleep 4s"));
}

// Each case fails one check, and ApplyAll stops at its first update, so no conn mod command runs.
// At level 2 only the missing tool prints a line, since the running and version failures log at
// level 5. A stopped NetworkManager takes 8 checks with waits up to the 60s cap. A version query
// that succeeds with empty output fails like one that exits non-zero.
TEST_F(NmcliTest, CheckFailuresEndBeforeAnyCommand) {
  struct Case {
    const char* name;
    std::map<std::string, FakeRunner::Failure> failures;
    std::string version;
    int status;
    std::string log;      // at debug level 2
    std::string message;  // the message the program ends with
    std::vector<std::string> transcript;
  } cases[] = {
      {"tool absent",
       {{"which", {-1, 1, ""}}},
       "nmcli tool, version 1.42.4\n",
       56,
       "2> nmcli cmd unavailble. Got error:[exit status 1]\n",
       "nmcli cmd unavailable. Please install.",
       {"which nmcli"}},
      {"NetworkManager stopped",
       {{"RUNNING", {-1, 8, "Error: NetworkManager is not running.\n"}}},
       "nmcli tool, version 1.42.4\n",
       57,
       "",
       "Essential service NetworkManager not running.",
       {"which nmcli", "nmcli -t -f RUNNING general", "sleep 1s", "nmcli -t -f RUNNING general", "sleep 2s",
        "nmcli -t -f RUNNING general", "sleep 4s", "nmcli -t -f RUNNING general", "sleep 8s",
        "nmcli -t -f RUNNING general", "sleep 16s", "nmcli -t -f RUNNING general", "sleep 32s",
        "nmcli -t -f RUNNING general", "sleep 60s", "nmcli -t -f RUNNING general"}},
      {"version query fails",
       {{"--version", {-1, 2, "Error: busy\n"}}},
       "",
       58,
       "",
       "Could not populate nmcli version.",
       {"which nmcli", "nmcli -t -f RUNNING general", "nmcli --version", "sleep 1s", "nmcli --version", "sleep 2s",
        "nmcli --version"}},
      {"version query prints nothing",
       {},
       "",
       58,
       "",
       "Could not populate nmcli version.",
       {"which nmcli", "nmcli -t -f RUNNING general", "nmcli --version", "sleep 1s", "nmcli --version", "sleep 2s",
        "nmcli --version"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removed so each case's transcript starts empty; Add recreates it.
    fs::remove(dir_.path() / "transcript");
    runner_.failures = c.failures;
    runner_.version = c.version;
    DebugLevel = 2;
    Nmcli nm = NewNmCli("eth0");
    ::testing::internal::CaptureStdout();
    Outcome o = ApplyAll(nm);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.log);
    EXPECT_EQ(o.code, c.status);
    EXPECT_EQ(o.err, c.message);
    EXPECT_THAT(transcript_.Lines(), ElementsAreArray(c.transcript));
  }
}

// Each of the 8 failed checks logs a line, and a retry line comes before each of the 7 waits, none
// after the last attempt.
TEST_F(NmcliTest, StoppedNetworkManagerAnnouncesSevenRetries) {
  runner_.failures["RUNNING"] = {-1, 8, "Error: NetworkManager is not running.\n"};
  DebugLevel = 5;
  Nmcli nm = NewNmCli("eth0");
  ::testing::internal::CaptureStdout();
  Outcome o = nm.SetStaticMode();
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(o.code, ExitLnfNmNotRunning);
  EXPECT_EQ(Count(out,
                  "5> NetworkManager not running. Got error:[exit status 8] with output:[Error: "
                  "NetworkManager is not running.\n]\n"),
            8u);
  EXPECT_EQ(Count(out, "5> Retrying failed operation:[Check NetworkManager Running]... (error: exit status 8, "), 7u);
  EXPECT_EQ(o.err, "Essential service NetworkManager not running.");
}

// With the checks skipped, each setting's command fails on all 4 runs, giving 3 retry lines and
// waits of 1s, 2s and 4s. The message ends with the fourth run's output and carries its own
// status, 51 to 55. The address list shows in double brackets, ListText's inside the message's.
TEST_F(NmcliTest, ModifyFailureEndsWithItsStatusAndLastOutput) {
  struct Case {
    const char* name;
    Outcome (*update)(Nmcli&);
    std::string setting;
    std::string value;
    int status;
    std::string message;
  } cases[] = {
      {"addresses",
       [](Nmcli& nm) { return nm.UpdateIpAddresses({"10.0.0.5/24", "10.0.1.5/24"}, "10.0.0.1"); },
       "ipv4.addresses", "10.0.0.5/24,10.0.1.5/24", 51,
       "Failed to update IPs:[[10.0.0.5/24 10.0.1.5/24]] for connection:[eth0]. Got error:[exit status 1], "
       "output:[Error: attempt 4\n]"},
      {"gateway", [](Nmcli& nm) { return nm.UpdateGateway("10.0.0.1"); }, "ipv4.gateway", "10.0.0.1", 52,
       "Failed to update GW:[10.0.0.1] for connection:[eth0]. Got error:[exit status 1], output:[Error: attempt "
       "4\n]"},
      {"dns", [](Nmcli& nm) { return nm.UpdateDnsIps("8.8.8.8,1.1.1.1"); }, "ipv4.dns", "8.8.8.8,1.1.1.1", 53,
       "Failed to update DNS:[8.8.8.8,1.1.1.1] for connection:[eth0]. Got error:[exit status 1], "
       "output:[Error: attempt 4\n]"},
      {"method", [](Nmcli& nm) { return nm.SetStaticMode(); }, "ipv4.method", "manual", 54,
       "Failed to change connection:[eth0] to static. Got error:[exit status 1], output:[Error: attempt 4\n]"},
      {"peer dns", [](Nmcli& nm) { return nm.DisablePeerDns(); }, "ipv4.ignore-auto-dns", "true", 55,
       "Failed to disable PEERDNS for connection:[eth0]. Got error:[exit status 1], output:[Error: attempt "
       "4\n]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir_.path() / "transcript");
    runner_.failures = {{c.setting, {-1, 1, "Error: attempt %d\n"}}};
    DebugLevel = 5;
    Nmcli nm = Validated("eth0");
    ::testing::internal::CaptureStdout();
    Outcome o = c.update(nm);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(o.code, c.status);
    EXPECT_EQ(o.err, c.message);
    std::string cmd = "conn mod eth0 " + c.setting + " " + c.value;
    EXPECT_EQ(Count(out, "5> Retrying failed operation:[Executing 'nmcli " + cmd +
                             "' failed]... (error: exit "
                             "status 1, delay: "),
              3u);
    // The message main prints after these lines starts one of its own.
    EXPECT_TRUE(out.ends_with("\n")) << out;
    std::string run = "nmcli " + cmd;
    EXPECT_THAT(transcript_.Lines(), ElementsAre(run, "sleep 1s", run, "sleep 2s", run, "sleep 4s", run));
  }
}

// The test double the whole-program tests use, driven through the real
// process runner with only it and a few system tools on PATH.
class FakeNmcliScriptTest : public ::testing::Test {
 protected:
  // tools_ holds links to a few system tools, so PATH can be narrowed to them and the fake's
  // directory. FAKE_NMCLI_DIR sends the fake's files into dir_. clock_ as environment keeps the
  // real process runner and records sleeps in waits.
  void SetUp() override {
    fs::create_directories(tools_);
    for (const char* tool : {"which", "cat", "awk", "mv", "tr", "touch"})
      fs::create_symlink(fs::path("/usr/bin") / tool, tools_ / tool);
    Set("FAKE_NMCLI_DIR", dir_.path().string());
    Reset();
    platform::SetEnv(&clock_);
    DebugLevel = 0;
  }
  // Puts back every variable Set touched, to its value from before the test or unset when it had
  // none.
  void TearDown() override {
    for (auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    platform::SetEnv(nullptr);
  }
  void Set(const std::string& name, const std::string& value) {
    // Only the first Set of a name saves the old value, so TearDown returns to the state before
    // the test, not an intermediate one.
    if (!saved_.count(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    setenv(name.c_str(), value.c_str(), 1);
  }
  // Back to an installed tool with NetworkManager up and no history.
  void Reset() {
    Set("PATH", std::string(FAKE_NMCLI_DIR_PATH) + ":" + tools_.string());
    // Set records the original value for TearDown; unsetenv then leaves the variable absent for
    // the fake.
    for (const char* name : {"FAKE_NMCLI_FAIL", "FAKE_NMCLI_NOT_RUNNING", "FAKE_NMCLI_VERSION"}) {
      Set(name, "");
      unsetenv(name);
    }
    // Removes the calls.log, state and waits files, leaving the tools directory.
    for (const auto& e : fs::directory_iterator(dir_.path()))
      if (e.is_regular_file()) fs::remove(e.path());
  }
  // One line per nmcli run, with arguments tab-separated, as the expectations read. State holds
  // one "conn=... setting=value" line per applied change.
  std::vector<std::string> Calls() const { return Lines(ReadFile(dir_.path() / "calls.log")); }
  std::vector<std::string> State() const { return Lines(ReadFile(dir_.path() / "state")); }

  TempDir dir_;
  fs::path tools_ = dir_.path() / "tools";
  Transcript waits_{dir_.path() / "waits"};
  TranscriptClock clock_{waits_};
  std::map<std::string, std::optional<std::string>> saved_;
};

// With the full PATH `which` finds the fake nmcli; with only tools_ it exits 1. which's own output
// is captured, so the only console line is the unavailable one.
TEST_F(FakeNmcliScriptTest, AvailabilityThroughWhichPrintsNothing) {
  DebugLevel = 2;
  ::testing::internal::CaptureStdout();
  bool present = IsNmcliAvailable();
  Set("PATH", tools_.string());
  bool absent = !IsNmcliAvailable();
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(present);
  EXPECT_TRUE(absent);
  EXPECT_EQ(out, "2> nmcli cmd unavailble. Got error:[exit status 1]\n");
}

// calls.log counts nmcli runs only, since `which` is another program. It holds the running check,
// the version query, then one run per state line, four on the old tool without a gateway change.
TEST_F(FakeNmcliScriptTest, AllUpdatesReachTheConnection) {
  struct Case {
    const char* version;
    std::vector<std::string> state;
  } cases[] = {
      {"1.42.4",
       {"conn=Wired 1 ipv4.addresses=10.0.0.5/24,10.0.1.5/24", "conn=Wired 1 ipv4.gateway=10.0.0.1",
        "conn=Wired 1 ipv4.dns=8.8.8.8,1.1.1.1", "conn=Wired 1 ipv4.ignore-auto-dns=true",
        "conn=Wired 1 ipv4.method=manual"}},
      {"0.9.10.0",
       {"conn=Wired 1 ipv4.addresses=10.0.0.5/24 10.0.0.1,10.0.1.5/24", "conn=Wired 1 ipv4.dns=8.8.8.8,1.1.1.1",
        "conn=Wired 1 ipv4.ignore-auto-dns=true", "conn=Wired 1 ipv4.method=manual"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    Reset();
    Set("FAKE_NMCLI_VERSION", c.version);
    Nmcli nm = NewNmCli("Wired 1");
    ASSERT_FALSE(ApplyAll(nm));
    EXPECT_EQ(nm.version, std::string("nmcli tool, version ") + c.version + "\n");
    EXPECT_THAT(State(), ElementsAreArray(c.state));
    EXPECT_EQ(Calls().size(), 2 + c.state.size());  // the running check and the version query first
    EXPECT_EQ(Calls().front(), "-t\t-f\tRUNNING\tgeneral");
  }
}

TEST_F(FakeNmcliScriptTest, InjectedFailuresAreRetried) {
  // As the cases read, each entry is key:times with an optional status. The gateway command fails
  // twice and the running check once with status 8. Waits are 1s for the check, then 1s and 2s for
  // the gateway, and the third gateway run succeeds.
  Set("FAKE_NMCLI_FAIL", "ipv4.gateway:2,RUNNING:1:8");
  Nmcli nm = NewNmCli("eth0");
  ASSERT_FALSE(nm.UpdateGateway("10.0.0.1"));
  EXPECT_THAT(Calls(), ElementsAre("-t\t-f\tRUNNING\tgeneral", "-t\t-f\tRUNNING\tgeneral", "--version",
                                   "conn\tmod\teth0\tipv4.gateway\t10.0.0.1", "conn\tmod\teth0\tipv4.gateway\t10.0.0.1",
                                   "conn\tmod\teth0\tipv4.gateway\t10.0.0.1"));
  EXPECT_THAT(waits_.Lines(), ElementsAre("sleep 1s", "sleep 1s", "sleep 2s"));
  EXPECT_THAT(State(), ElementsAre("conn=eth0 ipv4.gateway=10.0.0.1"));
}

// Nothing reaches standard output at level 0. Call counts: 0 when `which` fails before any nmcli
// run; 8 running checks; 1 check plus 3 version queries; and 8 for DNS: check, version, addresses,
// gateway, then 4 DNS attempts.
TEST_F(FakeNmcliScriptTest, FailuresEndTheRun) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    int status;
    std::string message;  // the message the program ends with; nothing else is written
    size_t calls;
    std::vector<std::string> state;
  } cases[] = {
      {"tool absent", {{"PATH", tools_.string()}}, 56, "nmcli cmd unavailable. Please install.", 0, {}},
      {"NetworkManager stopped",
       {{"FAKE_NMCLI_NOT_RUNNING", "1"}},
       57,
       "Essential service NetworkManager not running.",
       8,
       {}},
      {"version query fails", {{"FAKE_NMCLI_FAIL", "--version:3:2"}}, 58, "Could not populate nmcli version.", 4, {}},
      // The changes made before the failing one stay in effect.
      {"dns fails",
       {{"FAKE_NMCLI_FAIL", "ipv4.dns:4"}},
       53,
       "Failed to update DNS:[8.8.8.8,1.1.1.1] for connection:[eth0]. Got error:[exit status 1], "
       "output:[Error: injected failure 4 of 4 for 'ipv4.dns'.\n]",
       8,
       {"conn=eth0 ipv4.addresses=10.0.0.5/24,10.0.1.5/24", "conn=eth0 ipv4.gateway=10.0.0.1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [name, value] : c.env) Set(name, value);
    Nmcli nm = NewNmCli("eth0");
    ::testing::internal::CaptureStdout();
    Outcome o = ApplyAll(nm);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(o.code, c.status);
    EXPECT_EQ(o.err, c.message);
    EXPECT_EQ(Calls().size(), c.calls);
    EXPECT_THAT(State(), ElementsAreArray(c.state));
    // Reset restores PATH and clears the files and variables for the next case.
    Reset();
  }
}

}  // namespace
}  // namespace sablefix
