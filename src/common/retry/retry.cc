/*
 * Runs an operation in a loop. Each failure is returned as it is, turned back into a plain error
 * when it carries the stop mark, or followed by a logged wait and a doubled delay. RetryOperation
 * only unpacks its two structs into retryOperation. Wait and NextDelay each keep one job in one
 * place: the sleeping and the overflow-safe doubling.
 */
#include "common/retry/retry.h"

#include "platform/env.h"

namespace retry {
namespace {

// Twice d, held at the cap; saturates instead of overflowing on huge delays.
std::chrono::nanoseconds NextDelay(std::chrono::nanoseconds d, std::chrono::nanoseconds cap) {
  // Comparing against cap - d avoids computing d + d. With cap 60s, d 16s gives 32s and d 40s
  // gives 60s; a d already above cap also gives cap.
  if (d > cap - d) return cap;
  return d + d;
}

// The one place the routine waits.
void Wait(std::chrono::nanoseconds d) {
  if (d > std::chrono::nanoseconds::zero()) platform::CurrentEnv().Sleep(d);
}

}  // namespace

OpError stopOperation(OpError err) { return OpError(err.text(), util::ErrorKind::kStopped); }

OpResult RetryOperation(const RetryOptions& retryOpts, const OperationInfo& opInfo, const RetryLog& log) {
  return retryOperation(retryOpts.Cnt, retryOpts.Delay, retryOpts.MaxDelay, retryOpts.retryIf, opInfo.op,
                        opInfo.description, log, retryOpts.waitFor);
}

OpResult retryOperation(int retries, std::chrono::nanoseconds delay, std::chrono::nanoseconds maxDelay,
                        const RetryIf& retryIf, const Operation& op, const std::string& opDesc, const RetryLog& log,
                        const WaitFor& waitFor) {
  for (;;) {
    OpResult err = op();
    if (!err) return std::nullopt;

    // The mark ends the retries and does not reach the caller.
    if (err.Is(util::ErrorKind::kStopped)) return OpError(err.text());
    bool retryable = !retryIf || retryIf(err);
    // retries counts the attempts still allowed, this one included, so a count of 1, 0 or below
    // ends after the first failure.
    if (!retryable || retries <= 1) return err;

    // The wait comes from the undoubled delay, and only delay (not wait) is doubled below, so a
    // lengthened wait never compounds.
    const std::chrono::nanoseconds wait = waitFor ? waitFor(delay, err) : delay;
    if (log) {
      log("Retrying failed operation:[" + opDesc + "]... (error: " + err.text() +
          ", delay: " + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(wait).count()) +
          "s, retry: " + std::to_string(retries - 1) + ")");
    }
    Wait(wait);
    delay = NextDelay(delay, maxDelay);
    --retries;
  }
}

}  // namespace retry
