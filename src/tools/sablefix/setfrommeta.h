// Set-from-meta: applies one NIC's customised IP configuration from the
// prep-config file to an ifcfg file or a NetworkManager keyfile, either by
// rewriting the ifcfg file (ifcfg_rewrite.h) or through the network-manager
// tool (nm_apply.h). This file chooses between them and runs the operation;
// the NIC is found by nic_lookup.h.
#pragma once

#include <string>

#include "tools/sablefix/confstore/store.h"
#include "tools/sablefix/console.h"
#include "tools/sablefix/editor.h"
#include "tools/sablefix/nic_lookup.h"

namespace sablefix {

// The ifcfg file: rewritten without the tool, left alone when it is an
// alias file, else applied through the tool.
StrategyResult setNicInfoFromMeta_LnfIc(confstore::Store& store, const SrcIpToIpInfo& srcIpToIpInfo,
                                        SrcIpToIsConfigured& srcIpToIsConfigured, const std::string& cfgFilePath);
// The keyfile: always through the tool.
StrategyResult setNicInfoFromMeta_LnfKf(const confstore::Store& store, const SrcIpToIpInfo& srcIpToIpInfo,
                                        SrcIpToIsConfigured& srcIpToIsConfigured, const std::string& confFilePath);
Outcome setFromMetaForLnf(EditorState& state);

}  // namespace sablefix
