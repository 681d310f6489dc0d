// What differs between the two tools' ways of asking and changing the
// machine: tidewire goes through PowerShell's CIM and NetAdapter cmdlets,
// wmi-tidewire through wmic. Each tool's back-end also hands out the rest of
// what sets the tool apart, its profile. The operations above this layer
// (dumps, restores, reports) use only this interface, the profile and the
// shared system commands of syscmd.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/tidewire/nic.h"
#include "common/tidewire/profile.h"

namespace tidewire {

class Backend {
 public:
  virtual ~Backend() = default;

  // Every adapter configuration, with its connection name as "Name" when
  // the lookup succeeds; decoded here, once, for every caller.
  virtual Result<AdapterRecords> QueryAdapters() = 0;
  // The computer-system records with their "Manufacturer".
  virtual Result<Records> QueryManufacturer() = 0;

  // Everything else in which this tool differs.
  virtual const Profile& profile() const = 0;
  // How this tool's records write lists and booleans.
  const TextForms& Forms() const { return profile().forms; }

  // CIM methods of the adapter's configuration.
  virtual Error enableStatic(const NIC& nic, const std::vector<std::string>& ips,
                             const std::vector<std::string>& subnets) = 0;
  virtual Error setGateways(const NIC& nic, const std::vector<std::string>& gw,
                            const std::vector<std::string>& gatewayCostMetrics) = 0;
  virtual Error setDNSServerSearchOrder(const NIC& nic, const std::vector<std::string>& servers) = 0;
  virtual Error setDNSSuffixSearchOrder(const NIC& nic, const std::vector<std::string>& suffixes) = 0;
  virtual Error setDNSDomain(const NIC& nic, const std::string& dnsDomain) = 0;
  virtual Error setDynamicDNSRegistration(const NIC& nic, const std::string& full, const std::string& domain) = 0;

  // Gives the adapter a new connection name.
  virtual Error setNICName(const NIC& nic, const std::string& nicname) = 0;

  // Registry clean-up. tidewire's never fail towards the caller.
  virtual Error deleteNameRegistryEntry(const std::string& settingID) = 0;
  virtual Error deleteRegistryEntry(const std::string& path, const std::string& key) = 0;
};

// The registry key of an adapter's connection name; settingID must be a
// braced GUID (IsBracedGuid).
std::string ConnectionNameKey(const std::string& settingID);

}  // namespace tidewire
