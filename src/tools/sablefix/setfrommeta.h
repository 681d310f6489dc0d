// Set-from-meta: applies one NIC's customised IP configuration from the
// prep-config file to an ifcfg file or a NetworkManager keyfile, either by
// rewriting the ifcfg file or through the network-manager tool.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/customizevm/prepconf.h"
#include "common/netaddr/mac.h"
#include "mgmtserver/models/vm_customized_nics.h"
#include "tools/sablefix/confstore/store.h"
#include "tools/sablefix/editor.h"
#include "util/error.h"

namespace sablefix {

// Keyfile requirements (the directory is kKeyfileDir of editor.h).
inline constexpr const char* kKeyfileExt = ".nmconnection";

// ifcfg address indexes: -1 is the unnumbered IPADDR/PREFIX pair.
inline constexpr int LnfIcIpIndexStart = -1;
inline constexpr int LnfIcIpIndexMax = 255;
inline constexpr int LnfIcIpNmStartIndex = 2;
inline constexpr int LnfIcIpIndexMaxGap = 1;
inline constexpr int LnfIcIpIndexSplMaxGap = 3;
// Number of the next DNSk key written; grows for the whole run.
extern int LnfIcCurrentDnsIndex;

// ---- MAC addresses

using HardwareAddr = netaddr::HardwareAddr;

// ---- Paths and patterns

// `path` made absolute against the working directory, then cleaned; nullopt
// when the working directory cannot be found.
std::optional<std::string> AbsPath(std::string_view path);

// Why keyFilePath fails the keyfile requirements (the message status 50
// prints), or no error when it passes. dir is the keyfile directory.
util::Error checkKfReqs(const std::string& keyFilePath, const std::string& dir);
// Fails with status 50 when checkKfReqs does.
Outcome validateKfReqs(const std::string& keyFilePath, const std::string& dir);

struct MatchedFiles {
  std::vector<std::string> paths;
  util::Error error;
};
// Every non-directory under dir (depth first, entries in lexical order)
// whose base name matches the shell-style pattern.
MatchedFiles matchingFilesInDirectory(const std::string& dir, const std::string& pattern);

// The connection name behind a network file: the base name without a
// leading "ifcfg-" (lnf_ifcfg) or a trailing ".nmconnection" (lnf_keyfile).
std::string getNmConnFromPath(const std::string& path, const std::string& confType);

// ---- Console forms

// A double-quoted form with every non-ASCII character escaped (\u00e9).
std::string QuoteASCII(std::string_view text);
// "[" the quoted texts joined by blanks "]".
std::string QuoteList(const std::vector<std::string>& items);
// The record with its field names, optional values dereferenced, absent
// ones as "<nil>".
std::string FormatNicInfo(const models::VMCustomizedNicInfo& nic);

// ---- Tables handed to the strategies

// Source address to its IP entry, in the order of the NIC's IP list; a
// later entry for the same source replaces the earlier one in its place.
class SrcIpToIpInfo {
 public:
  void Put(const std::string& srcIp, const models::VMCustomizedIPInfo& info);
  const models::VMCustomizedIPInfo* Find(const std::string& srcIp) const;
  const std::vector<std::pair<std::string, models::VMCustomizedIPInfo>>& entries() const { return entries_; }

 private:
  std::vector<std::pair<std::string, models::VMCustomizedIPInfo>> entries_;
};
using SrcIpToIsConfigured = std::map<std::string, bool>;

// ---- Readers of the network file's keys

// The file's MAC address into mac; fails with status 31 when it does not
// parse, inPath naming the file in the message.
Outcome getMacFromConfigFile_LnfIc(const confstore::Store& store, const std::string& inPath, HardwareAddr& mac);
Outcome getMacFromConfigFile_LnfKf(const confstore::Store& store, const std::string& inPath, HardwareAddr& mac);
bool isStatic_LnfIc(const confstore::Store& store);
bool isDhcp_LnfIc(const confstore::Store& store);
bool isDhcp_LnfKf(const confstore::Store& store);

// ---- Prep-config

// Reads the file into meta; fails with status 31 when it cannot be read or
// decoded. Echoes the record at level 5.
// The record is absent for a document that is null.
Outcome parseMetaFile(const std::string& metaFile, std::optional<customizevm::PrepConfig>& meta);
// The first NIC whose MAC address equals mac into found, or nullptr; its
// position in the list goes to *index. Fails with status 31 on a missing
// section, a null NIC entry, or a NIC before the match whose MAC address is
// missing or does not parse.
Outcome getNicInfoFromMeta(const std::optional<customizevm::PrepConfig>& meta, const HardwareAddr& mac,
                           const std::string& metaFile, const models::VMCustomizedNicInfo*& found,
                           int* index = nullptr);
// Why the chosen NIC cannot be applied (no IP entries, a null entry, a
// missing source, target or prefix, a target, gateway or DNS server that is
// no IP literal), or no error. `where` names the NIC ("NicsInfo.1") in the text.
util::Error checkNicInfo(const models::VMCustomizedNicInfo& nic, const std::string& where);
void getIpInfoFinders(const models::VMCustomizedNicInfo& nic, SrcIpToIpInfo& srcIpToIpInfo,
                      SrcIpToIsConfigured& srcIpToIsConfigured);

// ---- ifcfg rewrite without the tool

std::pair<std::string, std::string> getKeywords_LnfIc(int lnfIpIndex);
std::string getDnsKeyword_LnfIc();
bool isAllowedGapOfIpIndex_LnfIc(int i, int gap);
// Writes one IP entry at addAtIndex (then one further); fails with 34 past 255.
Outcome addIpInfo_LnfIc(confstore::Store& store, const models::VMCustomizedIPInfo& ipInfo, int& addAtIndex,
                        bool& addUniqueFields);
// Rewrites the store's ifcfg content; fails with 34 or 36. Sets doWrite:
// the store is to be written back.
Outcome setNicInfoFromMeta_LnfIcFallback(confstore::Store& store, const SrcIpToIpInfo& srcIpToIpInfo,
                                         SrcIpToIsConfigured& srcIpToIsConfigured, bool& doWrite);

// ---- Through the network-manager tool

// Fails with 36 or 37 unless every metaIp occurs in the network file (for
// ifcfg also in its alias and sibling files); skipped for DHCP files.
Outcome confirmSrcIPsPresentInConfFile(const confstore::Store& store, const std::vector<std::string>& metaIps,
                                       const std::string& confFilePath, const std::string& confType);
// The five connection changes in order; fails with the first failure's status (51 to 58).
Outcome setNicInfoFromMeta_LnfNmcli(const std::string& confFilePath, const std::string& confType,
                                    const std::string& gateway, const std::string& dnsIps,
                                    const std::vector<std::string>& cidrIps);
// Clears doWrite: the network file is not written on this path.
Outcome setNicInfoFromMeta_Lnf(const confstore::Store& store, const SrcIpToIpInfo& srcIpToIpInfo,
                               SrcIpToIsConfigured& srcIpToIsConfigured, const std::string& confFilePath,
                               const std::string& confType, bool& doWrite);

// ---- Strategy choice and the operation

// doWrite says whether the store is to be written back.
Outcome setNicInfoFromMeta_LnfIc(confstore::Store& store, const SrcIpToIpInfo& srcIpToIpInfo,
                                 SrcIpToIsConfigured& srcIpToIsConfigured, const std::string& cfgFilePath,
                                 bool& doWrite);
Outcome setNicInfoFromMeta_LnfKf(const confstore::Store& store, const SrcIpToIpInfo& srcIpToIpInfo,
                                 SrcIpToIsConfigured& srcIpToIsConfigured, const std::string& confFilePath,
                                 bool& doWrite);
Outcome setFromMetaForLnf(EditorState& state);

}  // namespace sablefix
