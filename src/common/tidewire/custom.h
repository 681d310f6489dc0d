// Custom static IPs: the static restore, with the IPv4 configuration of the
// adapters found by MAC address taken from the customised NICs of the
// prep-config file instead of the NIC dump.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/customizevm/prepconf.h"
#include "common/tidewire/configure.h"
#include "common/tidewire/restore.h"

namespace tidewire {

struct CustomPaths {
  std::string confFilePath;
  RestorePaths restore;
};

Error setCustomStaticNicConfig(Backend& backend, const CustomPaths& paths);

// The whole file checked before anything on the machine changes, every
// customised NIC by the rules of customizevm/nic_check.h. Empty when it
// passes; else the first bad field with its position.
Error validatePrepConfig(const std::optional<customizevm::PrepConfig>& prepConf);

// Canonical MAC text -> source IPv4 addresses in dump order.
using MacToIPs = std::map<std::string, std::vector<std::string>>;
// Canonical MAC text -> source connection name.
using MacToName = std::map<std::string, std::string>;

// What one customised NIC gives its adapter, worked out from the inputs
// alone so that a bad one stops the run before anything changes.
struct CustomNicPlan {
  std::size_t adapter = 0;  // in enabledNics
  std::string confMacAddrS;
  std::vector<std::string> ips, netmasks, gws, uniqueDnsServersIps;
};

// Maps the source addresses of the NIC's MAC to its targets (each source
// address exactly once) and finds the first unconfigured adapter with that
// MAC address. Failures are logged; nothing is called on the machine.
Result<CustomNicPlan> planSubnetFromPrepConf(const TextForms& forms, const std::vector<NIC>& enabledNics,
                                             const models::VMCustomizedNicInfo& nicInfo,
                                             const MacToIPs& srcIPv4sInOrderForAllNics);

// Sets the plan's addresses, gateways and DNS servers on its adapter, maps
// the source name of its MAC to the adapter and marks it configured.
// Returns that source name, or nullptr when the MAC has none.
const std::string* applySubnetFromPrepConf(Backend& backend, std::vector<NIC>& enabledNics,
                                           const CustomNicPlan& plan, const MacToName& srcNicsMacToNameMap,
                                           NICNameMapping& NICNamemapping, const ClusterIpSet& clusterIpSet);

// One customised NIC onto the unconfigured adapter with its MAC address:
// the plan, then its application.
Error configureSubnetFromPrepConf(Backend& backend, std::vector<NIC>& enabledNics,
                                  const models::VMCustomizedNicInfo& nicInfo,
                                  const MacToIPs& srcIPv4sInOrderForAllNics, const MacToName& srcNicsMacToNameMap,
                                  NICNameMapping& NICNamemapping, const ClusterIpSet& clusterIpSet);

// Trimmed text that is an IP literal holding a ".".
bool IsIPv4(std::string_view str);
std::vector<std::string> getOnlyIPv4Ips(const std::vector<std::string>& ips);
// Four bytes as a dotted quad; any other length fails.
Result<std::string> ipv4Netmask(const std::vector<std::uint8_t>& m);
std::vector<std::string> ExtendSliceWithoutDups(std::vector<std::string> sliceWithoutDups,
                                                const std::vector<std::string>& slice);
std::vector<std::string> ConvertToSliceWithoutDups(const std::vector<std::string>& orgSlice);

}  // namespace tidewire
