// Putting one source adapter's configuration, taken from its NIC-dump record,
// onto one enabled adapter of this machine.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/tidewire/backend.h"
#include "common/tidewire/cluster.h"
#include "common/tidewire/filters.h"

namespace tidewire {

// Source connection name -> the adapter (of enabledNics) that is to bear it.
// Ordered by name, which is the order of the final renames.
using NICNameMapping = std::map<std::string, NIC*>;

// What a source record gives its target adapter.
struct SourceValues {
  std::vector<std::string> ips, subnets;
  std::string macaddr;  // first MACAddress item; empty never matches
  std::vector<std::string> dnsServers;
  std::string dnsDomain;
  std::vector<std::string> dnsDomainSuffixSearchOrder;
  std::string fullDnsRegistrationEnabled, domainDnsRegistrationEnabled;
  std::vector<std::string> ipv4Gateways, ipv6Gateways, ipv4Gatewaycostmetrics, ipv6Gatewaycostmetrics;
  std::string nicname;
  std::string sourceInterfaceIndex;
};

SourceValues deriveSourceValues(const AdapterRecord& r, const TextForms& forms);

// The adapters of this machine and what one restore run shares between its
// steps.
struct RestoreTargets {
  Backend& backend;
  std::vector<NIC>& enabledNics;
  NICNameMapping& NICNamemapping;
  const StaticIpv6ConfigMap& staticIpv6ConfigMap;
  const ClusterIpSet& clusterIpSet;
};

// The first free adapter of enabledNics whose first MAC item equals macaddr
// as text; an empty macaddr matches none.
std::optional<std::size_t> sameMacAdapter(const std::vector<NIC>& enabledNics, const std::string& macaddr,
                                          const TextForms& forms);

// The failure of configureSubnet when every adapter is taken.
std::string noFreeNicError(const std::vector<std::string>& ips);

// The adapter of sameMacAdapter for v.macaddr. On custom runs the IPv4 step is left out and the adapter stays free.
// Fails, changing nothing, when no adapter has that MAC address.
Error configureSubnetByMacAddress(bool isCustomStatic, RestoreTargets& t, const SourceValues& v);

// The first free adapter with DHCP off, else the first free one. Fails,
// changing nothing, when every adapter is configured.
Error configureSubnet(RestoreTargets& t, const SourceValues& v);

}  // namespace tidewire
