// The cluster-IP exclusion file: addresses the restore must not configure.
#pragma once

#include <set>
#include <string>

#include "common/tidewire/nic.h"

namespace tidewire {

using ClusterIpSet = std::set<std::string>;

// The "IP" texts of the file at path, exactly as written. The set is empty
// when the result is an error. A missing file yields the empty set.
//
// tidewire's reading: every step logged, an empty path or file is no
// failure, entries without an address are passed over with a warning.
Result<ClusterIpSet> getClusterIpsLogged(const std::string& clusterIpsFilePath);
// wmi-tidewire's: terse, a decode failure returned as it is, every entry taken.
Result<ClusterIpSet> getClusterIpsTerse(const std::string& clusterIpsFilePath);

}  // namespace tidewire
