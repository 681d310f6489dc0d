/*
 * Tests the ghost clean-up rules and restoreStaticNicConfig against a RecordingBackend over a
 * FakeEnv, which journals each backend call and external command and records log text and sleeps.
 * Each test is a table of cases: it sets the live adapters, refused names, injected errors and
 * dump files, runs the code, then compares the journal, the returned error, the tail of the log
 * and the sleeps with the expected values. The journal order is itself the checked behaviour:
 * ghost deletion, name-key deletion, static settings, temporary names and final names.
 */
#include "common/tidewire/restore.h"

#include <gtest/gtest.h>

#include "common/tidewire/records.h"
#include "tidewire/fake_backend.h"
#include "tidewire/fake_env.h"
#include "testutil/run.h"

namespace tidewire {
namespace {

using testing::FakeEnv;
using testing::RecordingBackend;
using testing::Reply;

// Registry prefix of the per-interface TCP/IP parameters; an expected ghost deletion is this
// prefix plus the record's SettingID, with the value name IPAddress.
const std::string kTcpip = "HKLM\\System\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\";
// Builds a braced GUID-shaped text whose first group is eight copies of c, so Guid('1') in a
// record and in an expected journal entry are the same text.
std::string Guid(char c) { return "{" + std::string(8, c) + "-2222-3333-4444-555555555555}"; }

TEST(GhostCleanup, WhatIsCleared) {
  const AdapterRecords records = DecodeAdapters({
      {{"Index", "1"}, {"IPAddress", "10.0.0.5 fe80::1"}, {"SettingID", Guid('1')}},
      {{"Index", "2"}, {"IPAddress", "10.0.0.5"}, {"SettingID", Guid('2')}},
      {{"Index", "3"}, {"IPAddress", "10.0.0.7"}, {"SettingID", ""}},
      {{"Index", "4"}, {"IPAddress", "10.0.0.8"}, {"SettingID", "HKLM\\Elsewhere"}},
      {{"Index", "5"}, {"IPAddress", "10.0.0.09"}, {"SettingID", Guid('5')}},
  });
  // clear is the variant under test; enabled lists the Index values of adapters treated as
  // currently enabled; registryErr is injected into registry deletions; log is only the expected
  // tail of the log.
  struct Case {
    decltype(&clearGhostNICLogged) clear;
    std::string address;
    std::vector<const char*> enabled;
    Error registryErr;
    std::vector<std::string> journal;
    std::string log;  // the last record(s)
    Error err;
  } cases[] = {
      // The first record holding the address is the ghost.
      {clearGhostNICLogged, "10.0.0.5", {"2"}, {}, {"<deleteRegistryEntry> " + kTcpip + Guid('1') + " IPAddress"},
       "Found ghost NIC with IP 10.0.0.5, Index: 1, SettingID: " + Guid('1') +
           "\nAttempting to clear ghost NIC registry entry: " + kTcpip + Guid('1') +
           "\\IPAddress\nSuccessfully cleared ghost NIC registry entry for IP: 10.0.0.5\n",
       {}},
      {clearGhostNICLogged, "10.0.0.5", {"1"}, {}, {},
       "Ghost NIC with Index 1 is currently enabled - skipping registry cleanup\n", {}},
      {clearGhostNICLogged, "10.0.0.7", {}, {}, {},
       "Warning: ghost NIC with IP 10.0.0.7 has empty SettingID - cannot clear registry\n", {}},
      {clearGhostNICLogged, "10.0.0.8", {}, {}, {}, "SettingID: HKLM\\Elsewhere\n", {}},
      {clearGhostNICLogged, "10.0.0.9", {}, {}, {}, "No ghost NIC found with IP: 10.0.0.9\n", {}},
      {clearGhostNICLogged, "", {}, {}, {}, "Warning: empty IP provided to clearGhostNIC\n", {}},
      {clearGhostNICLogged, "10.0.0.5", {}, "exit status 5",
       {"<deleteRegistryEntry> " + kTcpip + Guid('1') + " IPAddress"},
       "Successfully cleared ghost NIC registry entry for IP: 10.0.0.5\n", {}},
      {clearGhostNICTerse, "10.0.0.5", {}, "exit status 5",
       {"<deleteRegistryEntry> " + kTcpip + Guid('1') + " IPAddress"},
       "Checking ghost nic with ip:10.0.0.5\nFound ghost NIC for IP 10.0.0.5\n", "exit status 5"},
      {clearGhostNICTerse, "10.0.0.7", {}, {}, {}, "Found ghost NIC for IP 10.0.0.7\n", {}},
  };
  // Each case gets a fresh environment, so journals and logs never carry over from one case to the
  // next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address + " " + c.log);
    FakeEnv env;
    RecordingBackend b(env, kPowerShellForms);
    b.registryErr = c.registryErr;
    std::vector<NIC> enabled;
    // An enabled adapter needs only its Index here, since the enabled check in these cases
    // compares only that field.
    for (const char* i : c.enabled) enabled.push_back(NewNIC(DecodeAdapter({{"Index", i}})));
    Error err = c.clear(b, records, c.address, enabled);
    EXPECT_EQ(err, c.err);
    EXPECT_EQ(testing::Journal(env), c.journal);
    // Only the tail is compared, so earlier log lines may change freely; the size check keeps the
    // substr start in range.
    ASSERT_GE(env.log.size(), c.log.size());
    EXPECT_EQ(env.log.substr(env.log.size() - c.log.size()), c.log) << env.log;
  }
}

// A source-dump record, always IP-enabled, with its SettingID built from guid so that Ghost(guid)
// and NameKey(guid) match it.
Record Source(const char* index, const char* ifIndex, const char* mac, const char* ips, const char* subnets,
              const char* dhcp, const char* name, char guid) {
  return {{"Index", index},   {"InterfaceIndex", ifIndex}, {"MACAddress", mac},  {"IPAddress", ips},
          {"IPSubnet", subnets}, {"IPEnabled", "True"},    {"DHCPEnabled", dhcp}, {"Name", name},
          {"SettingID", Guid(guid)}};
}

// A live adapter record: no addresses and no SettingID, only what mapping and renaming read.
Record Target(const char* index, const char* ifIndex, const char* mac, const char* dhcp, const char* name) {
  return {{"Index", index}, {"InterfaceIndex", ifIndex}, {"MACAddress", mac}, {"IPEnabled", "True"},
          {"DHCPEnabled", dhcp}, {"Name", name}};
}

// S1 keeps its MAC address (on T2), S2's changed, S3 uses DHCP.
Record S1() {
  Record r = Source("1", "12", "00:50:56:AA:BB:01", "10.0.0.5 10.0.0.99 2001:db8::5",
                    "255.255.255.0 255.255.255.0 64", "False", "LAN", '1');
  r["DefaultIPGateway"] = "10.0.0.1 2001:db8::1";
  r["GatewayCostMetric"] = "10 20";
  r["DNSServerSearchOrder"] = "10.0.0.53 2001:db8::53";
  r["DNSDomain"] = "corp.example";
  r["FullDNSRegistrationEnabled"] = "True";
  r["DomainDNSRegistrationEnabled"] = "True";
  return r;
}
// S2's MAC matches no target, so it must fall back. S3 uses DHCP and shares T1's MAC address. T3
// has DHCP off and a MAC address no source has.
Record S2() { return Source("2", "13", "00:50:56:AA:BB:02", "10.1.0.5", "255.255.0.0", "False", "Backup", '2'); }
Record S3() { return Source("3", "14", "00:50:56:AA:BB:03", "10.2.0.5", "255.255.0.0", "True", "Dhcp", '3'); }
Record T1() { return Target("7", "22", "00:50:56:AA:BB:03", "True", "Ethernet 3"); }
Record T2() { return Target("8", "23", "00:50:56:AA:BB:01", "True", "Ethernet 1"); }
Record T3() { return Target("9", "24", "00:50:56:AA:BB:99", "False", "Ethernet 2"); }

// Ghost is the expected deletion of a SettingID's IPAddress value; NameKey is the deletion of its
// connection-name entry.
std::string Ghost(char g) { return "<deleteRegistryEntry> " + kTcpip + Guid(g) + " IPAddress"; }
std::string NameKey(char g) { return "<deleteNameRegistryEntry> " + Guid(g); }

// What S1 gives T2.
const std::vector<std::string> kS1OnT2 = {
    "<enableStatic> 8 [10.0.0.5] [255.255.255.0]",
    "<setGateways> 8 [10.0.0.1] [10]",
    "<setDNSServerSearchOrder> 8 [10.0.0.53]",
    "<setDNSDomain> 8 corp.example",
    "<setDNSSuffixSearchOrder> 8 []",
    "<setDynamicDNSRegistration> 8 True True",
    "netsh interface ipv6 set address 23 2001:db8::5/64",
    "netsh interface ipv6 add route ::/0 23 2001:db8::1 metric=20",
    "netsh interface ipv6 add dnsservers 23 2001:db8::53",
    "<setNICName> 8 LAN_bak",
};

// Joins expected journal fragments in order, so the shared kS1OnT2 block can sit between
// case-specific steps.
std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Case one: "LAN" is refused, so the last rename puts T2 back to "Ethernet 1". Case two: the first
// query finds 1 adapter for 3 records, so there is one 6 s sleep, a second query, and the error
// after S2's ghost step, leaving LAN_bak in place. Case three: only static records force the
// count, so the missing DHCP adapter is no error. Case four: Dhcp_bak is refused, so T1 stays free
// for the nameless record. Case five: a record without an InterfaceIndex and addresses changes
// nothing.
TEST(StaticRestore, Scenarios) {
  struct Case {
    const char* name;
    Records sources, targets;
    std::set<std::string> refusedNames;
    int maxRetries;
    std::vector<std::string> journal;
    Error err;
    std::vector<std::chrono::nanoseconds> sleeps = {};
  } cases[] = {
      {"MAC match, fallback, DHCP mapping, final names with one falling back",
       {S1(), S2(), S3()},
       {T1(), T2(), T3()},
       {"LAN"},
       10,
       Concat({{"<query>", Ghost('1'), NameKey('1')},
               kS1OnT2,
               {Ghost('2'), NameKey('2'),
                // S2 found no same-MAC adapter: the first free one with DHCP off.
                "<enableStatic> 9 [10.1.0.5] [255.255.0.0]", "<setGateways> 9 [] []",
                "<setDNSServerSearchOrder> 9 []", "<setDNSDomain> 9 ", "<setDNSSuffixSearchOrder> 9 []",
                "<setNICName> 9 Backup_bak",
                // S3 by MAC address, for its name only.
                NameKey('3'), "<setNICName> 7 Dhcp_bak",
                // Final names in the order of the source names.
                "<setNICName> 9 Backup", "<setNICName> 7 Dhcp", "<setNICName> 8 LAN", "<setNICName> 8 Ethernet 1"}}),
       {}},
      {"too few adapters after the wait: the failure after the MAC pass, temporary names stay",
       {S1(), S2(), S3()},
       {T2()},
       {},
       2,
       Concat({{"<query>", "<query>", Ghost('1'), NameKey('1')}, kS1OnT2, {Ghost('2'), NameKey('2')}}),
       "not enough available enabled NICs found to configure static/dhcp IPs",
       {std::chrono::seconds(6)}},
      {"too few adapters but every static record matched: the DHCP record stays unmapped",
       {S1(), S3()},
       {T2()},
       {},
       1,
       Concat({{"<query>", Ghost('1'), NameKey('1')}, kS1OnT2, {"<setNICName> 8 LAN"}}),
       {}},
      {"a refused temporary name leaves the adapter to the DHCP records of the second pass",
       {S3(), Source("4", "15", "00:50:56:AA:BB:04", "10.3.0.5", "255.255.0.0", "True", "", '4')},
       {T1(), T3()},
       {"Dhcp_bak"},
       1,
       {"<query>", NameKey('3'), "<setNICName> 7 Dhcp_bak", NameKey('4'), "<setNICName> 7 _bak",
        // An empty source name is mapped, refused at the end, and undone.
        "<setNICName> 7 ", "<setNICName> 7 Ethernet 3"},
       {}},
      {"records without MAC, addresses or subnets do not stop the run",
       {Source("1", "12", "", "10.0.0.5 10.0.0.6", "255.0.0.0", "False", "A", '1'),
        Source("2", "", "00:50:56:AA:BB:01", "", "", "False", "B", '2')},
       {T2()},
       {},
       1,
       {"<query>", Ghost('1'), NameKey('1'), "<enableStatic> 8 [10.0.0.5] [255.0.0.0]", "<setGateways> 8 [] []",
        "<setDNSServerSearchOrder> 8 []", "<setDNSDomain> 8 ", "<setDNSSuffixSearchOrder> 8 []",
        // The fallback renames before the IPv6 step.
        "<setNICName> 8 A_bak", "netsh interface ipv6 add dnsservers 23 2001:db8::53", "<setNICName> 8 A"},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testutil::TempDir dir;
    FakeEnv env;
    // Any command without an expected reply succeeds with empty output, so only the journal tells
    // the cases apart.
    env.fallback = [](const std::vector<std::string>&) { return Reply{}; };
    RecordingBackend b(env, kPowerShellForms);
    b.adapters = c.targets;
    b.refusedNames = c.refusedNames;
    RestorePaths paths{dir.path() + "/nics.json", dir.Write("cluster.json", R"([{"IP": "10.0.0.99"}])"),
                       dir.Write("v6.json", R"([{"InterfaceIndex": "12", "DNS": "2001:db8::53"}, {}])"),
                       c.maxRetries, 6};
    ASSERT_FALSE(WriteRecordsFile(paths.dumpFilePath, c.sources, {}));
    b.rules.notEnoughNics = "not enough available enabled NICs found to configure static/dhcp IPs";
    EXPECT_EQ(restoreStaticNicConfig(b, paths), c.err);
    EXPECT_EQ(testing::Journal(env), c.journal);
    // Sleeps come only from the bounded wait for enabled adapters, so a case without a wait
    // expects none.
    EXPECT_EQ(env.sleeps, c.sleeps);
  }
}

// The wmic forms use upper-case TRUE/FALSE and brace-quoted lists. The terse rules accept an
// absent cluster file and return a registry failure. The first run therefore stops right after the
// first ghost deletion. The second run, with the registry error removed, runs the full static
// sequence, and setDynamicDNSRegistration passes TRUE through unchanged.
TEST(StaticRestore, WmicRules) {
  testutil::TempDir dir;
  FakeEnv env;
  env.fallback = [](const std::vector<std::string>&) { return Reply{}; };
  RecordingBackend b(env, kWmicForms);
  b.adapters = {{{"Index", "8"}, {"InterfaceIndex", "23"}, {"MACAddress", "00:50:56:AA:BB:01"},
                 {"IPEnabled", "TRUE"}, {"DHCPEnabled", "FALSE"}, {"Name", "Ethernet 1"}}};
  b.registryErr = "exit status 1";
  Record src = {{"Index", "1"}, {"InterfaceIndex", "12"}, {"MACAddress", "00:50:56:AA:BB:01"},
                {"IPAddress", "{\"10.0.0.5\"}"}, {"IPSubnet", "{\"255.0.0.0\"}"}, {"IPEnabled", "TRUE"},
                {"DHCPEnabled", "FALSE"}, {"Name", "LAN"}, {"SettingID", Guid('1')},
                {"FullDNSRegistrationEnabled", "TRUE"}, {"DomainDNSRegistrationEnabled", "TRUE"}};
  RestorePaths paths{dir.path() + "/nics.json", dir.path() + "/absent.json", dir.Write("v6.json", "null"), 1, 6};
  ASSERT_FALSE(WriteRecordsFile(paths.dumpFilePath, {src}, {}));
  b.rules.getClusterIps = getClusterIpsTerse;
  b.rules.clearGhostNIC = clearGhostNICTerse;
  b.rules.notEnoughNics = "Not enough\n";
  // The ghost's registry value cannot be cleared: the restore stops there.
  EXPECT_EQ(restoreStaticNicConfig(b, paths), "exit status 1");
  EXPECT_EQ(testing::Journal(env), (std::vector<std::string>{"<query>", Ghost('1')}));

  b.registryErr.reset();
  // Clearing the recorded calls makes the second journal show only the second run.
  env.calls.clear();
  EXPECT_FALSE(restoreStaticNicConfig(b, paths));
  EXPECT_EQ(testing::Journal(env),
            (std::vector<std::string>{"<query>", Ghost('1'), NameKey('1'), "<enableStatic> 8 [10.0.0.5] [255.0.0.0]",
                                      "<setGateways> 8 [] []", "<setDNSServerSearchOrder> 8 []", "<setDNSDomain> 8 ",
                                      "<setDNSSuffixSearchOrder> 8 []", "<setDynamicDNSRegistration> 8 TRUE TRUE",
                                      "<setNICName> 8 LAN_bak", "<setNICName> 8 LAN"}));
}

// The call counts show the order of reads. An absent or malformed NIC dump, or an absent IPv6
// file, fails before any command runs. A failing query leaves one call. A malformed cluster file
// fails only after the query, so it is read later.
TEST(StaticRestore, InputFailuresChangeNothing) {
  testutil::TempDir dir;
  const std::string good = dir.Write("nics.json", "[]");
  const std::string bad = dir.Write("bad.json", "[1]");
  const std::string absent = dir.path() + "/absent.json";
  struct Case {
    std::string nics, v6, cluster;
    bool queryFails;
    size_t calls;
  } cases[] = {
      {absent, good, good, false, 0},
      {bad, good, good, false, 0},
      {good, absent, good, false, 0},
      {good, good, good, true, 1},
      {good, good, dir.Write("cluster.json", "{"), false, 1},
  };
  for (const auto& c : cases) {
    FakeEnv env;
    RecordingBackend b(env, kPowerShellForms);
    if (c.queryFails) b.queryErr = "exit status 1";
    EXPECT_TRUE(restoreStaticNicConfig(b, {c.nics, c.cluster, c.v6, 1, 6}));
    EXPECT_EQ(env.calls.size(), c.calls);
  }
}

}  // namespace
}  // namespace tidewire
