// Runs an operation that may fail for a while, waiting between attempts with a
// doubling, capped delay.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sablefix {

// The failure of one attempt. `stop` marks an error wrapped by stopOperation.
struct OpError {
  std::string text;
  bool stop = false;
};

// Success is std::nullopt.
using OpResult = std::optional<OpError>;
using Operation = std::function<OpResult()>;

// Wraps err so that the retries end at once with err as their result.
OpError stopOperation(OpError err);

struct RetryOptions {
  int Cnt = 0;                          // total number of attempts; 0 or 1 gives one
  std::chrono::nanoseconds Delay{};     // wait after the first failed attempt
  std::chrono::nanoseconds MaxDelay{};  // cap of the doubling wait
  // When not empty, a failure is retried only if one of these texts occurs in
  // its text (both lower-cased); when empty, every failure is retried.
  std::vector<std::string> retryOnError;
};

struct OperationInfo {
  Operation op;
  std::string description;  // names the operation in the retry line
};

OpResult RetryOperation(const RetryOptions& retryOpts, const OperationInfo& opInfo);

// Waits go through platform::CurrentEnv().Sleep so tests need not wait.
OpResult retryOperation(int retries, std::chrono::nanoseconds delay, std::chrono::nanoseconds maxDelay,
                        const std::vector<std::string>& retryOnError, const Operation& op, const std::string& opDesc);

}  // namespace sablefix
