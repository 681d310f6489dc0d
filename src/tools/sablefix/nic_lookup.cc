#include "tools/sablefix/nic_lookup.h"

#include <algorithm>

#include "common/netaddr/ip.h"
#include "tools/sablefix/confstore/text.h"
#include "util/strformat.h"

namespace sablefix {

Outcome improperMeta(const std::string& metaFile, const std::string& why) {
  return {ExitLnfImproperMetaContent, "Improper content in the prep conf file:[" + metaFile + "]: " + why};
}

namespace {
using netaddr::IsIPLiteral;
using netaddr::ParseMAC;
}  // namespace

Outcome parseMetaFile(const std::string& metaFile, std::optional<customizevm::PrepConfig>& meta) {
  auto res = customizevm::GetPrepConfFromFile(metaFile);
  if (res.ec) {
    return {ExitLnfImproperMetaContent,
            "Could not properly read the prep conf file:[" + metaFile + "]. Got error:[" + res.ec->Error() + "]"};
  }
  logv("Content of meta file:[" + metaFile + "] ----v");
  logv(models::ToJSON(res.prepConf, 2));
  logv("Content of meta file ----^");
  meta = std::move(res.prepConf);
  return {};
}

Outcome getNicInfoFromMeta(const std::optional<customizevm::PrepConfig>& meta, const netaddr::HardwareAddr& mac,
                           const std::string& metaFile, const models::VMCustomizedNicInfo*& found, int* index) {
  found = nullptr;
  if (!meta || !meta->CustomizedNicsInfo) return improperMeta(metaFile, "customized_nics_info is missing");
  const auto& nics = meta->CustomizedNicsInfo->NicsInfo;
  if (!nics) return {};
  for (size_t i = 0; i < nics->size(); ++i) {
    const auto& nic = (*nics)[i];
    std::string where = "NicsInfo." + std::to_string(i);
    if (!nic) return improperMeta(metaFile, where + " is null");
    if (!nic->Mac) return improperMeta(metaFile, where + ".Mac is missing");
    auto parsed = ParseMAC(*nic->Mac);
    if (!parsed.ok()) {
      return {ExitLnfImproperMetaContent, "Invalid MAC address: [" + *nic->Mac + "] found in the meta file:[" +
                                              metaFile + "]. Got error:[" + *parsed.err + "]"};
    }
    if (parsed.value == mac) {
      if (index) *index = static_cast<int>(i);
      found = &*nic;
      return {};
    }
  }
  return {};
}

util::Error checkNicInfo(const models::VMCustomizedNicInfo& nic, const std::string& where) {
  if (!nic.IpsInfo || nic.IpsInfo->empty()) return where + ".IpsInfo has no entries";
  auto notIp = [](const std::string& at, const std::string& value) {
    return at + ":[" + confstore::text::EscapeControl(value) + "] is not an IP address";
  };
  // The address test reads a text only up to a NUL, and a control
  // character has no place in an address: the whole value must pass.
  auto hasControl = [](const std::string& value) {
    return std::any_of(value.begin(), value.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
  };
  auto isIp = [&](const std::string& value) { return !hasControl(value) && IsIPLiteral(value); };
  for (size_t j = 0; j < nic.IpsInfo->size(); ++j) {
    const auto& e = (*nic.IpsInfo)[j];
    std::string at = where + ".IpsInfo." + std::to_string(j);
    if (!e) return at + " is null";
    if (!e->SourceIPAddress) return at + ".SourceIpAddress is missing";
    if (!e->TargetIPAddress) return at + ".TargetIpAddress is missing";
    if (!e->PrefixLength) return at + ".PrefixLength is missing";
    // These texts end up in a file sourced by shell scripts or in the
    // tool's arguments: only address literals pass.
    if (!isIp(*e->TargetIPAddress)) return notIp(at + ".TargetIpAddress", *e->TargetIPAddress);
    if (!e->Gateway.empty() && !isIp(e->Gateway)) return notIp(at + ".Gateway", e->Gateway);
    for (const auto& dns : util::SplitOwned(e->DNSIps, ',')) {
      if (!dns.empty() && !isIp(dns)) return notIp(at + ".DnsIps", dns);
    }
    // The source address is only looked up in the network files, as text.
    if (hasControl(*e->SourceIPAddress)) return notIp(at + ".SourceIpAddress", *e->SourceIPAddress);
    const int maxPrefix = e->TargetIPAddress->find(':') == std::string::npos ? 32 : 128;
    if (*e->PrefixLength < 0 || *e->PrefixLength > maxPrefix) {
      return at + ".PrefixLength:[" + std::to_string(*e->PrefixLength) + "] is not within 0-" +
             std::to_string(maxPrefix);
    }
  }
  return std::nullopt;
}

void SrcIpToIpInfo::Put(const std::string& srcIp, const models::VMCustomizedIPInfo& info) {
  for (auto& [ip, entry] : entries_) {
    if (ip == srcIp) {
      entry = info;
      return;
    }
  }
  entries_.emplace_back(srcIp, info);
}

const models::VMCustomizedIPInfo* SrcIpToIpInfo::Find(const std::string& srcIp) const {
  for (const auto& [ip, entry] : entries_) {
    if (ip == srcIp) return &entry;
  }
  return nullptr;
}

void getIpInfoFinders(const models::VMCustomizedNicInfo& nic, SrcIpToIpInfo& srcIpToIpInfo,
                      SrcIpToIsConfigured& srcIpToIsConfigured) {
  if (!nic.IpsInfo) return;
  for (const auto& e : *nic.IpsInfo) {
    if (!e || !e->SourceIPAddress) continue;  // refused earlier by checkNicInfo
    srcIpToIpInfo.Put(*e->SourceIPAddress, *e);
    srcIpToIsConfigured[*e->SourceIPAddress] = false;
  }
}

}  // namespace sablefix
