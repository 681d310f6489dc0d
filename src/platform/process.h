// Child processes started from an argument vector, never through a shell.
#pragma once

#include <string>
#include <vector>

namespace platform {

enum class Capture {
  kStdout,    // standard output alone; standard error is inherited
  kCombined,  // standard output and standard error into one stream
};

struct ProcessResult {
  int exit_status = -1;  // -1 when the process could not be started
  std::string output;
  // Empty on success; "exit status N" for a non-zero status; the start
  // failure's text when the program could not be started.
  std::string error;
  bool ok() const { return error.empty(); }
};

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // Runs argv[0] (searched on PATH) with argv[1..] to completion.
  virtual ProcessResult Run(const std::vector<std::string>& argv, Capture capture) = 0;
};

// The platform's runner (posix_spawn, standard input from /dev/null).
ProcessRunner& SystemProcessRunner();

// The runner the programs use; tests swap it.
ProcessRunner& CurrentProcessRunner();
void SetProcessRunner(ProcessRunner* runner);  // nullptr restores the system one

}  // namespace platform
