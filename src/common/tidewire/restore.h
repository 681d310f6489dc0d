// The static restore: the source machine's adapters, read from the NIC and
// IPv6 dumps, put back onto the adapters of the migrated machine.
#pragma once

#include <string>
#include <vector>

#include "common/tidewire/configure.h"
#include "common/tidewire/ghost.h"

namespace tidewire {

// What differs between the two tools' restores.
struct RestoreRules {
  ClusterFileRules cluster;
  GhostRules ghost;
  const char* notEnoughNics;  // the failure when records are left without an adapter
};

struct RestorePaths {
  std::string dumpFilePath, clusterIpsFilePath, ipv6StaticConfigPath;
  int maxRetriesToFetchEnabledNics = 10;
  int delayToFetchEnabledNicsPerRetryInSec = 6;
};

Error restoreStaticNicConfig(Backend& backend, const RestoreRules& rules, const RestorePaths& paths);

// DHCP source records get an adapter by MAC address, else the first free
// one, for their name only: the temporary name now, the source name at the
// end.
void renameDHCPnics(Backend& backend, const Records& sourceNics, std::vector<NIC>& enabledNics,
                    NICNameMapping& NICNamemapping);

// Every mapped adapter takes its source name; when that fails, its own
// queried name again.
void applyFinalNames(Backend& backend, const NICNameMapping& NICNamemapping);

}  // namespace tidewire
