/*
 * Applies one source adapter's settings, taken from its dump record, to one enabled adapter of
 * this machine. deriveSourceValues turns the record into SourceValues using the backend's
 * TextForms. configureSubnetByMacAddress picks the target by MAC address; configureSubnet picks
 * the first free adapter with DHCP off, else the first free one. Both then run the same helpers
 * for IPv4, DNS and IPv6 settings and for the temporary rename. Calls share state through
 * RestoreTargets: an adapter's configured flag keeps later calls from picking it, and
 * NICNamemapping collects the renamed adapters. The setting calls' results are discarded, so only
 * the lack of a target adapter fails a call.
 */
#include "common/tidewire/configure.h"

#include "common/tidewire/console.h"
#include "common/tidewire/syscmd.h"

namespace tidewire {

namespace {

// The IPv4 addresses, masks, gateways and DNS servers; skipped without IPv4
// addresses.
void ApplyIPv4(RestoreTargets& t, const NIC& nic, const SourceValues& v, const IPv4Config& cfg) {
  // cfg.ips has cluster addresses already removed. When every source address is a cluster address,
  // gateways and DNS servers are skipped as well.
  if (cfg.ips.empty()) {
    Logln("Skipping static IPv4 configuration", "as no IPv4 is provided");
    return;
  }
  // A failed setting is logged where it ran; the adapter still takes the rest.
  (void)t.backend.enableStatic(nic, cfg.ips, cfg.masks);
  (void)t.backend.setGateways(nic, v.ipv4Gateways, v.ipv4Gatewaycostmetrics);
  (void)t.backend.setDNSServerSearchOrder(nic, v.dnsServers);
}

// DNS domain, suffix search order and the dynamic registration flags; the
// flags are set only when both read true or both read false.
void ApplyDNS(RestoreTargets& t, const NIC& nic, const SourceValues& v) {
  // A failed setting is logged where it ran; the adapter still takes the rest.
  (void)t.backend.setDNSDomain(nic, v.dnsDomain);
  (void)t.backend.setDNSSuffixSearchOrder(nic, v.dnsDomainSuffixSearchOrder);
  // Boolean texts are read through the backend's forms. With the wmic forms "TRUE" matches but
  // "True" does not; the PowerShell forms accept "True", "False" and "FALSE".
  const TextForms& forms = t.backend.Forms();
  auto both = [&](const char* want) {
    return BoolTextIs(v.fullDnsRegistrationEnabled, want, forms) &&
           BoolTextIs(v.domainDnsRegistrationEnabled, want, forms);
  };
  // A mixed pair such as "True"/"False", or an empty pair, makes no call at all.
  if (both("TRUE") || both("FALSE"))
    (void)t.backend.setDynamicDNSRegistration(nic, v.fullDnsRegistrationEnabled, v.domainDnsRegistrationEnabled);
}

// Addresses from the source record, DNS servers from the IPv6 dump; only
// for interfaces the IPv6 dump lists.
void ApplyIPv6(RestoreTargets& t, const NIC& nic, const SourceValues& v, const char* format, const std::string& shown) {
  // The IPv6 dump is keyed by the source interface index, not by the target adapter.
  auto entry = t.staticIpv6ConfigMap.find(v.sourceInterfaceIndex);
  if (entry == t.staticIpv6ConfigMap.end()) return;
  Logf(format, shown);
  // Cluster addresses are filtered out, as they are for IPv4.
  auto ipv6s = getIpv6ConfigForNic(v.ips, v.subnets, t.clusterIpSet);
  // Each netsh step logs its own failure; the next one still runs.
  if (!ipv6s.empty()) (void)enableStaticIPv6(nic, ipv6s);
  // A gateway is set only when the source had IPv6 gateways. DNS is always set, with "" when the
  // dump entry has no DNS value.
  if (!v.ipv6Gateways.empty()) (void)setIpv6Gateway(nic, v.ipv6Gateways, v.ipv6Gatewaycostmetrics);
  (void)setIpv6Dns(nic, entry->second.DNS.value_or(""));
}

// The temporary name; the map entry only when the rename took.
void RenameTemporarily(RestoreTargets& t, NIC& nic, const std::string& nicname) {
  if (nicname.empty()) return;
  // An empty Error means the rename worked. Only then is the adapter recorded under its source
  // name.
  if (!t.backend.setNICName(nic, nicname + "_bak")) t.NICNamemapping[nicname] = &nic;
}

}  // namespace

std::optional<std::size_t> sameMacAdapter(const std::vector<NIC>& enabledNics, const std::string& macaddr,
                                          const TextForms& forms) {
  if (macaddr.empty()) return std::nullopt;
  for (std::size_t i = 0; i < enabledNics.size(); ++i) {
    // Taken adapters are skipped, so a second source record with the same MAC gets the next free
    // adapter that has it.
    if (enabledNics[i].configured) continue;
    // Only the first MAC item is compared, as exact text. "00-50-56-AA-BB-01" and lower-case forms
    // do not match "00:50:56:AA:BB:01".
    auto mac = firstMAC(enabledNics[i].props->MACAddress(), forms);
    if (mac && *mac == macaddr) return i;
  }
  return std::nullopt;
}

std::string noFreeNicError(const std::vector<std::string>& ips) {
  // The trailing newline is part of the returned error text.
  return Sprintf("No NIC found for IPs %s\n", ListText(ips).c_str());
}

SourceValues deriveSourceValues(const AdapterRecord& r, const TextForms& forms) {
  SourceValues v;
  v.ips = forms.parseList(r.IPAddress());
  v.subnets = forms.parseList(r.IPSubnet());
  v.macaddr = firstMAC(r.MACAddress(), forms).value_or("");
  // Only IPv4 DNS servers are kept; an adapter's IPv6 DNS comes from the IPv6 dump in ApplyIPv6.
  v.dnsServers = filterIPv4Addresses(forms.parseList(r.DNSServerSearchOrder()));
  v.dnsDomain = r.DNSDomain();
  v.dnsDomainSuffixSearchOrder = forms.parseList(r.DNSDomainSuffixSearchOrder());
  v.fullDnsRegistrationEnabled = r.FullDNSRegistrationEnabled();
  v.domainDnsRegistrationEnabled = r.DomainDNSRegistrationEnabled();
  // Gateways and their cost metrics are split by address family into parallel lists.
  auto gw = getGatewayConfig(forms.parseList(r.DefaultIPGateway()), forms.parseList(r.GatewayCostMetric()));
  v.ipv4Gateways = std::move(gw.ipv4Gateways);
  v.ipv6Gateways = std::move(gw.ipv6Gateways);
  v.ipv4Gatewaycostmetrics = std::move(gw.ipv4Costs);
  v.ipv6Gatewaycostmetrics = std::move(gw.ipv6Costs);
  // A missing Name becomes "", which later skips the rename.
  v.nicname = r.Name().value_or("");
  v.sourceInterfaceIndex = r.InterfaceIndex();
  return v;
}

Error configureSubnetByMacAddress(bool isCustomStatic, RestoreTargets& t, const SourceValues& v) {
  Logf("Configure NIC: ips=%s, subnets=%s, ipv4gateways=%s, ipv6gateways=%s, dnsServers=%s,dnsDomain=%s, "
       "dnsDomainSuffixSearchOrder=%s, fullDnsRegistrationEnabled=%s,domainDnsRegistrationEnabled=%s, "
       "ipv4Gatewaycostmetrics=%s, ipv6Gatewaycostmetrics=%s, sourceInterfaceIndex=%s\n",
       ListText(v.ips), ListText(v.subnets), ListText(v.ipv4Gateways),
       ListText(v.ipv6Gateways), ListText(v.dnsServers), v.dnsDomain,
       ListText(v.dnsDomainSuffixSearchOrder), v.fullDnsRegistrationEnabled,
       v.domainDnsRegistrationEnabled, ListText(v.ipv4Gatewaycostmetrics),
       ListText(v.ipv6Gatewaycostmetrics), v.sourceInterfaceIndex);
  NIC* picked = nullptr;
  if (auto i = sameMacAdapter(t.enabledNics, v.macaddr, t.backend.Forms())) {
    picked = &t.enabledNics[*i];
    Logf("Pick enabled NIC %s with same MAC address %s for IPs %s\n", picked->props->Index(),
         v.macaddr, ListText(v.ips));
  }
  IPv4Config cfg = getIPV4Config(v.ips, v.subnets, t.clusterIpSet);
  // The no-match path returns before any setting call, leaving every adapter and the mapping
  // unchanged.
  if (!picked) {
    std::string err = Textf("No NIC found with MAC address %s for IPs %s\n", v.macaddr,
                            ListText(v.ips));
    Logf("%s", console::Lines(err));
    return err;
  }
  // A custom run still applies DNS, IPv6 and the rename; only the IPv4 step is left out.
  if (isCustomStatic) {
    Logln("Skipping static IPv4 configuration", "as custom info is given.");
  } else {
    ApplyIPv4(t, *picked, v, cfg);
  }
  ApplyDNS(t, *picked, v);
  // Here IPv6 runs before the rename, and its log line shows the source interface index.
  // configureSubnet does the reverse order and logs the target's index.
  ApplyIPv6(t, *picked, v, "IPv6 static configuration found for NIC %s\n", v.sourceInterfaceIndex);
  RenameTemporarily(t, *picked, v.nicname);
  // On a custom run the adapter stays free, so a later record can pick the same adapter again.
  if (!isCustomStatic) picked->configured = true;
  return std::nullopt;
}

Error configureSubnet(RestoreTargets& t, const SourceValues& v) {
  Logf("Configure NIC: ips=%s, subnets=%s, ipv4gateways=%s, ipv6gateways=%s, dnsServers=%s, "
       "ipv4Gatewaycostmetrics=%s, ipv6Gatewaycostmetrics=%s, sourceInterfaceIndex=%s\n",
       ListText(v.ips), ListText(v.subnets), ListText(v.ipv4Gateways),
       ListText(v.ipv6Gateways), ListText(v.dnsServers),
       ListText(v.ipv4Gatewaycostmetrics), ListText(v.ipv6Gatewaycostmetrics),
       v.sourceInterfaceIndex);
  const TextForms& forms = t.backend.Forms();
  NIC* picked = nullptr;
  for (auto& nic : t.enabledNics) {
    // "FALSE" is compared through the backend's forms, so a DHCP flag written as "False" also
    // matches under the PowerShell forms.
    if (!nic.configured && BoolTextIs(nic.props->DHCPEnabled(), "FALSE", forms)) {
      picked = &nic;
      Logf("Pick static enabled NIC %s for IPs %s\n", nic.props->Index(), ListText(v.ips));
      break;
    }
  }
  if (!picked) {
    // No free adapter has DHCP off, so the first free adapter in list order is taken whatever its
    // DHCP setting.
    Logf("No matching NIC found for IPs %s. Hence picking the first non-configured one.\n", ListText(v.ips));
    for (auto& nic : t.enabledNics) {
      if (nic.configured) continue;
      picked = &nic;
      Logf("Pick enabled NIC with index %s for IPs %s\n", nic.props->Index(), ListText(v.ips));
      break;
    }
  }
  IPv4Config cfg = getIPV4Config(v.ips, v.subnets, t.clusterIpSet);
  // The failure returns only after both searches have been logged; nothing has been changed.
  if (!picked) return noFreeNicError(v.ips);
  ApplyIPv4(t, *picked, v, cfg);
  ApplyDNS(t, *picked, v);
  RenameTemporarily(t, *picked, v.nicname);
  ApplyIPv6(t, *picked, v, "IPv6 static configuration found for NIC index=%s\n", picked->props->Index());
  picked->configured = true;
  return std::nullopt;
}

}  // namespace tidewire
