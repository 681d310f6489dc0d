/*
 * Tests for the text parsers and filters that read adapter records: list texts in both tools'
 * forms, picking source, static and DHCP adapters, pairing addresses with masks, prefix lengths
 * and costs, address kinds, the first MAC, printObj's log output and reading an IPv6 static config
 * dump. Tests that check logged text read it from a testing::FakeEnv's log. Each case spells out
 * the expected items in order.
 */
#include "common/tidewire/filters.h"

#include <gtest/gtest.h>

#include "testutil/run.h"
#include "tidewire/fake_env.h"

namespace tidewire {
namespace {

using V = std::vector<std::string>;

// Each input goes through both parsers. parseList splits blank-separated words unless the whole
// text is braced, and drops empty items. parseWmicList always strips braces and splits at commas,
// keeping empty parts and spaces. For "{", the PowerShell form needs at least two characters to
// count as braced, so it yields the word "{". The wmic form strips the brace and yields one empty
// item.
TEST(ListTexts, BothFormsRead) {
  struct Case {
    std::string in;
    V ps, wmic;
  } cases[] = {
      {"", {}, {""}},
      {"  10.0.0.5    fe80::1 ", {"10.0.0.5", "fe80::1"}, {"  10.0.0.5    fe80::1 "}},
      {"{\"10.0.0.5\",\"fe80::1\"}", {"10.0.0.5", "fe80::1"}, {"10.0.0.5", "fe80::1"}},
      {"{\"10.0.0.5\",\"\",\"fe80::1\"}", {"10.0.0.5", "fe80::1"}, {"10.0.0.5", "", "fe80::1"}},
      {"{}", {}, {""}},
      {"{", {"{"}, {""}},
      {"Подключение 2", {"Подключение", "2"}, {"Подключение 2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(parseList(c.in), c.ps);
    EXPECT_EQ(parseWmicList(c.in), c.wmic);
  }
}

// Builds a record with only the four properties the filters read. InterfaceIndex is the tag the
// expectations read back, so each record's comment names its tag's case.
AdapterRecord Rec(std::string en, std::string dhcp, std::string ips, std::string ifIndex = "5") {
  return DecodeAdapter({{"IPEnabled", en}, {"DHCPEnabled", dhcp}, {"IPAddress", ips}, {"InterfaceIndex", ifIndex}});
}

// Source adapters are the enabled ones with at least one address that is not link-local, so tags
// 3, 5 and 6 drop out. Static adds DHCP adapters whose InterfaceIndex is a key of the IPv6 map.
// DHCP takes DHCP-enabled adapters, record order kept.
TEST(SourceFilters, SelectByEnabledDhcpAndUsableAddress) {
  AdapterRecords recs = {
      Rec("True", "False", "10.0.0.5", "1"),             // 0: static
      Rec("True", "True", "10.0.0.6", "2"),              // 1: DHCP
      Rec("True", "False", "169.254.10.1", "3"),         // 2: link-local only
      Rec("True", "False", "169.254.10.1 10.0.0.7", "4"),  // 3: static
      Rec("False", "False", "10.0.0.8", "5"),            // 4: not enabled
      Rec("True", "True", "10.0.0.9", "12"),             // 5: DHCP and static by IPv6 map
      Rec("True", "False", "", "6"),                     // 6: no address
      Rec("TRUE", "FALSE", "{\"10.0.0.10\"}", "7"),      // 7: static in both tools
  };
  // The config under "12" is empty, yet tag 12 still counts as static: the key alone decides.
  StaticIpv6ConfigMap map = {{"12", {}}};
  auto indexes = [](const AdapterRecords& rs) {
    V out;
    for (const auto& r : rs) out.push_back(r.InterfaceIndex());
    return out;
  };
  EXPECT_EQ(indexes(filterSourceIPs(recs, kPowerShellForms)), (V{"1", "2", "4", "12", "7"}));
  EXPECT_EQ(indexes(filterStaticIPs(recs, &map, kPowerShellForms)), (V{"1", "4", "12", "7"}));
  EXPECT_EQ(indexes(filterStaticIPs(recs, nullptr, kPowerShellForms)), (V{"1", "4", "7"}));
  EXPECT_EQ(indexes(filterDHCPIPs(recs, kPowerShellForms)), (V{"2", "12"}));
  // wmic's records write booleans in capitals and are compared exactly.
  EXPECT_EQ(indexes(filterStaticIPs(recs, nullptr, kWmicForms)), (V{"7"}));
}

TEST(AddressOperations, PairsAndSplits) {
  auto v4 = getIPV4Config({"169.254.1.1", "10.0.0.5", "fe80::1"}, {"255.255.0.0", "255.255.255.0", "64"}, {});
  EXPECT_EQ(v4.ips, (V{"10.0.0.5", "169.254.1.1"}));
  EXPECT_EQ(v4.masks, (V{"255.255.255.0", "255.255.0.0"}));

  auto cluster = getIPV4Config({"10.0.0.5", "10.0.0.9"}, {"255.0.0.0", "255.255.0.0"}, {"10.0.0.5"});
  EXPECT_EQ(cluster.ips, (V{"10.0.0.9"}));
  EXPECT_EQ(cluster.masks, (V{"255.255.0.0"}));

  // Each IPv6 address is joined to its prefix length as "addr/len". The IPv4 pair is skipped.
  EXPECT_EQ(getIpv6ConfigForNic({"fe80::1", "2001:db8::5", "10.0.0.1"}, {"64", "64", "255.0.0.0"}, {}),
            (V{"fe80::1/64", "2001:db8::5/64"}));
  EXPECT_EQ(getIpv6ConfigForNic({"fe80::1", "2001:db8::5"}, {"64", "64"}, {"2001:db8::5"}), (V{"fe80::1/64"}));

  auto gw = getGatewayConfig({"10.0.0.1", "fe80::1"}, {"256"});
  EXPECT_EQ(gw.ipv4Gateways, (V{"10.0.0.1"}));
  EXPECT_EQ(gw.ipv6Gateways, (V{"fe80::1"}));
  EXPECT_EQ(gw.ipv4Costs, (V{"256"}));
  EXPECT_EQ(gw.ipv6Costs, V{});

  // IPv4-mapped IPv6 text counts as IPv4 here.
  EXPECT_EQ(filterIPv4Addresses({"10.0.0.2", "2001:db8::2", "::ffff:10.1.2.3"}), (V{"10.0.0.2", "::ffff:10.1.2.3"}));
}

// An address whose partner list has run out is skipped, and a warning names the address in the
// log.
TEST(AddressOperations, ShortPartnerListsSkipUnpairedItemsWithAWarning) {
  testing::FakeEnv env;
  auto v4 = getIPV4Config({"10.0.0.5", "10.0.0.6"}, {"255.0.0.0"}, {});
  EXPECT_EQ(v4.ips, V{"10.0.0.5"});
  EXPECT_EQ(v4.masks, V{"255.0.0.0"});
  EXPECT_EQ(getIpv6ConfigForNic({"2001:db8::5", "2001:db8::6"}, {"64"}, {}), V{"2001:db8::5/64"});
  EXPECT_NE(env.log.find("Warning: no subnet for address 10.0.0.6"), std::string::npos) << env.log;
  EXPECT_NE(env.log.find("Warning: no prefix length for address 2001:db8::6"), std::string::npos) << env.log;
}

// "-1" passes as a prefix length while a dotted mask and empty text do not. febf::1 lies inside
// fe80::/10 and fec0::1 does not.
TEST(AddressOperations, AddressKinds) {
  EXPECT_FALSE(isIPv6("::ffff:10.0.0.1"));
  EXPECT_FALSE(isIPv6("10.0.0.1"));
  EXPECT_FALSE(isIPv6("abc"));
  EXPECT_TRUE(isIPv6("2001:db8::1"));
  EXPECT_TRUE(isIPv6Subnet("64"));
  EXPECT_TRUE(isIPv6Subnet("-1"));
  EXPECT_FALSE(isIPv6Subnet("255.0.0.0"));
  EXPECT_FALSE(isIPv6Subnet(""));
  EXPECT_TRUE(IsLinkLocalUnicast("169.254.3.4"));
  EXPECT_TRUE(IsLinkLocalUnicast("::ffff:169.254.3.4"));
  EXPECT_TRUE(IsLinkLocalUnicast("febf::1"));
  EXPECT_FALSE(IsLinkLocalUnicast("fec0::1"));
}

// An empty list gives no MAC, in either form. So does a wmic list whose only item is empty.
TEST(FirstMac, EmptyListsHaveNone) {
  EXPECT_EQ(firstMAC("00:50:56:AA:BB:CC", kPowerShellForms), "00:50:56:AA:BB:CC");
  EXPECT_EQ(firstMAC("{\"00:50:56:AA:BB:CC\"}", kWmicForms), "00:50:56:AA:BB:CC");
  EXPECT_EQ(firstMAC("", kPowerShellForms), std::nullopt);
  EXPECT_EQ(firstMAC("", kWmicForms), std::nullopt);
  EXPECT_EQ(firstMAC("{\"\"}", kWmicForms), std::nullopt);
}

// Each key present prints on its own line as four spaces and key=value, an empty value included. A
// missing key prints a warning line between the braces.
TEST(PrintObj, PresentEmptyAndMissingKeys) {
  testing::FakeEnv env;
  printObj({{"Index", "7"}, {"DNSDomain", ""}}, {"Index", "DNSDomain", "Name"});
  EXPECT_EQ(env.log, "{\n    Index=7\n    DNSDomain=\nWarning key:Name not present\n}\n");
  // A value from a dump cannot start a log line of its own.
  env.log.clear();
  printObj({{"network", "10.0.0.0/8\n2026/01/01 00:00:00 cli.cc:144: Successfully configured custom IPs."}},
           {"network"});
  // The newline arrives as a backslash and "n", which keeps the whole value on its key's line.
  EXPECT_EQ(env.log, "{\n    network=10.0.0.0/8\\n2026/01/01 00:00:00 cli.cc:144: Successfully configured custom IPs.\n}\n");
}

// The dump is a JSON array of objects keyed by InterfaceIndex. The later "12" replaces the earlier
// one (DNS "c"), the empty index is dropped, a null IPv6address reads as empty text, and text
// after the array is ignored.
TEST(Ipv6Dump, LaterRecordWinsAndEmptyIndexIsDropped) {
  testutil::TempDir dir;
  testing::FakeEnv env;
  auto path = dir.Write("v6.json",
                        R"([{"InterfaceIndex":"12","DNS":"a"},{"InterfaceIndex":"","DNS":"b"},)"
                        R"({"InterfaceIndex":"12","DNS":"c","IPv6address":null}] trailing)");
  auto m = getIPv6StaticConfig(path);
  ASSERT_FALSE(m.err) << *m.err;
  ASSERT_EQ(m.value.size(), 1u);
  EXPECT_EQ(m.value["12"].DNS, "c");
  EXPECT_EQ(m.value["12"].IPv6address, "");

  // A numeric InterfaceIndex, an empty file and a missing file each fail. A dump of null gives an
  // empty map without error.
  EXPECT_TRUE(getIPv6StaticConfig(dir.Write("bad.json", R"([{"InterfaceIndex":12}])")).err);
  EXPECT_TRUE(getIPv6StaticConfig(dir.Write("empty.json", "")).err);
  EXPECT_TRUE(getIPv6StaticConfig(dir.path() + "/missing.json").err);
  auto null = getIPv6StaticConfig(dir.Write("null.json", "null"));
  EXPECT_FALSE(null.err);
  EXPECT_TRUE(null.value.empty());
}

}  // namespace
}  // namespace tidewire
