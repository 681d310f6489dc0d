/*
 * Stands in for the real back end in restore tests. Note appends every method call to the shared
 * FakeEnv's calls, tagged kStdout, so back-end calls and child processes land in one ordered list.
 * Each entry starts with a "<method>" item, which sets it apart from process argvs. QueryAdapters
 * answers from the test's adapters or queryErr. Most setters only record; setNICName and
 * deleteRegistryEntry can report the failures the test sets up.
 */
#include "tidewire/fake_backend.h"

#include "common/tidewire/console.h"

namespace tidewire::testing {

void RecordingBackend::Note(std::vector<std::string> entry) {
  env_.calls.push_back({std::move(entry), platform::Capture::kStdout});
}

Result<AdapterRecords> RecordingBackend::QueryAdapters() {
  Note({"<query>"});
  // When queryErr is set, the result is empty records with that error, but the query is still
  // journalled.
  if (queryErr) return {{}, queryErr};
  return {DecodeAdapters(adapters), std::nullopt};
}

Error RecordingBackend::enableStatic(const NIC& nic, const std::vector<std::string>& ips,
                                     const std::vector<std::string>& subnets) {
  // ListText folds each list into a single item, so the entry has the same number of items
  // whatever the list lengths.
  Note({"<enableStatic>", nic.props->Index(), ListText(ips), ListText(subnets)});
  return std::nullopt;
}

Error RecordingBackend::setGateways(const NIC& nic, const std::vector<std::string>& gw,
                                    const std::vector<std::string>& gatewayCostMetrics) {
  Note({"<setGateways>", nic.props->Index(), ListText(gw), ListText(gatewayCostMetrics)});
  return std::nullopt;
}

Error RecordingBackend::setDNSServerSearchOrder(const NIC& nic, const std::vector<std::string>& servers) {
  Note({"<setDNSServerSearchOrder>", nic.props->Index(), ListText(servers)});
  return std::nullopt;
}

Error RecordingBackend::setDNSSuffixSearchOrder(const NIC& nic, const std::vector<std::string>& suffixes) {
  Note({"<setDNSSuffixSearchOrder>", nic.props->Index(), ListText(suffixes)});
  return std::nullopt;
}

Error RecordingBackend::setDNSDomain(const NIC& nic, const std::string& dnsDomain) {
  Note({"<setDNSDomain>", nic.props->Index(), dnsDomain});
  return std::nullopt;
}

Error RecordingBackend::setDynamicDNSRegistration(const NIC& nic, const std::string& full,
                                                  const std::string& domain) {
  Note({"<setDynamicDNSRegistration>", nic.props->Index(), full, domain});
  return std::nullopt;
}

Error RecordingBackend::setNICName(const NIC& nic, const std::string& nicname) {
  Note({"<setNICName>", nic.props->Index(), nicname});
  // The call is recorded before these checks, so refused and empty names still show in the
  // journal. An empty name fails before refusedNames is looked at.
  if (nicname.empty()) return std::string("empty NIC label");
  if (refusedNames.count(nicname)) return std::string("exit status 1");
  return std::nullopt;
}

Error RecordingBackend::deleteNameRegistryEntry(const std::string& settingID) {
  Note({"<deleteNameRegistryEntry>", settingID});
  return std::nullopt;
}

Error RecordingBackend::deleteRegistryEntry(const std::string& path, const std::string& key) {
  Note({"<deleteRegistryEntry>", path, key});
  // Returns whatever the test stored, with the call already recorded.
  return registryErr;
}

std::vector<std::string> Journal(const FakeEnv& env) {
  std::vector<std::string> out;
  // An entry such as {"<setDNSDomain>", "7", "corp"} becomes "<setDNSDomain> 7 corp".
  for (const auto& c : env.calls) out.push_back(Join(c.argv, " "));
  return out;
}

}  // namespace tidewire::testing
