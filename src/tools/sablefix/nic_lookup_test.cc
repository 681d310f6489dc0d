/*
 * Tests NIC selection and checking on records built by the Nic and Ip helpers. checkNicInfo is
 * driven through a table of single changes to a NIC's second IP entry. The table pins each
 * message, including which of several missing fields is named and how control characters are
 * escaped. Other tests cover how repeated sources collapse in getIpInfoFinders, which NIC
 * getNicInfoFromMeta picks, and which broken entries before the match it refuses without printing.
 */
#include "tools/sablefix/nic_lookup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/netaddr/mac.h"
#include "tools/sablefix/setfrommeta_testing.h"

namespace sablefix {
namespace {

using netaddr::ParseMAC;
using testing_nics::Ip;
using testing_nics::Nic;

TEST(CheckNicInfo, RefusesMissingValuesAndNonAddresses) {
  // A fully valid entry whose DNS list mixes IPv4 and IPv6.
  auto good = Ip("10.0.0.5", "192.168.1.10", 24, "192.168.1.1", "8.8.8.8,2001:db8::1");
  // Builds a NIC whose first entry is good and whose second is a changed copy, so every message
  // names index 1.
  auto with = [&](auto change) {
    auto ip = good;
    change(ip);
    return Nic("52:54:00:00:00:01", {good, ip});
  };
  // Cases built with Nic("m", ...) pass, which shows checkNicInfo does not look at the MAC.
  struct Case {
    models::VMCustomizedNicInfo nic;
    std::string why;
  } cases[] = {
      {Nic("m", {good}), ""},
      {with([](auto& ip) { ip.Gateway = ""; ip.DNSIps = ""; }), ""},
      {with([](auto& ip) { ip.TargetIPAddress = "2001:db8::10"; }), ""},
      {Nic("m", {}), "NicsInfo.3.IpsInfo has no entries"},
      {models::VMCustomizedNicInfo{}, "NicsInfo.3.IpsInfo has no entries"},
      {Nic("m", {good, std::nullopt}), "NicsInfo.3.IpsInfo.1 is null"},
      {with([](auto& ip) { ip.SourceIPAddress.reset(); }), "NicsInfo.3.IpsInfo.1.SourceIpAddress is missing"},
      {with([](auto& ip) { ip.TargetIPAddress.reset(); }), "NicsInfo.3.IpsInfo.1.TargetIpAddress is missing"},
      {with([](auto& ip) { ip.PrefixLength.reset(); }), "NicsInfo.3.IpsInfo.1.PrefixLength is missing"},
      // Of several missing values the prefix length is named first, then the source.
      {with([](auto& ip) { ip.SourceIPAddress.reset(); ip.PrefixLength.reset(); }),
       "NicsInfo.3.IpsInfo.1.PrefixLength is missing"},
      {with([](auto& ip) { ip.SourceIPAddress.reset(); ip.TargetIPAddress.reset(); }),
       "NicsInfo.3.IpsInfo.1.SourceIpAddress is missing"},
      {with([](auto& ip) { ip.TargetIPAddress = "10.0.0.1; reboot"; }),
       "NicsInfo.3.IpsInfo.1.TargetIpAddress:[10.0.0.1; reboot] is not an IP address"},
      {with([](auto& ip) { ip.TargetIPAddress = ""; }), "NicsInfo.3.IpsInfo.1.TargetIpAddress:[] is not an IP address"},
      {with([](auto& ip) { ip.Gateway = "$(reboot)"; }), "NicsInfo.3.IpsInfo.1.Gateway:[$(reboot)] is not an IP address"},
      {with([](auto& ip) { ip.DNSIps = "8.8.8.8, 8.8.4.4"; }),
       "NicsInfo.3.IpsInfo.1.DnsIps:[ 8.8.4.4] is not an IP address"},
      // An empty DNS list is none; an empty item in a list is written as it
      // is, every other item is still an address.
      {with([](auto& ip) { ip.DNSIps = "8.8.8.8,,2001:db8::1"; }), ""},
      {with([](auto& ip) { ip.DNSIps = "8.8.8.8,"; }), ""},
      {with([](auto& ip) { ip.DNSIps = "8.8.8.8,,$(reboot)"; }),
       "NicsInfo.3.IpsInfo.1.DnsIps:[$(reboot)] is not an IP address"},
      // Control characters are refused, and shown escaped.
      {with([](auto& ip) { ip.DNSIps = "8.8.8.8\nX=1"; }),
       "NicsInfo.3.IpsInfo.1.DnsIps:[8.8.8.8\\nX=1] is not an IP address"},
      {with([](auto& ip) { ip.TargetIPAddress = std::string("192.168.1.10\0\nONBOOT=no\n", 24); }),
       "NicsInfo.3.IpsInfo.1.TargetIpAddress:[192.168.1.10\\x00\\nONBOOT=no\\n] is not an IP address"},
      {with([](auto& ip) { ip.Gateway = std::string("192.168.1.1\0", 12); }),
       "NicsInfo.3.IpsInfo.1.Gateway:[192.168.1.1\\x00] is not an IP address"},
      {with([](auto& ip) { ip.SourceIPAddress = "10.0.0.5\r"; }),
       "NicsInfo.3.IpsInfo.1.SourceIpAddress:[10.0.0.5\\r] is not an IP address"},
      // Prefix lengths: 0 to 32 for IPv4, to 128 for IPv6.
      {with([](auto& ip) { ip.PrefixLength = 0; }), ""},
      {with([](auto& ip) { ip.PrefixLength = 32; }), ""},
      {with([](auto& ip) { ip.PrefixLength = -1; }), "NicsInfo.3.IpsInfo.1.PrefixLength:[-1] is not within 0-32"},
      {with([](auto& ip) { ip.PrefixLength = 33; }), "NicsInfo.3.IpsInfo.1.PrefixLength:[33] is not within 0-32"},
      {with([](auto& ip) { ip.TargetIPAddress = "2001:db8::10"; ip.PrefixLength = 128; }), ""},
      {with([](auto& ip) { ip.TargetIPAddress = "2001:db8::10"; ip.PrefixLength = 129; }),
       "NicsInfo.3.IpsInfo.1.PrefixLength:[129] is not within 0-128"},
  };
  // Every case is checked with where set to "NicsInfo.3", and value_or("") turns success into the
  // empty expected text.
  for (const auto& c : cases) EXPECT_EQ(checkNicInfo(c.nic, "NicsInfo.3").value_or(""), c.why);
}

TEST(GetIpInfoFinders, LaterEntryWithTheSameSourceReplacesTheEarlierInItsPlace) {
  SrcIpToIpInfo table;
  SrcIpToIsConfigured configured;
  getIpInfoFinders(Nic("m", {Ip("10.0.0.1", "1.1.1.1", 24), Ip("10.0.0.2", "2.2.2.2", 24),
                             Ip("10.0.0.1", "3.3.3.3", 16)}),
                   table, configured);
  ASSERT_EQ(table.entries().size(), 2u);
  EXPECT_EQ(table.entries()[0].first, "10.0.0.1");
  EXPECT_EQ(table.entries()[0].second.TargetIPAddress, "3.3.3.3");
  EXPECT_EQ(table.entries()[1].first, "10.0.0.2");
  // Each distinct source appears once in the configured map, set to false.
  EXPECT_EQ(configured, (SrcIpToIsConfigured{{"10.0.0.1", false}, {"10.0.0.2", false}}));
}

// A record with a present NIC section holding the given entries, which may include null ones.
customizevm::PrepConfig Meta(std::vector<std::optional<models::VMCustomizedNicInfo>> nics) {
  customizevm::PrepConfig meta;
  meta.CustomizedNicsInfo.emplace();
  meta.CustomizedNicsInfo->NicsInfo = std::move(nics);
  return meta;
}

TEST(GetNicInfoFromMeta, TakesTheFirstMatchAndExaminesNothingAfterIt) {
  auto mac = ParseMAC("52:54:00:00:00:02").value;
  // Index 1 matches in dashed form, and its IP entry holds non-addresses that are never checked
  // here. Index 2 also matches, and indices 3 and 4 are broken, so success shows the scan stops at
  // the first match.
  std::optional<customizevm::PrepConfig> meta = Meta({Nic("52:54:00:00:00:01", {}), Nic("52-54-00-00-00-02", {Ip("a", "b", 1)}),
                    Nic("52:54:00:00:00:02", {}), Nic("not a mac", {}), std::nullopt});
  int index = -1;
  const models::VMCustomizedNicInfo* nic = nullptr;
  ASSERT_FALSE(getNicInfoFromMeta(meta, mac, "prep.json", nic, &index));
  ASSERT_NE(nic, nullptr);
  EXPECT_EQ(index, 1);
  // The NIC's MAC comes back as written in the record, not reformatted.
  EXPECT_EQ(*nic->Mac, "52-54-00-00-00-02");
  // With no matching NIC the call succeeds with a null result, and no index is passed.
  ASSERT_FALSE(getNicInfoFromMeta(Meta({Nic("52:54:00:00:00:01", {})}), mac, "p", nic));
  EXPECT_EQ(nic, nullptr);
  auto noList = Meta({});
  noList.CustomizedNicsInfo->NicsInfo.reset();
  // nic is made non-null first, so the next call shows that it clears it.
  nic = &*meta->CustomizedNicsInfo->NicsInfo->front();
  // A present section with an absent list also succeeds with no NIC.
  ASSERT_FALSE(getNicInfoFromMeta(noList, mac, "p", nic));
  EXPECT_EQ(nic, nullptr);
}

TEST(GetNicInfoFromMeta, RefusesBrokenEntriesBeforeTheMatch) {
  auto mac = ParseMAC("52:54:00:00:00:02").value;
  // The matching NIC sits after each broken entry, so every case shows the fault ends the scan
  // before the match.
  auto good = Nic("52:54:00:00:00:02", {});
  // A default-constructed NIC has no MAC.
  models::VMCustomizedNicInfo noMac;
  struct Case {
    std::optional<customizevm::PrepConfig> meta;
    std::string message;
  } cases[] = {
      {std::nullopt, "Improper content in the prep conf file:[p]: customized_nics_info is missing"},
      {customizevm::PrepConfig{}, "Improper content in the prep conf file:[p]: customized_nics_info is missing"},
      {Meta({std::nullopt, good}), "Improper content in the prep conf file:[p]: NicsInfo.0 is null"},
      {Meta({noMac, good}), "Improper content in the prep conf file:[p]: NicsInfo.0.Mac is missing"},
      {Meta({Nic("52:54:00:00:00", {}), good}),
       "Invalid MAC address: [52:54:00:00:00] found in the meta file:[p]. Got error:[address "
       "52:54:00:00:00: invalid MAC address]"},
  };
  for (const auto& c : cases) {
    const models::VMCustomizedNicInfo* nic = nullptr;
    // The message is all there is to print: nothing is written on the way.
    testing::internal::CaptureStdout();
    Outcome o = getNicInfoFromMeta(c.meta, mac, "p", nic);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(o.code, ExitLnfImproperMetaContent);
    EXPECT_EQ(o.err, c.message);
    // found stays null after every failure.
    EXPECT_EQ(nic, nullptr);
  }
}

}  // namespace
}  // namespace sablefix
