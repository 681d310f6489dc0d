// Runs a program for whole-program tests, capturing its two output streams.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testutil {

struct RunResult {
  int status = -1;  // exit status; -1 when killed by a signal
  std::string out;
  std::string err;
};

// Runs argv (argv[0] a path) through the platform's process runner. env
// entries are set on top of the test's own environment; the value "<unset>"
// removes one. A program that cannot be started gives status 127.
RunResult Run(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {},
              const std::string& cwd = "");

// argv run under a file-size limit of `bytes`, set in the child alone by
// the system's prlimit program (POSIX only): a program that writes past it
// gets EFBIG, or SIGXFSZ unless it ignores the signal.
std::vector<std::string> UnderFileSizeLimit(std::uint64_t bytes, std::vector<std::string> argv);

// A fresh directory under the system temporary directory, removed on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string Write(const std::string& name, const std::string& content) const;
  std::string Read(const std::string& name) const;

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);

}  // namespace testutil
