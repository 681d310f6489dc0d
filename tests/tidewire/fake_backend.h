// A back end for the restore tests: adapter queries answer from a list, the
// profile is the test's to set, and every method call is written into the FakeEnv's journal of calls as
// {"<method>", Index or key, arguments...} between the child processes that
// the shared system commands run, so one list shows the whole order.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "common/tidewire/backend.h"
#include "common/tidewire/cluster.h"
#include "common/tidewire/ghost.h"
#include "tidewire/fake_env.h"

namespace tidewire::testing {

// The given record forms with tidewire's rules and texts of the test's own.
inline Profile TestProfile(const TextForms& forms) {
  return {forms, "", "", false, "no static IPs", {}, "x", getClusterIpsLogged, clearGhostNICLogged};
}

class RecordingBackend : public Backend {
 public:
  RecordingBackend(FakeEnv& env, const TextForms& forms) : rules(TestProfile(forms)), env_(env) {}

  Profile rules;     // what profile() hands out
  Records adapters;  // what QueryAdapters returns
  Error queryErr;
  std::set<std::string> refusedNames;  // setNICName fails for these
  Error registryErr;                   // what deleteRegistryEntry returns

  Result<AdapterRecords> QueryAdapters() override;
  Result<Records> QueryManufacturer() override { return {}; }
  const Profile& profile() const override { return rules; }

  Error enableStatic(const NIC& nic, const std::vector<std::string>& ips,
                     const std::vector<std::string>& subnets) override;
  Error setGateways(const NIC& nic, const std::vector<std::string>& gw,
                    const std::vector<std::string>& gatewayCostMetrics) override;
  Error setDNSServerSearchOrder(const NIC& nic, const std::vector<std::string>& servers) override;
  Error setDNSSuffixSearchOrder(const NIC& nic, const std::vector<std::string>& suffixes) override;
  Error setDNSDomain(const NIC& nic, const std::string& dnsDomain) override;
  Error setDynamicDNSRegistration(const NIC& nic, const std::string& full, const std::string& domain) override;
  Error setNICName(const NIC& nic, const std::string& nicname) override;
  Error deleteNameRegistryEntry(const std::string& settingID) override;
  Error deleteRegistryEntry(const std::string& path, const std::string& key) override;

 private:
  void Note(std::vector<std::string> entry);
  FakeEnv& env_;
};

// The journal's entries as texts, their items joined by blanks.
std::vector<std::string> Journal(const FakeEnv& env);

}  // namespace tidewire::testing
