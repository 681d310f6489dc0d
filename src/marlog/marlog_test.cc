// Options, record header and routing of the logger.
#include "marlog/marlog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "marlog/logging.h"
#include "marlog/marlog_testing.h"
#include "marlog/test_support.h"
#include "util/flags.h"
#include "util/textconv.h"

namespace marlog {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;
using testsupport::At;
using testsupport::ListDir;
using testsupport::ReadFile;

// Defined at the end of this file, under other file names.
void LogFromReaderSrc();
// Its #line directive gives a path with directories, so the header must show only the base name,
// other.src.
void LogFromDeepPath();

// The header the fixture's clock and facts give for a call at this file's line.
std::string Prefix(char letter, int line) {
  // The header is the severity letter, the date as mmdd, the time to microseconds, one blank, the
  // process id right-aligned in seven columns, then file:line and "] ". For example, Prefix('E',
  // 40) gives "E0102 03:04:05.123456    4242 marlog_test.cc:40] ".
  return std::string(1, letter) +
         "0102 03:04:05.123456    4242 marlog_test.cc:" + std::to_string(line) + "] ";
}

// A whole record as it appears on standard error or in a file: the header, the message and the
// single line end that the logger adds.
std::string Record(char letter, int line, const std::string& message) {
  return Prefix(letter, line) + message + "\n";
}

// The part of a log file after its four header lines, which it checks.
std::string Body(const std::string& content, const std::string& created = "2024/01/02 03:04:05") {
  // Reads the four header lines one at a time and checks each: the creation time (by default the
  // fixture clock's start), the short host name, the binary line (compiler name and version, OS
  // and architecture) and the format legend.
  std::istringstream in(content);
  std::string l1, l2, l3, l4;
  std::getline(in, l1);
  std::getline(in, l2);
  std::getline(in, l3);
  std::getline(in, l4);
  EXPECT_EQ(l1, "Log file created at: " + created);
  EXPECT_EQ(l2, "Running on machine: web1");
  EXPECT_THAT(l3, testsupport::MatchesRe(std::string("Binary: Built with [a-z]+ [0-9.]+ for ") +
                                         testsupport::kOsName + "/[a-z0-9_]+"));
  EXPECT_EQ(l4, "Log line format: [IWEF]mmdd hh:mm:ss.uuuuuu threadid file:line] msg");
  std::string rest;
  // Reading up to a NUL byte takes the rest of the file in one piece, line ends included, so
  // several records compare as one string.
  std::getline(in, rest, '\0');
  return rest;
}

// Captures only what the logger writes to standard error while f runs.
std::string Stderr(const std::function<void()>& f) {
  CaptureStderr();
  f();
  return GetCapturedStderr();
}

using MarlogOptions = testsupport::LoggerTest;

// Each logger option must be on util::flags::CommandLine() with exactly this help text and this
// recorded default. The listing check further down then shows that no entry prints a default.
TEST_F(MarlogOptions, RegisteredOnTheProcessWideSetWithHelpAndDefaults) {
  struct Case {
    const char* name;
    const char* help;
    const char* def;
  } cases[] = {
      {"log_dir", "If non-empty, write log files in this directory", ""},
      {"logtostderr", "log to standard error instead of files", "false"},
      {"logtosyslog", "log to syslog instead of files", "false"},
      {"alsologtostderr", "log to standard error as well as files", "false"},
      {"v", "log level for V logs", "0"},
      {"stderrthreshold", "logs at or above this threshold go to stderr", "0"},
      {"vmodule", "comma-separated list of pattern=N settings for file-filtered logging", ""},
      {"log_backtrace_at", "when logging hits line file:N, emit a stack trace", ":0"},
  };
  auto& set = util::flags::CommandLine();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto* f = set.Lookup(c.name);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->usage, c.help);
    EXPECT_EQ(f->def_value, c.def);
  }
  // The threshold is ERROR although 0 was recorded as its default.
  EXPECT_EQ(set.Lookup("stderrthreshold")->value->String(), "2");
  // Every default is its type's zero value, so the listing shows none.
  std::ostringstream listing;
  // Listing lines that start with two blanks and a dash open a new entry. The help lines after
  // them are appended to it, so each entry holds all of its text.
  set.PrintDefaults(listing);
  std::map<std::string, std::string> entries;
  std::istringstream in(listing.str());
  std::string text, current;
  while (std::getline(in, text)) {
    // The name runs from column 3 to the next blank or tab, so "  -log_dir string" gives
    // "log_dir".
    if (text.rfind("  -", 0) == 0) current = text.substr(3, text.find_first_of(" \t", 3) - 3);
    entries[current] += text + "\n";
  }
  for (const auto& c : cases) {
    ASSERT_TRUE(entries.count(c.name)) << c.name;
    EXPECT_EQ(entries[c.name].find("(default"), std::string::npos) << entries[c.name];
  }
}

// Each case resets the logger, sets a valid value first, then tries the text. A rejected Set must
// return exactly the expected error and leave String() at its earlier value. Accepted text reads
// back in normal form: threshold names of any case become numbers, and empty or trailing vmodule
// items are dropped.
TEST_F(MarlogOptions, ValueSyntaxAndErrors) {
  const std::string kVmoduleSyntax = "syntax error: expect comma-separated list of filename=N";
  const std::string kTraceSyntax = "syntax error: expect file:234";
  // The integer parser's own error texts are the expected errors for non-numeric input and for
  // values past 32 bits, so this test follows that parser's wording.
  const std::string kTwo = util::ParseInt("two", 10, 32).err.text();
  const std::string kHuge = util::ParseInt("99999999999", 10, 32).err.text();
  ASSERT_FALSE(kTwo.empty());
  ASSERT_FALSE(kHuge.empty());
  struct Case {
    const char* option;
    const char* before;  // set first, must succeed
    const char* text;
    std::string error;  // empty: accepted
    const char* after;  // String() afterwards
  } cases[] = {
      {"stderrthreshold", "0", "warning", "", "1"},
      {"stderrthreshold", "0", "Error", "", "2"},
      {"stderrthreshold", "0", "FATAL", "", "3"},
      {"stderrthreshold", "0", "7", "", "7"},
      {"stderrthreshold", "0", "-3", "", "-3"},
      {"stderrthreshold", "1", "two", kTwo, "1"},
      {"stderrthreshold", "1", "99999999999", kHuge, "1"},
      {"v", "0", "3", "", "3"},
      {"v", "0", "-2", "", "-2"},
      {"v", "4", "x", util::ParseInt("x", 10, 32).err.text(), "4"},
      {"vmodule", "", "a=1,,b=0", "", "a=1"},
      {"vmodule", "", "reader=2,net*=3,", "", "reader=2,net*=3"},
      {"vmodule", "x=1", "", "", ""},
      {"vmodule", "x=1", "a", kVmoduleSyntax, "x=1"},
      {"vmodule", "x=1", "=1", kVmoduleSyntax, "x=1"},
      {"vmodule", "x=1", "a=", kVmoduleSyntax, "x=1"},
      {"vmodule", "x=1", "a=1=2", kVmoduleSyntax, "x=1"},
      {"vmodule", "x=1", "a=one", kVmoduleSyntax, "x=1"},
      {"vmodule", "x=1", "b=2,a=-1", "negative value for vmodule level", "x=1"},
      {"log_backtrace_at", "", "reader.cc:31", "", "reader.cc:31"},
      {"log_backtrace_at", "a.cc:5", "prep.x:0", "negative or zero value for level", "a.cc:5"},
      {"log_backtrace_at", "a.cc:5", "prep.x:-4", "negative or zero value for level", "a.cc:5"},
      {"log_backtrace_at", "a.cc:5", "prep:12", kTraceSyntax, "a.cc:5"},
      {"log_backtrace_at", "a.cc:5", "a.x:1:2", kTraceSyntax, "a.cc:5"},
      {"log_backtrace_at", "a.cc:5", "a.x:y", kTraceSyntax, "a.cc:5"},
      // An empty text clears the location, and still fails.
      {"log_backtrace_at", "a.cc:5", "", kTraceSyntax, ":0"},
  };
  auto& set = util::flags::CommandLine();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.option) + "=" + c.text);
    // Without this reset, the previous case's value would still be set when the next case starts.
    testhooks::Reset();
    if (*c.before) Option(c.option, c.before);
    auto err = set.Set(c.option, c.text);
    // Set yields no error on success, which value_or turns into the empty expected text.
    EXPECT_EQ(err.value_or(""), c.error);
    EXPECT_EQ(set.Lookup(c.option)->value->String(), c.after);
  }
}

// Setting v must not clear the pattern list, and setting vmodule again must not reset v. Of the
// two patterns, the wildcard "a*" is stored as non-literal, and "plain" is stored as literal with
// its newest level, 3.
TEST_F(MarlogOptions, VerbosityAndPatternListKeepEachOther) {
  Option("vmodule", "a*=2,plain=1");
  Option("v", "5");
  Option("vmodule", "a*=2,plain=3");
  auto& l = internal::logging();
  EXPECT_EQ(l.verbosity.load(), 5);
  ASSERT_EQ(l.vmodule.filter.size(), 2u);
  EXPECT_FALSE(l.vmodule.filter[0].literal);
  EXPECT_TRUE(l.vmodule.filter[1].literal);
  EXPECT_EQ(l.vmodule.filter[1].level, 3);
}

using MarlogHeader = testsupport::LoggerTest;

TEST_F(MarlogHeader, FixedFormat) {
  struct Case {
    std::chrono::system_clock::time_point when;
    int pid;
    severity sev;
    std::string prefix;  // up to the file name
  } cases[] = {
      {At(2023, 12, 13, 20, 41, 7, 123456), 4242, severity::errorLog,
       "E1213 20:41:07.123456    4242 "},
      {At(2024, 3, 4, 5, 6, 7, 7), 1, severity::infoLog, "I0304 05:06:07.000007       1 "},
      {At(2024, 11, 30, 23, 59, 59, 999999), 1234567, severity::warningLog,
       "W1130 23:59:59.999999 1234567 "},
      // An id of more than seven digits keeps its last seven.
      {At(2024, 1, 1, 0, 0, 0, 0), 123456789, severity::errorLog, "E0101 00:00:00.000000 3456789 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefix);
    clock.now = c.when;
    facts.pid = c.pid;
    // The reset comes after facts.pid is set, since Reset reads the process values again.
    // Otherwise the previous process id would stay in the header.
    testhooks::Reset();
    Option("logtostderr", "true");
    int line = 0;
    std::string out = Stderr([&] {
      // Logln's default argument captures the line of the call, which is the next line.
      line = __LINE__ + 1;
      Logln(c.sev, "read failed");
    });
    EXPECT_EQ(out, c.prefix + "marlog_test.cc:" + std::to_string(line) + "] read failed\n");
    // Every prefix has the same width. An id longer than seven digits, such as 123456789, is cut
    // to 3456789 to keep it.
    EXPECT_EQ(c.prefix.size(), 30u);
  }
}

// The #line directives at the end of this file make these calls report other file names. The
// process id 4242 comes from the fixture's facts.
TEST_F(MarlogHeader, CallSiteIsTheBaseNameOfTheCallersFile) {
  clock.now = At(2023, 12, 13, 20, 41, 7, 123456);
  Option("logtostderr", "true");
  EXPECT_EQ(Stderr(LogFromReaderSrc), "E1213 20:41:07.123456    4242 reader.src:31] read failed\n");
  EXPECT_EQ(Stderr(LogFromDeepPath), "E1213 20:41:07.123456    4242 other.src:40] x 1 true\n");
}

// printf-style calls add a line end only when one is missing, so "%s" with an empty text gives
// just "\n". Print-line calls join the operands with blanks and show bools as true/false. An
// embedded line end is kept, and no header is added before the second line.
TEST_F(MarlogHeader, MessageForms) {
  Option("logtostderr", "true");
  struct Case {
    std::function<void()> log;
    std::string message;
  };
  int line = 0;
  std::vector<Case> cases = {
      {[&] {
         line = __LINE__ + 1;
         Errorf("Unknown locale %s, will use default message %s", "fr", "m");
       },
       "Unknown locale fr, will use default message m\n"},
      {[&] {
         line = __LINE__ + 1;
         Errorf("ends in a newline\n");
       },
       "ends in a newline\n"},
      {[&] {
         line = __LINE__ + 1;
         Errorf("%s", "");
       },
       "\n"},
      {[&] {
         line = __LINE__ + 1;
         Errorf("%d%%", 42);
       },
       "42%\n"},
      {[&] {
         line = __LINE__ + 1;
         // Print-line style takes a std::string, because operands go through a string stream
         // rather than C varargs.
         Errorln(std::string("open x: no such file"));
       },
       "open x: no such file\n"},
      {[&] {
         line = __LINE__ + 1;
         Errorln("a", 1, false);
       },
       "a 1 false\n"},
      {[&] {
         line = __LINE__ + 1;
         Errorln();
       },
       "\n"},
      {[&] {
         line = __LINE__ + 1;
         Errorln("two\nlines");
       },
       "two\nlines\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::string out = Stderr(c.log);
    EXPECT_EQ(out, Prefix('E', line) + c.message);
  }
  // A long message is not cut.
  std::string big(100000, 'x');
  std::string out = Stderr([&] {
    line = __LINE__ + 1;
    // Errorf rejects std::string operands at compile time, so the text goes in as c_str().
    Errorf("%s", big.c_str());
  });
  EXPECT_EQ(out, Record('E', line, big));
}

using MarlogRouting = testsupport::LoggerTest;

// A record goes to its own severity's file and to every lower one, so ERROR writes three files.
// Standard error also gets it when its severity is at or above the threshold (default ERROR), or
// when alsologtostderr is on. With logtostderr, no file is made at all.
TEST_F(MarlogRouting, ByOptionsAndThreshold) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> options;
    severity sev;
    bool on_stderr;
    std::vector<const char*> files;
  } cases[] = {
      {"error by default", {}, severity::errorLog, true, {"ERROR", "WARNING", "INFO"}},
      {"warning below the threshold", {}, severity::warningLog, false, {"WARNING", "INFO"}},
      {"info also to stderr", {{"alsologtostderr", "true"}}, severity::infoLog, true, {"INFO"}},
      {"threshold lowered", {{"stderrthreshold", "info"}}, severity::infoLog, true, {"INFO"}},
      {"threshold above every severity",
       {{"stderrthreshold", "7"}},
       severity::errorLog,
       false,
       {"ERROR", "WARNING", "INFO"}},
      {"negative threshold", {{"stderrthreshold", "-1"}}, severity::infoLog, true, {"INFO"}},
      {"to stderr only", {{"logtostderr", "true"}}, severity::errorLog, true, {}},
      {"to stderr wins over also",
       {{"logtostderr", "true"}, {"alsologtostderr", "true"}},
       severity::infoLog,
       true,
       {}},
  };
  // Indexed by the severity's value, 0 to 3, to get the header letter.
  const char letters[] = "IWEF";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testhooks::Reset();
    // A fresh directory for each case, so ListDir sees only this case's files.
    testsupport::RemoveTree(log_dir);
    testsupport::MakeDir(log_dir);
    Option("log_dir", log_dir);
    for (const auto& [k, v] : c.options) Option(k, v);
    int line = 0;
    std::string out = Stderr([&] {
      line = __LINE__ + 1;
      Logln(c.sev, "routed");
    });
    std::string record = Record(letters[static_cast<int>(c.sev)], line, "routed");
    EXPECT_EQ(out, c.on_stderr ? record : "");
    std::vector<std::string> expected;
    for (const char* sev : c.files) {
      // The name is the program, the short host, ops, "log", the severity, the creation time as
      // yyyymmdd-hhmmss and the pid.
      std::string name = std::string("tool.web1.ops.log.") + sev + ".20240102-030405.4242";
      expected.push_back(name);
      // Where the platform can make symlinks, each log file has a tool.<SEVERITY> entry beside it.
      if (testsupport::CanSymlink()) expected.push_back(std::string("tool.") + sev);
      EXPECT_EQ(Body(ReadFile(log_dir + "/" + name)), record) << sev;
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ListDir(log_dir), expected);
    // With log_dir set, nothing lands in the fixture's temporary directory.
    EXPECT_EQ(ListDir(tmp_dir), std::vector<std::string>{});
  }
}

TEST_F(MarlogRouting, LaterRecordsCreateOnlyMissingFilesAndGoToEveryLowerOne) {
  int l1 = 0, l2 = 0, l3 = 0;
  Stderr([&] {
    l1 = __LINE__ + 1;
    Logln(severity::warningLog, "first");
    // The second record comes one second later. It creates only the missing ERROR file, named
    // 030406. The WARNING and INFO files keep their 030405 names and get the later records
    // appended.
    clock.now += std::chrono::seconds(1);
    l2 = __LINE__ + 1;
    Logln(severity::errorLog, "second");
    l3 = __LINE__ + 1;
    Logln(severity::infoLog, "third");
  });
  // The ERROR file is named for the time of the second record; WARNING was there.
  EXPECT_EQ(ListDir(log_dir),
            testsupport::Listing({"tool.ERROR", "tool.INFO", "tool.WARNING"},
                                 {"tool.web1.ops.log.ERROR.20240102-030406.4242",
                                  "tool.web1.ops.log.INFO.20240102-030405.4242",
                                  "tool.web1.ops.log.WARNING.20240102-030405.4242"}));
  // Builds a record whose seconds field changes with the clock advance.
  auto rec = [](char c, int line, const char* m, const char* time) {
    return std::string(1, c) + "0102 03:04:" + time +
           ".123456    4242 marlog_test.cc:" + std::to_string(line) + "] " + m + "\n";
  };
  std::string w = rec('W', l1, "first", "05"), e = rec('E', l2, "second", "06"),
              i = rec('I', l3, "third", "06");
  // INFO holds all three records, WARNING the first two, and ERROR only the second, with its
  // header time at 03:04:06.
  EXPECT_EQ(Body(ReadFile(log_dir + "/tool.web1.ops.log.INFO.20240102-030405.4242")), w + e + i);
  EXPECT_EQ(Body(ReadFile(log_dir + "/tool.web1.ops.log.WARNING.20240102-030405.4242")), w + e);
  EXPECT_EQ(Body(ReadFile(log_dir + "/tool.web1.ops.log.ERROR.20240102-030406.4242"),
                 "2024/01/02 03:04:06"),
            e);
}

TEST_F(MarlogRouting, BacktraceAtTheNamedCallSite) {
  testhooks::SetStackDumper([](bool all) { return all ? "ALL\n" : "THIS THREAD\n"; });
  Option("logtostderr", "true");
  // This is the line of Errorln("here"), three lines below. Only that record is followed by the
  // current thread's dump; the record on the next line gets none.
  const int line = __LINE__ + 3;
  Option("log_backtrace_at", "marlog_test.cc:" + std::to_string(line));
  std::string out = Stderr([&] {
    Errorln("here");
    Errorln("elsewhere");
  });
  EXPECT_EQ(out, Record('E', line, "here") + "THIS THREAD\n" + Record('E', line + 1, "elsewhere"));
}

// Four threads each write 200 records, with payloads alternating between 10 and 300 'z's. Every
// line of the INFO file must match one whole record, and the count must be exactly 800, so no
// record is split, merged or lost.
TEST_F(MarlogRouting, ConcurrentRecordsStayWhole) {
  // Big enough for some records to bypass the free list, small enough to pool others.
  constexpr int kThreads = 4, kRecords = 200;
  std::vector<std::thread> threads;
  Stderr([&] {
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([t] {
        for (int i = 0; i < kRecords; ++i)
          Logln(severity::infoLog, "thread", t, "record", i, std::string(i % 2 ? 300 : 10, 'z'));
      });
    for (auto& th : threads) th.join();
  });
  std::istringstream in(Body(ReadFile(log_dir + "/tool.web1.ops.log.INFO.20240102-030405.4242")));
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    EXPECT_THAT(line, testsupport::MatchesRe(
                          "I0102 03:04:05\\.123456    4242 marlog_test\\.cc:[0-9]+\\] thread [0-3] "
                          "record [0-9]+ z+"));
    ++count;
  }
  EXPECT_EQ(count, kThreads * kRecords);
}

// Each severity gets a different system-log priority, and the number falls as the severity rises.
TEST(MarlogRecords, SyslogSeverityMapping) {
  EXPECT_EQ(internal::SyslogSeverity(0), 6);
  EXPECT_EQ(internal::SyslogSeverity(1), 4);
  EXPECT_EQ(internal::SyslogSeverity(2), 3);
  EXPECT_EQ(internal::SyslogSeverity(3), 0);
}

// The name is the last element of the path, and a trailing separator is ignored. "/" stays itself,
// and an empty or null argv0 gives ".".
TEST(MarlogRecords, ProgramNameIsTheLastElementOfArgv0) {
  struct Case {
    const char* argv0;
    const char* name;
  } cases[] = {
      {"/opt/bin/tool", "tool"},
      {"tool", "tool"},
      {"./tidy.exe", "tidy.exe"},
      {"bin/tool/", "tool"},
      {"/", "/"},
      {"", "."},
      {nullptr, "."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(internal::ProgramName(c.argv0), c.name) << (c.argv0 ? c.argv0 : "(null)");
}

}  // namespace
}  // namespace marlog

// Call sites under other file names.
namespace marlog {
namespace {
#line 31 "reader.src"
void LogFromReaderSrc() { Errorln("read failed"); }
#line 40 "/deep/dir/other.src"
void LogFromDeepPath() { Errorln("x", 1, true); }
}  // namespace
}  // namespace marlog
