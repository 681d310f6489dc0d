/*
 * Tests of the PowerShell back end run against FakeEnv, which answers each child process from the
 * replies given to Expect or from fallback. FakeEnv also records each call's argv and capture
 * mode, the log and every requested sleep. The tests pin the exact command lines for CIM queries,
 * CIM method calls, adapter renames and reg commands. They also check how key=value output becomes
 * records, which waits follow which failures, and that values which cannot stay literal are
 * refused before anything runs. The last two tests feed query results into renames and drive the
 * report helpers from cli.h.
 */
#include "tools/tidewire/powershell.h"

#include <gtest/gtest.h>

#include "common/tidewire/cli.h"
#include "tidewire/fake_env.h"

namespace tidewire {
namespace {

using Argv = std::vector<std::string>;
using std::chrono::seconds;
using testing::FakeEnv;
using testing::Reply;

// Builds the full argv of one PowerShell run. The tests expect -ExecutionPolicy Bypass on CIM
// queries and method calls, and pass false for Get-NetAdapter and Rename-NetAdapter; for example,
// Ps("x", false) gives powershell -NoProfile -NonInteractive -Command x.
Argv Ps(const std::string& command, bool bypass = true) {
  Argv a{"powershell", "-NoProfile", "-NonInteractive"};
  if (bypass) a.insert(a.end(), {"-ExecutionPolicy", "Bypass"});
  a.insert(a.end(), {"-Command", command});
  return a;
}

// netGet builds this for Win32_ComputerSystem with the one property Manufacturer: each instance
// prints a Property=value line per property, then an empty line that closes its record.
const std::string kQuery =
    "Get-CimInstance Win32_ComputerSystem | ForEach-Object { \"Manufacturer=$($_.Manufacturer)\"; \"\" }";

TEST(NetGet, CommandRecordsAndNameLookup) {
  FakeEnv env;
  std::string cmd =
      "Get-CimInstance Win32_NetworkAdapterConfiguration | ForEach-Object { \"Index=$($_.Index)\"; "
      "\"InterfaceIndex=$($_.InterfaceIndex)\"; \"\" }";
  // The reply mixes several cases: CRLF endings, a value that itself holds '=', a line with no
  // '=', runs of blank lines, an empty value, and a last record with no closing blank line. The
  // expectations below show a split at the first '=', the stray line dropped, no empty records
  // from repeated blanks, and the empty value kept.
  env.Expect(Ps(cmd), {"Index=1\r\nInterfaceIndex=11\r\nNote=a=b\r\nnoise\r\n\r\n\r\n\r\n"
                       "Index=2\r\nInterfaceIndex=12\r\nEmpty=\r\n\r\nIndex=3\r\nInterfaceIndex=13",
                       0});
  // The name comes back non-ASCII with a trailing CRLF; the record must hold it trimmed and byte
  // for byte.
  env.Expect(Ps("(Get-NetAdapter -InterfaceIndex 11).Name", false), {"Подключение по локальной сети\r\n", 0});
  // A failed lookup only costs the record its Name and a logged warning; netGet itself still
  // succeeds.
  env.Expect(Ps("(Get-NetAdapter -InterfaceIndex 12).Name", false), {"", 1});
  auto r = netGet("Win32_NetworkAdapterConfiguration", {"Index", "InterfaceIndex"});
  ASSERT_FALSE(r.err) << *r.err;
  ASSERT_EQ(r.value.size(), 3u);
  EXPECT_EQ(r.value[0], (Record{{"Index", "1"},
                                {"InterfaceIndex", "11"},
                                {"Note", "a=b"},
                                {"Name", "Подключение по локальной сети"}}));
  EXPECT_EQ(r.value[1], (Record{{"Index", "2"}, {"InterfaceIndex", "12"}, {"Empty", ""}}));
  // The last record has no closing empty line: no lookup.
  EXPECT_EQ(r.value[2], (Record{{"Index", "3"}, {"InterfaceIndex", "13"}}));
  // The query plus two lookups: record 3 triggers no lookup, because its record is never closed by
  // an empty line.
  EXPECT_EQ(env.calls.size(), 3u);
  // The query captures stdout and stderr together, while the name lookup captures stdout only.
  EXPECT_EQ(env.calls[0].capture, platform::Capture::kCombined);
  EXPECT_EQ(env.calls[1].capture, platform::Capture::kStdout);
  EXPECT_NE(env.log.find("Warning: could not get interface name for Index 12: failed to get interface name: "
                         "exit status 1"),
            std::string::npos);
  EXPECT_NE(env.log.find("Retrieved 3 network adapter configurations"), std::string::npos);
  EXPECT_TRUE(env.sleeps.empty());
}

// Each failed attempt is followed by a wait before the next one, and no wait follows the last. The
// wait is 1 s after attempt 1 and 2 s after attempt 2, doubled when the output mentions "RPC
// server is unavailable" or "RemoteException". The last case shows a reply flagged in its third
// field, exit 0, still counted as a failure.
TEST(NetGet, RetriesAndWaits) {
  struct Case {
    std::vector<Reply> replies;
    std::vector<std::chrono::nanoseconds> sleeps;
    bool ok;
  } cases[] = {
      {{{"RPC server is unavailable", 1}, {"Manufacturer=Acme\n\n", 0}}, {seconds(2)}, true},
      {{{"RemoteException", 1}, {"RemoteException", 1}, {"Manufacturer=Acme\n\n", 0}}, {seconds(2), seconds(4)}, true},
      {{{"boom", 1}, {"boom", 1}, {"boom3", 5}}, {seconds(1), seconds(2)}, false},
      // Each wait follows its own failure.
      {{{"boom", 1}, {"RemoteException", 1}, {"Manufacturer=Acme\n\n", 0}}, {seconds(1), seconds(4)}, true},
      {{{"", 0, true}, {"Manufacturer=Acme", 0}}, {seconds(1)}, true},
  };
  for (const auto& c : cases) {
    FakeEnv env;
    for (const auto& r : c.replies) env.Expect(Ps(kQuery), r);
    auto r = netGet("Win32_ComputerSystem", {"Manufacturer"});
    EXPECT_EQ(env.sleeps, c.sleeps);
    EXPECT_EQ(!r.err, c.ok);
    if (c.ok) {
      EXPECT_EQ(r.value, (Records{{{"Manufacturer", "Acme"}}}));
    }
  }
  // A single expectation answers all three attempts, and the error names the last attempt, its
  // exit status and its output.
  FakeEnv env;
  env.Expect(Ps(kQuery), {"boom3", 5});
  auto r = netGet("Win32_ComputerSystem", {"Manufacturer"});
  EXPECT_EQ(r.err, "PowerShell error on attempt 3: exit status 5\nOutput: boom3");
  EXPECT_EQ(env.calls.size(), 3u);
  // An empty property list is refused without starting a process, so the call count stays at 3.
  EXPECT_TRUE(netGet("Win32_ComputerSystem", {}).err);
  EXPECT_EQ(env.calls.size(), 3u);
}

// Every CIM method call first selects the configuration by its Index through -Filter, then invokes
// the method on it; 7 is the Index of Nic().
const std::string kCallPrefix =
    "$nic = Get-CimInstance -ClassName Win32_NetworkAdapterConfiguration -Filter 'Index = 7'; "
    "Invoke-CimMethod -InputObject $nic -MethodName ";

// A successful Invoke-CimMethod table whose ReturnValue row is 0.
const std::string kTable = "\r\nReturnValue PSComputerName\r\n----------- --------------\r\n          0\r\n";

// Method calls address this adapter by Index 7, renames by InterfaceIndex 12.
NIC Nic() { return NewNIC(DecodeAdapter({{"Index", "7"}, {"InterfaceIndex", "12"}})); }

// Lists become @('a','b'), and an empty list becomes @(). Gateway costs are cast to [uint16[]],
// flags go through [bool]::Parse, and single strings are single-quoted. setDNSSuffixSearchOrder
// starts no process here and only logs that the setting is system-wide, so just five argvs are
// expected.
TEST(CimMethods, CommandForms) {
  FakeEnv env;
  env.fallback = [](const Argv&) { return Reply{kTable, 0}; };
  PowerShellBackend b;
  EXPECT_FALSE(b.enableStatic(Nic(), {"10.0.0.5"}, {}));
  EXPECT_FALSE(b.setGateways(Nic(), {"10.0.0.1"}, {}));
  EXPECT_FALSE(b.setDNSServerSearchOrder(Nic(), {"10.0.0.2", "10.0.0.3"}));
  EXPECT_FALSE(b.setDNSDomain(Nic(), "corp.example"));
  EXPECT_FALSE(b.setDynamicDNSRegistration(Nic(), "TRUE", "FALSE"));
  EXPECT_FALSE(b.setDNSSuffixSearchOrder(Nic(), {"a.example"}));
  EXPECT_EQ(env.Argvs(),
            (std::vector<Argv>{
                Ps(kCallPrefix + "EnableStatic -Arguments @{IPAddress=@('10.0.0.5'); SubnetMask=@()}"),
                Ps(kCallPrefix + "SetGateways -Arguments @{DefaultIPGateway=@('10.0.0.1'); "
                                 "GatewayCostMetric=[uint16[]]@()}"),
                Ps(kCallPrefix + "SetDNSServerSearchOrder -Arguments @{DNSServerSearchOrder=@('10.0.0.2','10.0.0.3')}"),
                Ps(kCallPrefix + "SetDNSDomain -Arguments @{DNSDomain='corp.example'}"),
                Ps(kCallPrefix + "SetDynamicDNSRegistration -Arguments @{FullDNSRegistrationEnabled=[bool]::Parse("
                                 "'TRUE'); DomainDNSRegistrationEnabled=[bool]::Parse('FALSE')}"),
            }));
  EXPECT_NE(env.log.find("DNS domain suffix search order: [a.example] (system-wide setting"), std::string::npos);
}

// Inside single quotes, the back end doubles each ' and each U+2019, which PowerShell also takes
// as a quote. It leaves $( ) and backticks untouched, since single-quoted strings are not
// expanded.
TEST(CimMethods, HostileValuesStayLiterals) {
  FakeEnv env;
  env.fallback = [](const Argv&) { return Reply{kTable, 0}; };
  PowerShellBackend b;
  EXPECT_FALSE(b.setDNSDomain(Nic(), "x'; Remove-Item C:\\ -Recurse; '"));
  EXPECT_FALSE(b.setDNSDomain(Nic(), "x\u2019; Remove-Item C:\\ -Recurse; \u2019"));
  EXPECT_FALSE(b.setDNSServerSearchOrder(Nic(), {"$(Stop-Computer)", "`calc`"}));
  EXPECT_EQ(env.Argvs(),
            (std::vector<Argv>{
                Ps(kCallPrefix + "SetDNSDomain -Arguments @{DNSDomain='x''; Remove-Item C:\\ -Recurse; '''}"),
                Ps(kCallPrefix +
                   "SetDNSDomain -Arguments @{DNSDomain='x\u2019\u2019; Remove-Item C:\\ -Recurse; \u2019\u2019'}"),
                Ps(kCallPrefix +
                   "SetDNSServerSearchOrder -Arguments @{DNSServerSearchOrder=@('$(Stop-Computer)','`calc`')}"),
            }));
  // Line breaks, a non-numeric index or cost: refused, nothing run.
  env.calls.clear();
  // Each of these returns an error: a line break in a value, a line break in an IP address, a cost
  // that is not a number, and a configuration Index that is not a number.
  EXPECT_TRUE(b.setDNSDomain(Nic(), "a\nStop-Computer"));
  EXPECT_TRUE(b.enableStatic(Nic(), {"10.0.0.5\r\n"}, {"255.0.0.0"}));
  EXPECT_TRUE(b.setGateways(Nic(), {"10.0.0.1"}, {"1)"}));
  EXPECT_TRUE(b.setDNSDomain(NewNIC(DecodeAdapter({{"Index", "7 -or 1"}})), "x"));
  EXPECT_TRUE(env.calls.empty());
}

// Success is judged from the output as well as the exit status. A ReturnValue table with a
// non-zero row is an error carrying that number, and text mentioning ReturnValue without such a
// row passes. "Exception" in the output fails even with exit 0, and a RemoteException exit here
// waits only 1 s.
TEST(CimMethods, ResultJudgementAndRetries) {
  struct Case {
    std::vector<Reply> replies;
    std::optional<std::string> err;
    std::vector<std::chrono::nanoseconds> sleeps;
  } cases[] = {
      {{{kTable, 0}}, std::nullopt, {}},
      {{{"\r\nReturnValue\r\n-----------\r\n         67\r\n", 0}}, "CIM method failed with return value 67", {}},
      {{{"ReturnValue is here", 0}}, std::nullopt, {}},
      {{{"Some Exception text", 0}}, "PowerShell execution completed but with errors: Some Exception text", {}},
      {{{"RemoteException", 1}, {kTable, 0}}, std::nullopt, {seconds(1)}},
      {{{"a", 1}, {"b", 1}, {"c", 2}}, "PowerShell execution error on attempt 3: exit status 2\nOutput: c",
       {seconds(1), seconds(2)}},
  };
  for (const auto& c : cases) {
    FakeEnv env;
    std::string cmd = kCallPrefix + "SetDNSDomain -Arguments @{DNSDomain='d'}";
    for (const auto& r : c.replies) env.Expect(Ps(cmd), r);
    EXPECT_EQ(call("7", "SetDNSDomain", {"d"}), c.err);
    EXPECT_EQ(env.sleeps, c.sleeps);
  }
  FakeEnv env;
  // Too few method arguments are refused before any process runs: none for SetDNSDomain, and one
  // list where EnableStatic takes two.
  EXPECT_EQ(call("7", "SetDNSDomain", {}), "insufficient arguments for method SetDNSDomain");
  EXPECT_EQ(call("7", "EnableStatic", {"@()"}), "insufficient arguments for method EnableStatic");
  EXPECT_TRUE(env.calls.empty());
}

// Renames address the adapter by InterfaceIndex, single-quote the name and keep non-ASCII intact.
// A failing rename is tried three times with a 10 ms sleep after every try, including the last,
// and returns the last exit status.
TEST(Rename, ThreeTriesAndNamesIntact) {
  PowerShellBackend b;
  {
    FakeEnv env;
    env.Expect(Ps("Rename-NetAdapter -InterfaceIndex 12 -NewName 'イーサネット 2' -PassThru", false), {"done", 0});
    EXPECT_FALSE(b.setNICName(Nic(), "イーサネット 2"));
    EXPECT_EQ(env.calls.size(), 1u);
  }
  {
    FakeEnv env;
    EXPECT_EQ(b.setNICName(Nic(), "x'; Remove-Item C:\\ -Recurse; '_bak"), "exit status 1");
    ASSERT_EQ(env.calls.size(), 3u);
    EXPECT_EQ(env.calls[0].argv,
              Ps("Rename-NetAdapter -InterfaceIndex 12 -NewName 'x''; Remove-Item C:\\ -Recurse; ''_bak' -PassThru",
                 false));
    EXPECT_EQ(env.sleeps, (std::vector<std::chrono::nanoseconds>(3, std::chrono::milliseconds(10))));
  }
  FakeEnv env;
  // An empty name returns its own error and a name with a line break is refused, both without
  // starting a process.
  EXPECT_EQ(b.setNICName(Nic(), ""), "empty NIC label");
  EXPECT_TRUE(b.setNICName(Nic(), "a\nb"));
  EXPECT_TRUE(env.calls.empty());
}

const std::string kGuid = "{11111111-2222-3333-4444-555555555555}";
// The Connection subkey for the adapter's GUID under the network class key;
// deleteNameRegistryEntry removes the whole key.
const std::string kNameKey =
    "HKLM\\System\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\" + kGuid +
    "\\Connection";

// "Unable to find" output counts as done after one try. Any other failure is tried three times
// with 1 s and 2 s waits, yet returns no error. A setting ID that is not a braced GUID, or is
// empty, is skipped silently.
TEST(Registry, NameEntry) {
  PowerShellBackend b;
  {
    FakeEnv env;
    env.Expect({"reg", "delete", kNameKey, "/f"}, {"ERROR: The system was unable to find the specified registry key or value.", 1});
    EXPECT_FALSE(b.deleteNameRegistryEntry(kGuid));
    EXPECT_EQ(env.calls.size(), 1u);
    EXPECT_NE(env.log.find("Registry key does not exist (attempt 1)"), std::string::npos);
  }
  {
    FakeEnv env;
    env.Expect({"reg", "delete", kNameKey, "/f"}, {"denied", 5});
    EXPECT_FALSE(b.deleteNameRegistryEntry(kGuid));
    EXPECT_EQ(env.calls.size(), 3u);
    EXPECT_EQ(env.sleeps, (std::vector<std::chrono::nanoseconds>{seconds(1), seconds(2)}));
  }
  FakeEnv env;
  EXPECT_FALSE(b.deleteNameRegistryEntry("{x}\\..\\Run"));
  EXPECT_FALSE(b.deleteNameRegistryEntry(""));
  EXPECT_TRUE(env.calls.empty());
}

// After three failed deletes with 1 s and 2 s waits, the value is overwritten with an empty REG_SZ
// instead, making four calls and no error.
TEST(Registry, ValueFallsBackToBlanking) {
  PowerShellBackend b;
  FakeEnv env;
  const std::string path = "HKLM\\System\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\" + kGuid;
  env.Expect({"reg", "delete", path, "/v", "IPAddress", "/f"}, {"denied", 5});
  env.Expect({"reg", "add", path, "/v", "IPAddress", "/t", "REG_SZ", "/d", "", "/f"}, {"ok", 0});
  EXPECT_FALSE(b.deleteRegistryEntry(path, "IPAddress"));
  EXPECT_EQ(env.calls.size(), 4u);
  EXPECT_EQ(env.sleeps, (std::vector<std::chrono::nanoseconds>{seconds(1), seconds(2)}));
  EXPECT_NE(env.log.find("Registry value cleared successfully: ok"), std::string::npos);
}

}  // namespace
}  // namespace tidewire

namespace tidewire {
namespace {

// Names taken from a real query go straight into renames, so the Cyrillic and Japanese names must
// pass through parsing and quoting unchanged.
TEST(NonAsciiNames, SurviveQueryAndRename) {
  FakeEnv env;
  const std::string cmd =
      "Get-CimInstance Win32_NetworkAdapterConfiguration | ForEach-Object { \"InterfaceIndex=$($_.InterfaceIndex)\"; \"\" }";
  env.Expect(Ps(cmd), {"InterfaceIndex=11\r\n\r\nInterfaceIndex=12\r\n\r\n", 0});
  env.Expect(Ps("(Get-NetAdapter -InterfaceIndex 11).Name", false), {"Подключение по локальной сети\r\n", 0});
  env.Expect(Ps("(Get-NetAdapter -InterfaceIndex 12).Name", false), {"イーサネット 2\r\n", 0});
  auto recs = netGet("Win32_NetworkAdapterConfiguration", {"InterfaceIndex"});
  ASSERT_FALSE(recs.err);
  ASSERT_EQ(recs.value.size(), 2u);
  env.calls.clear();
  env.fallback = [](const Argv&) { return Reply{"", 0}; };
  PowerShellBackend b;
  for (const auto& r : recs.value) {
    EXPECT_FALSE(b.setNICName(NewNIC(DecodeAdapter(r)), Prop(r, "Name") + "_bak"));
  }
  EXPECT_EQ(env.Argvs(), (std::vector<Argv>{
                             Ps("Rename-NetAdapter -InterfaceIndex 11 -NewName 'Подключение по локальной сети_bak' "
                                "-PassThru",
                                false),
                             Ps("Rename-NetAdapter -InterfaceIndex 12 -NewName 'イーサネット 2_bak' -PassThru", false),
                         }));
}

TEST(Reports, ManufacturerAndStaticIPs) {
  PowerShellBackend b;
  std::string adapters;
  // Rebuilds the adapter query from kAdapterProperties in its order, each as "P=$($_.P)" joined by
  // "; ".
  for (const auto& p : kAdapterProperties) adapters += (adapters.empty() ? "" : "; ") + ("\"" + p + "=$($_." + p + ")\"");
  const Argv query = Ps("Get-CimInstance Win32_NetworkAdapterConfiguration | ForEach-Object { " + adapters + "; \"\" }");
  {
    FakeEnv env;
    env.Expect(Ps(kQuery), {"Manufacturer=Acme Inc.\r\n\r\nManufacturer=\r\n\r\n", 0});
    // printManufacturer prints one line per record. The log also carries netGet's generic
    // "Retrieved N network adapter configurations" line, even for this query.
    EXPECT_FALSE(printManufacturer(b));
    // One line per record, the one without a manufacturer empty.
    const std::string tail = "Retrieved 2 network adapter configurations\nAcme Inc.\n\n";
    ASSERT_GE(env.log.size(), tail.size());
    EXPECT_EQ(env.log.substr(env.log.size() - tail.size()), tail) << env.log;
  }
  {
    FakeEnv env;
    env.Expect(query, {"IPEnabled=True\r\nDHCPEnabled=False\r\nIPAddress=10.0.0.5 fe80::1\r\n\r\n"
                       "IPEnabled=True\r\nDHCPEnabled=True\r\nIPAddress=10.0.0.6\r\n\r\n",
                       0});
    EXPECT_FALSE(printStaticIPs(b));
    EXPECT_NE(env.log.find("Retrieved 2 network adapter configurations\n10.0.0.5 fe80::1\n"), std::string::npos)
        << env.log;
    EXPECT_EQ(env.log.find("10.0.0.6"), std::string::npos);
  }
  {
    FakeEnv env;
    env.Expect(query, {"IPEnabled=True\r\nDHCPEnabled=True\r\nIPAddress=10.0.0.6\r\n\r\n", 0});
    // With no adapter on static addressing, printStaticIPs returns an error instead of printing
    // nothing.
    EXPECT_EQ(printStaticIPs(b), "no static IPs");
  }
}

}  // namespace
}  // namespace tidewire
