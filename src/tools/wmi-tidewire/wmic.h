// wmi-tidewire's way of asking and changing the machine: queries, CIM method
// calls and adapter names through wmic, registry clean-up through reg, one
// attempt each but for renames; with its profile, all that sets
// wmi-tidewire apart.
#pragma once

#include <string>
#include <vector>

#include "common/tidewire/backend.h"

namespace tidewire {

// Every instance of the wmic alias cls (all properties when none are named).
Result<Records> wmiGet(const std::string& cls, const std::vector<std::string>& properties);
Result<std::string> getInterfaceNamefromIndex(const std::string& index);

// A value as one wmic literal: bare when plain, else between double quotes
// with backslash and double quote escaped. nullopt for text that cannot
// travel (UnsafeText).
std::optional<std::string> WmicValue(const std::string& v);
// "(a,b)" of WmicValue items; "()" for none.
std::optional<std::string> WmicList(const std::vector<std::string>& vals);

Error wmicCall(const std::string& index, const std::string& method, const std::vector<std::string>& methodArgs);
Error callWithoutFilter(const std::string& method, const std::vector<std::string>& methodArgs);

// wmi-tidewire's texts, record forms and restore rules.
extern const Profile kWmiTidewireProfile;

class WmicBackend : public Backend {
 public:
  Result<AdapterRecords> QueryAdapters() override;
  Result<Records> QueryManufacturer() override;
  const Profile& profile() const override { return kWmiTidewireProfile; }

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
