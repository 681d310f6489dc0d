/*
 * Applies the metadata's addresses for one NIC to the NetworkManager connection behind a network
 * file. setNicInfoFromMeta_Lnf flattens the source-address map into address, gateway and DNS
 * values. It then has confirmSrcIPsPresentInConfFile check that each source address occurs in the
 * file, and passes the values to setNicInfoFromMeta_LnfNmcli, which sends them through one Nmcli
 * driver. The map of configured addresses is written only after every step succeeded.
 */
#include "tools/sablefix/nm_apply.h"

#include <utility>

#include "common/customizevm/prepconf.h"
#include "platform/env.h"
#include "tools/sablefix/editor.h"
#include "tools/sablefix/netfile_keys.h"
#include "tools/sablefix/netpaths.h"
#include "tools/sablefix/nmcli.h"
#include "util/path.h"

namespace sablefix {

Outcome confirmSrcIPsPresentInConfFile(const confstore::Store& store, const std::vector<std::string>& metaIps,
                                       const std::string& confFilePath, const std::string& confType) {
  // kTypeLnfIfcfg selects the ifcfg DHCP test and the alias search; any other type is treated as a
  // keyfile and read alone.
  const bool ifcfg = confType == kTypeLnfIfcfg;
  if (ifcfg ? isDhcp_LnfIc(store) : isDhcp_LnfKf(store)) return {};
  std::vector<std::string> files;
  if (ifcfg) {
    // dir keeps its trailing slash, so "/etc/x/ifcfg-eth0" gives "/etc/x/" and "ifcfg-eth0"; a
    // path with no slash gives an empty dir. The escaped base matches literally, and the trailing
    // * takes every file whose name starts with it, the file itself included.
    size_t slash = confFilePath.rfind('/');
    std::string dir = slash == std::string::npos ? "" : confFilePath.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? confFilePath : confFilePath.substr(slash + 1);
    auto matched = matchingFilesInDirectory(dir, util::EscapePattern(base) + "*");
    if (matched.error) {
      return {ExitConfigFileAccessFailed,
              "Could not access the config file:[" + confFilePath + "] and its alias files."};
    }
    files = std::move(matched.paths);
  } else {
    files.push_back(confFilePath);
  }
  // The list in its own brackets, inside the line's.
  logb("Reading config files:[[" + Join(files, " ") + "]].");
  std::string all;
  for (const auto& file : files) {
    std::string data;
    // A true result from ReadFile is a failure, and any unreadable file fails the whole check
    // under the main path's name.
    if (platform::CurrentEnv().ReadFile(file, data))
      return {ExitConfigFileAccessFailed, "Could not access the config file:[" + confFilePath + "]"};
    // The newline before each file keeps the last line of one file from joining the first line of
    // the next.
    all += "\n";
    all += data;
  }
  // This is a plain substring search over the joined text. The first absent address is logged and
  // ends the check, and an empty list passes.
  for (const auto& ip : metaIps) {
    if (all.find(ip) != std::string::npos) continue;
    logb("Could not find a matching IP:[" + ip + "] from meta in the config file:[" + confFilePath + "].");
    return {ExitOutdatedSourceIPInfo, "Could not find a matching IP address(" + ip +
                                          ") from the meta in the config file:[" + confFilePath + "]"};
  }
  return {};
}

Outcome setNicInfoFromMeta_LnfNmcli(const std::string& confFilePath, const std::string& confType,
                                    const std::string& gateway, const std::string& dnsIps,
                                    const std::vector<std::string>& cidrIps) {
  logb("Setting custom IP using nmcli");
  // Each step returns a non-empty Outcome on failure and the chain stops there; changes already
  // sent stay in effect.
  Nmcli nm = NewNmCliFromPath(getNmConnFromPath(confFilePath, confType));
  if (Outcome o = nm.UpdateIpAddresses(cidrIps, gateway)) return o;
  if (Outcome o = nm.UpdateGateway(gateway)) return o;
  if (Outcome o = nm.UpdateDnsIps(dnsIps)) return o;
  if (Outcome o = nm.DisablePeerDns()) return o;
  return nm.SetStaticMode();
}

StrategyResult setNicInfoFromMeta_Lnf(const confstore::Store& store, const SrcIpToIpInfo& srcIpToIpInfo,
                                      SrcIpToIsConfigured& srcIpToIsConfigured, const std::string& confFilePath,
                                      const std::string& confType) {
  std::vector<std::string> srcIps, cidrIps;
  std::string gateway, dnsIps;
  for (const auto& [srcIp, info] : srcIpToIpInfo.entries()) {
    srcIps.push_back(srcIp);
    cidrIps.push_back(customizevm::GetCidrIp(info.TargetIPAddress.value_or(""), info.PrefixLength.value_or(0)));
    dnsIps = dnsIps.empty() ? info.DNSIps : dnsIps + "," + info.DNSIps;
    if (gateway.empty()) gateway = info.Gateway;
  }
  if (Outcome o = confirmSrcIPsPresentInConfFile(store, srcIps, confFilePath, confType)) return {o};
  if (Outcome o = setNicInfoFromMeta_LnfNmcli(confFilePath, confType, gateway, dnsIps, cidrIps)) return {o};
  // Reached only when the check and all five changes succeeded; a failure leaves every entry
  // untouched.
  for (const auto& srcIp : srcIps) srcIpToIsConfigured[srcIp] = true;
  logb("Completed setting nic info from meta to LNF conf file");
  return {};
}

}  // namespace sablefix
