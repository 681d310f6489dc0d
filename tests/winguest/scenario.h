// Test support for the simulated Windows guest: a temporary folder holding
// the guest under each of its six program names, a state file and a
// journal, and a runner that starts a program with only that folder on PATH.
// A test then reads: machine before, command, machine after, journal.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace winguest {

using Json = nlohmann::ordered_json;

// The names the guest answers to.
extern const std::vector<std::string> kProgramNames;

struct RunResult {
  int status = -1;  // exit status; -1 when the program did not exit normally or did not start
  std::string out;
  std::string err;
};

class Guest {
 public:
  // guest_binary: the built guest program (tests pass WINGUEST_BINARY).
  explicit Guest(const std::string& guest_binary);
  ~Guest();
  Guest(const Guest&) = delete;
  Guest& operator=(const Guest&) = delete;

  // Non-empty when the folder could not be set up.
  const std::string& error() const { return error_; }
  const std::string& dir() const { return dir_; }
  std::string bin_dir() const;
  std::string state_path() const;
  std::string journal_path() const;

  // Writes the machine; returns an error text or "".
  std::string WriteState(const Json& state) const;
  // The machine as the last call left it; null when unreadable.
  Json State() const;
  // Every call so far, each as its argument vector with the program name as
  // called first.
  std::vector<std::vector<std::string>> Journal() const;
  void ClearJournal() const;

  // The environment a program under test gets: PATH naming only bin_dir()
  // (on Windows with the system folder the C runtime needs), WINGUEST_STATE,
  // WINGUEST_JOURNAL, the sanitizers' settings, then extra ("NAME=value").
  std::vector<std::string> Environment(const std::vector<std::string>& extra = {}) const;
  // Runs argv through the platform's process runner (a bare name is looked
  // up on that PATH), standard output and error captured separately.
  RunResult Run(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env = {}) const;

 private:
  std::string dir_;
  std::string error_;
};

// A scenario file: {"name": ..., "state": machine before (or {"golden":
// path} naming a file that holds it), "failures": the failures to inject
// (replacing the machine's own), "files": {name: content} written into the
// guest's folder (the working folder of the run) beforehand, "command":
// argv, "expect": {"status", "stdout", "stdout_contains": [...],
// "stderr_contains": [...], "stderr_excludes": [...], "stderr_starts_with",
// "state": whole machine after (or {"golden": path}), "adapters": {Index:
// {property: value}} (only the named properties compared), "routes",
// "registry", "journal": [[argv]...] (every call), "journal_in_order":
// [[argv]...] (these calls in this order, others between them allowed),
// "journal_count", "files": {name: content, or null for a file that must
// not exist}, "seconds_at_least": the run's shortest wall time}}; every key
// of "expect" is optional. A content is a text, or {"golden": path} naming
// a file relative to the scenario file's folder. An item "{name}" of the
// command stands for the program of that name that the test passes in.
// "wine": true marks the scenarios that also run with the Windows programs.
struct Scenario {
  std::string name;
  std::string dir;  // the scenario file's folder
  Json state;
  Json files;
  Json failures;
  std::vector<std::string> command;
  Json expect;
  bool wine = false;
};

// Reads a scenario file; returns an error text or "".
std::string LoadScenario(const std::string& path, Scenario& out);
// The scenario files of a folder, sorted by name.
std::vector<std::string> ScenarioFiles(const std::string& dir);
// Runs the scenario on a fresh guest; the mismatches found (empty: passed).
// programs: what each "{name}" item of the command stands for.
std::vector<std::string> CheckScenario(const Scenario& s, const std::string& guest_binary,
                                       const std::map<std::string, std::string>& programs = {});

}  // namespace winguest
