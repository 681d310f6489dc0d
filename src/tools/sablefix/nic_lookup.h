// The NIC that set-from-meta applies: the prep-config file read and echoed,
// the first customised NIC with the network file's MAC address, the checks
// of its values, and the tables that hand its IP entries to the strategies.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/customizevm/prepconf.h"
#include "common/netaddr/mac.h"
#include "mgmtserver/models/vm_customized_nics.h"
#include "tools/sablefix/console.h"
#include "util/error.h"

namespace sablefix {

// Reads the file into meta; fails with status 31 when it cannot be read or
// decoded. Echoes the record at level 5.
// The record is absent for a document that is null.
Outcome parseMetaFile(const std::string& metaFile, std::optional<customizevm::PrepConfig>& meta);
// The first NIC whose MAC address equals mac into found, or nullptr; its
// position in the list goes to *index. Fails with status 31 on a missing
// section, a null NIC entry, or a NIC before the match whose MAC address is
// missing or does not parse.
Outcome getNicInfoFromMeta(const std::optional<customizevm::PrepConfig>& meta, const netaddr::HardwareAddr& mac,
                           const std::string& metaFile, const models::VMCustomizedNicInfo*& found,
                           int* index = nullptr);
// Why the chosen NIC cannot be applied: no IP entries, or an entry that
// fails the rules of customizevm/nic_check.h. `where` names the NIC
// ("NicsInfo.1") in the text.
util::Error checkNicInfo(const models::VMCustomizedNicInfo& nic, const std::string& where);
// Status 31 for a file whose content fails a check; `why` is checkNicInfo's text.
Outcome improperMeta(const std::string& metaFile, const std::string& why);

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

void getIpInfoFinders(const models::VMCustomizedNicInfo& nic, SrcIpToIpInfo& srcIpToIpInfo,
                      SrcIpToIsConfigured& srcIpToIsConfigured);

// How a strategy ends: a failure, or success and whether the store is to be
// written back to the output path.
struct [[nodiscard]] StrategyResult {
  Outcome failed;
  bool doWrite = false;
};

}  // namespace sablefix
