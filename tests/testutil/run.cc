/*
 * Runs programs as child processes for whole-program tests and keeps their scratch files. Run
 * builds the child's environment from the test's own, then sets or removes the entries the caller
 * names. It hands argv, that environment and the working directory to platform::RunProcess, with
 * both streams captured apart, and maps the outcome onto RunResult. UnderFileSizeLimit only
 * rewrites an argv for Run to execute. TempDir makes its directory on construction and removes the
 * whole tree on destruction; Write and Read take names relative to it.
 */
#include "testutil/run.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/process.h"
#include "platform/sysinfo.h"
#include "platform/testing.h"

namespace testutil {

// A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

RunResult Run(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
              const std::string& cwd) {
  std::vector<std::string> child_env;
  for (auto& entry : platform::Environ()) {
    // The name is the text before the first '='; an entry without one is taken whole as its name.
    std::string name = entry.substr(0, entry.find('='));
    // Names the caller gives are dropped here, so each name appears once. For example, {"PATH":
    // "<unset>"} drops PATH, and the loop below adds nothing back.
    if (!env.count(name)) child_env.push_back(std::move(entry));
  }
  for (const auto& [k, v] : env)
    if (v != "<unset>") child_env.push_back(k + "=" + v);
  platform::ProcessOptions options;
  options.capture = platform::Capture::kSeparate;
  options.env = std::move(child_env);
  options.dir = cwd;
  platform::ProcessResult p = platform::RunProcess(argv, options);
  RunResult r;
  // A negative exit_status, with no exit code to report, becomes -1.
  r.status = p.exit_status >= 0 ? static_cast<int>(p.exit_status) : -1;
  r.out = std::move(p.output);
  r.err = std::move(p.error_output);
  // As a shell reports a program it could not start.
  if (p.err.Is(util::ErrorKind::kNotStarted)) {
    // This overrides the status set above, and the start failure's text is appended to the
    // captured error output.
    r.status = 127;
    r.err += *p.err + "\n";
  }
  return r;
}

std::vector<std::string> UnderFileSizeLimit(std::uint64_t bytes, std::vector<std::string> argv) {
  // By path: the tests of the Windows tools give their children a PATH of
  // scripted commands alone.
  argv.insert(argv.begin(), {"/usr/bin/prlimit", "--fsize=" + std::to_string(bytes), "--"});
  return argv;
}

// An empty path from MakeTempDir means the directory could not be made.
TempDir::TempDir() : path_(platform::fixtures::MakeTempDir("gt-")) {
  if (path_.empty()) throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir() {
  std::error_code ec;
  // This is the error_code overload, so the destructor never throws and a failed removal is
  // ignored.
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Write(const std::string& name, const std::string& content) const {
  std::string p = path_ + "/" + name;
  // Parent directories are made first, so a name such as "a/b.txt" works.
  std::filesystem::create_directories(std::filesystem::path(p).parent_path());
  std::ofstream(p, std::ios::binary) << content;
  return p;
}

std::string TempDir::Read(const std::string& name) const { return ReadFile(path_ + "/" + name); }

}  // namespace testutil
