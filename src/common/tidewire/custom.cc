/*
 * Applies a prep-config's customised IP settings to the machine's enabled adapters, restoring the
 * rest from the dumped adapter records. setCustomStaticNicConfig drives the run: it reads, logs
 * and validates the whole file, then reads the dump, the IPv6 config, the enabled adapters and the
 * cluster IPs. PlanCustomRun then checks every failure those inputs foretell before anything
 * changes. Only after that come the static pass, the customised adapters, the left-over records
 * and the renames. Each customised NIC is split into planSubnetFromPrepConf, which only reads and
 * logs, and applySubnetFromPrepConf, which changes the adapter. Both honour the NIC.configured
 * flag, so no adapter is taken twice.
 */
#include "common/tidewire/custom.h"

#include <cctype>
#include <set>

#include "common/customizevm/nic_check.h"
#include "common/netaddr/ip.h"
#include "common/netaddr/mac.h"
#include "common/tidewire/console.h"
#include "common/tidewire/literal.h"
#include "common/tidewire/records.h"
#include "util/strformat.h"

namespace tidewire {

namespace {

// Fields printObj shows for source and static records; the list for unassigned records is the same
// without Name.
const std::vector<std::string> kSourceNames = {"Index",      "Name",          "IPAddress",
                                               "IPSubnet",   "MACAddress",    "DefaultIPGateway",
                                               "DNSDomain",  "DNSServerSearchOrder"};
const std::vector<std::string> kUnassignedNames = {"Index",      "IPAddress",        "IPSubnet",
                                                   "MACAddress", "DefaultIPGateway", "DNSDomain",
                                                   "DNSServerSearchOrder"};

// The mask of "address/prefix": 4 bytes for IPv4, 16 for IPv6.
Result<std::vector<std::uint8_t>> CidrMask(const std::string& cidr) {
  const std::string bad = "invalid CIDR address: " + cidr;
  auto slash = cidr.rfind('/');
  if (slash == std::string::npos) return {{}, bad};
  const std::string addr = cidr.substr(0, slash), prefix = cidr.substr(slash + 1);
  // At most three digits, so stoul cannot overflow.
  if (!IsDecimal(prefix) || prefix.size() > 3) return {{}, bad};
  std::size_t bytes = 0;
  if (netaddr::ParseIPv4(addr)) {
    bytes = 4;
  } else if (netaddr::ParseIPv6(addr)) {
    bytes = 16;
  } else {
    return {{}, bad};
  }
  const std::size_t ones = std::stoul(prefix);
  if (ones > bytes * 8) return {{}, bad};
  std::vector<std::uint8_t> m(bytes, 0);
  // Bit i is bit (7 - i%8) of byte i/8; for i=19 that is byte 2, which gets 0x80>>3 = 0x10.
  for (std::size_t i = 0; i < ones; ++i) m[i / 8] |= static_cast<std::uint8_t>(0x80u >> (i % 8));
  return {m, std::nullopt};
}

// Position("NicsInfo", 2) gives "NicsInfo.2".
std::string Position(const std::string& path, std::size_t i) { return path + "." + std::to_string(i); }

// A fault of the prep-config file in the words of the model's validation.
std::string BadField(const customizevm::NicFault& f) {
  using Kind = customizevm::NicFault::Kind;
  // The field's value is escaped here, so a control character from the file never reaches the
  // message raw.
  const std::string got = ", got [" + util::EscapeControl(f.value) + "]";
  switch (f.kind) {
    case Kind::kMissing:
    case Kind::kNullEntry:
      return f.field + " in body is required";
    case Kind::kNotAMac:
      return f.field + " in body should be a MAC address" + got;
    case Kind::kControlCharacter:
      return f.field + " in body should hold no control character" + got;
    case Kind::kPrefixOutOfRange:
      // A negative prefix gets the lower bound; any other out-of-range prefix gets the upper bound
      // f.maxPrefix.
      return f.prefix < 0 ? f.field + " in body should be greater than or equal to 0"
                          : f.field + " in body should be less than or equal to " + std::to_string(f.maxPrefix);
    case Kind::kNotAnAddress:
      break;
  }
  // A negative item means the field itself is the bad address; otherwise the message names the
  // list position.
  if (f.item < 0) return f.field + " in body should be an IP address literal" + got;
  // For "a, b" item 1 is " b", so the leading blank earns the note.
  const char* note = !f.value.empty() && std::isspace(static_cast<unsigned char>(f.value.front()))
                         ? " (a blank after a comma stays part of the next item)"
                         : "";
  return Position(f.field, static_cast<std::size_t>(f.item)) + " in body should be an IP address literal" + got +
         note;
}

// text parsed as a MAC address; a failure is logged, and returned with the
// parser's text (which quotes the MAC as given) escaped.
Result<netaddr::HardwareAddr> ParseLoggedMAC(const std::string& text) {
  auto mac = netaddr::ParseMAC(text);
  if (!mac.ok()) {
    // The given MAC goes to Logf raw, which escapes it. The returned error is escaped here because
    // callers later log it inside Lines, which would keep its line feeds.
    Logf("Error: Couldn't parse given MAC:[%s], error:[%s]\n", text, *mac.err);
    return {{}, console::Escaped(*mac.err)};
  }
  return mac;
}

// The first MAC of an adapter record's MACAddress list, parsed as above.
Result<netaddr::HardwareAddr> FirstLoggedMAC(const AdapterRecord& r, const TextForms& forms) {
  auto items = forms.parseList(r.MACAddress());
  // An empty MACAddress list is parsed as the empty string, which fails and is logged like any bad
  // MAC.
  return ParseLoggedMAC(items.empty() ? std::string() : items.front());
}

// A customised NIC's failure as the run reports it.
std::string CustomNicFailure(const std::string& err) {
  std::string text = "Could not apply custom IP configuration. Got error:[" + err + "].";
  // err is already escaped where it was built; Lines keeps its own line ends.
  Logln("Error: ", console::Lines(text));
  return text;
}

// Every failure that the prep-config file, the dump and the adapter query
// already foretell, met in the order of the run: the customised NICs, the
// capacity check, the fallback running out of free adapters. Only a failing
// command can stop the run after this.
Result<std::vector<CustomNicPlan>> PlanCustomRun(const TextForms& forms, const std::vector<NIC>& enabledNics,
                                                 const models::VMCustomizedNicsInfo& nicsInfo,
                                                 const MacToIPs& srcIPv4sInOrderForAllNics,
                                                 const AdapterRecords& statics, std::size_t sourceCount) {
  std::vector<CustomNicPlan> plans;
  // A copy, so that marking adapters as planned leaves the caller's list unchanged. Each marked
  // adapter is skipped by the next NIC's plan, as the real pass will skip it once applied. The
  // entries are dereferenced on the strength of validatePrepConfig having run first.
  std::vector<NIC> planned = enabledNics;  // taken as the customised pass will take them
  if (nicsInfo.NicsInfo) {
    for (const auto& nicInfo : *nicsInfo.NicsInfo) {
      auto plan = planSubnetFromPrepConf(forms, planned, *nicInfo, srcIPv4sInOrderForAllNics);
      if (plan.err) return {{}, CustomNicFailure(*plan.err)};
      planned[plan.value.adapter].configured = true;
      plans.push_back(std::move(plan.value));
    }
  }
  // The static pass of a custom run takes no adapter, so a static record is
  // left over exactly when no adapter has its MAC text.
  std::vector<const AdapterRecord*> unassigned;
  for (const auto& r : statics) {
    // A record whose MAC text is missing is compared as "".
    if (!sameMacAdapter(enabledNics, firstMAC(r.MACAddress(), forms).value_or(""), forms))
      unassigned.push_back(&r);
  }
  // This fails only when some record is left over and there are fewer enabled adapters than source
  // records.
  if (!unassigned.empty() && enabledNics.size() < sourceCount) {
    std::string err = Sprintf(
        "Not enough available enabled NICs found to configure static/dhcp IPs - unassignedCnt:[%d], "
        "sourceCnt:[%d], enabledCnt:[%d]\n",
        static_cast<int>(unassigned.size()), static_cast<int>(sourceCount), static_cast<int>(enabledNics.size()));
    Logln("Error: ", console::Lines(err));
    return {{}, err};
  }
  // The fallback takes one adapter per left-over record from those the
  // customised NICs left free.
  const std::size_t freeNics = enabledNics.size() - plans.size();
  if (unassigned.size() > freeNics) {
    // With 3 enabled adapters and 2 plans, 1 adapter is free; of 2 left-over records, the one at
    // index 1 is the first without an adapter and its IPs are quoted.
    std::string err = noFreeNicError(forms.parseList(unassigned[freeNics]->IPAddress()));
    Logln("Error: ", console::Lines(err));
    return {{}, err};
  }
  return {std::move(plans), std::nullopt};
}

}  // namespace

bool IsIPv4(std::string_view str) {
  const char* blanks = " \t\n\v\f\r";
  auto b = str.find_first_not_of(blanks);
  if (b == std::string_view::npos) return false;
  str = str.substr(b, str.find_last_not_of(blanks) - b + 1);
  return netaddr::IsIPLiteral(str) && str.find('.') != std::string_view::npos;
}

std::vector<std::string> getOnlyIPv4Ips(const std::vector<std::string>& ips) {
  std::vector<std::string> out;
  for (const auto& ip : ips) {
    // The item is kept as given, blanks included.
    if (IsIPv4(ip)) out.push_back(ip);
  }
  return out;
}

Result<std::string> ipv4Netmask(const std::vector<std::uint8_t>& m) {
  // Only a 4-byte mask has an IPv4 form. A 16-byte mask (an IPv6 target) becomes an error listing
  // its bytes.
  if (m.size() == 4) return {Sprintf("%d.%d.%d.%d", m[0], m[1], m[2], m[3]), std::nullopt};
  std::string bytes;
  for (std::size_t i = 0; i < m.size(); ++i) bytes += (i ? " " : "") + std::to_string(m[i]);
  std::string err = "Error: Failed to generate netmask string from CIDR: [[" + bytes + "]]";
  Logln{err};
  return {"", err};
}

std::vector<std::string> ExtendSliceWithoutDups(std::vector<std::string> sliceWithoutDups,
                                                const std::vector<std::string>& slice) {
  // First-seen order is kept, and each item is compared with everything held so far, including
  // items added earlier from slice.
  for (const auto& item : slice) {
    bool seen = false;
    for (const auto& have : sliceWithoutDups) seen = seen || have == item;
    if (!seen) sliceWithoutDups.push_back(item);
  }
  return sliceWithoutDups;
}

std::vector<std::string> ConvertToSliceWithoutDups(const std::vector<std::string>& orgSlice) {
  return ExtendSliceWithoutDups({}, orgSlice);
}

Error validatePrepConfig(const std::optional<customizevm::PrepConfig>& prepConf) {
  // The section check comes first, and the next line dereferences the config and its
  // CustomizedNicsInfo on its success.
  if (auto fault = customizevm::CheckNicsSection(prepConf)) return BadField(*fault);
  const auto& nics = prepConf->CustomizedNicsInfo->NicsInfo;
  if (!nics) return std::nullopt;  // no customised NIC, as an empty list
  for (std::size_t n = 0; n < nics->size(); ++n) {
    const std::string nicPath = Position("NicsInfo", n);
    // A MAC that does not parse would otherwise fail only after the static
    // pass has changed the machine.
    if (auto fault = customizevm::CheckNicMac((*nics)[n], nicPath)) return BadField(*fault);
    // An empty DNS item is refused here rather than passed on to the adapter.
    if (auto fault = customizevm::CheckNicIPs(*(*nics)[n], nicPath, customizevm::EmptyDnsItems::kRefused))
      return BadField(*fault);
  }
  return std::nullopt;
}

Result<CustomNicPlan> planSubnetFromPrepConf(const TextForms& forms, const std::vector<NIC>& enabledNics,
                                             const models::VMCustomizedNicInfo& nicInfo,
                                             const MacToIPs& srcIPv4sInOrderForAllNics) {
  // A missing Mac is parsed as "" and fails like a bad one.
  auto parsed = ParseLoggedMAC(nicInfo.Mac.value_or(""));
  if (parsed.err) return {{}, parsed.err};
  CustomNicPlan plan;
  plan.confMacAddrS = netaddr::MacString(parsed.value);
  // The source IPs are keyed by the canonical MAC text, so the file's spelling of a MAC need not
  // match the dump's. A MAC without a source record gets an empty list and then passes the mapping
  // check with no IPs.
  auto src = srcIPv4sInOrderForAllNics.find(plan.confMacAddrS);
  const std::vector<std::string> srcIPv4sInOrderForNic =
      src == srcIPv4sInOrderForAllNics.end() ? std::vector<std::string>{} : src->second;

  std::vector<std::string> gws;
  static const std::vector<std::optional<models::VMCustomizedIPInfo>> kNone;
  const auto& entries = nicInfo.IpsInfo ? *nicInfo.IpsInfo : kNone;
  // Equal counts alone would let one source address take two targets and
  // leave another without one.
  bool eachSourceMapped = true;
  // Each source IP scans every entry. With sources [A,B] and entries A→X and A→Y the counts match
  // at 2, but B is unmapped, so the check at the end still fails.
  for (const auto& sourceIP : srcIPv4sInOrderForNic) {
    bool mapped = false;
    for (const auto& entry : entries) {
      // The file was checked whole before: entries and their fields are there.
      if (!entry || entry->SourceIPAddress.value_or("") != sourceIP) continue;
      mapped = true;
      const std::string target = entry->TargetIPAddress.value_or("");
      Logf("Proceeding custom IP for NIC:[%s], IP:[%s]->[%s]", plan.confMacAddrS, sourceIP,
           target);
      plan.uniqueDnsServersIps =
          ExtendSliceWithoutDups(std::move(plan.uniqueDnsServersIps), util::SplitOwned(entry->DNSIps, ','));
      auto mask = CidrMask(customizevm::GetCidrIp(target, entry->PrefixLength.value_or(-1)));
      if (mask.err) {
        Logln("Error: ", *mask.err);
        return {{}, mask.err};
      }
      auto netmask = ipv4Netmask(mask.value);
      if (netmask.err) {
        Logln("Error: ", *netmask.err);
        return {{}, netmask.err};
      }
      plan.ips.push_back(target);
      plan.netmasks.push_back(netmask.value);
      // Empty gateways are skipped, and repeats are removed once all entries are read.
      if (!entry->Gateway.empty()) gws.push_back(entry->Gateway);
    }
    eachSourceMapped = eachSourceMapped && mapped;
  }
  Logf("Source:[%s]<-->Custom:[%s]\n", ListText(srcIPv4sInOrderForNic), ListText(plan.ips));
  if (plan.ips.size() != srcIPv4sInOrderForNic.size() || !eachSourceMapped) {
    std::string err = "Couldn't map all source VM IPs to customised IPs for nic: [" + plan.confMacAddrS +
                      "]. May be missed to provide a source to target IP mapping or the source IP got changed.";
    Logln("Error: ", err);
    return {{}, err};
  }
  plan.gws = ConvertToSliceWithoutDups(gws);

  // The first not-yet-configured adapter whose first MAC parses to the same address is taken;
  // addresses are compared, not texts. An adapter whose MAC fails to parse stops the search with
  // that error.
  for (std::size_t i = 0; i < enabledNics.size(); ++i) {
    const NIC& nic = enabledNics[i];
    if (nic.configured) continue;
    auto mac = FirstLoggedMAC(*nic.props, forms);
    if (mac.err) return {{}, mac.err};
    if (mac.value == parsed.value) {
      plan.adapter = i;
      Logf("Pick enabled-NIC %s with same MAC address %s for IPs %s\n", nic.props->Index(),
           netaddr::MacString(mac.value), ListText(plan.ips));
      return {std::move(plan), std::nullopt};
    }
  }
  std::string err = Sprintf("No NIC found with MAC address [%s] for IPs [%s]\n", plan.confMacAddrS.c_str(),
                            ListText(plan.ips).c_str());
  Logln("Error: ", console::Lines(err));
  return {{}, err};
}

const std::string* applySubnetFromPrepConf(Backend& backend, std::vector<NIC>& enabledNics,
                                           const CustomNicPlan& plan, const MacToName& srcNicsMacToNameMap,
                                           NICNameMapping& NICNamemapping, const ClusterIpSet& clusterIpSet) {
  // plan.adapter indexes the enabledNics the plan was made against, so that list must keep its
  // order.
  NIC& matchingNIC = enabledNics[plan.adapter];
  Logf("Trying to assign custom info, IPs:[%s], NMs:[%s], GWs:[%s], DNSs:[%s] for NIC-MAC:[%s]\n",
       ListText(plan.ips), ListText(plan.netmasks), ListText(plan.gws),
       ListText(plan.uniqueDnsServersIps), plan.confMacAddrS);
  const std::string* sourceName = nullptr;
  auto name = srcNicsMacToNameMap.find(plan.confMacAddrS);
  if (name != srcNicsMacToNameMap.end()) {
    // The mapping holds a pointer into enabledNics, which must not reallocate while the mapping is
    // in use.
    NICNamemapping[name->second] = &matchingNIC;
    sourceName = &name->second;
  } else {
    Logf("Failed to get source NIC name for NICNameMapping of NIC-MAC:[%s]\n", plan.confMacAddrS);
  }
  IPv4Config cfg = getIPV4Config(plan.ips, plan.netmasks, clusterIpSet);
  // A failed setting is logged where it ran; the adapter still takes the rest.
  (void)backend.enableStatic(matchingNIC, cfg.ips, cfg.masks);
  (void)backend.setGateways(matchingNIC, plan.gws, std::vector<std::string>(plan.gws.size(), "256"));
  (void)backend.setDNSServerSearchOrder(matchingNIC, plan.uniqueDnsServersIps);
  // The adapter is marked even when a setting failed, so later passes leave it alone.
  matchingNIC.configured = true;
  // This points into srcNicsMacToNameMap, or is null when the MAC had no source name.
  return sourceName;
}

Error configureSubnetFromPrepConf(Backend& backend, std::vector<NIC>& enabledNics,
                                  const models::VMCustomizedNicInfo& nicInfo,
                                  const MacToIPs& srcIPv4sInOrderForAllNics, const MacToName& srcNicsMacToNameMap,
                                  NICNameMapping& NICNamemapping, const ClusterIpSet& clusterIpSet) {
  // Plans and applies in one step; the adapter is changed only after the plan has succeeded.
  auto plan = planSubnetFromPrepConf(backend.Forms(), enabledNics, nicInfo, srcIPv4sInOrderForAllNics);
  if (plan.err) return plan.err;
  applySubnetFromPrepConf(backend, enabledNics, plan.value, srcNicsMacToNameMap, NICNamemapping, clusterIpSet);
  return std::nullopt;
}

Error setCustomStaticNicConfig(Backend& backend, const CustomPaths& paths) {
  const RestorePaths& rp = paths.restore;
  Logf("Op: Configure custom IPs start, filepaths conf:[%s], all nics dump path:[%s], cluster ips dump path:[%s] "
       "and ipv6 static config dump:[%s]\n",
       paths.confFilePath, rp.dumpFilePath, rp.clusterIpsFilePath,
       rp.ipv6StaticConfigPath);
  struct EndLine {
    // The end line is logged on every return path, failures included.
    ~EndLine() { Logln("Op: Configure custom IPs end"); }
  } endLine;

  auto read = customizevm::GetPrepConfFromFile(paths.confFilePath);
  if (read.ec) {
    std::string err = Textf("Could not properly read the prep conf file:[%s]. Got error:[%s]\n",
                            paths.confFilePath, read.ec->Error());
    Logln("Error: ", console::Lines(err));
    return err;
  }
  Logln("Content of prep conf file --v");
  Logln{console::Lines(read.prepConf ? models::ToJSON(*read.prepConf, 2) : std::string("null"))};
  // Nothing on the machine changes for a file that is wrong anywhere.
  if (auto bad = validatePrepConfig(read.prepConf)) {
    std::string err =
        Textf("Invalid prep conf file:[%s]. First bad field: %s", paths.confFilePath, *bad);
    Logln("Error: ", err);
    return err;
  }
  const auto& nicsInfo = *read.prepConf->CustomizedNicsInfo;

  auto nics = ReadNicDump(rp.dumpFilePath);
  if (nics.err) return nics.err;
  const TextForms& forms = backend.Forms();
  AdapterRecords sourceNics = filterSourceIPs(nics.value, forms);

  // The canonical text of a record's first MAC, or the logged parse failure.
  auto canonicalMAC = [&](const AdapterRecord& r) -> Result<std::string> {
    auto mac = FirstLoggedMAC(r, forms);
    if (mac.err) return {"", mac.err};
    return {netaddr::MacString(mac.value), std::nullopt};
  };

  Logln("All Source NICs from dumped file");
  MacToName srcNicsMacToNameMap;
  for (const auto& r : sourceNics) {
    printObj(r.record(), kSourceNames);
    auto mac = canonicalMAC(r);
    if (mac.err) return mac.err;
    // Keyed by the canonical MAC; a later record with the same MAC overwrites the name.
    srcNicsMacToNameMap[mac.value] = r.Name().value_or("");
  }

  auto ipv6 = getIPv6StaticConfig(rp.ipv6StaticConfigPath);
  if (ipv6.err) return ipv6.err;
  AdapterRecords statics = filterStaticIPs(nics.value, &ipv6.value, forms);
  Logln("Static NICs from dumped file");
  for (const auto& r : statics) printObj(r.record(), kSourceNames);

  auto enabled = enabledNicsLogged(backend, kSourceNames, backend.profile().customModeRetries, sourceNics.size(), rp);
  if (enabled.err) return enabled.err;
  std::vector<NIC>& enabledNics = enabled.value;

  MacToIPs srcIPv4sInOrderForAllNics;
  for (const auto& r : sourceNics) {
    auto mac = canonicalMAC(r);
    if (mac.err) return mac.err;
    srcIPv4sInOrderForAllNics[mac.value] = getOnlyIPv4Ips(forms.parseList(r.IPAddress()));
  }

  auto cluster = backend.profile().getClusterIps(rp.clusterIpsFilePath);
  if (cluster.err) return cluster.err;

  // Every check that can be made in advance runs here, before staticPass makes the first change to
  // the machine.
  auto plans = PlanCustomRun(forms, enabledNics, nicsInfo, srcIPv4sInOrderForAllNics, statics, sourceNics.size());
  if (plans.err) return plans.err;

  NICNameMapping NICNamemapping;
  RestoreTargets targets{backend, enabledNics, NICNamemapping, ipv6.value, cluster.value};
  std::vector<const AdapterRecord*> unassignedNics;
  // staticPass fills unassignedNics with the records it could not place.
  if (Error err = staticPass(targets, nics.value, statics, true, unassignedNics)) return err;

  std::set<std::string> customNames;  // on their customised adapters for good
  for (const auto& plan : plans.value) {
    if (const std::string* name = applySubnetFromPrepConf(backend, enabledNics, plan, srcNicsMacToNameMap,
                                                          NICNamemapping, cluster.value))
      customNames.insert(*name);
    Logln("Custom IPs configured to NIC as needed.");
  }

  Logln("Operations related to IP customization completed.");
  Logln("Unassigned NICs");
  for (const AdapterRecord* r : unassignedNics) printObj(r->record(), kUnassignedNames);
  for (const AdapterRecord* r : unassignedNics) {
    // Left-over records are configured from their own source values. The first failure stops the
    // run, though the customised adapters are already changed by then.
    if (Error err = configureSubnet(targets, deriveSourceValues(*r, forms))) {
      Logln("Error: ", console::Lines(*err));
      return err;
    }
  }
  renameDHCPnics(backend, sourceNics, enabledNics, NICNamemapping, customNames);
  applyFinalNames(backend, NICNamemapping, "Interface name [%s] to be mapped to Interface [%s]\n",
                  "Interface name resetting failed, reverting.\n");
  return std::nullopt;
}

}  // namespace tidewire
