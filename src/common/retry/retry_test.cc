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

class RecordingClock final : public platform::EnvWrapper {
 public:
  RecordingClock() : EnvWrapper(platform::Env::Default()) {}
  std::chrono::system_clock::time_point Now() override { return {}; }
  void Sleep(std::chrono::nanoseconds d) override { waits.push_back(d); }
  std::vector<std::chrono::nanoseconds> waits;
};

// Retries only failures with this code, as a caller matching by kind does.
RetryIf CodeIs(int code) {
  return [code](const OpError& e) { return e.code == code; };
}

class RetryTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetEnv(&clock_); }
  void TearDown() override { platform::SetEnv(nullptr); }

  // Collects the retry lines into lines_.
  RetryLog Log() {
    return [this](const std::string& line) { lines_.push_back(line); };
  }

  // An operation that fails with errs[i] on run i (the last one repeating),
  // or succeeds from run succeedOn on (1-based; 0 never).
  Operation Failing(std::vector<OpError> errs, int succeedOn = 0) {
    return [this, errs, succeedOn]() -> OpResult {
      ++runs_;
      if (succeedOn > 0 && runs_ >= succeedOn) return std::nullopt;
      return errs[std::min<size_t>(runs_ - 1, errs.size() - 1)];
    };
  }
  Operation Failing(const std::string& text) { return Failing({OpError{text}}); }

  void Reset() {
    runs_ = 0;
    clock_.waits.clear();
    lines_.clear();
  }

  RecordingClock clock_;
  int runs_ = 0;
  std::vector<std::string> lines_;
};

TEST_F(RetryTest, DoublingCappedWaitsAndOneRetryLinePerWait) {
  struct Case {
    const char* name;
    RetryOptions opts;
    OpError failure;
    std::vector<std::chrono::nanoseconds> waits;
  } cases[] = {
      {"running check", {8, 1s, 60s, CodeIs(8)}, {"exit status 8", 8}, {1s, 2s, 4s, 8s, 16s, 32s, 60s}},
      {"version query", {3, 1s, 4s, CodeIs(2)}, {"exit status 2", 2}, {1s, 2s}},
      {"modify command", {4, 1s, 15s, {}}, {"exit status 1", 1}, {1s, 2s, 4s}},
      {"zero attempts", {0, 1s, 60s, {}}, {"boom"}, {}},
      {"one attempt", {1, 1s, 60s, {}}, {"boom"}, {}},
      {"negative count", {-3, 1s, 60s, {}}, {"boom"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    OpResult err = RetryOperation(c.opts, {Failing({c.failure}), c.name}, Log());
    ASSERT_TRUE(err.has_value());
    EXPECT_EQ(err->text, c.failure.text);
    EXPECT_EQ(err->code, c.failure.code);
    EXPECT_FALSE(err->stop);
    EXPECT_EQ(runs_, static_cast<int>(c.waits.size()) + 1);
    EXPECT_THAT(clock_.waits, ElementsAreArray(c.waits));
    // Every wait is announced, once.
    EXPECT_EQ(lines_.size(), c.waits.size());
  }
}

TEST_F(RetryTest, RetryLineNamesOperationErrorDelayAndRetriesLeft) {
  RetryOperation({8, 1s, 60s, CodeIs(8)}, {Failing({{"exit status 8", 8}}), "Check NetworkManager Running"}, Log());
  ASSERT_EQ(lines_.size(), 7u);
  EXPECT_EQ(lines_.front(),
            "Retrying failed operation:[Check NetworkManager Running]... (error: exit status 8, delay: 1s, "
            "retry: 7)");
  EXPECT_EQ(lines_.back(),
            "Retrying failed operation:[Check NetworkManager Running]... (error: exit status 8, delay: 60s, "
            "retry: 1)");
}

TEST_F(RetryTest, DelayInLineDropsFractionButWaitKeepsIt) {
  retryOperation(2, 1500ms, 10s, {}, Failing("boom"), "op", Log());
  EXPECT_THAT(clock_.waits, ElementsAre(1500ms));
  EXPECT_THAT(lines_, ElementsAre("Retrying failed operation:[op]... (error: boom, delay: 1s, retry: 1)"));
}

TEST_F(RetryTest, WithoutALogTheWaitsStillHappen) {
  retryOperation(3, 1s, 4s, {}, Failing("boom"), "op");
  EXPECT_THAT(clock_.waits, ElementsAre(1s, 2s));
}

TEST_F(RetryTest, SuccessEndsRetriesAndReturnsNoError) {
  OpResult err = retryOperation(4, 1s, 15s, {}, Failing({{"boom"}}, 3), "op");
  EXPECT_FALSE(err.has_value());
  EXPECT_EQ(runs_, 3);
  EXPECT_THAT(clock_.waits, ElementsAre(1s, 2s));
}

TEST_F(RetryTest, ResultIsTheLastAttemptsError) {
  OpResult err = retryOperation(3, 1s, 4s, {}, Failing({{"first", 1}, {"second", 2}, {"third", 3}}), "op");
  ASSERT_TRUE(err);
  EXPECT_EQ(err->text, "third");
  EXPECT_EQ(err->code, 3);
}

TEST_F(RetryTest, RetryIfDecidesByKind) {
  struct Case {
    const char* name;
    RetryIf retryIf;
    std::vector<OpError> failures;
    int runs;
  } cases[] = {
      {"other kind: first failure, no wait", CodeIs(8), {{"exit status 1", 1}}, 1},
      {"wanted kind", CodeIs(8), {{"exit status 8", 8}}, 3},
      // Text alone does not make a failure retryable.
      {"text of the wanted kind but another code", CodeIs(8), {{"exit status 8", 0}}, 1},
      {"no test retries everything", {}, {{"anything"}}, 3},
      // Asked after every failure: a later failure of another kind ends the retries.
      {"kind changes after a retry", CodeIs(8), {{"exit status 8", 8}, {"exit status 1", 1}}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    OpResult err = retryOperation(3, 1s, 4s, c.retryIf, Failing(c.failures), "op", Log());
    ASSERT_TRUE(err);
    EXPECT_EQ(err->text, c.failures[std::min<size_t>(c.runs, c.failures.size()) - 1].text);
    EXPECT_EQ(runs_, c.runs);
    EXPECT_EQ(clock_.waits.size(), static_cast<size_t>(c.runs - 1));
    EXPECT_EQ(lines_.size(), static_cast<size_t>(c.runs - 1));
  }
}

TEST_F(RetryTest, StopOperationEndsAtOnceWithTheWrappedError) {
  for (RetryIf retryIf : {RetryIf{}, CodeIs(8), CodeIs(1)}) {
    Reset();
    OpResult err = retryOperation(
        8, 1s, 60s, retryIf,
        [this]() -> OpResult {
          ++runs_;
          return stopOperation(OpError{"fatal: no such connection", 8});
        },
        "op", Log());
    EXPECT_THAT(lines_, IsEmpty());
    ASSERT_TRUE(err);
    EXPECT_EQ(err->text, "fatal: no such connection");
    EXPECT_EQ(err->code, 8);
    EXPECT_FALSE(err->stop) << "the wrapper must not leak to the caller";
    EXPECT_EQ(runs_, 1);
    EXPECT_THAT(clock_.waits, IsEmpty());
  }
}

TEST_F(RetryTest, DoublingSaturatesAtTheCapForHugeDelays) {
  auto huge = std::chrono::nanoseconds::max() / 2 + 1ns;
  retryOperation(3, huge, std::chrono::nanoseconds::max(), {}, Failing("boom"), "op");
  EXPECT_THAT(clock_.waits, ElementsAre(huge, std::chrono::nanoseconds::max()));
}

}  // namespace
}  // namespace retry
