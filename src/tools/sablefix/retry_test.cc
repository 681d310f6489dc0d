/*
 * Tests the retry loop against a fake environment whose Sleep records each wait instead of
 * waiting, using operations that count their runs in the fixture. Console captures stdout at a
 * chosen debug level, so the retry lines can be checked apart from the assertions.
 */
#include "tools/sablefix/retry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/env.h"
#include "tools/sablefix/console.h"

namespace sablefix {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Now always returns the default time point, and Sleep only appends to waits, so a test reads the
// exact delays asked for.
class RecordingClock final : public platform::EnvWrapper {
 public:
  RecordingClock() : EnvWrapper(platform::Env::Default()) {}
  std::chrono::system_clock::time_point Now() override { return {}; }
  void Sleep(std::chrono::nanoseconds d) override { waits.push_back(d); }
  std::vector<std::chrono::nanoseconds> waits;
};

// Lines of captured console output.
std::vector<std::string> Lines(const std::string& out) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Only text ending in a newline becomes a line; anything after the last newline is dropped.
  for (size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(out.substr(start, nl - start));
  return lines;
}

class RetryTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetEnv(&clock_); }
  // Clears the installed environment and the global debug level, so one test's settings do not
  // reach the next.
  void TearDown() override {
    platform::SetEnv(nullptr);
    DebugLevel = 0;
  }

  // Console lines written at the given debug level while `call` runs;
  // assertions stay outside the capture so their reports are not swallowed.
  template <class F>
  static std::vector<std::string> Console(F&& call, unsigned level = 5) {
    DebugLevel = level;
    ::testing::internal::CaptureStdout();
    call();
    DebugLevel = 0;
    return Lines(::testing::internal::GetCapturedStdout());
  }

  // An operation that fails with texts[i] on run i (the last text repeating),
  // or succeeds from run succeedOn on (1-based; 0 never).
  Operation Failing(std::vector<std::string> texts, int succeedOn = 0) {
    // Captures texts by value and runs_ through this, so runs_ must be reset between cases that
    // reuse the fixture; texts must not be empty.
    return [this, texts, succeedOn]() -> OpResult {
      ++runs_;
      if (succeedOn > 0 && runs_ >= succeedOn) return std::nullopt;
      // runs_ - 1 is clamped to the last text: with three texts, run 5 fails with texts[2].
      return OpError{texts[std::min<size_t>(runs_ - 1, texts.size() - 1)]};
    };
  }

  RecordingClock clock_;
  int runs_ = 0;
};

// With 8 attempts from 1s under a 60s cap, the waits run 1, 2, 4, 8, 16 and 32s, then 64s held to
// 60s. A count of 0, 1 or below gives one run and no wait.
TEST_F(RetryTest, DoublingCappedWaitsAndOneRetryLinePerWait) {
  struct Case {
    const char* name;
    RetryOptions opts;
    std::string failure;
    std::vector<std::chrono::nanoseconds> waits;
  } cases[] = {
      {"running check", {8, 1s, 60s, {"exit status 8"}}, "exit status 8", {1s, 2s, 4s, 8s, 16s, 32s, 60s}},
      {"version query", {3, 1s, 4s, {"exit status 2"}}, "exit status 2", {1s, 2s}},
      {"modify command", {4, 1s, 15s, {}}, "exit status 1", {1s, 2s, 4s}},
      {"zero attempts", {0, 1s, 60s, {}}, "boom", {}},
      {"one attempt", {1, 1s, 60s, {}}, "boom", {}},
      {"negative count", {-3, 1s, 60s, {}}, "boom", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    runs_ = 0;
    clock_.waits.clear();
    OpResult err;
    auto lines = Console([&] { err = RetryOperation(c.opts, {Failing({c.failure}), c.name}); });
    ASSERT_TRUE(err.has_value());
    EXPECT_EQ(err->text, c.failure);
    EXPECT_FALSE(err->stop);
    // Every failure but the last is followed by one wait, so runs exceed waits by one.
    EXPECT_EQ(runs_, static_cast<int>(c.waits.size()) + 1);
    EXPECT_THAT(clock_.waits, ElementsAreArray(c.waits));
    // Every wait is announced at level 5, once.
    EXPECT_EQ(lines.size(), c.waits.size());
  }
}

TEST_F(RetryTest, RetryLineNamesOperationErrorDelayAndRetriesLeft) {
  auto lines = Console([&] {
    RetryOperation({8, 1s, 60s, {"exit status 8"}}, {Failing({"exit status 8"}), "Check NetworkManager Running"});
  });
  // Eight attempts give seven waits; the retries left count down from 7 to 1 while the delay
  // reaches the cap.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines.front(),
            "5> Retrying failed operation:[Check NetworkManager Running]... (error: exit status 8, delay: 1s, "
            "retry: 7)");
  EXPECT_EQ(lines.back(),
            "5> Retrying failed operation:[Check NetworkManager Running]... (error: exit status 8, delay: 60s, "
            "retry: 1)");
}

TEST_F(RetryTest, DelayInLineDropsFractionButWaitKeepsIt) {
  // 1500ms is logged as 1s because the line casts to whole seconds, while the sleep gets the full
  // 1500ms.
  auto lines = Console([&] { retryOperation(2, 1500ms, 10s, {}, Failing({"boom"}), "op"); });
  EXPECT_THAT(clock_.waits, ElementsAre(1500ms));
  EXPECT_THAT(lines, ElementsAre("5> Retrying failed operation:[op]... (error: boom, delay: 1s, retry: 1)"));
}

TEST_F(RetryTest, QuietBelowVerboseLevel) {
  // At level 4 the lines are not printed, but the waits still happen.
  auto lines = Console([&] { retryOperation(3, 1s, 4s, {}, Failing({"boom"}), "op"); }, 4);
  EXPECT_THAT(clock_.waits, ElementsAre(1s, 2s));
  EXPECT_THAT(lines, IsEmpty());
}

TEST_F(RetryTest, SuccessEndsRetriesAndReturnsNoError) {
  // The operation succeeds on run 3: two failures, two waits, and no error.
  OpResult err = retryOperation(4, 1s, 15s, {}, Failing({"boom"}, 3), "op");
  EXPECT_FALSE(err.has_value());
  EXPECT_EQ(runs_, 3);
  EXPECT_THAT(clock_.waits, ElementsAre(1s, 2s));
}

TEST_F(RetryTest, ResultIsTheLastAttemptsError) {
  OpResult err = retryOperation(3, 1s, 4s, {}, Failing({"first", "second", "third"}), "op");
  ASSERT_TRUE(err);
  EXPECT_EQ(err->text, "third");
}

// A listed text is matched as a lower-cased substring of the failure. On no match, the first
// failure is returned with no wait.
TEST_F(RetryTest, RetryOnErrorFilter) {
  struct Case {
    const char* name;
    std::vector<std::string> retryOnError;
    std::string failure;
    int runs;
  } cases[] = {
      {"no match: first failure, no wait", {"exit status 8"}, "exit status 1", 1},
      {"match", {"exit status 8"}, "exit status 8", 3},
      {"match ignores case both ways", {"EXIT Status 8"}, "Exit STATUS 8: stopped", 3},
      {"any listed text matches", {"timeout", "refused"}, "connection refused", 3},
      {"empty list retries everything", {}, "anything", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    runs_ = 0;
    clock_.waits.clear();
    OpResult err = retryOperation(3, 1s, 4s, c.retryOnError, Failing({c.failure}), "op");
    ASSERT_TRUE(err);
    EXPECT_EQ(err->text, c.failure);
    EXPECT_EQ(runs_, c.runs);
    EXPECT_EQ(clock_.waits.size(), static_cast<size_t>(c.runs - 1));
  }
}

TEST_F(RetryTest, StopOperationEndsAtOnceWithTheWrappedError) {
  // Whether the filter is empty, matches or does not match, a stopped error ends the loop after
  // one run.
  for (std::vector<std::string> filter : {std::vector<std::string>{}, {"fatal"}, {"other"}}) {
    runs_ = 0;
    OpResult err;
    auto lines = Console([&] {
      err = retryOperation(
          8, 1s, 60s, filter,
          [this]() -> OpResult {
            ++runs_;
            return stopOperation(OpError{"fatal: no such connection"});
          },
          "op");
    });
    EXPECT_THAT(lines, IsEmpty());
    ASSERT_TRUE(err);
    EXPECT_EQ(err->text, "fatal: no such connection");
    EXPECT_FALSE(err->stop) << "the wrapper must not leak to the caller";
    EXPECT_EQ(runs_, 1);
  }
  // waits is not cleared between the three rounds, so one check covers all of them.
  EXPECT_THAT(clock_.waits, IsEmpty());
}

TEST_F(RetryTest, DoublingSaturatesAtTheCapForHugeDelays) {
  // One more than half the maximum, so doubling it would overflow; the second wait saturates at
  // the cap.
  auto huge = std::chrono::nanoseconds::max() / 2 + 1ns;
  retryOperation(3, huge, std::chrono::nanoseconds::max(), {}, Failing({"boom"}), "op");
  EXPECT_THAT(clock_.waits, ElementsAre(huge, std::chrono::nanoseconds::max()));
}

}  // namespace
}  // namespace sablefix
