// tidewire's way of asking and changing the machine: CIM queries and method
// calls, adapter names and registry clean-up through PowerShell and reg;
// with its profile, all that sets tidewire apart.
#pragma once

#include <string>
#include <vector>

#include "common/tidewire/backend.h"

namespace tidewire {

// Every instance of cls with the given properties, one record per instance;
// adapter configurations also get their connection name as "Name".
Result<Records> netGet(const std::string& cls, const std::vector<std::string>& properties);
Result<std::string> getInterfaceNameFromIndex(const std::string& index);

// Invokes one CIM method on the adapter configuration with that Index. List
// arguments arrive as composeList expressions.
Error call(const std::string& index, const std::string& method, const std::vector<std::string>& methodArgs);

// tidewire's texts, record forms and restore rules.
extern const Profile kTidewireProfile;

class PowerShellBackend : public Backend {
 public:
  Result<AdapterRecords> QueryAdapters() override;
  Result<Records> QueryManufacturer() override;
  const Profile& profile() const override { return kTidewireProfile; }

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
};

}  // namespace tidewire
