// The persistent routes of the source machine put back onto the adapters of
// the migrated machine.
#pragma once

#include <string>
#include <vector>

#include "common/tidewire/backend.h"

namespace tidewire {

// Maps every source interface index it can to a target adapter (by MAC
// address, else by address, else by the same DHCP setting), gives each
// mapped target its source's interface metric, deletes the routes of source
// indexes no adapter has, and adds every dumped route again as persistent.
Error restoreStaticRoutes(Backend& backend, const std::string& routesPath, const std::string& sourceNICPath);

// Deletes every route on interfaceIndex unless an adapter of nicList has it.
Error deleteOldRoutes(const std::string& interfaceIndex, const std::vector<NIC>& nicList);

}  // namespace tidewire
