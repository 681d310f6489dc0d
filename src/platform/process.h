// Child processes started from an argument vector, never through a shell,
// and run to completion. Code runs them through CurrentEnv().Run (env.h) so
// tests can answer instead; RunProcess is the real thing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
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

// Pure helpers, shared by both halves and tested on every platform.

// The texts of a result.
std::string ExitStatusText(std::int64_t status);                       // "exit status N"
std::string StartFailureText(std::string_view program, std::string_view reason);  // exec: "P": R

// Where a program name is looked for: the full path of each candidate, in
// order. A name holding a separator (one of path_sep) is not searched for:
// only the name itself (with the extensions) is listed. path_list is PATH's
// value, split at list_sep; empty elements are skipped. extensions
// (Windows' PATHEXT, split at ';') are appended to the name unless it
// already ends in one of them (case-insensitive); empty means the name alone.
std::vector<std::string> ProgramCandidates(std::string_view name, std::string_view path_list,
                                           char list_sep, std::string_view path_sep,
                                           const std::vector<std::string>& extensions);

// One argument quoted for a Windows command line, so that the usual C
// runtime parsing gives it back unchanged: no quotes unless it is empty or
// holds a blank, tab, newline, vertical tab or double quote; inside quotes a
// double quote is escaped with a backslash and backslashes are doubled only
// where they precede a double quote (or the closing quote).
std::string QuoteWindowsArg(std::string_view arg);
// The whole command line: each argument quoted, joined by blanks.
std::string WindowsCommandLine(const std::vector<std::string>& argv);

// A Windows child's output as UTF-8: UTF-16LE when it starts with the byte
// order mark FF FE (dropped) or, without one, when it is of even length and
// looks like UTF-16LE text (NUL high bytes); UTF-8 when valid as such (a
// UTF-8 byte order mark is dropped); otherwise oem_to_utf8 (the console's
// OEM code page) decodes it.
std::string DecodeWindowsOutput(std::string_view bytes,
                                const std::function<std::string(std::string_view)>& oem_to_utf8);

}  // namespace platform
