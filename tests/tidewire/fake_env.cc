/*
 * Fakes the process and clock environment for unit tests. The constructor installs the object as
 * the current Env and redirects the console log and standard output into log and out. The
 * destructor undoes each step. Run records every call, then takes its reply from the table, else
 * from fallback, else exit status 1. It reports that reply the way a real runner would, as an exit
 * status, an error, or both.
 */
#include "tidewire/fake_env.h"

#include "common/tidewire/console.h"
#include "platform/process.h"
#include "util/process_text.h"

namespace tidewire::testing {

FakeEnv::FakeEnv() : platform::EnvWrapper(platform::Env::Default()) {
  platform::SetEnv(this);
  // With prefixes off, log holds bare records that tests can compare exactly.
  console::SetPrefix(false);
  console::SetSink([this](const std::string& rec) { log += rec; });
  console::SetStdoutSink([this](const std::string& text) { out += text; });
}

FakeEnv::~FakeEnv() {
  console::SetSink(nullptr);
  console::SetStdoutSink(nullptr);
  console::SetPrefix(true);
  platform::SetEnv(nullptr);
}

void FakeEnv::Expect(const std::vector<std::string>& argv, Reply r) { table_[argv].push_back(std::move(r)); }

std::vector<std::vector<std::string>> FakeEnv::Argvs() const {
  std::vector<std::vector<std::string>> argvs;
  for (const auto& c : calls) argvs.push_back(c.argv);
  return argvs;
}

platform::ProcessResult FakeEnv::Run(const std::vector<std::string>& argv, const platform::ProcessOptions& options) {
  calls.push_back({argv, options.capture});
  // Used when neither the table nor fallback answers.
  Reply r{"", 1, false};
  auto it = table_.find(argv);
  if (it != table_.end() && !it->second.empty()) {
    r = it->second.front();
    // The last reply is never popped: two Expects A then B answer A, B, B, B and so on.
    if (it->second.size() > 1) it->second.pop_front();
  } else if (fallback) {
    r = fallback(argv);
  }
  platform::ProcessResult res;
  res.output = r.output;
  if (r.not_started) {
    // No exit_status is set here; only the kNotStarted error marks the failure.
    res.err = util::Error(util::StartFailureText(argv[0], "executable file not found in %PATH%"),
                          util::ErrorKind::kNotStarted);
  } else {
    res.exit_status = r.status;
    // A non-zero status also carries a kExitNonZero error, with the output kept.
    if (r.status != 0) {
      res.err = util::Error(util::ExitStatusText(r.status), util::ErrorKind::kExitNonZero);
    }
  }
  return res;
}

}  // namespace tidewire::testing
