// Test support for the simulated Windows guest: a temporary folder holding
// the guest under each of its six program names, a state file and a
// journal, and a runner that starts a program with only that folder on PATH.
// A test then reads: machine before, command, machine after, journal.
#pragma once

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

// A scenario file: {"name": ..., "state": machine before, "command": argv,
// "expect": {"status", "stdout", "stdout_contains": [...], "stderr_contains":
// [...], "state": whole machine after, "adapters": {Index: {property:
// value}} (only the named properties compared), "routes", "registry",
// "journal": [[argv]...]}}; every key of "expect" is optional.
struct Scenario {
  std::string name;
  Json state;
  std::vector<std::string> command;
  Json expect;
};

// Reads a scenario file; returns an error text or "".
std::string LoadScenario(const std::string& path, Scenario& out);
// The scenario files of a folder, sorted by name.
std::vector<std::string> ScenarioFiles(const std::string& dir);
// Runs the scenario on a fresh guest; the mismatches found (empty: passed).
std::vector<std::string> CheckScenario(const Scenario& s, const std::string& guest_binary);

}  // namespace winguest
