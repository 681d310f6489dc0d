// Small builders shared by the set-from-meta tests.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mgmtserver/models/vm_customized_nics.h"
#include "tools/sablefix/confstore/store.h"

namespace sablefix::testing_nics {

// Fills every field from the arguments; gateway and DNS default to empty strings, so a caller
// giving only src, dst and prefix gets both empty.
inline models::VMCustomizedIPInfo Ip(const std::string& src, const std::string& dst, int prefix,
                                     const std::string& gw = "", const std::string& dns = "") {
  models::VMCustomizedIPInfo ip;
  ip.SourceIPAddress = src;
  ip.TargetIPAddress = dst;
  ip.PrefixLength = prefix;
  ip.Gateway = gw;
  ip.DNSIps = dns;
  return ip;
}

inline models::VMCustomizedNicInfo Nic(const std::string& mac,
                                       std::vector<std::optional<models::VMCustomizedIPInfo>> ips) {
  // IpsInfo takes ips by move, and its entries may be std::nullopt.
  models::VMCustomizedNicInfo nic;
  nic.Mac = mac;
  nic.IpsInfo = std::move(ips);
  return nic;
}

// A store holding `text` read as `type`, "$" kept as it is in network files.
inline confstore::Store StoreOf(const std::string& type, const std::string& text) {
  confstore::Store s;
  s.SetConfigType(type);
  confstore::ReadOptions read;
  read.expand_references = false;
  s.SetReadOptions(read);
  // A false result from ReadConfig counts as success; any other result marks the calling test
  // failed, but the store is still returned.
  EXPECT_FALSE(s.ReadConfig(text));
  return s;
}

}  // namespace sablefix::testing_nics
