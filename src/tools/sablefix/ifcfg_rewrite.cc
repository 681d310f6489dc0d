/*
 * Rewrites an ifcfg store from a NIC's address entries. The fallback scans the numbered IPADDR
 * keys from the unnumbered one upward and hands each found address's entry to addIpInfo_LnfIc at
 * that same index. It stops after a run of missing indexes, as isAllowedGapOfIpIndex_LnfIc
 * decides, then appends the unmatched entries after the last match. addIpInfo_LnfIc writes GATEWAY
 * and PEERDNS only on its first call in a rewrite and takes DNS key numbers from the process-wide
 * LnfIcCurrentDnsIndex.
 */
#include "tools/sablefix/ifcfg_rewrite.h"

#include <cstdint>
#include <optional>

#include "tools/sablefix/netfile_keys.h"
#include "util/strformat.h"

namespace sablefix {

// Starts at 1 and only grows here, so a second rewrite in one process continues after the first
// one's DNS keys unless the counter is reset.
int LnfIcCurrentDnsIndex = 1;

namespace {

using confstore::Store;
using confstore::Value;

// "%v" of a stored value; an absent one reads "<nil>".
std::string ValueText(const std::optional<Value>& v) { return v ? confstore::FormatValue(*v) : "<nil>"; }

// Sets an ifcfg key. Such a key is a single part (no dot), which the store
// never refuses, so there is no failure to pass on.
void SetIfcfgKey(Store& store, const std::string& key, Value value) { (void)store.Set(key, std::move(value)); }

}  // namespace

// For example, 3 gives IPADDR3 and PREFIX3.
std::pair<std::string, std::string> getKeywords_LnfIc(int lnfIpIndex) {
  if (lnfIpIndex == -1) return {"IPADDR", "PREFIX"};
  std::string n = std::to_string(lnfIpIndex);
  return {"IPADDR" + n, "PREFIX" + n};
}

// Post-increment: the first call gives DNS1 and the next gives DNS2.
std::string getDnsKeyword_LnfIc() { return "DNS" + std::to_string(LnfIcCurrentDnsIndex++); }

bool isAllowedGapOfIpIndex_LnfIc(int i, int gap) {
  // A gap of three always stops the scan; a gap of two stops it from index 2 on, so (1,2) passes
  // and (2,2) stops.
  if (gap >= LnfIcIpIndexSplMaxGap) return false;
  if (gap > LnfIcIpIndexMaxGap && i >= LnfIcIpNmStartIndex) return false;
  return true;
}

Outcome addIpInfo_LnfIc(Store& store, const models::VMCustomizedIPInfo& ipInfo, int& addAtIndex,
                        bool& addUniqueFields) {
  // Index 255 is the last one accepted; 256 fails.
  if (addAtIndex >= LnfIcIpIndexMax + 1)
    return {ExitLnfIndexOverFlow, "Index:[" + std::to_string(addAtIndex) + "] is more than the allowed"};
  auto [ipKey, prefixKey] = getKeywords_LnfIc(addAtIndex);
  auto reset = [&](const std::string& key, const std::string& to) {
    // Only logs the value the key holds now, so each call must come before its Set.
    logv("Resetting " + key + ":[" + ValueText(store.Get(key)) + "]to[" + to + "]");
  };
  if (addUniqueFields) {
    reset("GATEWAY", ipInfo.Gateway);
    SetIfcfgKey(store, "GATEWAY", ipInfo.Gateway);
    reset("PEERDNS", "no");
    SetIfcfgKey(store, "PEERDNS", "no");
    // Cleared so later entries leave GATEWAY and PEERDNS as the first entry wrote them, even an
    // empty gateway.
    addUniqueFields = false;
  }
  const std::string target = ipInfo.TargetIPAddress.value_or("");
  reset(ipKey, target);
  SetIfcfgKey(store, ipKey, target);
  // A missing target becomes an empty string and a missing prefix becomes 0; the prefix is stored
  // as an integer.
  const std::int32_t prefix = ipInfo.PrefixLength.value_or(0);
  reset(prefixKey, std::to_string(prefix));
  SetIfcfgKey(store, prefixKey, prefix);
  for (const auto& dns : util::SplitOwned(ipInfo.DNSIps, ',')) {
    std::string key = getDnsKeyword_LnfIc();
    reset(key, dns);
    SetIfcfgKey(store, key, dns);
  }
  ++addAtIndex;
  return {};
}

StrategyResult setNicInfoFromMeta_LnfIcFallback(Store& store, const SrcIpToIpInfo& srcIpToIpInfo,
                                                SrcIpToIsConfigured& srcIpToIsConfigured) {
  int missingIndexgap = 0;
  int addAtIndex = -1;
  bool addUniqueFields = true;
  for (int i = LnfIcIpIndexStart; i < LnfIcIpIndexMax; ++i) {
    auto [ipKey, prefixKey] = getKeywords_LnfIc(i);
    if (store.InConfig(ipKey)) {
      std::string val = KeyText(store, ipKey);
      logb("Replacing LNF-IP:[" + val + "] at index:[" + std::to_string(i) + "]");
      // Writing at i keeps the matched address in its own slot, and addAtIndex then ends one past
      // the last match.
      addAtIndex = i;
      const models::VMCustomizedIPInfo* info = srcIpToIpInfo.Find(val);
      if (info == nullptr) {
        // Whatever the boot protocol: rewriting would either drop this
        // address or leave it beside the new ones, active once BOOTPROTO
        // becomes none. The prep-config does not describe this file.
        logb("Could not find a matching LNF-IP:[" + val + "] in meta.");
        return {{ExitOutdatedSourceIPInfo,
                 "Could not find a matching source IP address(" + val + ") in the meta file."}};
      }
      if (Outcome o = addIpInfo_LnfIc(store, *info, addAtIndex, addUniqueFields)) return {o};
      srcIpToIsConfigured[val] = true;
      // After a match the gap restarts at 1, not 0, and the next missing index is checked with
      // that value before it grows.
      missingIndexgap = 1;
    } else {
      if (!isAllowedGapOfIpIndex_LnfIc(i, missingIndexgap)) {
        logb("No more LNF-IP after index:[" + std::to_string(i) + "] and missingIndexgap:[" +
             std::to_string(missingIndexgap) + "], exiting the IP matching in the LNF.");
        break;
      }
      ++missingIndexgap;
      logv("No LNF-IP for index:[" + std::to_string(i) + "], missingIndexgap:[" + std::to_string(missingIndexgap) +
           "]");
    }
  }
  for (const auto& [srcIp, info] : srcIpToIpInfo.entries()) {
    if (srcIpToIsConfigured[srcIp]) continue;
    logb("Adding unmatched meta-srcIP:[" + srcIp + "] to LNF at index:[" + std::to_string(addAtIndex) +
         "] with addUniqueFields:[" + (addUniqueFields ? "true" : "false") + "]");
    if (Outcome o = addIpInfo_LnfIc(store, info, addAtIndex, addUniqueFields)) return {o};
  }
  logb("Resetting BOOTPROTO:[" + ValueText(store.Get("BOOTPROTO")) + "]to[none]");
  SetIfcfgKey(store, "BOOTPROTO", "none");
  logb("Completed setting nic info from meta to LNF ifcfg");
  return {{}, true};
}

}  // namespace sablefix
