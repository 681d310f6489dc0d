/*
 * Tests how a target adapter is chosen and which settings reach it, using a RecordingBackend whose
 * calls land as lines in the FakeEnv journal. Adapter builds a NIC from a decoded record,
 * optionally already taken. Values builds the SourceValues of a source record. Each case checks
 * the journal lines, every adapter's configured flag and whether the name mapping gained an entry.
 */
#include "common/tidewire/configure.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tidewire/fake_backend.h"
#include "tidewire/fake_env.h"

namespace tidewire {
namespace {

using testing::FakeEnv;
using testing::RecordingBackend;
using testing::Reply;

NIC Adapter(const char* index, const char* mac, const char* dhcp, bool configured = false) {
  // InterfaceIndex is "2" followed by the index, so adapter "1" gets "21".
  NIC n = NewNIC(DecodeAdapter({{"Index", index}, {"InterfaceIndex", std::string("2") + index},
                                {"MACAddress", mac}, {"DHCPEnabled", dhcp}}));
  n.configured = configured;
  return n;
}

SourceValues Values(const char* mac, std::vector<std::string> ips, std::vector<std::string> subnets,
                    const char* name = "LAN") {
  SourceValues v;
  v.macaddr = mac;
  v.ips = std::move(ips);
  v.subnets = std::move(subnets);
  v.nicname = name;
  // "12" is never in the empty StaticIpv6ConfigMap these tests use, so the IPv6 step never runs.
  v.sourceInterfaceIndex = "12";
  return v;
}

TEST(ConfigureTarget, ByMacAddress) {
  struct Case {
    const char* name;
    bool custom;
    std::vector<NIC> adapters;
    SourceValues v;
    std::vector<std::string> journal;
    std::vector<bool> configured;
    Error err;
  } cases[] = {
      {"the first free adapter with that MAC text",
       false,
       {Adapter("1", "00:50:56:AA:BB:01", "True", true), Adapter("2", "00:50:56:AA:BB:01", "True"),
        Adapter("3", "00:50:56:AA:BB:01", "True")},
       Values("00:50:56:AA:BB:01", {"10.0.0.5"}, {"255.0.0.0"}),
       {"<enableStatic> 2 [10.0.0.5] [255.0.0.0]", "<setGateways> 2 [] []", "<setDNSServerSearchOrder> 2 []",
        "<setDNSDomain> 2 ", "<setDNSSuffixSearchOrder> 2 []", "<setNICName> 2 LAN_bak"},
       {true, true, false},
       {}},
      {"MAC texts compare with case and separators",
       false,
       {Adapter("1", "00-50-56-AA-BB-01", "True"), Adapter("2", "00:50:56:aa:bb:01", "True")},
       Values("00:50:56:AA:BB:01", {"10.0.0.5"}, {"255.0.0.0"}),
       {},
       {false, false},
       "No MAC"},
      {"an empty MAC text never matches",
       false,
       {Adapter("1", "", "True")},
       Values("", {"10.0.0.5"}, {"255.0.0.0"}),
       {},
       {false},
       "No MAC"},
      {"every address a cluster address: no IPv4 step, still configured; no name, no rename",
       false,
       {Adapter("1", "00:50:56:AA:BB:01", "True")},
       Values("00:50:56:AA:BB:01", {"10.0.0.99"}, {"255.0.0.0"}, ""),
       {"<setDNSDomain> 1 ", "<setDNSSuffixSearchOrder> 1 []"},
       {true},
       {}},
      {"custom mode leaves the IPv4 step out and the adapter free",
       true,
       {Adapter("1", "00:50:56:AA:BB:01", "True")},
       Values("00:50:56:AA:BB:01", {"10.0.0.5"}, {"255.0.0.0"}),
       {"<setDNSDomain> 1 ", "<setDNSSuffixSearchOrder> 1 []", "<setNICName> 1 LAN_bak"},
       {false},
       {}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEnv env;
    RecordingBackend b(env, kPowerShellForms);
    NICNameMapping mapping;
    StaticIpv6ConfigMap v6;
    ClusterIpSet cluster = {"10.0.0.99"};
    RestoreTargets t{b, c.adapters, mapping, v6, cluster};
    Error err = configureSubnetByMacAddress(c.custom, t, c.v);
    if (c.err) {
      ASSERT_TRUE(err);
      EXPECT_EQ(*err, "No NIC found with MAC address " + c.v.macaddr + " for IPs [10.0.0.5]\n");
    } else {
      EXPECT_FALSE(err);
    }
    EXPECT_EQ(testing::Journal(env), c.journal);
    for (size_t i = 0; i < c.adapters.size(); ++i) EXPECT_EQ(c.adapters[i].configured, c.configured[i]) << i;
    // "LAN" is mapped only when the call reached an adapter (a non-empty journal) and the source
    // had a name. Failed cases and the nameless case map nothing.
    EXPECT_EQ(mapping.count("LAN"), c.journal.empty() || c.v.nicname.empty() ? 0u : 1u);
  }
}

TEST(ConfigureTarget, Fallback) {
  FakeEnv env;
  RecordingBackend b(env, kPowerShellForms);
  NICNameMapping mapping;
  StaticIpv6ConfigMap v6;
  ClusterIpSet cluster;
  // Both adapters use DHCP, so neither passes the DHCP-off search, and the fallback takes them in
  // list order.
  std::vector<NIC> adapters = {Adapter("1", "a", "True"), Adapter("2", "b", "True")};
  RestoreTargets t{b, adapters, mapping, v6, cluster};
  // All free adapters use DHCP: the first free one.
  EXPECT_FALSE(configureSubnet(t, Values("", {"10.0.0.5"}, {"255.0.0.0"})));
  EXPECT_NE(env.log.find("No matching NIC found for IPs [10.0.0.5]. Hence picking the first non-configured one.\n"
                         "Pick enabled NIC with index 1 for IPs [10.0.0.5]\n"),
            std::string::npos)
      << env.log;
  EXPECT_TRUE(adapters[0].configured);
  EXPECT_EQ(mapping["LAN"], &adapters[0]);
  // Adapter 1 is taken, so this record, named "B", gets adapter 2, the only free one.
  EXPECT_FALSE(configureSubnet(t, Values("", {"10.0.0.6"}, {"255.0.0.0"}, "B")));
  // Both adapters are now configured, giving noFreeNicError's text.
  EXPECT_EQ(configureSubnet(t, Values("", {"10.0.0.7"}, {"255.0.0.0"})), "No NIC found for IPs [10.0.0.7]\n");
}

TEST(ConfigureTarget, DynamicRegistrationFlags) {
  struct Case {
    const TextForms* forms;
    const char *full, *domain;
    // call is true only when both flags read as the same boolean under that backend's forms.
    bool call;
  } cases[] = {
      {&kPowerShellForms, "True", "True", true},   {&kPowerShellForms, "False", "FALSE", true},
      {&kPowerShellForms, "True", "False", false}, {&kPowerShellForms, "", "", false},
      {&kWmicForms, "TRUE", "TRUE", true},         {&kWmicForms, "True", "True", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.full) + " " + c.domain);
    FakeEnv env;
    RecordingBackend b(env, *c.forms);
    NICNameMapping mapping;
    StaticIpv6ConfigMap v6;
    ClusterIpSet cluster;
    // MAC "a" matches Values("a"). With no addresses the IPv4 step is skipped, and the empty name
    // skips the rename, so the journal holds only DNS steps.
    std::vector<NIC> adapters = {Adapter("1", "a", "FALSE")};
    RestoreTargets t{b, adapters, mapping, v6, cluster};
    SourceValues v = Values("a", {}, {}, "");
    v.fullDnsRegistrationEnabled = c.full;
    v.domainDnsRegistrationEnabled = c.domain;
    EXPECT_FALSE(configureSubnetByMacAddress(false, t, v));
    auto j = testing::Journal(env);
    // The flags reach the backend as given, without being normalised, as in "False FALSE".
    bool called = std::find(j.begin(), j.end(),
                            std::string("<setDynamicDNSRegistration> 1 ") + c.full + " " + c.domain) != j.end();
    EXPECT_EQ(called, c.call);
  }
}

}  // namespace
}  // namespace tidewire
