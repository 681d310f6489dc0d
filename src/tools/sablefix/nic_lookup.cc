/*
 * Finds and checks the NIC that set-from-meta applies from a prep-config record. parseMetaFile
 * reads and logs the record. getNicInfoFromMeta checks the NIC section and returns the first NIC
 * whose parsed MAC equals the network file's. checkNicInfo validates that NIC's IP entries, and
 * getIpInfoFinders indexes them by source address. What turns customizevm faults into this
 * program's wording, and every failure carries ExitLnfImproperMetaContent.
 */
#include "tools/sablefix/nic_lookup.h"

#include "common/customizevm/nic_check.h"
#include "util/strformat.h"

namespace sablefix {

namespace {

using customizevm::NicFault;

// A fault as this program words it after "Improper content ...: ".
std::string What(const NicFault& f) {
  // The value is escaped, so a control character shows as text such as \n instead of breaking the
  // message.
  const std::string shown = ":[" + util::EscapeControl(f.value) + "]";
  switch (f.kind) {
    case NicFault::Kind::kMissing: return f.field + " is missing";
    case NicFault::Kind::kNullEntry: return f.field + " is null";
    case NicFault::Kind::kNotAMac: return f.field + shown + " is not a MAC address";
    case NicFault::Kind::kNotAnAddress:
    // A control character is worded the same as a value that is not an address.
    case NicFault::Kind::kControlCharacter: return f.field + shown + " is not an IP address";
    case NicFault::Kind::kPrefixOutOfRange:
      // maxPrefix comes with the fault, so the text reads 0-32 or 0-128 depending on the address
      // family.
      return f.field + shown + " is not within 0-" + std::to_string(f.maxPrefix);
  }
  // Reached only for a kind outside the listed cases, and then only the field is named.
  return f.field;
}

}  // namespace

Outcome improperMeta(const std::string& metaFile, const std::string& why) {
  return {ExitLnfImproperMetaContent, "Improper content in the prep conf file:[" + metaFile + "]: " + why};
}

Outcome parseMetaFile(const std::string& metaFile, std::optional<customizevm::PrepConfig>& meta) {
  auto res = customizevm::GetPrepConfFromFile(metaFile);
  // On a read failure the error text is passed on and meta is left untouched.
  if (res.ec) {
    return {ExitLnfImproperMetaContent,
            "Could not properly read the prep conf file:[" + metaFile + "]. Got error:[" + res.ec->Error() + "]"};
  }
  logv("Content of meta file:[" + metaFile + "] ----v");
  logv(models::ToJSON(res.prepConf, 2));
  logv("Content of meta file ----^");
  // meta is set only after the record has been logged.
  meta = std::move(res.prepConf);
  return {};
}

Outcome getNicInfoFromMeta(const std::optional<customizevm::PrepConfig>& meta, const netaddr::HardwareAddr& mac,
                           const std::string& metaFile, const models::VMCustomizedNicInfo*& found, int* index) {
  // Cleared first, so found stays null on every path that makes no match, failures included.
  found = nullptr;
  // A null meta or a missing section fails here, before any NIC is looked at.
  if (auto fault = customizevm::CheckNicsSection(meta)) return improperMeta(metaFile, What(*fault));
  const auto& nics = meta->CustomizedNicsInfo->NicsInfo;
  // An absent NIC list is not an error: the call succeeds with found null.
  if (!nics) return {};
  for (size_t i = 0; i < nics->size(); ++i) {
    netaddr::HardwareAddr nicMac;
    // Each NIC up to the match is checked, and its first fault ends the scan. NICs after the match
    // are never examined.
    if (auto fault = customizevm::CheckNicMac((*nics)[i], "NicsInfo." + std::to_string(i), &nicMac)) {
      // A missing MAC or a null entry gets the general improper-content wording. Only an
      // unparsable MAC gets its own message, which includes the parser's detail.
      if (fault->kind != NicFault::Kind::kNotAMac) return improperMeta(metaFile, What(*fault));
      return {ExitLnfImproperMetaContent, "Invalid MAC address: [" + fault->value + "] found in the meta file:[" +
                                              metaFile + "]. Got error:[" + fault->detail + "]"};
    }
    // Compared as parsed addresses, so "52-54-00-00-00-02" equals "52:54:00:00:00:02".
    if (nicMac == mac) {
      // index is optional and is written only on a match.
      if (index) *index = static_cast<int>(i);
      // found points into meta, so it stays valid only as long as meta lives unchanged.
      found = &*(*nics)[i];
      return {};
    }
  }
  return {};
}

util::Error checkNicInfo(const models::VMCustomizedNicInfo& nic, const std::string& where) {
  // Only this NIC is applied: without an entry there is nothing to apply.
  if (!nic.IpsInfo || nic.IpsInfo->empty()) return where + ".IpsInfo has no entries";
  if (auto fault = customizevm::CheckNicIPs(nic, where, customizevm::EmptyDnsItems::kAccepted)) return What(*fault);
  return std::nullopt;
}

// A linear scan over entries_, so each Put costs one comparison per distinct source stored so far.
void SrcIpToIpInfo::Put(const std::string& srcIp, const models::VMCustomizedIPInfo& info) {
  for (auto& [ip, entry] : entries_) {
    if (ip == srcIp) {
      entry = info;
      return;
    }
  }
  entries_.emplace_back(srcIp, info);
}

// The pointer refers into entries_, so a later Put that appends can invalidate it.
const models::VMCustomizedIPInfo* SrcIpToIpInfo::Find(const std::string& srcIp) const {
  for (const auto& [ip, entry] : entries_) {
    if (ip == srcIp) return &entry;
  }
  return nullptr;
}

void getIpInfoFinders(const models::VMCustomizedNicInfo& nic, SrcIpToIpInfo& srcIpToIpInfo,
                      SrcIpToIsConfigured& srcIpToIsConfigured) {
  // A NIC with no IP list leaves both tables untouched.
  if (!nic.IpsInfo) return;
  for (const auto& e : *nic.IpsInfo) {
    if (!e || !e->SourceIPAddress) continue;  // refused earlier by checkNicInfo
    srcIpToIpInfo.Put(*e->SourceIPAddress, *e);
    // Every listed source starts at false in the configured map.
    srcIpToIsConfigured[*e->SourceIPAddress] = false;
  }
}

}  // namespace sablefix
