// Which adapter records take part in a restore, and which of their
// addresses, masks, gateways and DNS servers are applied.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/tidewire/cluster.h"
#include "common/tidewire/nic.h"
#include "common/tidewire/records.h"

namespace tidewire {

// IPv6 dump records by "InterfaceIndex".
using StaticIpv6ConfigMap = std::map<std::string, Ipv6Record>;

// Records with an IP-enabled usable address (an IP literal that is not
// link-local), in input order; static ones also need DHCP off or an entry in
// the map (may be null), DHCP ones DHCP on.
AdapterRecords filterSourceIPs(const AdapterRecords& nics, const TextForms& forms);
AdapterRecords filterStaticIPs(const AdapterRecords& nics, const StaticIpv6ConfigMap* ipv6, const TextForms& forms);
AdapterRecords filterDHCPIPs(const AdapterRecords& nics, const TextForms& forms);
bool isStaticIpv6Nic(const AdapterRecord& nic, const StaticIpv6ConfigMap* ipv6);

// Whether a boolean text ("True", "TRUE", "FALSE") reads as want ("TRUE" or
// "FALSE"): after upper-casing or exactly, as the tool's forms say.
bool BoolTextIs(const std::string& text, const char* want, const TextForms& forms);

// The first item of a MAC-address list text; nullopt when the list has no
// item or its first item is empty, so that an adapter without a MAC address
// never matches another one.
std::optional<std::string> firstMAC(const std::string& macText, const TextForms& forms);

// Logs "{", one line per name ("    name=value" or a warning), "}".
void printObj(const Record& obj, const std::vector<std::string>& names);

// The items that hold a dotted-quad pattern.
std::vector<std::string> filterIPv4Addresses(const std::vector<std::string>& addrs);

struct GatewayConfig {
  std::vector<std::string> ipv4Gateways, ipv6Gateways, ipv4Costs, ipv6Costs;
};
GatewayConfig getGatewayConfig(const std::vector<std::string>& gateways, const std::vector<std::string>& costs);

// The IPv6 dump read into a map; read and decode failures returned unchanged.
Result<StaticIpv6ConfigMap> getIPv6StaticConfig(const std::string& path);

struct IPv4Config {
  std::vector<std::string> ips, masks;
};
// IPv4 address/mask pairs without cluster addresses, link-local ones last.
// An address without a subnet item is skipped with a warning.
IPv4Config getIPV4Config(const std::vector<std::string>& ips, const std::vector<std::string>& subnets,
                         const ClusterIpSet& clusterIps);
// "address/prefix" for each IPv6 address with a numeric subnet item.
std::vector<std::string> getIpv6ConfigForNic(const std::vector<std::string>& ips,
                                             const std::vector<std::string>& subnets, const ClusterIpSet& clusterIps);

// An IP literal that is neither IPv4 nor IPv4-mapped IPv6.
bool isIPv6(const std::string& text);
// An optional sign and decimal digits.
bool isIPv6Subnet(const std::string& text);
// An IP literal (IPv4-mapped forms included) in 169.254.0.0/16 or fe80::/10.
bool IsLinkLocalUnicast(const std::string& text);

}  // namespace tidewire
