/*
 * Drives retryOperation and RetryOperation with scripted failing operations. RecordingClock,
 * installed as the platform Env for each test, records every Sleep instead of sleeping. RetryTest
 * counts runs in runs_ and collects retry lines in lines_, so each test can check the number of
 * attempts, the exact waits and the logged text. Reset clears all three between table cases.
 */
#include "common/retry/retry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/env.h"

namespace retry {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Sleep only appends to waits, so a test asking for 60s waits returns at once; Now is fixed at the
// clock's epoch.
class RecordingClock final : public platform::EnvWrapper {
 public:
  RecordingClock() : EnvWrapper(platform::Env::Default()) {}
  std::chrono::system_clock::time_point Now() override { return {}; }
  void Sleep(std::chrono::nanoseconds d) override { waits.push_back(d); }
  std::vector<std::chrono::nanoseconds> waits;
};

using util::ErrorKind;

// Retries only failures of this kind, as a caller matching by kind does.
RetryIf KindIs(ErrorKind kind) {
  return [kind](const OpError& e) { return e.kind() == kind; };
}

class RetryTest : public ::testing::Test {
 protected:
  // Installed before each test and removed after it, so the recorder is never left in place once
  // the fixture is gone.
  void SetUp() override { platform::SetEnv(&clock_); }
  void TearDown() override { platform::SetEnv(nullptr); }

  // Collects the retry lines into lines_.
  RetryLog Log() {
    return [this](const std::string& line) { lines_.push_back(line); };
  }

  // An operation that fails with errs[i] on run i (the last one repeating),
  // or succeeds from run succeedOn on (1-based; 0 never).
  Operation Failing(std::vector<OpError> errs, int succeedOn = 0) {
    // errs is captured by copy and runs_ through this, so one count is shared by every call of the
    // operation.
    return [this, errs, succeedOn]() -> OpResult {
      ++runs_;
      if (succeedOn > 0 && runs_ >= succeedOn) return {};
      // With errs {a, b}, runs 1, 2 and 3 return a, b and b. errs needs at least one entry
      // whenever a failing run can happen.
      return errs[std::min<size_t>(runs_ - 1, errs.size() - 1)];
    };
  }
  Operation Failing(const std::string& text) { return Failing({OpError(text)}); }

  void Reset() {
    runs_ = 0;
    clock_.waits.clear();
    lines_.clear();
  }

  RecordingClock clock_;
  int runs_ = 0;
  std::vector<std::string> lines_;
};

// First case: 8 attempts from 1s doubling under a 60s cap give waits of 1, 2, 4, 8, 16 and 32s,
// then 60s in place of 64s.
TEST_F(RetryTest, DoublingCappedWaitsAndOneRetryLinePerWait) {
  struct Case {
    const char* name;
    RetryOptions opts;
    OpError failure;
    std::vector<std::chrono::nanoseconds> waits;
  } cases[] = {
      {"running check",
       {8, 1s, 60s, KindIs(ErrorKind::kExitNonZero)},
       {"exit status 8", ErrorKind::kExitNonZero},
       {1s, 2s, 4s, 8s, 16s, 32s, 60s}},
      {"version query", {3, 1s, 4s, KindIs(ErrorKind::kExitNonZero)}, {"exit status 2", ErrorKind::kExitNonZero}, {1s, 2s}},
      {"modify command", {4, 1s, 15s, {}}, {"exit status 1", ErrorKind::kExitNonZero}, {1s, 2s, 4s}},
      {"zero attempts", {0, 1s, 60s, {}}, {"boom"}, {}},
      {"one attempt", {1, 1s, 60s, {}}, {"boom"}, {}},
      {"negative count", {-3, 1s, 60s, {}}, {"boom"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    OpResult err = RetryOperation(c.opts, {Failing({c.failure}), c.name}, Log());
    ASSERT_TRUE(err.has_value());
    EXPECT_EQ(err.text(), c.failure.text());
    EXPECT_EQ(err.kind(), c.failure.kind());
    EXPECT_FALSE(err.Is(ErrorKind::kStopped));
    // Each wait is followed by one more attempt, so runs are one more than waits. Counts of 0, 1
    // and -3 all give a single run.
    EXPECT_EQ(runs_, static_cast<int>(c.waits.size()) + 1);
    EXPECT_THAT(clock_.waits, ElementsAreArray(c.waits));
    // Every wait is announced, once.
    EXPECT_EQ(lines_.size(), c.waits.size());
  }
}

// The first line shows 7 retries left of 8 attempts with a 1s delay; the seventh shows 1 left with
// the capped 60s.
TEST_F(RetryTest, RetryLineNamesOperationErrorDelayAndRetriesLeft) {
  (void)RetryOperation({8, 1s, 60s, KindIs(ErrorKind::kExitNonZero)},
                 {Failing({{"exit status 8", ErrorKind::kExitNonZero}}), "Check NetworkManager Running"}, Log());
  ASSERT_EQ(lines_.size(), 7u);
  EXPECT_EQ(lines_.front(),
            "Retrying failed operation:[Check NetworkManager Running]... (error: exit status 8, delay: 1s, "
            "retry: 7)");
  EXPECT_EQ(lines_.back(),
            "Retrying failed operation:[Check NetworkManager Running]... (error: exit status 8, delay: 60s, "
            "retry: 1)");
}

// A 1500ms delay is logged as 1s because the line truncates to whole seconds, while the sleep gets
// the full 1500ms.
TEST_F(RetryTest, DelayInLineDropsFractionButWaitKeepsIt) {
  (void)retryOperation(2, 1500ms, 10s, {}, Failing("boom"), "op", Log());
  EXPECT_THAT(clock_.waits, ElementsAre(1500ms));
  EXPECT_THAT(lines_, ElementsAre("Retrying failed operation:[op]... (error: boom, delay: 1s, retry: 1)"));
}

TEST_F(RetryTest, WithoutALogTheWaitsStillHappen) {
  (void)retryOperation(3, 1s, 4s, {}, Failing("boom"), "op");
  EXPECT_THAT(clock_.waits, ElementsAre(1s, 2s));
}

// The operation fails on runs 1 and 2 and succeeds on run 3, giving waits of 1s and 2s and an
// empty result.
TEST_F(RetryTest, SuccessEndsRetriesAndReturnsNoError) {
  OpResult err = retryOperation(4, 1s, 15s, {}, Failing({OpError("boom")}, 3), "op");
  EXPECT_FALSE(err.has_value());
  EXPECT_EQ(runs_, 3);
  EXPECT_THAT(clock_.waits, ElementsAre(1s, 2s));
}

// Three attempts see three different errors; the returned one keeps both the text and the kind of
// the third.
TEST_F(RetryTest, ResultIsTheLastAttemptsError) {
  OpResult err = retryOperation(
      3, 1s, 4s, {},
      Failing({{"first", ErrorKind::kNotFound}, {"second", ErrorKind::kSyntax}, {"third", ErrorKind::kRange}}), "op");
  ASSERT_TRUE(err);
  EXPECT_EQ(err.text(), "third");
  EXPECT_EQ(err.kind(), ErrorKind::kRange);
}

TEST_F(RetryTest, RetryIfDecidesByKind) {
  struct Case {
    const char* name;
    RetryIf retryIf;
    std::vector<OpError> failures;
    int runs;
  } cases[] = {
      {"other kind: first failure, no wait", KindIs(ErrorKind::kExitNonZero), {{"exit status 1", ErrorKind::kSignaled}}, 1},
      {"wanted kind", KindIs(ErrorKind::kExitNonZero), {{"exit status 8", ErrorKind::kExitNonZero}}, 3},
      // Text alone does not make a failure retryable.
      {"text of the wanted kind but another kind", KindIs(ErrorKind::kExitNonZero), {{"exit status 8", ErrorKind::kOther}}, 1},
      {"no test retries everything", {}, {OpError("anything")}, 3},
      // Asked after every failure: a later failure of another kind ends the retries.
      {"kind changes after a retry",
       KindIs(ErrorKind::kExitNonZero),
       {{"exit status 8", ErrorKind::kExitNonZero}, {"exit status 1", ErrorKind::kSignaled}},
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    OpResult err = retryOperation(3, 1s, 4s, c.retryIf, Failing(c.failures), "op", Log());
    ASSERT_TRUE(err);
    // min(runs, size) - 1 picks the failure of the last run. With one failure listed it is index
    // 0; in the kind-change case, run 2 returns index 1.
    EXPECT_EQ(err.text(), c.failures[std::min<size_t>(c.runs, c.failures.size()) - 1].text());
    EXPECT_EQ(runs_, c.runs);
    EXPECT_EQ(clock_.waits.size(), static_cast<size_t>(c.runs - 1));
    EXPECT_EQ(lines_.size(), static_cast<size_t>(c.runs - 1));
  }
}

// The stop ends the loop whatever the retry test, even one that would accept kExitNonZero.
TEST_F(RetryTest, StopOperationEndsAtOnceWithTheWrappedError) {
  for (RetryIf retryIf : {RetryIf{}, KindIs(ErrorKind::kExitNonZero), KindIs(ErrorKind::kSignaled)}) {
    Reset();
    OpResult err = retryOperation(
        8, 1s, 60s, retryIf,
        [this]() -> OpResult {
          ++runs_;
          return stopOperation(OpError("fatal: no such connection", ErrorKind::kExitNonZero));
        },
        "op", Log());
    EXPECT_THAT(lines_, IsEmpty());
    ASSERT_TRUE(err);
    EXPECT_EQ(err.text(), "fatal: no such connection");
    // The mark takes the place of the wrapped error's kind.
    EXPECT_EQ(err.kind(), ErrorKind::kOther);
    EXPECT_FALSE(err.Is(ErrorKind::kStopped)) << "the wrapper must not leak to the caller";
    EXPECT_EQ(runs_, 1);
    EXPECT_THAT(clock_.waits, IsEmpty());
  }
}

// huge is just over half the maximum, so doubling it would overflow; the second wait saturates at
// the maximum cap instead.
TEST_F(RetryTest, DoublingSaturatesAtTheCapForHugeDelays) {
  auto huge = std::chrono::nanoseconds::max() / 2 + 1ns;
  (void)retryOperation(3, huge, std::chrono::nanoseconds::max(), {}, Failing("boom"), "op");
  EXPECT_THAT(clock_.waits, ElementsAre(huge, std::chrono::nanoseconds::max()));
}

// A zero wait still gets its retry line, but no Sleep call is made.
TEST_F(RetryTest, ZeroDelayRetriesWithoutWaiting) {
  OpResult err = retryOperation(3, 0s, 0s, {}, Failing("boom"), "op", Log());
  EXPECT_EQ(err, "boom");
  EXPECT_EQ(runs_, 3);
  EXPECT_THAT(clock_.waits, IsEmpty());
  EXPECT_EQ(lines_.size(), 2u);
}

// A caller may lengthen a wait by the failure; the doubling goes on from the
// delay itself, and the retry line shows the wait taken.
TEST_F(RetryTest, WaitForSetsEachWaitFromTheDelayAndTheFailure) {
  // Trace: delay 1s with a kSignaled failure waits 2s. The delay doubles to 2s and kOther waits
  // 2s. The delay doubles to 4s and kSignaled waits 8s.
  RetryOptions opts{4, 1s, 60s, {}, [](std::chrono::nanoseconds d, const OpError& e) {
                      return e.Is(ErrorKind::kSignaled) ? 2 * d : d;
                    }};
  (void)RetryOperation(opts,
                 {Failing({{"a", ErrorKind::kSignaled}, {"b", ErrorKind::kOther}, {"c", ErrorKind::kSignaled}}),
                  "op"},
                 Log());
  EXPECT_THAT(clock_.waits, ElementsAre(2s, 2s, 8s));
  EXPECT_EQ(lines_.front(), "Retrying failed operation:[op]... (error: a, delay: 2s, retry: 3)");
}

}  // namespace
}  // namespace retry
