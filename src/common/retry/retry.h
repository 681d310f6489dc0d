// Runs an operation that may fail for a while, waiting between attempts with a
// doubling, capped delay.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "util/error.h"

namespace retry {

// The failure of one attempt; success is the empty Error. The caller's retry
// test may look at its kind or text. The kind util::ErrorKind::kStopped marks
// an error wrapped by stopOperation.
using OpError = util::Error;
using OpResult = util::Error;
using Operation = std::function<OpResult()>;
// Whether a failure is worth another attempt.
using RetryIf = std::function<bool(const OpError&)>;
// Receives each retry line, before its wait.
using RetryLog = std::function<void(const std::string& line)>;
// The wait before the next attempt, from the doubling delay and the failure
// that leads to it.
using WaitFor = std::function<std::chrono::nanoseconds(std::chrono::nanoseconds delay, const OpError& err)>;

// Wraps err so that the retries end at once with err's text as their result.
OpError stopOperation(OpError err);

struct RetryOptions {
  int Cnt = 0;                          // total number of attempts; 0 or 1 gives one
  std::chrono::nanoseconds Delay{};     // wait after the first failed attempt
  std::chrono::nanoseconds MaxDelay{};  // cap of the doubling wait
  RetryIf retryIf;                      // empty: every failure is retried
  WaitFor waitFor = {};                 // empty: the wait is the delay
};

struct OperationInfo {
  Operation op;
  std::string description;  // names the operation in the retry line
};

OpResult RetryOperation(const RetryOptions& retryOpts, const OperationInfo& opInfo, const RetryLog& log = {});

// Before each wait, log gets "Retrying failed operation:[<opDesc>]... (error:
// <text>, delay: <whole seconds>s, retry: <attempts still to come>)".
// Waits go through platform::CurrentEnv().Sleep so tests need not wait; a
// wait of zero or less is none.
OpResult retryOperation(int retries, std::chrono::nanoseconds delay, std::chrono::nanoseconds maxDelay,
                        const RetryIf& retryIf, const Operation& op, const std::string& opDesc,
                        const RetryLog& log = {}, const WaitFor& waitFor = {});

}  // namespace retry
