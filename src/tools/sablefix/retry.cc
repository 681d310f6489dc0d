/*
 * Runs an operation until it succeeds, its attempts run out, its error fails the text filter, or
 * it was wrapped by stopOperation. RetryOperation only unpacks the options into retryOperation.
 * Between attempts the loop logs a verbose retry line, sleeps through the current environment, and
 * doubles the delay up to the cap.
 */
#include "tools/sablefix/retry.h"

#include <algorithm>
#include <cctype>

#include "platform/env.h"
#include "tools/sablefix/console.h"

namespace sablefix {
namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

bool MatchesAny(const std::string& errText, const std::vector<std::string>& wanted) {
  const std::string text = Lower(errText);
  return std::any_of(wanted.begin(), wanted.end(),
                     [&](const std::string& w) { return text.find(Lower(w)) != std::string::npos; });
}

// Twice d, held at the cap; saturates instead of overflowing on huge delays.
std::chrono::nanoseconds NextDelay(std::chrono::nanoseconds d, std::chrono::nanoseconds cap) {
  // Compares against cap - d so that d + d is never computed when it would pass the cap: with a
  // 60s cap, d = 32s gives 60s and d = 16s gives 32s.
  if (d > cap - d) return cap;
  return d + d;
}

}  // namespace

OpError stopOperation(OpError err) {
  err.stop = true;
  return err;
}

OpResult RetryOperation(const RetryOptions& retryOpts, const OperationInfo& opInfo) {
  return retryOperation(retryOpts.Cnt, retryOpts.Delay, retryOpts.MaxDelay, retryOpts.retryOnError, opInfo.op,
                        opInfo.description);
}

OpResult retryOperation(int retries, std::chrono::nanoseconds delay, std::chrono::nanoseconds maxDelay,
                        const std::vector<std::string>& retryOnError, const Operation& op, const std::string& opDesc) {
  for (;;) {
    OpResult err = op();
    if (!err) return std::nullopt;

    // The filter result is taken before the stop check, but a stopped error returns first whatever
    // the filter says, with its flag cleared for the caller.
    bool retryable = retryOnError.empty() || MatchesAny(err->text, retryOnError);
    if (err->stop) {
      err->stop = false;
      return err;
    }
    if (!retryable || retries <= 1) return err;

    logv("Retrying failed operation:[" + opDesc + "]... (error: " + err->text +
         ", delay: " + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(delay).count()) +
         "s, retry: " + std::to_string(retries - 1) + ")");
    platform::CurrentEnv().Sleep(delay);
    delay = NextDelay(delay, maxDelay);
    --retries;
  }
}

}  // namespace sablefix
