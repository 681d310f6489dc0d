// Everything in which one Windows tool differs from the other beside the
// commands of its back-end, which hands its profile out (backend.h): the
// texts of its command line and reports, how its records write lists and
// booleans, and its rules for the cluster-IP file and the ghost clean-up.
// Shared code asks the profile, never which tool it runs in.
#pragma once

#include <string>
#include <vector>

#include "common/tidewire/cluster.h"
#include "common/tidewire/nic.h"
#include "util/json_text.h"

namespace tidewire {

class Backend;

struct Profile {
  TextForms forms;
  const char* versionHelp;              // help text of -version
  const char* bannerFormat;             // two %s: application version, commit
  bool customModeRetries;               // custom mode waits for enabled adapters too
  const char* noStaticIPs;              // the static-IP report's failure text
  util::json::StringStyle dumpStrings;  // how the dump files escape \b and \f
  const char* notEnoughNics;            // the restore's failure when records are left without an adapter
  // The cluster-IP exclusion file's addresses (cluster.h).
  Result<ClusterIpSet> (*getClusterIps)(const std::string& clusterIpsFilePath);
  // Clears the registry value a gone adapter left for address (ghost.h).
  Error (*clearGhostNIC)(Backend& backend, const AdapterRecords& records, const std::string& address,
                         const std::vector<NIC>& enabledNics);
};

}  // namespace tidewire
