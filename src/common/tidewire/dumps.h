// The three dump files written on the source machine: every adapter
// configuration, the manual IPv6 configuration per interface, and the
// persistent routes. Their strings are written in the style the back-end's
// profile gives.
#pragma once

#include <string>

#include "common/tidewire/backend.h"
#include "common/tidewire/records.h"

namespace tidewire {

Error dumpNicConfig(Backend& backend, const std::string& path);
Error dumpStaticIpv6Config(Backend& backend, const std::string& path);
Error dumpPersistentRoutes(Backend& backend, const std::string& path);

// One record per interface of "netsh interface ipv6 show addresses" with
// manual addresses, in listing order.
Result<std::vector<Ipv6Record>> getStaticIpv6Config(const AdapterRecords& nics);
// The record of one interface from the adapter records with that
// InterfaceIndex (the last one's values stand); without keys when none has it.
Result<Ipv6Record> getStaticIpv6ConfigForNic(const AdapterRecords& nics, const std::vector<std::string>& ipv6AddrList,
                                             const std::string& currentInterface);
// The interface's statically configured IPv6 DNS servers, comma-joined.
Result<std::string> getIpv6DnsConfigForInterface(const std::string& interfaceIndex);
// The persistent routes of both listings, IPv4 first; the IPv4 default
// route left out.
Result<std::vector<RouteRecord>> getPersistentRoutes(const AdapterRecords& nics);

}  // namespace tidewire
