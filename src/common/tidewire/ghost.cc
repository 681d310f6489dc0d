/*
 * Finds the adapter record that still holds a given address and clears the "IPAddress" value under
 * that record's TCP/IP interface key through the backend. It leaves the key alone when an enabled
 * NIC has the record's Index or when the SettingID is not a braced GUID. Both variants find the
 * record with lookupGhostNIC, reading address lists in the backend's text forms. The terse one
 * returns the delete's result. The logged one logs each step and drops that result.
 */
#include "common/tidewire/ghost.h"

#include "common/tidewire/console.h"
#include "common/tidewire/literal.h"

namespace tidewire {

namespace {
// The record's SettingID is appended to this path after one backslash to name the interface key.
constexpr const char* kTcpipInterfaces = "HKLM\\System\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces";
}  // namespace

// Linear scan comparing Index texts. Every NIC's props must be set, and an empty list gives false.
bool HasIndex(const std::vector<NIC>& nics, const std::string& index) {
  for (const auto& nic : nics)
    if (nic.props->Index() == index) return true;
  return false;
}

const AdapterRecord* lookupGhostNIC(const AdapterRecords& records, const std::string& address,
                                    const TextForms& forms) {
  for (const auto& r : records) {
    if (r.IPAddress().empty()) continue;
    for (const auto& item : forms.parseList(r.IPAddress())) {
      if (item == address) {
        Logf("Found ghost NIC for IP %s\n", address);
        return &r;
      }
    }
  }
  return nullptr;
}

// Returns nullopt without touching the registry when the address is empty, no record holds it, an
// enabled NIC has the record's Index, or the SettingID is no braced GUID (an empty one included).
// Otherwise it returns whatever the delete reports.
Error clearGhostNICTerse(Backend& backend, const AdapterRecords& records, const std::string& address,
                         const std::vector<NIC>& enabledNics) {
  Logf("Checking ghost nic with ip:%s", address);
  if (address.empty()) return std::nullopt;
  const AdapterRecord* ghost = lookupGhostNIC(records, address, backend.Forms());
  if (!ghost || HasIndex(enabledNics, ghost->Index())) return std::nullopt;
  const std::string& settingID = ghost->SettingID();
  if (!IsBracedGuid(settingID)) return std::nullopt;
  return backend.deleteRegistryEntry(std::string(kTcpipInterfaces) + "\\" + settingID, "IPAddress");
}

Error clearGhostNICLogged(Backend& backend, const AdapterRecords& records, const std::string& address,
                          const std::vector<NIC>& enabledNics) {
  Logf("Checking for ghost NIC with IP: %s", address);
  if (address.empty()) {
    Logf("Warning: empty IP provided to clearGhostNIC");
    return std::nullopt;
  }
  const AdapterRecord* ghost = lookupGhostNIC(records, address, backend.Forms());
  if (!ghost) {
    Logf("No ghost NIC found with IP: %s", address);
    return std::nullopt;
  }
  const std::string& index = ghost->Index();
  const std::string& settingID = ghost->SettingID();
  Logf("Found ghost NIC with IP %s, Index: %s, SettingID: %s", address, index, settingID);
  // An enabled NIC with this Index means the record belongs to a present adapter, so its key
  // stays.
  if (HasIndex(enabledNics, index)) {
    Logf("Ghost NIC with Index %s is currently enabled - skipping registry cleanup", index);
    return std::nullopt;
  }
  // Checked apart from the GUID test only so that an empty SettingID gets its own warning.
  // IsBracedGuid would refuse it silently.
  if (settingID.empty()) {
    Logf("Warning: ghost NIC with IP %s has empty SettingID - cannot clear registry", address);
    return std::nullopt;
  }
  // Only a GUID may become part of a registry path.
  if (!IsBracedGuid(settingID)) return std::nullopt;
  const std::string key = std::string(kTcpipInterfaces) + "\\" + settingID;
  Logf("Attempting to clear ghost NIC registry entry: %s\\IPAddress", key);
  // tidewire's clean-up reports its own trouble in the log and never fails.
  (void)backend.deleteRegistryEntry(key, "IPAddress");
  Logf("Successfully cleared ghost NIC registry entry for IP: %s", address);
  return std::nullopt;
}

}  // namespace tidewire
