/*
 * Decides which adapter records, and which of their values, a restore uses. The three filters
 * share Select, which keeps a record once, at its first address that is an IP literal, IP-enabled,
 * not link-local and passing the filter's own test. Boolean texts go through BoolTextIs, so "True"
 * and "TRUE" read alike when the forms fold case. The remaining helpers split address, mask,
 * gateway and cost lists by family and drop cluster addresses, pairing items by their position in
 * the lists.
 */
#include "common/tidewire/filters.h"

#include <algorithm>
#include <regex>

#include "common/netaddr/ip.h"
#include "common/tidewire/console.h"
#include "common/tidewire/records.h"
#include "util/strformat.h"

namespace tidewire {

namespace {

// True for ::ffff:a.b.c.d, where ten zero bytes and two 0xff bytes are followed by the IPv4
// address in bytes 12 to 15.
bool IsIPv4Mapped(const netaddr::IPv6Bytes& b) {
  for (int i = 0; i < 10; ++i)
    if (b[i] != 0) return false;
  return b[10] == 0xff && b[11] == 0xff;
}

bool IsUsable(const std::string& addr) { return netaddr::IsIPLiteral(addr) && !IsLinkLocalUnicast(addr); }

template <typename Test>
AdapterRecords Select(const AdapterRecords& nics, const TextForms& forms, Test own_test) {
  AdapterRecords out;
  for (const auto& nic : nics) {
    if (nic.IPAddress().empty()) continue;
    for (const auto& addr : forms.parseList(nic.IPAddress())) {
      if (netaddr::IsIPLiteral(addr) && BoolTextIs(nic.IPEnabled(), "TRUE", forms) && own_test(nic) && IsUsable(addr)) {
        out.push_back(nic);
        break;
      }
    }
  }
  return out;
}

const std::regex& IPv4Pattern() {
  static const std::regex re("[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+");
  return re;
}
bool HasIPv4Pattern(const std::string& s) { return std::regex_search(s, IPv4Pattern()); }

size_t DotParts(const std::string& s) { return static_cast<size_t>(std::count(s.begin(), s.end(), '.')) + 1; }

}  // namespace

bool BoolTextIs(const std::string& text, const char* want, const TextForms& forms) {
  // With fold_case, "True" upper-cases to "TRUE" and matches; without it, only the exact text
  // does.
  return (forms.fold_case ? util::UpperAscii(text) : text) == want;
}

bool IsLinkLocalUnicast(const std::string& text) {
  if (auto v4 = netaddr::ParseIPv4(text)) return (*v4)[0] == 169 && (*v4)[1] == 254;
  if (auto v6 = netaddr::ParseIPv6(text)) {
    if (IsIPv4Mapped(*v6)) return (*v6)[12] == 169 && (*v6)[13] == 254;
    // Byte 0 must be 0xfe and the top two bits of byte 1 must be 10, so fe80:: up to febf:: match
    // while fec0:: (0xc0) does not.
    return (*v6)[0] == 0xfe && ((*v6)[1] & 0xc0) == 0x80;
  }
  return false;
}

bool isStaticIpv6Nic(const AdapterRecord& nic, const StaticIpv6ConfigMap* ipv6) {
  // A null map means no IPv6 dump was read, so no record counts as static on IPv6 grounds.
  return ipv6 && ipv6->count(nic.InterfaceIndex()) > 0;
}

AdapterRecords filterSourceIPs(const AdapterRecords& nics, const TextForms& forms) {
  return Select(nics, forms, [](const AdapterRecord&) { return true; });
}

AdapterRecords filterStaticIPs(const AdapterRecords& nics, const StaticIpv6ConfigMap* ipv6, const TextForms& forms) {
  return Select(nics, forms, [&](const AdapterRecord& r) {
    return BoolTextIs(r.DHCPEnabled(), "FALSE", forms) || isStaticIpv6Nic(r, ipv6);
  });
}

AdapterRecords filterDHCPIPs(const AdapterRecords& nics, const TextForms& forms) {
  return Select(nics, forms, [&](const AdapterRecord& r) { return BoolTextIs(r.DHCPEnabled(), "TRUE", forms); });
}

std::optional<std::string> firstMAC(const std::string& macText, const TextForms& forms) {
  auto items = forms.parseList(macText);
  if (items.empty() || items.front().empty()) return std::nullopt;
  return items.front();
}

void printObj(const Record& obj, const std::vector<std::string>& names) {
  Logln("{");
  for (const auto& name : names) {
    auto it = obj.find(name);
    if (it != obj.end()) {
      Logf("    %s=%s\n", name, it->second);
    } else {
      Logf("Warning key:%s not present\n", name);
    }
  }
  Logln("}");
}

std::vector<std::string> filterIPv4Addresses(const std::vector<std::string>& addrs) {
  std::vector<std::string> out;
  for (const auto& a : addrs)
    if (HasIPv4Pattern(a)) out.push_back(a);
  return out;
}

GatewayConfig getGatewayConfig(const std::vector<std::string>& gateways, const std::vector<std::string>& costs) {
  GatewayConfig g;
  for (size_t i = 0; i < gateways.size(); ++i) {
    bool v4 = HasIPv4Pattern(gateways[i]);
    (v4 ? g.ipv4Gateways : g.ipv6Gateways).push_back(gateways[i]);
    if (i < costs.size()) (v4 ? g.ipv4Costs : g.ipv6Costs).push_back(costs[i]);
  }
  return g;
}

Result<StaticIpv6ConfigMap> getIPv6StaticConfig(const std::string& path) {
  Result<StaticIpv6ConfigMap> res;
  auto recs = ReadIpv6Dump(path);
  if (recs.err) {
    res.err = recs.err;
    return res;
  }
  for (auto& r : recs.value) {
    std::string idx = r.InterfaceIndex.value_or("");
    // Records without an index are dropped, and a later record with the same index replaces an
    // earlier one.
    if (!idx.empty()) res.value[idx] = std::move(r);
  }
  return res;
}

IPv4Config getIPV4Config(const std::vector<std::string>& ips, const std::vector<std::string>& subnets,
                         const ClusterIpSet& clusterIps) {
  IPv4Config first, linkLocal;
  for (size_t i = 0; i < ips.size(); ++i) {
    // Cluster addresses are dropped before the subnet check, so they never raise the
    // missing-subnet warning.
    if (clusterIps.count(ips[i])) continue;
    if (i >= subnets.size()) {
      Logf("Warning: no subnet for address %s, skipping it", ips[i]);
      continue;
    }
    // Both texts need exactly three dots; an IPv6 address, having none, is skipped here without a
    // warning.
    if (DotParts(ips[i]) != 4 || DotParts(subnets[i]) != 4) continue;
    IPv4Config& to = netaddr::ParseIPv4(ips[i]) && IsLinkLocalUnicast(ips[i]) ? linkLocal : first;
    to.ips.push_back(ips[i]);
    to.masks.push_back(subnets[i]);
  }
  first.ips.insert(first.ips.end(), linkLocal.ips.begin(), linkLocal.ips.end());
  first.masks.insert(first.masks.end(), linkLocal.masks.begin(), linkLocal.masks.end());
  return first;
}

std::vector<std::string> getIpv6ConfigForNic(const std::vector<std::string>& ips,
                                             const std::vector<std::string>& subnets,
                                             const ClusterIpSet& clusterIps) {
  std::vector<std::string> out;
  for (size_t i = 0; i < ips.size(); ++i) {
    // isIPv6 turns away IPv4 and IPv4-mapped texts, which leaves them to the IPv4 path.
    if (clusterIps.count(ips[i]) || !isIPv6(ips[i])) continue;
    if (i >= subnets.size()) {
      Logf("Warning: no prefix length for address %s, skipping it", ips[i]);
      continue;
    }
    // The prefix is appended as given: "2001:db8::5" with "64" gives "2001:db8::5/64".
    if (isIPv6Subnet(subnets[i])) out.push_back(ips[i] + "/" + subnets[i]);
  }
  return out;
}

bool isIPv6(const std::string& text) {
  // Checked first so that a plain IPv4 text is never counted as IPv6.
  if (netaddr::ParseIPv4(text)) return false;
  auto v6 = netaddr::ParseIPv6(text);
  return v6 && !IsIPv4Mapped(*v6);
}

bool isIPv6Subnet(const std::string& text) {
  std::string_view s = text;
  // One leading sign is allowed; a sign alone leaves nothing and is refused.
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  if (s.empty()) return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace tidewire
