// The ifcfg rewrite on a guest without the network-manager tool: each
// numbered address entry holding a source address of the chosen NIC takes
// its target, the NIC's other addresses are added after the last entry
// found, and the gateway, DNS servers, peer DNS and boot protocol follow.
#pragma once

#include <string>
#include <utility>

#include "mgmtserver/models/vm_customized_nics.h"
#include "tools/sablefix/confstore/store.h"
#include "tools/sablefix/console.h"
#include "tools/sablefix/nic_lookup.h"

namespace sablefix {

// ifcfg address indexes: -1 is the unnumbered IPADDR/PREFIX pair.
inline constexpr int LnfIcIpIndexStart = -1;
inline constexpr int LnfIcIpIndexMax = 255;
inline constexpr int LnfIcIpNmStartIndex = 2;
inline constexpr int LnfIcIpIndexMaxGap = 1;
inline constexpr int LnfIcIpIndexSplMaxGap = 3;
// Number of the next DNSk key written; grows for the whole run.
extern int LnfIcCurrentDnsIndex;

std::pair<std::string, std::string> getKeywords_LnfIc(int lnfIpIndex);
std::string getDnsKeyword_LnfIc();
bool isAllowedGapOfIpIndex_LnfIc(int i, int gap);
// Writes one IP entry at addAtIndex (then one further); fails with 34 past 255.
Outcome addIpInfo_LnfIc(confstore::Store& store, const models::VMCustomizedIPInfo& ipInfo, int& addAtIndex,
                        bool& addUniqueFields);
// Rewrites the store's ifcfg content; fails with 34 or 36. On success the
// store is always to be written back.
StrategyResult setNicInfoFromMeta_LnfIcFallback(confstore::Store& store, const SrcIpToIpInfo& srcIpToIpInfo,
                                                SrcIpToIsConfigured& srcIpToIsConfigured);

}  // namespace sablefix
