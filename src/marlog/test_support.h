// Shared fixture of the logger's tests: a fixed clock and time zone, fixed
// process facts and a scratch directory that a death test's child process
// finds too.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <initializer_list>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "marlog/marlog.h"
#include "marlog/marlog_testing.h"
#include "platform/env.h"

namespace marlog::testsupport {

// What the fixture's Env answers; tests set the fields.
struct FixedClock {
  std::chrono::system_clock::time_point now;
  // Local time is UTC shifted by this, whatever the process's own zone.
  std::chrono::seconds utc_offset{0};
};

struct FixedFacts {
  int pid = 4242;
  std::optional<std::string> host = "web1.example";
  std::optional<std::string> user = "ops";
  std::string temp_dir;
};

// The real system but for the clock (which never sleeps), its time zone
// and the facts.
class FixedEnv final : public platform::EnvWrapper {
 public:
  FixedEnv(FixedClock& clock, FixedFacts& facts)
      : EnvWrapper(platform::Env::Default()), clock_(clock), facts_(facts) {}
  std::chrono::system_clock::time_point Now() override { return clock_.now; }
  void Sleep(std::chrono::nanoseconds) override {}
  std::tm LocalTime(std::chrono::system_clock::time_point t) override;
  int Pid() override { return facts_.pid; }
  std::optional<std::string> HostName() override { return facts_.host; }
  std::optional<std::string> UserName() override { return facts_.user; }
  std::string TempDir() override { return facts_.temp_dir; }

 private:
  FixedClock& clock_;
  FixedFacts& facts_;
};

// The time point that reads as this local time in the fixture's Env while
// its offset is zero.
std::chrono::system_clock::time_point At(int y, unsigned mo, unsigned d, int h, int mi, int s,
                                         int us = 0);

// The logger started as program "tool", options at their defaults, the
// process-wide option set parsed (unless parse is false), log_dir and the
// temporary directory pointing into a scratch directory.
class LoggerTest : public ::testing::Test {
 protected:
  explicit LoggerTest(bool parse = true) : parse_(parse) {}
  void SetUp() override;
  void TearDown() override;

  // True in the child process of a death test.
  bool InDeathTestChild() const { return !owns_root_; }

  // Sets an option on the process-wide set; the test fails on an error.
  void Option(const std::string& name, const std::string& value);

  std::string root;     // the scratch directory
  std::string log_dir;  // root/logs, the value of log_dir
  std::string tmp_dir;  // root/tmp, the facts' temporary directory
  FixedClock clock;
  FixedFacts facts;
  FixedEnv env{clock, facts};

 private:
  bool parse_;
  bool owns_root_ = false;
};

class UnparsedLoggerTest : public LoggerTest {
 protected:
  UnparsedLoggerTest() : LoggerTest(false) {}
};

// The operating system's name in the "Binary:" header line.
#ifdef _WIN32
inline constexpr const char* kOsName = "windows";
#else
inline constexpr const char* kOsName = "linux";
#endif

// GoogleTest's own regular expressions know no brackets, groups or
// alternatives on Windows; these matchers use std::regex (ECMAScript) on
// every platform alike. MatchesRe wants the whole text to match, ContainsRe
// a part of it (what a death test's pattern means).
MATCHER_P2(RegexMatcher, pattern, whole,
           std::string(negation ? "doesn't " : "") + (whole ? "match" : "contain") +
               " regular expression " + ::testing::PrintToString(pattern)) {
  const std::regex re(pattern);
  const std::string text(arg);
  return whole ? std::regex_match(text, re) : std::regex_search(text, re);
}
inline ::testing::Matcher<const std::string&> MatchesRe(const std::string& pattern) {
  return RegexMatcher(pattern, true);
}
inline ::testing::Matcher<const std::string&> ContainsRe(const std::string& pattern) {
  return RegexMatcher(pattern, false);
}

// The logger's per-severity links are best effort. Windows lets a process
// create symbolic links only in developer mode or with a privilege, and wine
// not at all: there the logger leaves them out, and tests expect none.
bool CanSymlink();
// A sorted directory listing of these files and, where links can exist,
// these links.
std::vector<std::string> Listing(std::initializer_list<std::string> links,
                                 std::initializer_list<std::string> files);

// Helpers over the file system.
std::vector<std::string> ListDir(const std::string& dir);  // sorted, without . and ..
std::string ReadFile(const std::string& path);
std::string ReadLink(const std::string& path);
bool Exists(const std::string& path);
void MakeDir(const std::string& path);
void RemoveTree(const std::string& path);

}  // namespace marlog::testsupport
