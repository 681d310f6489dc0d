// Runs an operation that may fail for a while, waiting between attempts with a
// doubling, capped delay.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace retry {

// The failure of one attempt. `code` classifies it for the caller's retry
// test (e.g. a child's exit status; 0 when unused). `stop` marks an error
// wrapped by stopOperation.
struct OpError {
  std::string text;
  int code = 0;
  bool stop = false;
};

// Success is std::nullopt.
using OpResult = std::optional<OpError>;
using Operation = std::function<OpResult()>;
// Whether a failure is worth another attempt.
using RetryIf = std::function<bool(const OpError&)>;
// Receives each retry line, before its wait.
using RetryLog = std::function<void(const std::string& line)>;

// Wraps err so that the retries end at once with err as their result.
OpError stopOperation(OpError err);

struct RetryOptions {
  int Cnt = 0;                          // total number of attempts; 0 or 1 gives one
  std::chrono::nanoseconds Delay{};     // wait after the first failed attempt
  std::chrono::nanoseconds MaxDelay{};  // cap of the doubling wait
  RetryIf retryIf;                      // empty: every failure is retried
};

struct OperationInfo {
  Operation op;
  std::string description;  // names the operation in the retry line
};

OpResult RetryOperation(const RetryOptions& retryOpts, const OperationInfo& opInfo, const RetryLog& log = {});

// Before each wait, log gets "Retrying failed operation:[<opDesc>]... (error:
// <text>, delay: <whole seconds>s, retry: <attempts still to come>)".
// Waits go through platform::CurrentEnv().Sleep so tests need not wait.
OpResult retryOperation(int retries, std::chrono::nanoseconds delay, std::chrono::nanoseconds maxDelay,
                        const RetryIf& retryIf, const Operation& op, const std::string& opDesc,
                        const RetryLog& log = {});

}  // namespace retry
