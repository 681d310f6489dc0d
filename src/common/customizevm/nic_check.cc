/*
 * Implements the NIC checks as chains of early returns: each check walks its fields in a fixed
 * order and returns the first fault it builds, or nullopt when everything passes. Fault and
 * Address fill the NicFault record. CheckIP holds the rules for one IP entry, and CheckNicIPs runs
 * it over each entry of IpsInfo with a dotted position such as "NicsInfo.0.IpsInfo.1".
 */
#include "common/customizevm/nic_check.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "common/netaddr/ip.h"
#include "util/strformat.h"

namespace customizevm {

namespace {

using Kind = NicFault::Kind;

// Fields of NicFault not set here keep their defaults: item -1, prefix and maxPrefix 0, detail
// empty.
NicFault Fault(Kind kind, std::string field, std::string value = "") {
  NicFault f;
  f.kind = kind;
  f.field = std::move(field);
  f.value = std::move(value);
  return f;
}

// Returns nullopt when the whole text is an IP literal. Otherwise it returns a kNotAnAddress fault
// carrying the text; item is set only for a DNS list item.
std::optional<NicFault> Address(const std::string& field, const std::string& value, int item = -1) {
  if (netaddr::IsIPLiteral(value)) return std::nullopt;
  NicFault f = Fault(Kind::kNotAnAddress, field, value);
  f.item = item;
  return f;
}

// True for any byte below 0x20, or for DEL. The cast keeps bytes of 0x80 and above, which are
// negative where plain char is signed, from counting as control characters.
bool HasControl(const std::string& value) {
  return std::any_of(value.begin(), value.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

std::optional<NicFault> CheckIP(const std::optional<models::VMCustomizedIPInfo>& entry, const std::string& at,
                                EmptyDnsItems emptyDnsItems) {
  if (!entry) return Fault(Kind::kNullEntry, at);
  const models::VMCustomizedIPInfo& e = *entry;
  // Presence is checked before any value, so an entry missing a field never reaches the value
  // rules.
  if (!e.PrefixLength) return Fault(Kind::kMissing, at + ".PrefixLength");
  if (!e.SourceIPAddress) return Fault(Kind::kMissing, at + ".SourceIpAddress");
  if (!e.TargetIPAddress) return Fault(Kind::kMissing, at + ".TargetIpAddress");

  if (auto f = Address(at + ".TargetIpAddress", *e.TargetIPAddress)) return f;
  if (!e.Gateway.empty()) {
    if (auto f = Address(at + ".Gateway", e.Gateway)) return f;
  }
  if (!e.DNSIps.empty()) {
    // Every "," separates two items, blanks and empty items included: the
    // programs split the list the same way when they apply it.
    const std::vector<std::string> items = util::SplitOwned(e.DNSIps, ',');
    for (std::size_t d = 0; d < items.size(); ++d) {
      if (items[d].empty() && emptyDnsItems == EmptyDnsItems::kAccepted) continue;
      if (auto f = Address(at + ".DnsIps", items[d], static_cast<int>(d))) return f;
    }
  }
  // The source address is only compared, as text, with what the machine
  // holds; a control character in it has no place in an address.
  if (HasControl(*e.SourceIPAddress)) {
    return Fault(Kind::kControlCharacter, at + ".SourceIpAddress", *e.SourceIPAddress);
  }

  const std::int32_t maxPrefix = netaddr::ParseIPv4(*e.TargetIPAddress) ? 32 : 128;
  if (*e.PrefixLength < 0 || *e.PrefixLength > maxPrefix) {
    NicFault f = Fault(Kind::kPrefixOutOfRange, at + ".PrefixLength", std::to_string(*e.PrefixLength));
    f.prefix = *e.PrefixLength;
    f.maxPrefix = maxPrefix;
    return f;
  }
  return std::nullopt;
}

}  // namespace

std::optional<NicFault> CheckNicsSection(const std::optional<PrepConfig>& prepConf) {
  if (!prepConf || !prepConf->CustomizedNicsInfo) return Fault(Kind::kMissing, "customized_nics_info");
  return std::nullopt;
}

std::optional<NicFault> CheckNicMac(const std::optional<models::VMCustomizedNicInfo>& nic, const std::string& where,
                                    netaddr::HardwareAddr* mac) {
  if (!nic) return Fault(Kind::kNullEntry, where);
  if (!nic->Mac) return Fault(Kind::kMissing, where + ".Mac");
  auto parsed = netaddr::ParseMAC(*nic->Mac);
  if (!parsed.ok()) {
    NicFault f = Fault(Kind::kNotAMac, where + ".Mac", *nic->Mac);
    // detail carries the parser's error text unchanged.
    f.detail = *parsed.err;
    return f;
  }
  // *mac is written only on success, so after a fault the caller's value stays as it was.
  if (mac) *mac = std::move(parsed.value);
  return std::nullopt;
}

std::optional<NicFault> CheckNicIPs(const models::VMCustomizedNicInfo& nic, const std::string& where,
                                    EmptyDnsItems emptyDnsItems) {
  if (!nic.IpsInfo) return Fault(Kind::kMissing, where + ".IpsInfo");
  for (std::size_t i = 0; i < nic.IpsInfo->size(); ++i) {
    // Entries are checked in list order and the first fault ends the loop, so a fault in entry 0
    // hides any fault in later entries.
    if (auto f = CheckIP((*nic.IpsInfo)[i], where + ".IpsInfo." + std::to_string(i), emptyDnsItems)) return f;
  }
  return std::nullopt;
}

}  // namespace customizevm
