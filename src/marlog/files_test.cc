// Log files, their failures and exits, the FATAL path, the flush thread and
// the system-log sink.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "marlog/marlog.h"
#include "marlog/marlog_testing.h"
#include "marlog/test_support.h"
#include "util/flags.h"
#include "platform/testing.h"

namespace marlog {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;
using testsupport::CanSymlink;
using testsupport::ContainsRe;
using testsupport::Exists;
using testsupport::Listing;
using testsupport::MatchesRe;
using testsupport::ListDir;
using testsupport::ReadFile;
using testsupport::ReadLink;

constexpr const char* kErrorFile = "tool.web1.ops.log.ERROR.20240102-030405.4242";
constexpr const char* kInfoFile = "tool.web1.ops.log.INFO.20240102-030405.4242";
#ifndef PLATFORM_TESTING_POSIX
constexpr const char* kNoFileSizeLimit =
    "needs a per-process file-size limit (setrlimit) and fork, which Windows lacks";
#endif

std::string Quiet(const std::function<void()>& f) {
  CaptureStderr();
  f();
  return GetCapturedStderr();
}

// The four header lines of a file created by the fixture's clock and facts.
std::string HeaderOf(const std::string& content) {
  std::size_t end = 0;
  for (int i = 0; i < 4; ++i) end = content.find('\n', end) + 1;
  return content.substr(0, end);
}

using MarlogFiles = testsupport::LoggerTest;

// Only an ERROR record is written, yet links are expected for ERROR, WARNING and INFO, because
// output() writes a record to its own severity's file and to every lower one. Each link holds the
// bare file name, not a path into the directory.
TEST_F(MarlogFiles, NamesLinksAndHeaderLines) {
  Quiet([] { Errorln("x"); });
  std::string content = ReadFile(log_dir + "/" + kErrorFile);
  EXPECT_THAT(HeaderOf(content),
              MatchesRe(std::string("Log file created at: 2024/01/02 03:04:05\n"
                                    "Running on machine: web1\n"
                                    "Binary: Built with [a-z]+ [0-9.]+ for ") +
                        testsupport::kOsName +
                        "/[a-z0-9_]+\n"
                        "Log line format: \\[IWEF\\]mmdd hh:mm:ss\\.uuuuuu threadid "
                        "file:line\\] msg\n"));
  // Links are only checked where the platform lets this process create symbolic links; elsewhere
  // the test checks only the header.
  if (CanSymlink()) {
    for (const char* sev : {"ERROR", "WARNING", "INFO"})
      EXPECT_EQ(ReadLink(log_dir + "/tool." + sev),
                std::string("tool.web1.ops.log.") + sev + ".20240102-030405.4242");
  }
}

// File names, header lines and record headers all read the Env's local time,
// not the process's zone nor UTC.
TEST_F(MarlogFiles, TimesInTheEnvsLocalTime) {
  clock.utc_offset = -std::chrono::hours(8);  // 03:04:05 UTC is 19:04:05 the day before
  Quiet([] { Errorln("x"); });
  const std::string content =
      ReadFile(log_dir + "/tool.web1.ops.log.ERROR.20240101-190405.4242");
  EXPECT_EQ(content.rfind("Log file created at: 2024/01/01 19:04:05\n", 0), 0u) << content;
  // The pid is right-aligned in a seven-column field after a separating space, which is why four
  // spaces precede 4242.
  EXPECT_THAT(content,
              ContainsRe("\nE0101 19:04:05\\.123456    4242 files_test\\.cc:[0-9]+\\] x\n$"));
}

// Each case shows how a host, a user, or a missing value becomes part of the name.
// "db2.corp.example" is cut to "db2", the backslash in "CORP\ops" becomes "_", and a missing host
// or user falls back to "unknownhost" or "unknownuser".
TEST_F(MarlogFiles, HostAndUserNamesInFileNames) {
  struct Case {
    std::optional<std::string> host, user;
    const char* name;
  } cases[] = {
      {"web1", "ops", "tool.web1.ops.log.INFO.20240102-030405.4242"},
      {"db2.corp.example", "CORP\\ops", "tool.db2.CORP_ops.log.INFO.20240102-030405.4242"},
      {std::nullopt, std::nullopt, "tool.unknownhost.unknownuser.log.INFO.20240102-030405.4242"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    facts.host = c.host;
    facts.user = c.user;
    // Reset re-reads the process values, so the facts set just above take effect. It also clears
    // log_dir, which is why the option is set again after the directory is rebuilt.
    testhooks::Reset();
    // A fresh directory for each case, so the listing holds only this case's file and link.
    testsupport::RemoveTree(log_dir);
    testsupport::MakeDir(log_dir);
    Option("log_dir", log_dir);
    Logln(severity::infoLog, "x");
    EXPECT_EQ(ListDir(log_dir), Listing({"tool.INFO"}, {c.name}));
  }
}

// When log_dir does not exist, the file and its link are expected in the temporary directory,
// under the same names.
TEST_F(MarlogFiles, MissingLogDirFallsBackToTheTemporaryDirectory) {
  Option("log_dir", root + "/absent");
  Quiet([] { Errorln("x"); });
  EXPECT_TRUE(Exists(tmp_dir + "/" + kErrorFile));
  if (CanSymlink()) {
    EXPECT_EQ(ReadLink(tmp_dir + "/tool.ERROR"), kErrorFile);
  }
}

// A second run is imitated by a new pid plus Reset. Both files carry the same second and differ
// only by pid, the link follows the newer one, and the older file keeps its record.
TEST_F(MarlogFiles, LinkNamesTheNewestRunInTheSameSecond) {
  Logln(severity::infoLog, "first run");
  facts.pid = 4243;
  testhooks::Reset();
  Option("log_dir", log_dir);
  Logln(severity::infoLog, "second run");
  EXPECT_EQ(ListDir(log_dir),
            Listing({"tool.INFO"}, {kInfoFile, "tool.web1.ops.log.INFO.20240102-030405.4243"}));
  if (CanSymlink()) {
    EXPECT_EQ(ReadLink(log_dir + "/tool.INFO"), "tool.web1.ops.log.INFO.20240102-030405.4243");
  }
  EXPECT_THAT(ReadFile(log_dir + "/" + kInfoFile), testing::HasSubstr("first run"));
}

// A symbolic link, a fifo or a directory already sitting at the file's name must not be used. The
// record then goes to the temporary directory instead. A plain file is taken over and truncated.
// In every case the victim the link points at keeps its content.
TEST_F(MarlogFiles, PlantedEntriesAtTheFileName) {
  const std::string target = log_dir + "/" + kInfoFile;
  const std::string victim = root + "/victim";
  struct Case {
    const char* name;
    std::function<void()> plant;
    bool used;  // the log directory takes the file
  } cases[] = {
#ifdef PLATFORM_TESTING_POSIX  // planted with POSIX calls
      {"symbolic link",
       [&] {
         std::error_code ec;
         // The error_code form keeps a failed link creation from throwing; the case then just
         // finds no entry there.
         std::filesystem::create_symlink(victim, target, ec);
       },
       false},
      {"fifo", [&] { platform::fixtures::MakeFifo(target); }, false},
#endif
      {"directory", [&] { testsupport::MakeDir(target); }, false},
      {"plain file",
       [&] {
         std::FILE* f = std::fopen(target.c_str(), "w");
         std::fputs("old content that is long\n", f);
         std::fclose(f);
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testhooks::Reset();
    testsupport::RemoveTree(log_dir);
    testsupport::RemoveTree(tmp_dir);
    testsupport::MakeDir(log_dir);
    testsupport::MakeDir(tmp_dir);
    Option("log_dir", log_dir);
    // The victim is rewritten for each case so that "keep" proves no earlier case touched it
    // either.
    std::FILE* f = std::fopen(victim.c_str(), "w");
    std::fputs("keep", f);
    std::fclose(f);
    c.plant();
    Logln(severity::infoLog, "record");
    EXPECT_EQ(ReadFile(victim), "keep");
    // Cases the log directory refuses are looked for in the temporary directory under the same
    // file name.
    std::string used = c.used ? target : tmp_dir + "/" + kInfoFile;
    std::string content = ReadFile(used);
    EXPECT_EQ(content.rfind("Log file created at:", 0), 0u) << content;
    EXPECT_THAT(content, testing::EndsWith("] record\n"));
    EXPECT_EQ(content.find("old content"), std::string::npos);
  }
}

// The limit is checked before a record is written. Take a file of header H plus one record R. A
// limit of H+2R+1 lets record "b" bring the file to H+2R without rotating. A limit of exactly H+2R
// means "b" would reach the limit, so "b" starts a new file named for the next second.
TEST_F(MarlogFiles, RotatesBeforeTheRecordThatWouldReachTheLimit) {
  // Records of the same length: header size H, record size R.
  Logln(severity::infoLog, "a");
  const std::string first = log_dir + "/" + kInfoFile;
  const std::uint64_t h_plus_r = ReadFile(first).size();
  // Both records have a one-character message and an identical header width, so the first record's
  // size serves as R for the second as well.
  const std::uint64_t r = ReadFile(first).size() - HeaderOf(ReadFile(first)).size();
  struct Case {
    std::uint64_t max_size;
    bool rotates;
  } cases[] = {
      {h_plus_r + r + 1, false},  // the file would stay one byte short
      {h_plus_r + r, true},       // exactly at the limit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.max_size);
    testhooks::Reset();
    testsupport::RemoveTree(log_dir);
    testsupport::MakeDir(log_dir);
    Option("log_dir", log_dir);
    testhooks::SetMaxSize(c.max_size);
    Logln(severity::infoLog, "a");
    // The clock moves on one second so that the rotated file gets a new name (030406) instead of
    // reusing the old one.
    clock.now += std::chrono::seconds(1);
    Logln(severity::infoLog, "b");
    const std::string second = log_dir + "/tool.web1.ops.log.INFO.20240102-030406.4242";
    if (c.rotates) {
      EXPECT_EQ(ReadFile(first).size(), h_plus_r);
      EXPECT_THAT(ReadFile(first), testing::EndsWith("] a\n"));
      std::string next = ReadFile(second);
      EXPECT_EQ(next.rfind("Log file created at: 2024/01/02 03:04:06\n", 0), 0u);
      EXPECT_EQ(next.size(), h_plus_r);
      EXPECT_THAT(next, testing::EndsWith("] b\n"));
      if (CanSymlink()) {
        EXPECT_EQ(ReadLink(log_dir + "/tool.INFO"), "tool.web1.ops.log.INFO.20240102-030406.4242");
      }
    } else {
      EXPECT_EQ(ReadFile(first).size(), h_plus_r + r);
      EXPECT_FALSE(Exists(second));
    }
    // Puts the clock back so that the next case's first file again has the 030405 name held in
    // `first`.
    clock.now -= std::chrono::seconds(1);
  }
}

TEST_F(MarlogFiles, FlushThreadRunsAtTheSetInterval) {
  // A record first, so that there is a file for the flush thread to flush.
  Logln(severity::infoLog, "x");
  std::uint64_t before = testhooks::PeriodicFlushCount();
  testhooks::SetFlushInterval(std::chrono::milliseconds(2));
  // Polls for three more periodic flushes than before, waiting at most about five seconds at a 1
  // ms step, so a slow machine does not fail the test.
  for (int i = 0; i < 5000 && testhooks::PeriodicFlushCount() < before + 3; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_GE(testhooks::PeriodicFlushCount(), before + 3);
}

TEST_F(MarlogFiles, RealStackDumpAtTheBacktraceLocation) {
  Option("logtostderr", "true");
  // Points two lines down, at the Errorln call, so that the option matches that call site's file
  // and line.
  const int line = __LINE__ + 2;
  Option("log_backtrace_at", "files_test.cc:" + std::to_string(line));
  std::string out = Quiet([] { Errorln("t"); });
  EXPECT_THAT(out, MatchesRe(
                       "E[^\n]*\\] t\nthread [0-9]+ \\[running\\]:\n  #0 [^\n]+\n(.|\n)*"));
}

// A dump longer than 160000 bytes is cut to 160000; shorter ones pass whole. For example, a
// 200000-byte dump leaves 160000 bytes after the record.
TEST_F(MarlogFiles, StackDumpSizeLimit) {
  Option("logtostderr", "true");
  struct Case {
    std::size_t dump, kept;
  } cases[] = {{9999, 9999}, {159999, 159999}, {160000, 160000}, {200000, 160000}};
  for (const auto& c : cases) {
    testhooks::SetStackDumper([&](bool) { return std::string(c.dump, 's'); });
    const int line = __LINE__ + 2;
    Option("log_backtrace_at", "files_test.cc:" + std::to_string(line));
    std::string out = Quiet([] { Errorln("t"); });
    ASSERT_NE(out.find("] t\n"), std::string::npos);
    // Everything after "] t\n", which is four characters, is the dump, so this count is the dump's
    // kept length.
    EXPECT_EQ(out.size() - out.find("] t\n") - 4, c.kept) << c.dump;
  }
}

// Exit paths run in a child process; they see the parent's scratch directory.
using MarlogExits = testsupport::LoggerTest;

// Both log_dir and the temporary directory are missing, so no file can be created; the process
// reports the failure and exits with status 2.
TEST_F(MarlogExits, NoDirectoryTakesTheFile) {
  facts.temp_dir = root + "/also-absent";
  testhooks::Reset();
  Option("log_dir", root + "/absent");
#ifdef _WIN32
  // Windows joins with a backslash and words the system's error its own way.
  const std::string missing = root + "/also-absent\\\\" + kErrorFile + ": [^\n]+";
#else
  const std::string missing = root + "/also-absent/" + kErrorFile + ": No such file or directory";
#endif
  // ERROR reaches standard error by threshold, WARNING only because the
  // file failed; either way exactly once, before the exit message.
  EXPECT_EXIT(Errorln("boom"), testing::ExitedWithCode(2),
              ContainsRe("^E0102 03:04:05\\.123456    4242 files_test\\.cc:[0-9]+\\] boom\n"
                         "log: exiting because of error: log: cannot create log: open " +
                         missing + "\n$"));
  // The same failure on a WARNING record, which by itself would stay below the ERROR threshold.
  EXPECT_EXIT(Logln(severity::warningLog, "boom"), testing::ExitedWithCode(2),
              ContainsRe("^W0102 03:04:05\\.123456    4242 files_test\\.cc:[0-9]+\\] boom\n"
                         "log: exiting because of error: log: cannot create log: open .*\n$"));
}

#ifdef PLATFORM_TESTING_POSIX
using platform::fixtures::ExitWithFileSizeLimit;
#endif

TEST_F(MarlogExits, HeaderLinesCannotBeWritten) {
#ifndef PLATFORM_TESTING_POSIX
  GTEST_SKIP() << kNoFileSizeLimit;
#else
  // A 10-byte file-size limit is too small even for the header lines. The record still reaches
  // standard error before the write error ends the process.
  EXPECT_EXIT(ExitWithFileSizeLimit([] { return 10; }, [] { Logln(severity::infoLog, "lost?"); }),
              testing::ExitedWithCode(2),
              ContainsRe("^I0102 [^\n]*\\] lost\\?\nlog: exiting because of error: write " +
                         log_dir + "/" + kInfoFile + ": File too large\n$"));
#endif
}

TEST_F(MarlogExits, WriteErrorSticksAndEndsTheNextRecord) {
#ifndef PLATFORM_TESTING_POSIX
  GTEST_SKIP() << kNoFileSizeLimit;
#else
  const std::string file = log_dir + "/" + kInfoFile;
  // The limit leaves room for five bytes past the "fits" record, so "cut short" cannot be written
  // in full.
  auto limit = [&]() -> std::uint64_t {
    Logln(severity::infoLog, "fits");
    std::error_code ec;
    return std::filesystem::file_size(file, ec) + 5;
  };
  // "still running" must come before the exit message: the first failing record does not end the
  // process, and the kept error ends it at the next record.
  EXPECT_EXIT(ExitWithFileSizeLimit(limit,
                                    [] {
                                      Logln(severity::infoLog, "cut short");
                                      std::fputs("still running\n", stderr);
                                      Logln(severity::infoLog, "next");
                                    }),
              testing::ExitedWithCode(2),
              ContainsRe("^still running\nlog: exiting because of error: write " + log_dir + "/" +
                         kInfoFile + ": File too large\n$"));
#endif
}

// After log_dir is removed, a maximum size of 1 forces the second record to rotate. The new file
// can be created in neither directory, and the message names the temporary-directory path for the
// next second.
TEST_F(MarlogExits, RotationFails) {
#ifdef _WIN32
  GTEST_SKIP() << "removes the log directory while the logger holds a file open in it, which "
                  "Windows refuses";
#endif
  facts.temp_dir = root + "/absent";
  testhooks::Reset();
  Option("log_dir", log_dir);
  EXPECT_EXIT(
      {
        Logln(severity::infoLog, "first");
        testsupport::RemoveTree(log_dir);
        testhooks::SetMaxSize(1);
        clock.now += std::chrono::seconds(1);
        Logln(severity::infoLog, "second");
      },
      testing::ExitedWithCode(2),
      ContainsRe("^log: exiting because of error: log: cannot create log: open " + root +
                 "/absent/tool.web1.ops.log.INFO.20240102-030406.4242: No such file or "
                 "directory\n$"));
}

// A busy flush thread, running every 50 microseconds, must not turn a plain std::exit(0) into a
// crash or another status. ContainsRe("") accepts any output.
TEST_F(MarlogExits, CleanExitWhileTheFlushThreadRuns) {
  EXPECT_EXIT(
      {
        testhooks::SetFlushInterval(std::chrono::microseconds(50));
        for (int i = 0; i < 200; ++i) Logln(severity::infoLog, "busy", i);
        std::exit(0);
      },
      testing::ExitedWithCode(0), ContainsRe(""));
}

// A FATAL record puts only this thread's dump on standard error. The FATAL, ERROR, WARNING and
// INFO files each end with the record and the dump of all threads, and the process exits with 255.
TEST_F(MarlogExits, FatalRecord) {
  testhooks::SetStackDumper([](bool all) { return all ? "ALL THREADS\n" : "THIS THREAD\n"; });
  EXPECT_EXIT(Logf(severity::fatalLog, "dead %d", 1), testing::ExitedWithCode(255),
              ContainsRe("^F0102 [^\n]*\\] dead 1\nTHIS THREAD\n$"));
  for (const char* sev : {"FATAL", "ERROR", "WARNING", "INFO"}) {
    std::string content = ReadFile(log_dir + "/tool.web1.ops.log." + sev + ".20240102-030405.4242");
    EXPECT_THAT(content, testing::EndsWith("] dead 1\nALL THREADS\n")) << sev;
  }
}

// A file that fails while the FATAL dumps are written reports the error and
// the process still ends with the FATAL status, not the file-error one.
TEST_F(MarlogExits, FileErrorWhileFinishingFatal) {
#if defined(__SANITIZE_ADDRESS__)
  // The FATAL path starts a thread in a child forked while the flush thread
  // may be allocating; this compiler's ASan allocator is not fork-safe then,
  // and the child can hang. The plain (32-bit) build runs this test.
  GTEST_SKIP() << "not fork-safe under AddressSanitizer";
#elif !defined(PLATFORM_TESTING_POSIX)
  GTEST_SKIP() << kNoFileSizeLimit;
#else
  testhooks::SetStackDumper([](bool all) { return all ? "ALL THREADS\n" : "THIS THREAD\n"; });
  const std::string info = log_dir + "/" + kInfoFile;
  auto limit = [&]() -> std::uint64_t {
    // Longer than the FATAL record plus the dump, so the new FATAL file takes
    // both while the older files cannot take the FATAL record whole.
    Logln(severity::errorLog, "a setup record that is long enough");
    std::error_code ec;
    return std::filesystem::file_size(info, ec) + 5;
  };
  // One write-error report for each older file, in ERROR, WARNING, INFO order. Because a FATAL
  // record is being finished, these reports do not change the exit status from 255.
  std::string exits;
  for (const char* sev : {"ERROR", "WARNING", "INFO"})
    exits += "log: exiting because of error: write " + log_dir + "/tool.web1.ops.log." + sev +
             ".20240102-030405.4242: File too large\n";
  EXPECT_EXIT(ExitWithFileSizeLimit(limit, [] { Logln(severity::fatalLog, "dead"); }),
              testing::ExitedWithCode(255),
              ContainsRe("^E0102 [^\n]*\\] a setup record that is long enough\n"
              "F0102 [^\n]*\\] dead\nTHIS THREAD\n" +
                  exits + "$"));
  EXPECT_THAT(ReadFile(log_dir + "/tool.web1.ops.log.FATAL.20240102-030405.4242"),
              testing::EndsWith("] dead\nALL THREADS\n"));
#endif
}

// With logtostderr the FATAL record reaches standard error without a dump, and no log file is
// made.
TEST_F(MarlogExits, FatalRecordToStderrOnly) {
  testhooks::SetStackDumper([](bool all) { return all ? "ALL THREADS\n" : "THIS THREAD\n"; });
  Option("logtostderr", "true");
  EXPECT_EXIT(Logln(severity::fatalLog, "dead"), testing::ExitedWithCode(255),
              ContainsRe("^F0102 [^\n]*\\] dead\n$"));
  EXPECT_EQ(ListDir(log_dir), std::vector<std::string>{});
}

// The hook holds the FATAL flush for 30 seconds. The one-second timeout must cut it short, report
// the overrun and still exit with 255.
TEST_F(MarlogExits, FatalFlushTimesOut) {
  testhooks::SetFatalFlushTimeout(std::chrono::seconds(1));
  testhooks::SetFatalFlushHook([] { std::this_thread::sleep_for(std::chrono::seconds(30)); });
  Option("logtostderr", "true");
  EXPECT_EXIT(Logln(severity::fatalLog, "dead"), testing::ExitedWithCode(255),
              ContainsRe("^F[^\n]*\\] dead\nmarlog: Flush took longer than 1s\n$"));
}

// Before the process-wide option set is parsed, records go to standard
// error behind a notice, whatever the options say.
using MarlogUnparsed = testsupport::UnparsedLoggerTest;

// Each case sets a different option, but before Parse none of them changes the route: both records
// go to standard error behind the notice, and no file appears in either directory.
TEST_F(MarlogUnparsed, NoticeOnStandardErrorAndNoFile) {
  struct Case {
    const char* name;
    const char* option;
    const char* value;
  } cases[] = {
      {"defaults", "v", "0"},
      {"logtostderr", "logtostderr", "true"},
      {"alsologtostderr", "alsologtostderr", "true"},
      {"threshold", "stderrthreshold", "7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Inside the child, status 3 means the option set was already parsed, and status 4 means some
    // file was made. Only 0 passes.
    EXPECT_EXIT(
        {
          if (util::flags::CommandLine().Parsed()) std::exit(3);
          Option(c.option, c.value);
          Logln(severity::infoLog, "early");
          Errorln("early too");
          std::exit(ListDir(log_dir).empty() && ListDir(tmp_dir).empty() ? 0 : 4);
        },
        testing::ExitedWithCode(0),
        ContainsRe("^ERROR: logging before Parse: I0102 03:04:05\\.123456    4242 "
                   "files_test\\.cc:[0-9]+\\] early\n"
                   "ERROR: logging before Parse: E0102 [^\n]*\\] early too\n$"));
  }
}

// The Windows build has no system-log sink (and the test's stand-in for the
// system log is a Unix-domain socket).
#ifdef PLATFORM_TESTING_POSIX
// The system log, played by a datagram socket the test binds.
class MarlogSyslog : public testsupport::LoggerTest {
 protected:
  // Binds the socket first, then points the logger at it and turns on logtosyslog, so the first
  // record already finds a reader.
  void SetUp() override {
    LoggerTest::SetUp();
    path_ = root + "/log.sock";
    Bind();
    testhooks::SetSyslogPath(path_);
    Option("logtosyslog", "true");
  }
  void TearDown() override {
    if (fd_ >= 0) platform::fixtures::CloseDatagramSocket(fd_);
    LoggerTest::TearDown();
  }
  // In a death test's child the parent already holds the path; binding fails there.
  void Bind() { fd_ = platform::fixtures::BindDatagramSocket(path_); }
  // "(nothing)" stands in for a missing datagram, so a failed expectation shows readable text
  // instead of an empty string.
  std::string Receive() { return platform::fixtures::ReceiveDatagram(fd_).value_or("(nothing)"); }
  std::string path_;
  // Stays -1 when binding failed, as it does in a death test's child; TearDown closes only a bound
  // socket.
  int fd_ = -1;
};

// A syslog record carries only the severity letter, file and line, because formatHeader leaves out
// its own time and pid. The priority, stamp and tool[pid] in the prefix come from the sink.
// Nothing goes to standard error or to files.
TEST_F(MarlogSyslog, SeveritiesFramingAndNothingElse) {
  ASSERT_GE(fd_, 0);
  struct Case {
    severity sev;
    const char* prefix;
  } cases[] = {
      {severity::infoLog, "<6>Jan  2 03:04:05 tool[4242]: I files_test.cc:"},
      {severity::warningLog, "<4>Jan  2 03:04:05 tool[4242]: W files_test.cc:"},
      {severity::errorLog, "<3>Jan  2 03:04:05 tool[4242]: E files_test.cc:"},
  };
  for (const auto& c : cases) {
    int line = 0;
    std::string out = Quiet([&] {
      // Captures the line of the Logln call below, so the expected text names the exact call site.
      line = __LINE__ + 1;
      Logln(c.sev, "to syslog");
    });
    EXPECT_EQ(out, "");
    EXPECT_EQ(Receive(), c.prefix + std::to_string(line) + "] to syslog\n");
  }
  EXPECT_EQ(ListDir(log_dir), std::vector<std::string>{});
  EXPECT_EQ(ListDir(tmp_dir), std::vector<std::string>{});
}

TEST_F(MarlogSyslog, StampInTheEnvsLocalTime) {
  ASSERT_GE(fd_, 0);
  clock.utc_offset = std::chrono::hours(21);  // 03:04:05 UTC is 00:04:05 the day after
  Logln(severity::infoLog, "x");
  EXPECT_THAT(Receive(), testing::StartsWith("<6>Jan  3 00:04:05 tool[4242]: I files_test.cc:"));
}

// Imitates a daemon restart by closing the socket, removing its path and binding a new socket
// there. The next record must still arrive, which shows the logger connects again after a failed
// send.
TEST_F(MarlogSyslog, ReconnectsOnceAfterAFailedSend) {
  ASSERT_GE(fd_, 0);
  Logln(severity::infoLog, "one");
  EXPECT_THAT(Receive(), testing::EndsWith("] one\n"));
  // The daemon restarts: a new socket at the same path.
  platform::fixtures::CloseDatagramSocket(fd_);
  std::error_code ec;
  std::filesystem::remove(path_, ec);
  Bind();
  ASSERT_GE(fd_, 0);
  Logln(severity::infoLog, "two");
  EXPECT_THAT(Receive(), testing::EndsWith("] two\n"));
}

TEST_F(MarlogSyslog, FatalGoesToTheSystemLogWithTheStackOnStderr) {
  // Only the parent can hold the bound socket, so the check is skipped in the child.
  if (!InDeathTestChild()) {
    ASSERT_GE(fd_, 0);
  }
  testhooks::SetStackDumper([](bool all) { return all ? "ALL THREADS\n" : "THIS THREAD\n"; });
  // Standard error shows only this thread's dump; the record itself goes to the system log at
  // priority 0. The child sends it to the path the parent bound.
  EXPECT_EXIT(Logln(severity::fatalLog, "dead"), testing::ExitedWithCode(255),
              ContainsRe("^THIS THREAD\n$"));
  EXPECT_THAT(Receive(), MatchesRe("<0>Jan  2 03:04:05 tool\\[4242\\]: F "
                                   "files_test\\.cc:[0-9]+\\] dead\n"));
  EXPECT_EQ(ListDir(log_dir), std::vector<std::string>{});
}

// The connection is made lazily with the first record; a failed connect prints the error and ends
// the process with status 2.
TEST_F(MarlogSyslog, UnreachableEndsTheProcess) {
  testhooks::SetSyslogPath(root + "/no.sock");
  EXPECT_EXIT(Errorln("never delivered"), testing::ExitedWithCode(2),
              ContainsRe("^syslog: connect " + root + "/no.sock: No such file or directory\n$"));
}
#endif  // PLATFORM_TESTING_POSIX

}  // namespace
}  // namespace marlog
