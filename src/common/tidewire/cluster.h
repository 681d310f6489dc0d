// The cluster-IP exclusion file: addresses the restore must not configure.
#pragma once

#include <set>
#include <string>

#include "common/tidewire/nic.h"

namespace tidewire {

using ClusterIpSet = std::set<std::string>;

enum class ClusterFileRules {
  kTidewire,     // messages, an empty path or file is no failure, entries checked
  kWmiTidewire,  // terse: decode errors as they are, every entry taken
};

// The "IP" texts of the file at path, exactly as written. The set is empty
// when the result is an error. A missing file yields the empty set.
Result<ClusterIpSet> getClusterIps(const std::string& clusterIpsFilePath, ClusterFileRules rules);

}  // namespace tidewire
