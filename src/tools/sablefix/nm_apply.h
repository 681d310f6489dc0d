// The network-manager path, taken by every keyfile and by an ifcfg file on a
// guest with the tool: once every source address of the chosen NIC is found
// in the network file (unless it uses DHCP), the NIC's addresses, gateway
// and DNS servers go onto the connection behind the file through nmcli. The
// file itself is not written.
#pragma once

#include <string>
#include <vector>

#include "tools/sablefix/confstore/store.h"
#include "tools/sablefix/console.h"
#include "tools/sablefix/nic_lookup.h"

namespace sablefix {

// Fails with 36 or 37 unless every metaIp occurs in the network file (for
// ifcfg also in its alias and sibling files); skipped for DHCP files.
Outcome confirmSrcIPsPresentInConfFile(const confstore::Store& store, const std::vector<std::string>& metaIps,
                                       const std::string& confFilePath, const std::string& confType);
// The five connection changes in order; fails with the first failure's status (51 to 58).
Outcome setNicInfoFromMeta_LnfNmcli(const std::string& confFilePath, const std::string& confType,
                                    const std::string& gateway, const std::string& dnsIps,
                                    const std::vector<std::string>& cidrIps);
// The check, then the changes; the store is never to be written back.
StrategyResult setNicInfoFromMeta_Lnf(const confstore::Store& store, const SrcIpToIpInfo& srcIpToIpInfo,
                                      SrcIpToIsConfigured& srcIpToIsConfigured, const std::string& confFilePath,
                                      const std::string& confType);

}  // namespace sablefix
