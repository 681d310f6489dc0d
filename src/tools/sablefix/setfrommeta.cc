/*
 * Applies one NIC's IP configuration from a prep-config meta file to an ifcfg file or a keyfile.
 * setFromMetaForLnf reads the OS id from the arguments, parses the meta file, reads the network
 * file's MAC address, and finds and checks the NIC entry with that MAC. It then builds the
 * source-IP tables and hands them to the strategy for the file type, and the store is written back
 * only when the strategy asks. EditorState's entry points refuse bad option combinations and
 * dispatch on the config type.
 */
#include "tools/sablefix/setfrommeta.h"

#include <optional>

#include "common/customizevm/prepconf.h"
#include "common/netaddr/mac.h"
#include "tools/sablefix/console_forms.h"
#include "tools/sablefix/ifcfg_rewrite.h"
#include "tools/sablefix/netfile_keys.h"
#include "tools/sablefix/netpaths.h"
#include "tools/sablefix/nm_apply.h"
#include "tools/sablefix/nmcli.h"
#include "util/path.h"

namespace sablefix {

StrategyResult setNicInfoFromMeta_LnfIc(confstore::Store& store, const SrcIpToIpInfo& srcIpToIpInfo,
                                        SrcIpToIsConfigured& srcIpToIsConfigured, const std::string& cfgFilePath) {
  // The tool check comes before the alias check, so without the tool the file is rewritten through
  // the fallback even when its name holds a colon.
  if (!IsNmcliAvailable()) return setNicInfoFromMeta_LnfIcFallback(store, srcIpToIpInfo, srcIpToIsConfigured);
  // Only the file's own name tells an alias file: a ":" in a directory
  // name says nothing about it.
  if (util::BaseName(cfgFilePath).find(':') != std::string::npos) {
    logb("Exiting without processing the alias interface file:[" + cfgFilePath + "]");
    // An empty result is neither a failure nor a request to write.
    return {};
  }
  return setNicInfoFromMeta_Lnf(store, srcIpToIpInfo, srcIpToIsConfigured, cfgFilePath, kTypeLnfIfcfg);
}

StrategyResult setNicInfoFromMeta_LnfKf(const confstore::Store& store, const SrcIpToIpInfo& srcIpToIpInfo,
                                        SrcIpToIsConfigured& srcIpToIsConfigured, const std::string& confFilePath) {
  return setNicInfoFromMeta_Lnf(store, srcIpToIpInfo, srcIpToIsConfigured, confFilePath, kTypeLnfKeyfile);
}

Outcome setFromMetaForLnf(EditorState& state) {
  const EditorOptions& o = state.opts();
  // The list in its own brackets, inside the line's.
  logb("Reading LNF:[" + o.inFile + "], with content from meta:[" + o.setFromMeta + "] and args[" +
       QuoteList(state.args()) + "], and setting to LNF:[" + o.outFile + "]");
  std::string osId;
  // Each step reports through an Outcome that tests true on failure, and the first failure is
  // returned unchanged.
  if (Outcome failed = getOsIdFromArgs(state.args(), osId)) return failed;
  logv("OS_ID:[" + osId + "]");

  std::optional<customizevm::PrepConfig> meta;
  if (Outcome failed = parseMetaFile(o.setFromMeta, meta)) return failed;
  const bool ifcfg = state.configType() == kTypeLnfIfcfg;
  confstore::Store& store = state.store();
  HardwareAddr mac;
  if (Outcome failed = ifcfg ? getMacFromConfigFile_LnfIc(store, o.inFile, mac)
                             : getMacFromConfigFile_LnfKf(store, o.inFile, mac))
    return failed;

  int index = 0;
  const models::VMCustomizedNicInfo* nic = nullptr;
  // Success with nic still null means no entry had this MAC. index is the matching entry's
  // position, and it names the entry in check messages such as NicsInfo.3.IpsInfo.1 is null.
  if (Outcome failed = getNicInfoFromMeta(meta, mac, o.setFromMeta, nic, &index)) return failed;
  logb(std::string("Found NicInfo:[") + (nic ? "true" : "false") + "]");
  logv("nic_info:[" + (nic ? FormatNicInfo(*nic) : std::string("<nil>")) + "]");
  if (nic == nullptr) {
    return {ExitLnfFailedToUpdate, "Could not find matching MAC address[" + netaddr::MacString(mac) +
                                       "], avoiding any modification to '" + o.inFile + "'"};
  }
  if (auto why = checkNicInfo(*nic, "NicsInfo." + std::to_string(index))) return improperMeta(o.setFromMeta, *why);

  SrcIpToIpInfo srcIpToIpInfo;
  SrcIpToIsConfigured srcIpToIsConfigured;
  getIpInfoFinders(*nic, srcIpToIpInfo, srcIpToIsConfigured);

  StrategyResult applied = ifcfg ? setNicInfoFromMeta_LnfIc(store, srcIpToIpInfo, srcIpToIsConfigured, o.inFile)
                                 : setNicInfoFromMeta_LnfKf(store, srcIpToIpInfo, srcIpToIsConfigured, o.inFile);
  if (applied.failed) return applied.failed;
  if (applied.doWrite) return state.updateConfigFile();
  return {};
}

// ---- The editor's entry points

Outcome EditorState::validateLnfOps() {
  // setFromMeta cannot be combined with a get or a set parameter, for either file type.
  if (!opts_.setFromMeta.empty() && (!opts_.getParam.empty() || !opts_.setParam.empty())) {
    return {ExitLnfOpsNotSupported,
            "For type=" + configType_ + ", get/set operations along with setMetaFrom is not supported."};
  }
  // The keyfile location and extension are checked only when the operation is set-from-meta.
  if (configType_ == kTypeLnfKeyfile && op_ == vOpSetFromMeta) return validateKfReqs(opts_.inFile, keyfileDir_);
  return {};
}

Outcome EditorState::doSetFromMeta() {
  logb("Performing setFromMeta operation");
  if (opts_.configType == kTypeLnfIfcfg || opts_.configType == kTypeLnfKeyfile) return setFromMetaForLnf(*this);
  return {ExitUnspportedMeta, "Unsupported meta file type:[" + opts_.configType + "] provided"};
}

}  // namespace sablefix
