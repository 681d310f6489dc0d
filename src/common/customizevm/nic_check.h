// The rules every program applies to the customised NICs it takes from the
// prep-config file before it changes anything. The reader enforces nothing,
// and these values end up in files sourced by shell scripts and in the
// arguments of child commands, so a value that is not what its field takes
// stops the run. Each check reports the first fault it meets; the programs
// word it in their own messages.
//
// Order of the checks, the same for every program:
//   - per NIC: the entry present, then Mac present and parsing as a MAC
//     address, then IpsInfo present (an empty list passes);
//   - per IP entry, in list order: the entry present; PrefixLength,
//     SourceIpAddress and TargetIpAddress present, in that order; then
//     TargetIpAddress an IP literal, Gateway (when given) an IP literal,
//     every item of DnsIps (when given) an IP literal, or empty where the
//     caller accepts empty items, SourceIpAddress free of control
//     characters, and PrefixLength within 0-32 for an IPv4 target, 0-128
//     for an IPv6 one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/customizevm/prepconf.h"
#include "common/netaddr/mac.h"
#include "mgmtserver/models/vm_customized_nics.h"

namespace customizevm {

struct NicFault {
  enum class Kind {
    kMissing,           // the section or a field is absent
    kNullEntry,         // a null entry of NicsInfo or IpsInfo
    kNotAMac,           // Mac does not parse; detail is the parser's text
    kNotAnAddress,      // not an IP address literal
    kControlCharacter,  // a text compared as it is holds a control character
    kPrefixOutOfRange,  // PrefixLength outside 0 to maxPrefix
  };
  Kind kind = Kind::kMissing;
  // The field's dotted position, as the model names it:
  // "customized_nics_info", "NicsInfo.0", "NicsInfo.0.IpsInfo.1.Gateway".
  std::string field;
  // The offending text as given; for a DNS item, that item alone.
  std::string value;
  // The DNS item's position in DnsIps; -1 for every other field.
  int item = -1;
  std::int32_t prefix = 0;
  std::int32_t maxPrefix = 0;
  std::string detail;
};

// The customised-NIC section: absent for a null document or one without
// "customized_nics_info". An absent NicsInfo list counts as an empty one.
std::optional<NicFault> CheckNicsSection(const std::optional<PrepConfig>& prepConf);

// One entry of NicsInfo, at position `where` ("NicsInfo.0"): present, with
// a Mac that parses, which goes to *mac when mac is given.
std::optional<NicFault> CheckNicMac(const std::optional<models::VMCustomizedNicInfo>& nic, const std::string& where,
                                    netaddr::HardwareAddr* mac = nullptr);

// Whether an empty item of DnsIps ("8.8.8.8,,8.8.4.4", "8.8.8.8,") passes.
// The one rule the programs apply differently:
//   - sablefix accepts it: its ifcfg rewrite writes each item to its own
//     DNSn key, an empty one as an empty value, and its nmcli path passes
//     the list as given (it builds doubled and trailing commas itself from
//     entries without DNS servers); a list joined by a form often ends in a
//     comma.
//   - the Windows tools refuse it: there an empty item makes the DNS method
//     fail after the addresses were set, a failure the run would pass over.
enum class EmptyDnsItems { kAccepted, kRefused };

// The IP entries of a NIC at position `where`.
std::optional<NicFault> CheckNicIPs(const models::VMCustomizedNicInfo& nic, const std::string& where,
                                    EmptyDnsItems emptyDnsItems);

}  // namespace customizevm
