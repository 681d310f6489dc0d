#include "tools/sablefix/setfrommeta.h"

#include <algorithm>
#include <cstring>

#include "common/netaddr/ip.h"
#include "platform/env.h"
#include "platform/file.h"
#include "util/path.h"
#include "util/strformat.h"
#include "util/textconv.h"
#include "util/utf8.h"
#include "tools/sablefix/confstore/text.h"
#include "tools/sablefix/console.h"
#include "tools/sablefix/nmcli.h"

namespace sablefix {

int LnfIcCurrentDnsIndex = 1;

namespace {

using netaddr::IsIPLiteral;
using netaddr::MacString;
using netaddr::ParseMAC;
using util::BaseName;
using util::CleanPath;
using util::EscapePattern;
using confstore::Store;
using confstore::Value;

// "%v" of a stored value; an absent one reads "<nil>".
std::string ValueText(const std::optional<Value>& v) {
  return v ? confstore::FormatValue(*v) : "<nil>";
}

// The text of a key for reading a setting; absent is empty.
std::string KeyText(const Store& store, std::string_view key) {
  auto v = store.Get(key);
  return v ? confstore::FormatValue(*v) : "";
}

bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

Outcome improperMeta(const std::string& metaFile, const std::string& what) {
  return {ExitLnfImproperMetaContent, "Improper content in the prep conf file:[" + metaFile + "]: " + what};
}

// Appends the escape of a code point beyond ASCII: \uXXXX or \UXXXXXXXX.
void AppendRuneEscape(std::string& out, char32_t r) {
  static constexpr char kHex[] = "0123456789abcdef";
  int digits = r < 0x10000 ? 4 : 8;
  out += digits == 4 ? "\\u" : "\\U";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(r >> shift) & 0xF];
}

util::Error WalkInto(const std::string& dir, const std::string& pattern, std::vector<std::string>& found);

// Sets an ifcfg key. Such a key is a single part (no dot), which the store
// never refuses, so there is no failure to pass on.
void SetIfcfgKey(Store& store, const std::string& key, Value value) { (void)store.Set(key, std::move(value)); }

}  // namespace

// ---- Paths and patterns

std::optional<std::string> AbsPath(std::string_view path) {
  if (!path.empty() && path[0] == '/') return CleanPath(path);
  auto cwd = platform::CurrentEnv().Getwd();
  if (!cwd) return std::nullopt;
  return CleanPath(*cwd + "/" + std::string(path));
}

util::Error checkKfReqs(const std::string& keyFilePath, const std::string& dir) {
  auto abs = AbsPath(keyFilePath);
  if (!abs) return "Failed to get absolute path of provided config file:[" + keyFilePath + "]";
  // The directory itself, or a sibling such as "...-connections.d", is no
  // file inside it.
  std::string inside = EndsWith(dir, "/") ? dir : dir + "/";
  if (abs->rfind(inside, 0) != 0) {
    return "Provided config file:[" + keyFilePath + "] needs to be an actual network key file located in [" + dir +
           "].";
  }
  if (!EndsWith(*abs, kKeyfileExt)) {
    return "Provided config file:[" + keyFilePath + "] needs to have proper extension [" + kKeyfileExt + "].";
  }
  return std::nullopt;
}

Outcome validateKfReqs(const std::string& keyFilePath, const std::string& dir) {
  if (auto why = checkKfReqs(keyFilePath, dir)) return {ExitLnfKeyFileValidationFailed, *why};
  return {};
}

namespace {

util::Error WalkInto(const std::string& dir, const std::string& pattern, std::vector<std::string>& found) {
  std::vector<std::string> names;
  if (auto err = platform::CurrentEnv().ReadDirNames(dir, names)) return err;
  std::sort(names.begin(), names.end());
  for (const auto& name : names) {
    std::string path = CleanPath(dir + "/" + name);
    platform::FileStatus st;
    if (auto err = platform::CurrentEnv().Lstat(path, st)) return err;
    if (st.kind == platform::FileKind::kDirectory) {
      if (util::Error err = WalkInto(path, pattern, found)) return err;
      continue;
    }
    platform::MatchResult m = platform::MatchName(pattern, name);
    if (m == platform::MatchResult::kMatch) {
      found.push_back(path);
    } else if (m == platform::MatchResult::kBadPattern) {
      return std::string("syntax error in pattern");
    }
  }
  return std::nullopt;
}

}  // namespace

MatchedFiles matchingFilesInDirectory(const std::string& dir, const std::string& pattern) {
  MatchedFiles r;
  platform::FileStatus st;
  if (auto err = platform::CurrentEnv().Lstat(dir, st)) {
    r.error = std::move(err);
    return r;
  }
  if (st.kind != platform::FileKind::kDirectory) {
    // A file given as the root is tested by itself.
    std::string name = BaseName(CleanPath(dir));
    if (platform::MatchName(pattern, name) == platform::MatchResult::kMatch) r.paths.push_back(CleanPath(dir));
    return r;
  }
  r.error = WalkInto(CleanPath(dir), pattern, r.paths);
  if (r.error) r.paths.clear();
  return r;
}

std::string getNmConnFromPath(const std::string& path, const std::string& confType) {
  std::string base = BaseName(path);
  if (confType == kTypeLnfIfcfg) {
    if (base.rfind("ifcfg-", 0) == 0) base.erase(0, 6);
    return base;
  }
  if (confType == kTypeLnfKeyfile) {
    if (EndsWith(base, kKeyfileExt)) base.erase(base.size() - std::strlen(kKeyfileExt));
    return base;
  }
  return "";
}

// ---- Console forms

std::string QuoteASCII(std::string_view text) {
  // util::Quote leaves only printable, well-formed runes unescaped, so
  // every byte above 0x7f in its output starts a valid UTF-8 sequence.
  const std::string q = util::Quote(text);
  std::string out;
  for (size_t i = 0; i < q.size();) {
    unsigned char c = static_cast<unsigned char>(q[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    char32_t r;
    size_t len = util::utf8::Decode(q, i, &r);
    if (len == 0) {  // cannot happen, as said above; keeps the loop going all the same
      r = util::utf8::kReplacement;
      len = 1;
    }
    AppendRuneEscape(out, r);
    i += len;
  }
  return out;
}

std::string QuoteList(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ' ';
    out += QuoteASCII(items[i]);
  }
  return out + "]";
}

std::string FormatNicInfo(const models::VMCustomizedNicInfo& nic) {
  auto opt = [](const std::optional<std::string>& v) { return v ? *v : std::string("<nil>"); };
  std::string out = "{IpsInfo:";
  if (!nic.IpsInfo) {
    out += "<nil>";
  } else {
    out += "[";
    for (size_t i = 0; i < nic.IpsInfo->size(); ++i) {
      if (i) out += ' ';
      const auto& e = (*nic.IpsInfo)[i];
      if (!e) {
        out += "<nil>";
        continue;
      }
      out += "{DNSIps:" + e->DNSIps + " Gateway:" + e->Gateway +
             " PrefixLength:" + (e->PrefixLength ? std::to_string(*e->PrefixLength) : "<nil>") +
             " SourceIPAddress:" + opt(e->SourceIPAddress) + " TargetIPAddress:" + opt(e->TargetIPAddress) + "}";
    }
    out += "]";
  }
  out += " Mac:" + opt(nic.Mac) + " NetworkName:" + opt(nic.NetworkName) + "}";
  return out;
}

// ---- Tables

void SrcIpToIpInfo::Put(const std::string& srcIp, const models::VMCustomizedIPInfo& info) {
  for (auto& [ip, entry] : entries_) {
    if (ip == srcIp) {
      entry = info;
      return;
    }
  }
  entries_.emplace_back(srcIp, info);
}

const models::VMCustomizedIPInfo* SrcIpToIpInfo::Find(const std::string& srcIp) const {
  for (const auto& [ip, entry] : entries_) {
    if (ip == srcIp) return &entry;
  }
  return nullptr;
}

// ---- Readers of the network file

namespace {
Outcome ParseFileMac(const std::string& text, const std::string& inPath, HardwareAddr& mac) {
  auto r = ParseMAC(text);
  if (!r.ok()) return {ExitLnfImproperMetaContent, "Invalid MAC address found in the network file:[" + inPath + "]"};
  mac = r.value;
  return {};
}
}  // namespace

Outcome getMacFromConfigFile_LnfIc(const Store& store, const std::string& inPath, HardwareAddr& mac) {
  return ParseFileMac(KeyText(store, "HWADDR"), inPath, mac);
}

Outcome getMacFromConfigFile_LnfKf(const Store& store, const std::string& inPath, HardwareAddr& mac) {
  std::string text = KeyText(store, "ethernet.mac-address");
  if (text.empty()) text = KeyText(store, "802-3-ethernet.mac-address");
  return ParseFileMac(text, inPath, mac);
}

bool isStatic_LnfIc(const Store& store) {
  std::string proto = confstore::ToLowerAscii(KeyText(store, "BOOTPROTO"));
  return proto == "none" || proto == "static";
}

bool isDhcp_LnfIc(const Store& store) {
  return confstore::ToLowerAscii(KeyText(store, "BOOTPROTO")) == "dhcp";
}

bool isDhcp_LnfKf(const Store& store) {
  return confstore::ToLowerAscii(KeyText(store, "ipv4.method")) == "auto";
}

// ---- Prep-config

Outcome parseMetaFile(const std::string& metaFile, std::optional<customizevm::PrepConfig>& meta) {
  auto res = customizevm::GetPrepConfFromFile(metaFile);
  if (res.ec) {
    return {ExitLnfImproperMetaContent,
            "Could not properly read the prep conf file:[" + metaFile + "]. Got error:[" + res.ec->Error() + "]"};
  }
  logv("Content of meta file:[" + metaFile + "] ----v");
  logv(models::ToJSON(res.prepConf, 2));
  logv("Content of meta file ----^");
  meta = std::move(res.prepConf);
  return {};
}

Outcome getNicInfoFromMeta(const std::optional<customizevm::PrepConfig>& meta, const HardwareAddr& mac,
                           const std::string& metaFile, const models::VMCustomizedNicInfo*& found, int* index) {
  found = nullptr;
  if (!meta || !meta->CustomizedNicsInfo) return improperMeta(metaFile, "customized_nics_info is missing");
  const auto& nics = meta->CustomizedNicsInfo->NicsInfo;
  if (!nics) return {};
  for (size_t i = 0; i < nics->size(); ++i) {
    const auto& nic = (*nics)[i];
    std::string where = "NicsInfo." + std::to_string(i);
    if (!nic) return improperMeta(metaFile, where + " is null");
    if (!nic->Mac) return improperMeta(metaFile, where + ".Mac is missing");
    auto parsed = ParseMAC(*nic->Mac);
    if (!parsed.ok()) {
      return {ExitLnfImproperMetaContent, "Invalid MAC address: [" + *nic->Mac + "] found in the meta file:[" +
                                              metaFile + "]. Got error:[" + *parsed.err + "]"};
    }
    if (parsed.value == mac) {
      if (index) *index = static_cast<int>(i);
      found = &*nic;
      return {};
    }
  }
  return {};
}

util::Error checkNicInfo(const models::VMCustomizedNicInfo& nic, const std::string& where) {
  if (!nic.IpsInfo || nic.IpsInfo->empty()) return where + ".IpsInfo has no entries";
  auto notIp = [](const std::string& at, const std::string& value) {
    return at + ":[" + confstore::text::EscapeControl(value) + "] is not an IP address";
  };
  // The address test reads a text only up to a NUL, and a control
  // character has no place in an address: the whole value must pass.
  auto hasControl = [](const std::string& value) {
    return std::any_of(value.begin(), value.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
  };
  auto isIp = [&](const std::string& value) { return !hasControl(value) && IsIPLiteral(value); };
  for (size_t j = 0; j < nic.IpsInfo->size(); ++j) {
    const auto& e = (*nic.IpsInfo)[j];
    std::string at = where + ".IpsInfo." + std::to_string(j);
    if (!e) return at + " is null";
    if (!e->SourceIPAddress) return at + ".SourceIpAddress is missing";
    if (!e->TargetIPAddress) return at + ".TargetIpAddress is missing";
    if (!e->PrefixLength) return at + ".PrefixLength is missing";
    // These texts end up in a file sourced by shell scripts or in the
    // tool's arguments: only address literals pass.
    if (!isIp(*e->TargetIPAddress)) return notIp(at + ".TargetIpAddress", *e->TargetIPAddress);
    if (!e->Gateway.empty() && !isIp(e->Gateway)) return notIp(at + ".Gateway", e->Gateway);
    for (const auto& dns : util::SplitOwned(e->DNSIps, ',')) {
      if (!dns.empty() && !isIp(dns)) return notIp(at + ".DnsIps", dns);
    }
    // The source address is only looked up in the network files, as text.
    if (hasControl(*e->SourceIPAddress)) return notIp(at + ".SourceIpAddress", *e->SourceIPAddress);
    const int maxPrefix = e->TargetIPAddress->find(':') == std::string::npos ? 32 : 128;
    if (*e->PrefixLength < 0 || *e->PrefixLength > maxPrefix) {
      return at + ".PrefixLength:[" + std::to_string(*e->PrefixLength) + "] is not within 0-" +
             std::to_string(maxPrefix);
    }
  }
  return std::nullopt;
}

void getIpInfoFinders(const models::VMCustomizedNicInfo& nic, SrcIpToIpInfo& srcIpToIpInfo,
                      SrcIpToIsConfigured& srcIpToIsConfigured) {
  if (!nic.IpsInfo) return;
  for (const auto& e : *nic.IpsInfo) {
    if (!e || !e->SourceIPAddress) continue;  // refused earlier by checkNicInfo
    srcIpToIpInfo.Put(*e->SourceIPAddress, *e);
    srcIpToIsConfigured[*e->SourceIPAddress] = false;
  }
}

// ---- ifcfg rewrite without the tool

std::pair<std::string, std::string> getKeywords_LnfIc(int lnfIpIndex) {
  if (lnfIpIndex == -1) return {"IPADDR", "PREFIX"};
  std::string n = std::to_string(lnfIpIndex);
  return {"IPADDR" + n, "PREFIX" + n};
}

std::string getDnsKeyword_LnfIc() { return "DNS" + std::to_string(LnfIcCurrentDnsIndex++); }

bool isAllowedGapOfIpIndex_LnfIc(int i, int gap) {
  if (gap >= LnfIcIpIndexSplMaxGap) return false;
  if (gap > LnfIcIpIndexMaxGap && i >= LnfIcIpNmStartIndex) return false;
  return true;
}

Outcome addIpInfo_LnfIc(Store& store, const models::VMCustomizedIPInfo& ipInfo, int& addAtIndex,
                        bool& addUniqueFields) {
  if (addAtIndex >= LnfIcIpIndexMax + 1)
    return {ExitLnfIndexOverFlow, "Index:[" + std::to_string(addAtIndex) + "] is more than the allowed"};
  auto [ipKey, prefixKey] = getKeywords_LnfIc(addAtIndex);
  auto reset = [&](const std::string& key, const std::string& to) {
    logv("Resetting " + key + ":[" + ValueText(store.Get(key)) + "]to[" + to + "]");
  };
  if (addUniqueFields) {
    reset("GATEWAY", ipInfo.Gateway);
    SetIfcfgKey(store, "GATEWAY", ipInfo.Gateway);
    reset("PEERDNS", "no");
    SetIfcfgKey(store, "PEERDNS", "no");
    addUniqueFields = false;
  }
  const std::string target = ipInfo.TargetIPAddress.value_or("");
  reset(ipKey, target);
  SetIfcfgKey(store, ipKey, target);
  const std::int32_t prefix = ipInfo.PrefixLength.value_or(0);
  reset(prefixKey, std::to_string(prefix));
  SetIfcfgKey(store, prefixKey, prefix);
  for (const auto& dns : util::SplitOwned(ipInfo.DNSIps, ',')) {
    std::string key = getDnsKeyword_LnfIc();
    reset(key, dns);
    SetIfcfgKey(store, key, dns);
  }
  ++addAtIndex;
  return {};
}

Outcome setNicInfoFromMeta_LnfIcFallback(Store& store, const SrcIpToIpInfo& srcIpToIpInfo,
                                         SrcIpToIsConfigured& srcIpToIsConfigured, bool& doWrite) {
  int missingIndexgap = 0;
  int addAtIndex = -1;
  bool addUniqueFields = true;
  for (int i = LnfIcIpIndexStart; i < LnfIcIpIndexMax; ++i) {
    auto [ipKey, prefixKey] = getKeywords_LnfIc(i);
    if (store.InConfig(ipKey)) {
      std::string val = KeyText(store, ipKey);
      logb("Replacing LNF-IP:[" + val + "] at index:[" + std::to_string(i) + "]");
      addAtIndex = i;
      const models::VMCustomizedIPInfo* info = srcIpToIpInfo.Find(val);
      if (info == nullptr) {
        // Whatever the boot protocol: rewriting would either drop this
        // address or leave it beside the new ones, active once BOOTPROTO
        // becomes none. The prep-config does not describe this file.
        logb("Could not find a matching LNF-IP:[" + val + "] in meta.");
        return {ExitOutdatedSourceIPInfo, "Could not find a matching source IP address(" + val + ") in the meta file."};
      }
      if (Outcome o = addIpInfo_LnfIc(store, *info, addAtIndex, addUniqueFields)) return o;
      srcIpToIsConfigured[val] = true;
      missingIndexgap = 1;
    } else {
      if (!isAllowedGapOfIpIndex_LnfIc(i, missingIndexgap)) {
        logb("No more LNF-IP after index:[" + std::to_string(i) + "] and missingIndexgap:[" +
             std::to_string(missingIndexgap) + "], exiting the IP matching in the LNF.");
        break;
      }
      ++missingIndexgap;
      logv("No LNF-IP for index:[" + std::to_string(i) + "], missingIndexgap:[" + std::to_string(missingIndexgap) +
           "]");
    }
  }
  for (const auto& [srcIp, info] : srcIpToIpInfo.entries()) {
    if (srcIpToIsConfigured[srcIp]) continue;
    logb("Adding unmatched meta-srcIP:[" + srcIp + "] to LNF at index:[" + std::to_string(addAtIndex) +
         "] with addUniqueFields:[" + (addUniqueFields ? "true" : "false") + "]");
    if (Outcome o = addIpInfo_LnfIc(store, info, addAtIndex, addUniqueFields)) return o;
  }
  logb("Resetting BOOTPROTO:[" + ValueText(store.Get("BOOTPROTO")) + "]to[none]");
  SetIfcfgKey(store, "BOOTPROTO", "none");
  logb("Completed setting nic info from meta to LNF ifcfg");
  doWrite = true;
  return {};
}

// ---- Through the network-manager tool

Outcome confirmSrcIPsPresentInConfFile(const Store& store, const std::vector<std::string>& metaIps,
                                       const std::string& confFilePath, const std::string& confType) {
  const bool ifcfg = confType == kTypeLnfIfcfg;
  if (ifcfg ? isDhcp_LnfIc(store) : isDhcp_LnfKf(store)) return {};
  std::vector<std::string> files;
  if (ifcfg) {
    size_t slash = confFilePath.rfind('/');
    std::string dir = slash == std::string::npos ? "" : confFilePath.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? confFilePath : confFilePath.substr(slash + 1);
    auto matched = matchingFilesInDirectory(dir, EscapePattern(base) + "*");
    if (matched.error) {
      return {ExitConfigFileAccessFailed,
              "Could not access the config file:[" + confFilePath + "] and its alias files."};
    }
    files = std::move(matched.paths);
  } else {
    files.push_back(confFilePath);
  }
  // The list in its own brackets, inside the line's.
  logb("Reading config files:[[" + Join(files, " ") + "]].");
  std::string all;
  for (const auto& file : files) {
    std::string data;
    if (platform::CurrentEnv().ReadFile(file, data))
      return {ExitConfigFileAccessFailed, "Could not access the config file:[" + confFilePath + "]"};
    all += "\n";
    all += data;
  }
  for (const auto& ip : metaIps) {
    if (all.find(ip) != std::string::npos) continue;
    logb("Could not find a matching IP:[" + ip + "] from meta in the config file:[" + confFilePath + "].");
    return {ExitOutdatedSourceIPInfo, "Could not find a matching IP address(" + ip +
                                          ") from the meta in the config file:[" + confFilePath + "]"};
  }
  return {};
}

Outcome setNicInfoFromMeta_LnfNmcli(const std::string& confFilePath, const std::string& confType,
                                    const std::string& gateway, const std::string& dnsIps,
                                    const std::vector<std::string>& cidrIps) {
  logb("Setting custom IP using nmcli");
  Nmcli nm = NewNmCliFromPath(getNmConnFromPath(confFilePath, confType));
  if (Outcome o = nm.UpdateIpAddresses(cidrIps, gateway)) return o;
  if (Outcome o = nm.UpdateGateway(gateway)) return o;
  if (Outcome o = nm.UpdateDnsIps(dnsIps)) return o;
  if (Outcome o = nm.DisablePeerDns()) return o;
  return nm.SetStaticMode();
}

Outcome setNicInfoFromMeta_Lnf(const Store& store, const SrcIpToIpInfo& srcIpToIpInfo,
                               SrcIpToIsConfigured& srcIpToIsConfigured, const std::string& confFilePath,
                               const std::string& confType, bool& doWrite) {
  std::vector<std::string> srcIps, cidrIps;
  std::string gateway, dnsIps;
  for (const auto& [srcIp, info] : srcIpToIpInfo.entries()) {
    srcIps.push_back(srcIp);
    cidrIps.push_back(customizevm::GetCidrIp(info.TargetIPAddress.value_or(""), info.PrefixLength.value_or(0)));
    dnsIps = dnsIps.empty() ? info.DNSIps : dnsIps + "," + info.DNSIps;
    if (gateway.empty()) gateway = info.Gateway;
  }
  doWrite = false;
  if (Outcome o = confirmSrcIPsPresentInConfFile(store, srcIps, confFilePath, confType)) return o;
  if (Outcome o = setNicInfoFromMeta_LnfNmcli(confFilePath, confType, gateway, dnsIps, cidrIps)) return o;
  for (const auto& srcIp : srcIps) srcIpToIsConfigured[srcIp] = true;
  logb("Completed setting nic info from meta to LNF conf file");
  return {};
}

// ---- Strategy choice and the operation

Outcome setNicInfoFromMeta_LnfIc(Store& store, const SrcIpToIpInfo& srcIpToIpInfo,
                                 SrcIpToIsConfigured& srcIpToIsConfigured, const std::string& cfgFilePath,
                                 bool& doWrite) {
  if (!IsNmcliAvailable())
    return setNicInfoFromMeta_LnfIcFallback(store, srcIpToIpInfo, srcIpToIsConfigured, doWrite);
  // Only the file's own name tells an alias file: a ":" in a directory
  // name says nothing about it.
  if (BaseName(cfgFilePath).find(':') != std::string::npos) {
    logb("Exiting without processing the alias interface file:[" + cfgFilePath + "]");
    doWrite = false;
    return {};
  }
  return setNicInfoFromMeta_Lnf(store, srcIpToIpInfo, srcIpToIsConfigured, cfgFilePath, kTypeLnfIfcfg, doWrite);
}

Outcome setNicInfoFromMeta_LnfKf(const Store& store, const SrcIpToIpInfo& srcIpToIpInfo,
                                 SrcIpToIsConfigured& srcIpToIsConfigured, const std::string& confFilePath,
                                 bool& doWrite) {
  return setNicInfoFromMeta_Lnf(store, srcIpToIpInfo, srcIpToIsConfigured, confFilePath, kTypeLnfKeyfile, doWrite);
}

Outcome setFromMetaForLnf(EditorState& state) {
  const EditorOptions& o = state.opts();
  // The list in its own brackets, inside the line's.
  logb("Reading LNF:[" + o.inFile + "], with content from meta:[" + o.setFromMeta + "] and args[" +
       QuoteList(state.args()) + "], and setting to LNF:[" + o.outFile + "]");
  std::string osId;
  if (Outcome failed = getOsIdFromArgs(state.args(), osId)) return failed;
  logv("OS_ID:[" + osId + "]");

  std::optional<customizevm::PrepConfig> meta;
  if (Outcome failed = parseMetaFile(o.setFromMeta, meta)) return failed;
  const bool ifcfg = state.configType() == kTypeLnfIfcfg;
  HardwareAddr mac;
  if (Outcome failed = ifcfg ? getMacFromConfigFile_LnfIc(state, o.inFile, mac)
                             : getMacFromConfigFile_LnfKf(state, o.inFile, mac))
    return failed;

  int index = 0;
  const models::VMCustomizedNicInfo* nic = nullptr;
  if (Outcome failed = getNicInfoFromMeta(meta, mac, o.setFromMeta, nic, &index)) return failed;
  logb(std::string("Found NicInfo:[") + (nic ? "true" : "false") + "]");
  logv("nic_info:[" + (nic ? FormatNicInfo(*nic) : std::string("<nil>")) + "]");
  if (nic == nullptr) {
    return {ExitLnfFailedToUpdate, "Could not find matching MAC address[" + MacString(mac) +
                                       "], avoiding any modification to '" + o.inFile + "'"};
  }
  if (auto why = checkNicInfo(*nic, "NicsInfo." + std::to_string(index))) return improperMeta(o.setFromMeta, *why);

  SrcIpToIpInfo srcIpToIpInfo;
  SrcIpToIsConfigured srcIpToIsConfigured;
  getIpInfoFinders(*nic, srcIpToIpInfo, srcIpToIsConfigured);

  bool doWrite = false;
  if (Outcome failed = ifcfg ? setNicInfoFromMeta_LnfIc(state, srcIpToIpInfo, srcIpToIsConfigured, o.inFile, doWrite)
                             : setNicInfoFromMeta_LnfKf(state, srcIpToIpInfo, srcIpToIsConfigured, o.inFile, doWrite))
    return failed;
  if (doWrite) return state.updateConfigFile();
  return {};
}

// ---- The editor's entry points

Outcome EditorState::validateLnfOps() {
  if (!opts_.setFromMeta.empty() && (!opts_.getParam.empty() || !opts_.setParam.empty())) {
    return {ExitLnfOpsNotSupported,
            "For type=" + configType_ + ", get/set operations along with setMetaFrom is not supported."};
  }
  if (configType_ == kTypeLnfKeyfile && op_ == vOpSetFromMeta) return validateKfReqs(opts_.inFile, keyfileDir_);
  return {};
}

Outcome EditorState::doSetFromMeta() {
  logb("Performing setFromMeta operation");
  if (opts_.configType == kTypeLnfIfcfg || opts_.configType == kTypeLnfKeyfile) return setFromMetaForLnf(*this);
  return {ExitUnspportedMeta, "Unsupported meta file type:[" + opts_.configType + "] provided"};
}

}  // namespace sablefix
