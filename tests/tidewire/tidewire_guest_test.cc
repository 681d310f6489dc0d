// Both tools as whole programs against the simulated Windows guest: each
// scenario file under scenarios/ is a machine before, a command line, and
// the machine, journal and files after. The Windows build runs the
// scenarios marked for wine with the .exe programs and the .exe guest.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "winguest/scenario.h"

namespace {

namespace fs = std::filesystem;

// Absolute, so that a run in the guest's folder (on another drive under
// wine) still finds them.
std::map<std::string, std::string> Programs() {
  return {{"tidewire", fs::absolute(TIDEWIRE_BIN).string()}, {"wmi-tidewire", fs::absolute(WMI_TIDEWIRE_BIN).string()}};
}

std::vector<std::string> Scenarios() {
  std::vector<std::string> chosen;
  for (const auto& f : winguest::ScenarioFiles(TIDEWIRE_SCENARIOS)) {
#ifdef _WIN32
    // Every start costs a wine process: only the few marked for it.
    winguest::Scenario s;
    if (!winguest::LoadScenario(f, s).empty() || !s.wine) continue;
#endif
    chosen.push_back(f);
  }
  return chosen;
}

class GuestScenario : public testing::TestWithParam<std::string> {};

TEST_P(GuestScenario, MachineAfterAndJournal) {
  winguest::Scenario s;
  ASSERT_EQ(winguest::LoadScenario(GetParam(), s), "");
  // A scenario must assert what the guest saw, never the exit status alone.
  ASSERT_TRUE(s.expect.contains("journal") || s.expect.contains("journal_in_order") ||
              s.expect.contains("journal_count"))
      << s.name;
  for (const auto& mismatch : winguest::CheckScenario(s, WINGUEST_BINARY, Programs()))
    ADD_FAILURE() << s.name << ": " << mismatch;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, GuestScenario, testing::ValuesIn(Scenarios()),
                         [](const testing::TestParamInfo<std::string>& param) {
                           std::string name = fs::path(param.param).stem().string();
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
