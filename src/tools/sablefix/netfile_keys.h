// The keys set-from-meta reads from the network file, through the store that
// holds it: the MAC address that picks the NIC and the boot protocol.
#pragma once

#include <string>
#include <string_view>

#include "common/netaddr/mac.h"
#include "tools/sablefix/confstore/store.h"
#include "tools/sablefix/console.h"

namespace sablefix {

using HardwareAddr = netaddr::HardwareAddr;

// The text of a key for reading a setting; absent is empty.
std::string KeyText(const confstore::Store& store, std::string_view key);

// The file's MAC address into mac; fails with status 31 when it does not
// parse, inPath naming the file in the message.
Outcome getMacFromConfigFile_LnfIc(const confstore::Store& store, const std::string& inPath, HardwareAddr& mac);
Outcome getMacFromConfigFile_LnfKf(const confstore::Store& store, const std::string& inPath, HardwareAddr& mac);
bool isStatic_LnfIc(const confstore::Store& store);
bool isDhcp_LnfIc(const confstore::Store& store);
bool isDhcp_LnfKf(const confstore::Store& store);

}  // namespace sablefix
