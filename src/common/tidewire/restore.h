// The static restore: the source machine's adapters, read from the NIC and
// IPv6 dumps, put back onto the adapters of the migrated machine.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "common/tidewire/configure.h"
#include "common/tidewire/ghost.h"

namespace tidewire {

struct RestorePaths {
  std::string dumpFilePath, clusterIpsFilePath, ipv6StaticConfigPath;
  int maxRetriesToFetchEnabledNics = 10;
  int delayToFetchEnabledNicsPerRetryInSec = 6;
};

// The enabled adapters, waited for with the bounded retries until as many as
// the source records (wait) or queried once, then logged with names and
// "DHCPEnabled".
Result<std::vector<NIC>> enabledNicsLogged(Backend& backend, const std::vector<std::string>& names, bool wait,
                                           std::size_t sourceCount, const RestorePaths& paths);

Error restoreStaticNicConfig(Backend& backend, const RestorePaths& paths);

// DHCP source records get an adapter by MAC address, else the first free
// one, for their name only: the temporary name now, the source name at the
// end. A record whose name is in alreadyMapped has its adapter (custom mode:
// the customised pass gave it) and keeps it; only the name key of its gone
// adapter is deleted, as for a record matched here.
void renameDHCPnics(Backend& backend, const AdapterRecords& sourceNics, std::vector<NIC>& enabledNics,
                    NICNameMapping& NICNamemapping, const std::set<std::string>& alreadyMapped = {});

// Every mapped adapter takes its source name; when that fails, its own
// queried name again. The custom mode logs its own lines: mappedFormat takes
// the queried and the source name, revertLine (when given) precedes a revert.
void applyFinalNames(Backend& backend, const NICNameMapping& NICNamemapping,
                     const char* mappedFormat = "Interface %s mapped to Interface %s\n",
                     const char* revertLine = nullptr);

// For each static record: ghost clean-up, the connection-name entry of a
// record whose adapter is gone, and the same-MAC step. Appends the records
// no same-MAC adapter took to unassignedNics. The custom mode logs its
// failures and the unassigned records.
Error staticPass(RestoreTargets& t, const AdapterRecords& nics, const AdapterRecords& statics, bool isCustomStatic,
                 std::vector<const AdapterRecord*>& unassignedNics);

}  // namespace tidewire
