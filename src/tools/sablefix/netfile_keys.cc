/*
 * Reads the settings set-from-meta needs from a network file held in a confstore::Store: the MAC
 * address that picks the NIC, and whether the boot protocol is static or DHCP. The _LnfIc
 * functions read env-style keys and the _LnfKf functions read section.key names. Every lookup goes
 * through KeyText, so callers compare or parse text without checking whether the key is present.
 */
#include "tools/sablefix/netfile_keys.h"

namespace sablefix {

using confstore::Store;

std::string KeyText(const Store& store, std::string_view key) {
  auto v = store.Get(key);
  // An absent key and a key set to an empty value both come back as "".
  return v ? confstore::FormatValue(*v) : "";
}

namespace {

Outcome ParseFileMac(const std::string& text, const std::string& inPath, HardwareAddr& mac) {
  auto r = netaddr::ParseMAC(text);
  // A missing key reaches this point as empty text and fails with the same message as a malformed
  // address.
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
  // The second key is read only when the first is empty or absent, so ethernet.mac-address wins
  // when both are set.
  if (text.empty()) text = KeyText(store, "802-3-ethernet.mac-address");
  return ParseFileMac(text, inPath, mac);
}

bool isStatic_LnfIc(const Store& store) {
  std::string proto = confstore::ToLowerAscii(KeyText(store, "BOOTPROTO"));
  // Compared after lowercasing, so "STATIC" counts. Any other value, including an absent key, is
  // neither static nor DHCP.
  return proto == "none" || proto == "static";
}

bool isDhcp_LnfIc(const Store& store) {
  return confstore::ToLowerAscii(KeyText(store, "BOOTPROTO")) == "dhcp";
}

bool isDhcp_LnfKf(const Store& store) {
  // Only the ipv4 method is read, so an ipv6 method of auto does not count.
  return confstore::ToLowerAscii(KeyText(store, "ipv4.method")) == "auto";
}

}  // namespace sablefix
