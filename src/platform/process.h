// Child processes started from an argument vector, never through a shell,
// and run to completion. Code runs them through CurrentEnv().Run (env.h) so
// tests can answer instead; RunProcess is the real thing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/error.h"

namespace platform {

enum class Capture {
  kStdout,    // standard output alone; standard error is inherited
  kCombined,  // standard output and standard error into one stream
  kSeparate,  // standard output and standard error each into its own
};

struct ProcessOptions {
  ProcessOptions() = default;
  explicit ProcessOptions(Capture c) : capture(c) {}

  Capture capture = Capture::kStdout;
  // The child's whole environment ("NAME=value" entries) instead of ours.
  std::optional<std::vector<std::string>> env;
  // The child's working directory; empty: ours.
  std::string dir;
  // Fed to the child's standard input; nullopt: the null device.
  std::optional<std::string> stdin_text;
};

struct ProcessResult {
  // The exit status when the child exited (a Windows status is a 32-bit
  // unsigned value); -1 when it did not.
  std::int64_t exit_status = -1;
  std::string output;        // standard output, or both streams under kCombined
  std::string error_output;  // standard error under kSeparate
  // No error on success; otherwise "exit status N" (kind kExitNonZero),
  // "signal: NAME" (kSignaled), `exec: "PROG": reason` when it could not be
  // started (kNotStarted), "wait: reason" (kWaitFailed); on Windows also
  // "read: reason" (kWaitFailed) when its output could not be read to its
  // end, the output then holding what was read.
  util::Error err;
  bool ok() const { return !err; }
};

// Runs argv[0] with argv[1..] to completion. A program name without a path
// separator is looked up on PATH (the child's PATH when options.env gives
// one, else ours; on Windows also with the PATHEXT extensions), never in the
// current directory, and an empty PATH element means nothing; a name with a
// separator is used as given.
ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options);

}  // namespace platform
