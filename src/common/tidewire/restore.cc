/*
 * Restores adapter settings from the NIC dump. The dump's records are split into source, static
 * and DHCP sets. Static records are configured on enabled adapters, first matched by MAC and then
 * on adapters left over, and DHCP adapters are renamed last. Adapters are claimed through
 * NIC::configured and through NICNameMapping, which holds pointers into the enabled-adapter list,
 * so that list must not grow or shrink while renaming. Renames happen in two steps: first to
 * name_bak, then to the name itself in applyFinalNames.
 */
#include "common/tidewire/restore.h"

#include "common/tidewire/adapters.h"
#include "common/tidewire/console.h"
#include "common/tidewire/records.h"

namespace tidewire {

namespace {

// The properties printed for source, static and enabled adapters; enabledNicsLogged adds
// DHCPEnabled to its own copy of this list.
const std::vector<std::string> kRecordNames = {"Index",      "IPAddress", "IPSubnet",
                                               "MACAddress", "DefaultIPGateway", "DNSDomain",
                                               "DNSServerSearchOrder"};

// Tries name_bak on nic; on success maps name to it and takes it.
bool TakeForName(Backend& backend, NIC& nic, const std::string& name, NICNameMapping& mapping) {
  // setNICName yields an error on failure; nothing is then mapped and nic stays free for another
  // record. Setting configured stops later passes from claiming the same adapter.
  if (backend.setNICName(nic, name + "_bak")) return false;
  mapping[name] = &nic;
  nic.configured = true;
  return true;
}

}  // namespace

void renameDHCPnics(Backend& backend, const AdapterRecords& sourceNics, std::vector<NIC>& enabledNics,
                    NICNameMapping& NICNamemapping, const std::set<std::string>& alreadyMapped) {
  const TextForms& forms = backend.Forms();
  AdapterRecords dhcp = filterDHCPIPs(sourceNics, forms);
  std::vector<const AdapterRecord*> kept;  // no same-MAC adapter: tried on free ones
  for (const auto& r : dhcp) {
    if (!r.Name()) continue;
    const bool present = HasIndex(enabledNics, r.Index());
    if (alreadyMapped.contains(*r.Name())) {
      // A name key left behind shows up as a failed rename, which has its own fallback.
      if (!present) (void)backend.deleteNameRegistryEntry(r.SettingID());
      continue;
    }
    // Only the first MAC on each side is compared; a record without a readable MAC goes straight
    // to the kept list.
    auto mac = firstMAC(r.MACAddress(), forms);
    NIC* picked = nullptr;
    if (mac) {
      for (auto& nic : enabledNics) {
        if (nic.configured) continue;
        auto nicMac = firstMAC(nic.props->MACAddress(), forms);
        if (nicMac && *nicMac == *mac) {
          picked = &nic;
          break;
        }
      }
    }
    if (!picked) {
      kept.push_back(&r);
      continue;
    }
    // A name key left behind shows up as a failed rename, which has its own fallback.
    if (!present) (void)backend.deleteNameRegistryEntry(r.SettingID());
    TakeForName(backend, *picked, *r.Name(), NICNamemapping);
  }
  // Kept records are placed only after every MAC match is taken, so they get only adapters that no
  // same-MAC record wanted.
  for (const AdapterRecord* r : kept) {
    const bool present = HasIndex(enabledNics, r->Index());
    for (auto& nic : enabledNics) {
      if (nic.configured) continue;
      // A name key left behind shows up as a failed rename, which has its own fallback.
      if (!present) (void)backend.deleteNameRegistryEntry(r->SettingID());
      // Free adapters are tried in list order, and the first successful rename ends the search. A
      // record that no free adapter accepts stays unmapped.
      if (TakeForName(backend, nic, *r->Name(), NICNamemapping)) break;
    }
  }
}

void applyFinalNames(Backend& backend, const NICNameMapping& NICNamemapping, const char* mappedFormat,
                     const char* revertLine) {
  for (const auto& [sourceName, nic] : NICNamemapping) {
    // The name in the adapter's props, or the empty text if it has none; it is logged and is what
    // a failed final rename reverts to.
    const std::string queried = nic->props->Name().value_or("");
    Logf(mappedFormat, queried, sourceName);
    if (backend.setNICName(*nic, sourceName)) {
      if (revertLine) Logf("%s", console::Lines(revertLine));
      // Nothing is left to fall back to: the adapter keeps its temporary name.
      (void)backend.setNICName(*nic, queried);
    }
  }
}

Error staticPass(RestoreTargets& t, const AdapterRecords& nics, const AdapterRecords& statics, bool isCustomStatic,
                 std::vector<const AdapterRecord*>& unassignedNics) {
  const TextForms& forms = t.backend.Forms();
  for (const auto& r : statics) {
    SourceValues v = deriveSourceValues(r, forms);
    // A record without IPs gives the empty text, and that is what the ghost clean-up receives.
    const std::string firstIP = v.ips.empty() ? std::string() : v.ips.front();
    // The clean-up comes from the profile, so each tool clears stale values its own way; any
    // failure ends the pass before later records.
    if (Error err = t.backend.profile().clearGhostNIC(t.backend, nics, firstIP, t.enabledNics)) {
      if (isCustomStatic) Logf("Error: Got error while clearing ghost NICs with IP:[%s]\n", firstIP);
      return err;
    }
    // A name key left behind shows up as a failed rename, which has its own fallback.
    if (!HasIndex(t.enabledNics, r.Index())) (void)t.backend.deleteNameRegistryEntry(r.SettingID());
    // A true result means no enabled adapter took the record by MAC. The record is kept as a
    // pointer into statics for the fallback in restoreStaticNicConfig.
    if (configureSubnetByMacAddress(isCustomStatic, t, v)) {
      if (isCustomStatic) Logln("Unassigned by macaddress:[" + v.macaddr + "]");
      unassignedNics.push_back(&r);
    }
  }
  return std::nullopt;
}

Result<std::vector<NIC>> enabledNicsLogged(Backend& backend, const std::vector<std::string>& names, bool wait,
                                           std::size_t sourceCount, const RestorePaths& paths) {
  // With wait set, the retries are given sourceCount, the number of source records in the dump.
  auto enabled = wait ? getEnabledNicsWithRetries(backend, sourceCount, paths.maxRetriesToFetchEnabledNics,
                                                  paths.delayToFetchEnabledNicsPerRetryInSec)
                      : getEnabledNics(backend);
  if (enabled.err) return enabled;
  Logln("Enabled NICs");
  std::vector<std::string> enabledNames = names;
  enabledNames.push_back("DHCPEnabled");
  for (const auto& nic : enabled.value) printObj(nic.props->record(), enabledNames);
  return enabled;
}

Error restoreStaticNicConfig(Backend& backend, const RestorePaths& paths) {
  const TextForms& forms = backend.Forms();
  Logf("Dump filepath:[%s]\n", paths.dumpFilePath);
  Logf("Dump cluster IPs filepath:[%s]\n", paths.clusterIpsFilePath);
  Logf("IPv6 Static Config filepath:[%s]\n", paths.ipv6StaticConfigPath);

  auto nics = ReadNicDump(paths.dumpFilePath);
  if (nics.err) return nics.err;

  AdapterRecords sourceNics = filterSourceIPs(nics.value, forms);
  Logln("All Source NICs from config");
  for (const auto& r : sourceNics) printObj(r.record(), kRecordNames);

  auto ipv6 = getIPv6StaticConfig(paths.ipv6StaticConfigPath);
  if (ipv6.err) return ipv6.err;
  const StaticIpv6ConfigMap& staticIpv6ConfigMap = ipv6.value;

  AdapterRecords statics = filterStaticIPs(nics.value, &staticIpv6ConfigMap, forms);
  Logln("Static NICs from config");
  for (const auto& r : statics) {
    printObj(r.record(), kRecordNames);
    // IPv6 settings are looked up by the record's InterfaceIndex; only IPv6address and DNS are
    // printed.
    auto entry = staticIpv6ConfigMap.find(r.InterfaceIndex());
    if (entry != staticIpv6ConfigMap.end()) printObj(EncodeIpv6(entry->second), {"IPv6address", "DNS"});
  }

  // Waits, within the configured retries and delay, for enabled adapters, passing the number of
  // source records.
  auto enabled = enabledNicsLogged(backend, kRecordNames, true, sourceNics.size(), paths);
  if (enabled.err) return enabled.err;
  std::vector<NIC>& enabledNics = enabled.value;

  NICNameMapping NICNamemapping;
  auto cluster = backend.profile().getClusterIps(paths.clusterIpsFilePath);
  if (cluster.err) return cluster.err;

  RestoreTargets targets{backend, enabledNics, NICNamemapping, staticIpv6ConfigMap, cluster.value};
  std::vector<const AdapterRecord*> unassignedNics;
  if (Error err = staticPass(targets, nics.value, statics, false, unassignedNics)) return err;

  // Renames and configuration done so far stay: there is no undoing them.
  if (!unassignedNics.empty() && enabledNics.size() < sourceNics.size()) return std::string(backend.profile().notEnoughNics);

  // Records are configured in dump order, and the first error ends the restore with earlier
  // changes kept. They reach this point only when none were left unassigned or enough adapters are
  // enabled.
  for (const AdapterRecord* r : unassignedNics) {
    if (Error err = configureSubnet(targets, deriveSourceValues(*r, forms))) return err;
  }
  // DHCP renames follow all static configuration, so they take only adapters that are still
  // unconfigured; applyFinalNames then gives every mapped adapter its final name.
  renameDHCPnics(backend, sourceNics, enabledNics, NICNamemapping);
  applyFinalNames(backend, NICNamemapping);
  return std::nullopt;
}

}  // namespace tidewire
