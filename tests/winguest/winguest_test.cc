// The simulated Windows guest, driven as the tools drive it: through its
// six program names found on PATH, with the machine before, the answer
// bytes, the machine after and the journal.
#include <gtest/gtest.h>

#include "winguest/scenario.h"

namespace winguest {
namespace {

// Registry key whose GUID segment equals adapter 7's SettingID. SetUp seeds it with the connection
// name "Ethernet", the rename tests expect its Name to follow the adapter, and the reg tests
// delete it.
const char* kConnKey =
    "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\"
    "{11111111-2222-3333-4444-555555555555}\\Connection";
// Per-interface TCP/IP parameters key for the same SettingID. SetUp gives it an IPAddress list so
// that reg can delete, blank and query that value.
const char* kTcpipKey =
    "HKLM\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\{11111111-2222-3333-4444-555555555555}";

// Baseline machine: adapter Index 7 is configured and carries InterfaceIndex 12, while adapter
// Index 2 has no IP and no NetConnectionID. CIM and wmic select adapters by Index (7), but netsh,
// route and Get-NetAdapter use InterfaceIndex (12). IPSubnet runs parallel to IPAddress, so the
// two IPv6 addresses carry prefix lengths "64". Of the three routes, only two are persistent.
Json Machine() {
  return Json::parse(R"J({
    "manufacturer": "VMware, Inc.",
    "adapters": [
      {"NetConnectionID": "Ethernet", "Description": "Intel(R) 82574L Gigabit Network Connection",
       "Index": 7, "IPEnabled": true, "DHCPEnabled": false,
       "IPAddress": ["10.0.0.5", "fe80::1", "2001:db8::5"], "MACAddress": "00:50:56:AA:BB:CC",
       "InterfaceIndex": 12, "SettingID": "{11111111-2222-3333-4444-555555555555}",
       "IPSubnet": ["255.255.255.0", "64", "64"], "DNSServerSearchOrder": ["10.0.0.53"],
       "DNSDomain": "corp.example", "DNSDomainSuffixSearchOrder": null,
       "FullDNSRegistrationEnabled": true, "DomainDNSRegistrationEnabled": false,
       "DefaultIPGateway": ["10.0.0.1"], "GatewayCostMetric": [256], "IPConnectionMetric": 25,
       "IPv6DNSServers": ["2001:db8::53"]},
      {"Description": "WAN Miniport (IP)", "Index": 2, "IPEnabled": false, "DHCPEnabled": false,
       "InterfaceIndex": 3, "SettingID": "{99999999-2222-3333-4444-555555555555}"}
    ],
    "routes": [
      {"destination": "192.168.5.0/24", "gateway": "10.0.0.254", "metric": 256, "interface": 12, "persistent": true},
      {"destination": "10.9.0.0/16", "gateway": "10.0.0.254", "metric": 5, "interface": 12, "persistent": false},
      {"destination": "::/0", "gateway": "fe80::1", "metric": 256, "interface": 12, "persistent": true}
    ],
    "registry": {}
  })J");
}

// Builds the argument vector the tools use for PowerShell. The whole script travels as the single
// argument after -Command, so the guest must parse it as one command text.
std::vector<std::string> PS(const std::string& command) {
  return {"powershell", "-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command", command};
}

// The CIM call form: the instance by its Index, then the method.
std::string Call(const std::string& method, const std::string& arguments, int index = 7) {
  // Pastes method and arguments verbatim between @{ and }, so any quoting inside a value is the
  // caller's own. The quoting tests rely on this to feed malformed literals. An index with no
  // adapter, such as 99, leaves $nic null before Invoke-CimMethod runs.
  return "$nic = Get-CimInstance -ClassName Win32_NetworkAdapterConfiguration -Filter 'Index=" + std::to_string(index) +
         "'; Invoke-CimMethod -InputObject $nic -MethodName " + method + " -Arguments @{" + arguments + "}";
}

// Linear search by Index. The result refers into state, so it must be compared or copied while
// that state still exists. When no adapter matches, a function-local static null value is returned
// instead.
const Json& Adapter(const Json& state, int index) {
  for (const auto& a : state["adapters"])
    if (a["Index"] == index) return a;
  static const Json none;
  return none;
}

// Each test gets a fresh Guest and a seeded machine, plus `before`, the state as read back, to
// prove that refused or read-only commands change nothing.
class GuestTest : public ::testing::Test {
 protected:
  // Writes Machine() plus the two registry keys, then reads it back. Later equality checks
  // therefore compare the guest's own view against itself, not against the literal that was
  // written.
  void SetUp() override {
    // An empty error means the Guest could be set up. Otherwise the test stops here, before any
    // write.
    ASSERT_EQ(g.error(), "");
    Json m = Machine();
    m["registry"][kConnKey] = {{"Name", "Ethernet"}};
    m["registry"][kTcpipKey] = {{"IPAddress", {"10.0.0.5"}}};
    ASSERT_EQ(g.WriteState(m), "");
    before = g.State();
  }

  // WINGUEST_BINARY is a build-time macro naming the simulator program. It is initialised before
  // SetUp runs.
  Guest g{WINGUEST_BINARY};
  // Snapshot used for equality checks, and passed to WriteState to reset between table cases.
  Json before;
};

// --- queries: the bytes the tools parse --------------------------------------

TEST_F(GuestTest, CimQueryPrintsNameValueLinesAndAnEmptyLinePerInstance) {
  // Prints one name=value line per property and an empty string after each instance, which is the
  // shape the tools split on.
  RunResult r = g.Run(PS(
      "Get-CimInstance Win32_NetworkAdapterConfiguration | ForEach-Object { \"Index=$($_.Index)\"; \"IPEnabled=$($_.IPEnabled)\"; "
      "\"IPAddress=$($_.IPAddress)\"; \"MACAddress=$($_.MACAddress)\"; \"GatewayCostMetric=$($_.GatewayCostMetric)\"; "
      "\"DNSDomainSuffixSearchOrder=$($_.DNSDomainSuffixSearchOrder)\"; \"\" }"));
  EXPECT_EQ(r.status, 0) << r.err;
  // Arrays are joined with spaces, booleans print as True/False, and null or absent properties
  // print as nothing. Adapter 2 therefore yields empty values for every property it lacks, and
  // instances follow the order of the adapters array. Lines end in CRLF.
  EXPECT_EQ(r.out,
            "Index=7\r\nIPEnabled=True\r\nIPAddress=10.0.0.5 fe80::1 2001:db8::5\r\nMACAddress=00:50:56:AA:BB:CC\r\n"
            "GatewayCostMetric=256\r\nDNSDomainSuffixSearchOrder=\r\n\r\n"
            "Index=2\r\nIPEnabled=False\r\nIPAddress=\r\nMACAddress=\r\nGatewayCostMetric=\r\nDNSDomainSuffixSearchOrder=\r\n\r\n");
  // A query leaves the machine exactly as it was.
  EXPECT_EQ(g.State(), before);
}

TEST_F(GuestTest, ComputerSystemAndConnectionNameQueries) {
  // The computer-system class exposes the manufacturer field, printed in the same name=value form
  // with a trailing blank line.
  RunResult r = g.Run(PS("Get-CimInstance Win32_ComputerSystem | ForEach-Object { \"Manufacturer=$($_.Manufacturer)\"; \"\" }"));
  EXPECT_EQ(r.out, "Manufacturer=VMware, Inc.\r\n\r\n");

  // This vector omits -ExecutionPolicy, so the guest must accept more than the exact PS() form.
  // InterfaceIndex 12 resolves to adapter 7's NetConnectionID.
  r = g.Run({"powershell", "-NoProfile", "-NonInteractive", "-Command", "(Get-NetAdapter -InterfaceIndex 12).Name"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Ethernet\r\n");

  // An adapter without a connection is unknown to Get-NetAdapter.
  r = g.Run({"powershell", "-NoProfile", "-NonInteractive", "-Command", "(Get-NetAdapter -InterfaceIndex 3).Name"});
  // The failure shows only as status 1 and a stderr message. Stdout stays empty, so a tool reading
  // the name gets nothing.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("No MSFT_NetAdapter objects found with property 'InterfaceIndex' equal to '3'"), std::string::npos);
}

TEST_F(GuestTest, CimFilterSelectsInstancesAndRejectsAnythingElse) {
  // A spaced equality filter on a boolean selects adapter 7 alone, because adapter 2 has IPEnabled
  // false.
  RunResult r = g.Run(PS("Get-CimInstance -ClassName Win32_NetworkAdapterConfiguration -Filter 'IPEnabled = TRUE' | "
                         "ForEach-Object { \"Index=$($_.Index)\"; \"\" }"));
  EXPECT_EQ(r.out, "Index=7\r\n\r\n");
  // A filter with OR is refused as a whole, with status 1, rather than being partly evaluated.
  r = g.Run(PS("Get-CimInstance Win32_NetworkAdapterConfiguration -Filter 'Index=7 OR 1=1' | ForEach-Object { \"Index=$($_.Index)\" }"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Invalid query"), std::string::npos);
}

TEST_F(GuestTest, WmicListsUseDoubledCarriageReturnsAndBracedLists) {
  // wmic list output ends every line in CR CR LF, with two blank lines before the record and five
  // after.
  RunResult r = g.Run({"wmic", "computersystem", "get", "manufacturer", "/format:list"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "\r\r\n\r\r\nManufacturer=VMware, Inc.\r\r\n\r\r\n\r\r\n\r\r\n\r\r\n");

  // The nic class (as opposed to nicconfig) is where NetConnectionID lives. The where clause
  // selects by Index 7.
  r = g.Run({"wmic", "nic", "where", "index=7", "get", "netconnectionid", "/format:list"});
  EXPECT_EQ(r.out, "\r\r\n\r\r\nNetConnectionID=Ethernet\r\r\n\r\r\n\r\r\n\r\r\n\r\r\n");

  // Without a where clause, all configurations are listed. Arrays appear in braces with quoted
  // text and bare numbers, booleans in upper case, and null as an empty value.
  r = g.Run({"wmic", "nicconfig", "get", "/format:list"});
  EXPECT_EQ(r.status, 0);
  for (const char* line : {"\r\r\nIPAddress={\"10.0.0.5\",\"fe80::1\",\"2001:db8::5\"}\r\r\n", "\r\r\nGatewayCostMetric={256}\r\r\n",
                           "\r\r\nIPEnabled=TRUE\r\r\n", "\r\r\nDNSDomainSuffixSearchOrder=\r\r\n", "\r\r\nIndex=2\r\r\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line;
  // NetConnectionID belongs to the nic class, so it must not leak into nicconfig output.
  EXPECT_EQ(r.out.find("NetConnectionID"), std::string::npos);  // not a configuration property
  // IPv6DNSServers exists only in the simulator's state and is not a listed property.
  EXPECT_EQ(r.out.find("IPv6DNSServers"), std::string::npos);

  // When nothing matches, stdout is empty and the familiar message goes to stderr.
  r = g.Run({"wmic", "nic", "where", "index=99", "get", "netconnectionid", "/format:list"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "No Instance(s) Available.\r\n");
}

TEST_F(GuestTest, NetshListingsHaveTheColumnsTheDumpsSplit) {
  RunResult r = g.Run({"netsh", "interface", "ipv6", "show", "addresses"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "\r\nInterface 1: Loopback Pseudo-Interface 1\r\n\r\n"
            "Addr Type  DAD State   Valid Life Pref. Life Address\r\n"
            "---------  ----------- ---------- ---------- ------------------------\r\n"
            "Other      Preferred     infinite   infinite ::1\r\n\r\n"
            "Interface 12: Ethernet\r\n\r\n"
            "Addr Type  DAD State   Valid Life Pref. Life Address\r\n"
            "---------  ----------- ---------- ---------- ------------------------\r\n"
            "Other      Preferred     infinite   infinite fe80::1%12\r\n"
            "Manual     Preferred     infinite   infinite 2001:db8::5\r\n\r\n");

  // The interface is given by index, and the answer names it by its quoted connection name. The
  // static server comes from IPv6DNSServers.
  r = g.Run({"netsh", "interface", "ipv6", "show", "dns", "12"});
  EXPECT_EQ(r.out,
            "\r\nConfiguration for interface \"Ethernet\"\r\n"
            "    Statically Configured DNS Servers:    2001:db8::53\r\n"
            "    Register with which suffix:           Primary only\r\n\r\n");

  r = g.Run({"netsh", "interface", "ipv4", "show", "route", "store=persistent"});
  EXPECT_EQ(r.out,
            "\r\nPublish  Type      Met  Prefix                    Idx  Gateway/Interface Name\r\n"
            "-------  --------  ---  ------------------------  ---  ------------------------\r\n"
            "No       Manual    256  192.168.5.0/24             12  10.0.0.254\r\n\r\n");
  r = g.Run({"netsh", "interface", "ipv6", "show", "route", "store=persistent"});
  // The IPv6 default route appears in the ipv6 persistent listing in the same column layout.
  EXPECT_NE(r.out.find("No       Manual    256  ::/0                       12  fe80::1\r\n"), std::string::npos);
}

TEST_F(GuestTest, NetshShowsStaticIPv6DnsServersOnePerLineOrNone) {
  // Starts from the snapshot and overrides two fields. IPv6AddressType maps an address to the text
  // shown in the Addr Type column.
  Json m = before;
  m["adapters"][0]["IPv6DNSServers"] = {"2001:db8::53", "2001:db8::54"};
  m["adapters"][0]["IPv6AddressType"] = {{"2001:db8::5", "Dhcp"}};
  ASSERT_EQ(g.WriteState(m), "");
  RunResult r = g.Run({"netsh", "interface", "ipv6", "show", "dns", "12"});
  // A second server goes on its own line, indented to the same column as the first value.
  EXPECT_NE(r.out.find("    Statically Configured DNS Servers:    2001:db8::53\r\n"
                       "                                          2001:db8::54\r\n"),
            std::string::npos);
  r = g.Run({"netsh", "interface", "ipv6", "show", "addresses"});
  // The per-address type overrides the default Manual for that address.
  EXPECT_NE(r.out.find("Dhcp       Preferred     infinite   infinite 2001:db8::5\r\n"), std::string::npos);

  // An empty list prints None. The lookup below also shows that the interface may be named by
  // connection name instead of index.
  m["adapters"][0]["IPv6DNSServers"] = Json::array();
  ASSERT_EQ(g.WriteState(m), "");
  r = g.Run({"netsh", "interface", "ipv6", "show", "dns", "Ethernet"});
  EXPECT_NE(r.out.find("    Statically Configured DNS Servers:    None\r\n"), std::string::npos);
}

// --- adapter methods -------------------------------------------------------------

struct MethodCase {
  // Label shown through SCOPED_TRACE when a case fails.
  const char* name;
  std::vector<std::string> argv;
  // Only the keys listed here are compared, so other properties may change freely.
  Json after;  // properties of adapter 7 after the call
};

// Each case resets the machine, runs one method call, checks its return-value output, then
// compares the listed properties of adapter 7.
TEST_F(GuestTest, MethodCallsChangeTheAdapter) {
  // Worked examples: EnableStatic replaces only the IPv4 entries and keeps the IPv6 ones after
  // them, with the masks following the same order. SetGateways with no costs gives each gateway
  // metric 1. An empty DNS order becomes null. [bool]'FALSE' is true because any non-empty text
  // converts to true. EnableDHCP drops the IPv4 address. wmic without a where clause applies the
  // change to every configuration.
  const std::vector<MethodCase> cases = {
      {"EnableStatic keeps the IPv6 addresses",
       PS(Call("EnableStatic", "IPAddress=@('10.1.0.5','10.1.0.6');SubnetMask=@('255.255.0.0','255.255.255.0')")),
       {{"IPAddress", {"10.1.0.5", "10.1.0.6", "fe80::1", "2001:db8::5"}},
        {"IPSubnet", {"255.255.0.0", "255.255.255.0", "64", "64"}},
        {"DHCPEnabled", false}}},
      {"SetGateways with numeric costs", PS(Call("SetGateways", "DefaultIPGateway=@('10.0.0.2','10.0.0.3');GatewayCostMetric=[uint16[]]@('5','6')")),
       {{"DefaultIPGateway", {"10.0.0.2", "10.0.0.3"}}, {"GatewayCostMetric", {5, 6}}}},
      {"SetGateways without costs takes the default metric", PS(Call("SetGateways", "DefaultIPGateway=@('10.0.0.2');GatewayCostMetric=@()")),
       {{"DefaultIPGateway", {"10.0.0.2"}}, {"GatewayCostMetric", {1}}}},
      {"SetDNSServerSearchOrder", PS(Call("SetDNSServerSearchOrder", "DNSServerSearchOrder=@('10.0.0.54','10.0.0.55')")),
       {{"DNSServerSearchOrder", {"10.0.0.54", "10.0.0.55"}}}},
      {"SetDNSServerSearchOrder empty clears", PS(Call("SetDNSServerSearchOrder", "DNSServerSearchOrder=@()")),
       {{"DNSServerSearchOrder", nullptr}}},
      {"SetDNSDomain", PS(Call("SetDNSDomain", "DNSDomain='lab.example'")), {{"DNSDomain", "lab.example"}}},
      {"SetDynamicDNSRegistration through a real conversion",
       PS(Call("SetDynamicDNSRegistration",
               "FullDNSRegistrationEnabled=[bool]::Parse('FALSE');DomainDNSRegistrationEnabled=[System.Convert]::ToBoolean('TRUE')")),
       {{"FullDNSRegistrationEnabled", false}, {"DomainDNSRegistrationEnabled", true}}},
      {"a [bool] cast of the text FALSE is true, as in PowerShell",
       PS(Call("SetDynamicDNSRegistration", "FullDNSRegistrationEnabled=[bool]'FALSE';DomainDNSRegistrationEnabled=[bool]'FALSE'")),
       {{"FullDNSRegistrationEnabled", true}, {"DomainDNSRegistrationEnabled", true}}},
      {"EnableDHCP", PS(Call("EnableDHCP", "")), {{"IPAddress", {"fe80::1", "2001:db8::5"}}, {"DHCPEnabled", true}}},
      {"pipeline form", PS("Get-CimInstance Win32_NetworkAdapterConfiguration -Filter \"Index = 7\" | Invoke-CimMethod -MethodName SetDNSDomain -Arguments @{ DNSDomain = 'p.example' }"),
       {{"DNSDomain", "p.example"}}},
      {"Set-NetIPInterface with literal texts", {"powershell.exe", "-Command", "Set-NetIPInterface -InterfaceIndex '12' -InterfaceMetric '40'"},
       {{"IPConnectionMetric", 40}}},
      {"wmic EnableStatic", {"wmic", "nicconfig", "where", "index=7", "call", "EnableStatic", "(10.2.0.5,10.2.0.6),(255.255.255.0,255.0.0.0)"},
       {{"IPAddress", {"10.2.0.5", "10.2.0.6", "fe80::1", "2001:db8::5"}}, {"IPSubnet", {"255.255.255.0", "255.0.0.0", "64", "64"}}}},
      {"wmic SetGateways", {"wmic", "nicconfig", "where", "index=7", "call", "SetGateways", "(10.0.0.9),(7)"},
       {{"DefaultIPGateway", {"10.0.0.9"}}, {"GatewayCostMetric", {7}}}},
      {"wmic SetDNSDomain with a quoted value", {"wmic", "nicconfig", "where", "index=7", "call", "SetDNSDomain", "\"a,b (c) \\\"d\\\"\""},
       {{"DNSDomain", "a,b (c) \"d\""}}},
      {"wmic SetDynamicDNSRegistration", {"wmic", "nicconfig", "where", "index=7", "call", "SetDynamicDNSRegistration", "FALSE,FALSE"},
       {{"FullDNSRegistrationEnabled", false}, {"DomainDNSRegistrationEnabled", false}}},
      {"wmic SetDNSSuffixSearchOrder on every configuration", {"wmic", "nicconfig", "call", "SetDNSSuffixSearchOrder", "(a.example,b.example)"},
       {{"DNSDomainSuffixSearchOrder", {"a.example", "b.example"}}}},
  };
  // The cases must keep their order: the suffix-order case is last, and its effect is read after
  // the loop because no reset follows it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Resetting to before keeps each case independent. Without it, addresses and gateways from
    // earlier cases would carry over.
    ASSERT_EQ(g.WriteState(before), "");
    RunResult r = g.Run(c.argv);
    EXPECT_EQ(r.status, 0) << r.err;
    // This compares the exact name, so the "powershell.exe" case skips the table check even though
    // it goes through PowerShell.
    if (c.argv[0] == "powershell") {
      // Invoke-CimMethod's default table shows ReturnValue right-aligned under an 11-dash header.
      // Zero means success.
      EXPECT_NE(r.out.find("ReturnValue PSComputerName\r\n----------- --------------\r\n          0"), std::string::npos) << r.out;
    }
    if (c.argv[0] == "wmic") {
      // wmic method output reports the result as a tab-indented assignment line ending in CR CR
      // LF.
      EXPECT_NE(r.out.find("\tReturnValue = 0;\r\r\n"), std::string::npos) << r.out;
    }
    Json after = g.State();
    // Walks the expected object's keys and compares each one to the same property on adapter 7.
    for (auto it = c.after.begin(); it != c.after.end(); ++it) EXPECT_EQ(Adapter(after, 7)[it.key()], it.value()) << it.key();
  }
  // The suffix order is one setting for all configurations.
  EXPECT_EQ(Adapter(g.State(), 2)["DNSDomainSuffixSearchOrder"], Json({"a.example", "b.example"}));
}

// Bad arguments do not fail the script: PowerShell exits 0 and the method reports a code instead.
// Here an out-of-range octet or a name given as a DNS server yields 70, a missing or
// non-contiguous mask 66, an IPv6 gateway 71, and an adapter without TCP/IP 84.
TEST_F(GuestTest, MethodReturnValuesReportBadInput) {
  struct Case {
    // Only the script text is stored here. PS() wraps it when the case runs.
    std::string argv_command;
    int return_value;
  } cases[] = {
      {Call("EnableStatic", "IPAddress=@('10.0.0.300');SubnetMask=@('255.255.255.0')"), 70},
      {Call("EnableStatic", "IPAddress=@('10.0.0.5');SubnetMask=@()"), 66},
      {Call("EnableStatic", "IPAddress=@('10.0.0.5');SubnetMask=@('255.0.255.0')"), 66},
      {Call("SetGateways", "DefaultIPGateway=@('fe80::1');GatewayCostMetric=@()"), 71},
      {Call("SetDNSServerSearchOrder", "DNSServerSearchOrder=@('dns.example')"), 70},
      {Call("SetDNSDomain", "DNSDomain='x'", 2), 84},  // TCP/IP not enabled there
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argv_command);
    // No state reset is needed between cases, because each call is expected to leave the machine
    // unchanged.
    RunResult r = g.Run(PS(c.argv_command));
    EXPECT_EQ(r.status, 0);
    std::string row = std::to_string(c.return_value);
    // Rebuilds the table row with the code right-aligned in 11 columns. For 70 that is 9 spaces,
    // then "70", then a space before the empty computer-name column.
    EXPECT_NE(r.out.find("----------- --------------\r\n" + std::string(11 - row.size(), ' ') + row + " "), std::string::npos) << r.out;
    EXPECT_EQ(g.State(), before);
  }
}

TEST_F(GuestTest, SelectedReturnValuePrintsAsATable) {
  // Select-Object narrows the result to one column. The header dashes match the column name's 11
  // characters, and the output ends with three blank lines.
  RunResult r = g.Run(PS(Call("EnableStatic", "IPAddress=@('10.0.0.300');SubnetMask=@('255.255.255.0')") + " | Select-Object ReturnValue"));
  EXPECT_EQ(r.out, "\r\nReturnValue\r\n-----------\r\n         70\r\n\r\n\r\n");
  r = g.Run(PS("$nic = Get-CimInstance Win32_NetworkAdapterConfiguration -Filter 'Index=7'; "
               "$r = Invoke-CimMethod -InputObject $nic -MethodName SetDNSDomain -Arguments @{DNSDomain='a.example'}; $r.ReturnValue"));
  // Reading the property directly prints just the number on its own line.
  EXPECT_EQ(r.out, "0\r\n");
}

TEST_F(GuestTest, MissingInstanceOrUnknownArgumentFails) {
  // Index 99 matches no instance, so $nic is null and parameter binding fails with status 1.
  RunResult r = g.Run(PS(Call("SetDNSDomain", "DNSDomain='x'", 99)));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Cannot bind argument to parameter 'InputObject' because it is null."), std::string::npos);
  // An argument name the method does not take fails the whole call.
  r = g.Run(PS(Call("SetDNSDomain", "Domain='x'")));
  EXPECT_EQ(r.status, 1);
  // A text that cannot be converted to UInt16 fails during the cast, before the method runs.
  r = g.Run(PS(Call("SetGateways", "DefaultIPGateway=@('10.0.0.2');GatewayCostMetric=[uint16[]]@('cheap')")));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Cannot convert value \"cheap\" to type \"System.UInt16\""), std::string::npos);
  // 'Default' is not a number, so the metric cannot be set.
  r = g.Run({"powershell.exe", "-Command", "Set-NetIPInterface -InterfaceIndex '12' -InterfaceMetric 'Default'"});
  EXPECT_EQ(r.status, 1);
  // This single check covers all four failures above: none of them changed the machine.
  EXPECT_EQ(g.State(), before);
}

// --- quoting -------------------------------------------------------------------

TEST_F(GuestTest, SingleQuotedLiteralsTakeHostileValuesLiterally) {
  // Each literal is tested twice, through the CIM method and through Rename-NetAdapter, and must
  // come out as the same value both times.
  struct Case {
    const char* name;
    std::string literal;  // as written in the command
    std::string value;    // what PowerShell makes of it
  } cases[] = {
      {"apostrophe doubled", "'x''; Remove-Item C:\\ -Recurse; '''", "x'; Remove-Item C:\\ -Recurse; '"},
      {"right single quote doubled", "'x\u2019\u2019; Remove-Item C:\\ -Recurse; \u2019\u2019'", "x\u2019; Remove-Item C:\\ -Recurse; \u2019"},
      {"every quote kind doubled", "'\u2018\u2018\u201A\u201A\u201B\u201B'''", "\u2018\u201A\u201B'"},
      {"a mixed pair stands for its second character", "'a\u2019'b'", "a'b"},
      {"subexpression inside a literal", "'$(Remove-Item C:\\)'", "$(Remove-Item C:\\)"},
      {"backquotes inside a literal", "'a`'';`$b'", "a`';`$b"},
      {"double quotes inside a literal", "'\"$env:x\"'", "\"$env:x\""},
  };
  // Per the cases: inside single quotes, any of the five single-quote characters written twice
  // stands for one; a mixed pair stands for its second character; and $(...), backquotes and
  // double quotes stay literal text.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous iteration's rename or domain change must not carry into this case.
    ASSERT_EQ(g.WriteState(before), "");
    RunResult r = g.Run(PS(Call("SetDNSDomain", "DNSDomain=" + c.literal)));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Adapter(g.State(), 7)["DNSDomain"], c.value);

    // Resets again, because the CIM call just changed DNSDomain.
    ASSERT_EQ(g.WriteState(before), "");
    r = g.Run({"powershell", "-NoProfile", "-NonInteractive", "-Command",
               "Rename-NetAdapter -InterfaceIndex 12 -NewName " + c.literal + " -PassThru"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Renaming interface 12 writes NetConnectionID on adapter 7, the adapter with that
    // InterfaceIndex.
    EXPECT_EQ(Adapter(g.State(), 7)["NetConnectionID"], c.value);
  }
}

// Here the value is wrapped in quotes without doubling, so an inner quote closes the literal early
// and the rest parses as code. The guest must answer with a parse error and run nothing.
TEST_F(GuestTest, UnquotedOrBadlyQuotedValuesAreSyntaxErrorsAndChangeNothing) {
  struct Case {
    const char* name;
    std::string value;  // put between single quotes as is, without doubling
    // An empty message matches anywhere, since find("") returns 0. The first three cases therefore
    // check only the failing status.
    const char* message;
  } cases[] = {
      {"apostrophe", "x'; Remove-Item C:\\ -Recurse; '", ""},
      {"right single quote", "x\u2019; Remove-Item C:\\ -Recurse; \u2019", ""},
      {"low single quote", "x\u201A; Remove-Item C:\\ -Recurse; \u201A", ""},
      {"subexpression after a closed literal", "x'$(Remove-Item C:\\)'", "subexpression"},
      {"backquote after a closed literal", "x'`; '", "escape character"},
      {"a right quote pairs with the closing quote", "x\u2019", "The string is missing the terminator: '."},
      {"lone quote", "'", "The string is missing the terminator: '."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both command forms must be refused for the same value.
    for (const std::vector<std::string>& argv :
         {PS(Call("SetDNSDomain", "DNSDomain='" + c.value + "'")),
          {"powershell", "-NoProfile", "-NonInteractive", "-Command", "Rename-NetAdapter -InterfaceIndex 12 -NewName '" + c.value + "' -PassThru"}}) {
      // Clearing first makes the journal count below refer only to this one call.
      g.ClearJournal();
      RunResult r = g.Run(argv);
      EXPECT_NE(r.status, 0) << argv.back();
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
      // Nothing ran, not even the part before the break-out.
      EXPECT_EQ(g.State(), before);
      EXPECT_EQ(g.Journal().size(), 1u);  // the refused call is still on record
    }
  }
}

TEST_F(GuestTest, DoubleQuotedValuesDoNotExpandButFail) {
  // A double-quoted text containing $ fails with status 1 instead of being expanded.
  RunResult r = g.Run(PS(Call("SetDNSDomain", "DNSDomain=\"$(Remove-Item C:\\)\"")));
  EXPECT_EQ(r.status, 1);
  r = g.Run(PS(Call("SetDNSDomain", "DNSDomain=\"$env:COMPUTERNAME\"")));
  EXPECT_EQ(r.status, 1);
  // A double-quoted text without $ is accepted as plain text.
  r = g.Run(PS(Call("SetDNSDomain", "DNSDomain=\"plain.example\"")));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Adapter(g.State(), 7)["DNSDomain"], "plain.example");
}

TEST_F(GuestTest, ArraysHoldLiteralItems) {
  // Items separated by a comma and a space each become one server, in the given order.
  RunResult r = g.Run(PS(Call("SetDNSServerSearchOrder", "DNSServerSearchOrder=@('10.0.0.1', '10.0.0.2')")));
  EXPECT_EQ(Adapter(g.State(), 7)["DNSServerSearchOrder"], Json({"10.0.0.1", "10.0.0.2"}));
  // An item that breaks out of its literal becomes a syntax error, not two servers.
  r = g.Run(PS(Call("SetDNSServerSearchOrder", "DNSServerSearchOrder=@('10.0.0.3'); Remove-Item x; '10.0.0.4')")));
  // The failed call leaves the list from the first call in place.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Adapter(g.State(), 7)["DNSServerSearchOrder"], Json({"10.0.0.1", "10.0.0.2"}));
}

// --- connection names ------------------------------------------------------------

TEST_F(GuestTest, NonAsciiConnectionNamesSurviveRenameAndQuery) {
  // Takes each name by value from the list of literals. Cyrillic and Japanese text must round-trip
  // unchanged.
  for (const std::string name : {"Подключение по локальной сети", "イーサネット 2"}) {
    SCOPED_TRACE(name);
    RunResult r = g.Run({"powershell", "-NoProfile", "-NonInteractive", "-Command",
                         "Rename-NetAdapter -InterfaceIndex 12 -NewName '" + name + "' -PassThru"});
    EXPECT_EQ(r.status, 0) << r.err;
    r = g.Run({"powershell", "-NoProfile", "-NonInteractive", "-Command", "(Get-NetAdapter -InterfaceIndex 12).Name"});
    // The name comes back unchanged, with CRLF added.
    EXPECT_EQ(r.out, name + "\r\n");
    r = g.Run({"netsh", "interface", "ipv6", "show", "dns", name});
    // netsh accepts the connection name as its interface argument and echoes it quoted.
    EXPECT_NE(r.out.find("Configuration for interface \"" + name + "\""), std::string::npos);
    // The rename also rewrites Name under the connection key, so the registry and the adapter stay
    // in step.
    EXPECT_EQ(g.State()["registry"][kConnKey]["Name"], name);
    // Element 5 of the last journal entry is the name argument of the netsh call, recorded as
    // passed.
    EXPECT_EQ(g.Journal().back()[5], name);
  }
  // wmic accepts the class in upper case. Backslash-escaped quotes inside the quoted value become
  // plain quotes in the stored name.
  RunResult r = g.Run({"wmic", "NIC", "where", "index=7", "set", "NetConnectionID", "=", "\"Сеть \\\"1\\\"\""});
  EXPECT_EQ(r.status, 0) << r.err;
  r = g.Run({"wmic", "nic", "where", "index=7", "get", "netconnectionid", "/format:list"});
  EXPECT_NE(r.out.find("\r\r\nNetConnectionID=Сеть \"1\"\r\r\n"), std::string::npos);
}

// The state field output_encoding sets how answers are encoded. A command that assigns
// [Console]::OutputEncoding overrides it for its own output.
TEST_F(GuestTest, AnswersAreWrittenInTheConsoleEncodingUnlessTheCommandSetsOne) {
  Json m = before;
  m["adapters"][0]["NetConnectionID"] = "Сеть Ё 2";
  const std::string lookup = "(Get-NetAdapter -InterfaceIndex 12).Name";
  struct Case {
    const char* encoding;
    std::string command;
    std::string out;
  } cases[] = {
      {"cp866", lookup, "\x91\xa5\xe2\xec \xf0 2\r\n"},
      {"utf-16le", lookup, std::string("!\x04""5\x04""B\x04L\x04 \x00\x01\x04 \x00""2\x00\r\x00\n\x00", 20)},
      {"cp866", "[Console]::OutputEncoding = [System.Text.Encoding]::UTF8; " + lookup, "Сеть Ё 2\r\n"},
      {"utf-8", "[Console]::OutputEncoding = [Text.UTF8Encoding]::new($false); " + lookup, "Сеть Ё 2\r\n"},
  };
  // The same m is reused, and only output_encoding changes between cases.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    m["output_encoding"] = c.encoding;
    ASSERT_EQ(g.WriteState(m), "");
    RunResult r = g.Run({"powershell", "-NoProfile", "-NonInteractive", "-Command", c.command});
    EXPECT_EQ(r.status, 0) << r.err;
#ifdef _WIN32
    // The Windows process runner decodes what it reads: UTF-16 and UTF-8
    // come back as the text; code page 866 depends on the console's.
    if (c.encoding != std::string("cp866") || c.command != lookup) {
      EXPECT_EQ(r.out, "Сеть Ё 2\r\n");
    }
#else
    // Elsewhere, the bytes are compared exactly as the guest wrote them.
    EXPECT_EQ(r.out, c.out);
#endif
  }
  // A name the code page cannot hold loses its characters.
  m["adapters"][0]["NetConnectionID"] = "イーサネット 2";
  // The code page is applied to wmic output as well.
  m["output_encoding"] = "cp866";
  ASSERT_EQ(g.WriteState(m), "");
  RunResult r = g.Run({"wmic", "nic", "where", "index=7", "get", "netconnectionid", "/format:list"});
  // The six Japanese characters each become '?', while the space and the digit survive.
  EXPECT_NE(r.out.find("NetConnectionID=?????? 2\r\r\n"), std::string::npos) << r.out;
}

TEST_F(GuestTest, RenameToATakenNameFails) {
  Json m = before;
  // Adapter 2 takes "Ethernet 2" so that a rename can collide with it.
  m["adapters"][1]["NetConnectionID"] = "Ethernet 2";
  ASSERT_EQ(g.WriteState(m), "");
  // The clash is found even though the case differs, which shows names are compared without regard
  // to case.
  RunResult r = g.Run({"powershell", "-NoProfile", "-NonInteractive", "-Command", "Rename-NetAdapter -InterfaceIndex 12 -NewName 'ethernet 2' -PassThru"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("{Object Exists}"), std::string::npos);
  // wmic refuses the same clash, and the name below stays unchanged.
  r = g.Run({"wmic", "NIC", "where", "index=7", "set", "NetConnectionID", "=", "\"Ethernet 2\""});
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(Adapter(g.State(), 7)["NetConnectionID"], "Ethernet");
}

// --- netsh, route, reg --------------------------------------------------------------

TEST_F(GuestTest, NetshIPv6Settings) {
  // Appends an IPv6 address. Its prefix length lands in IPSubnet, and its type is Manual.
  RunResult r = g.Run({"netsh", "interface", "ipv6", "set", "address", "12", "2001:db8::77/56"});
  EXPECT_EQ(r.status, 0);
  // A route added without a store option is recorded as persistent. metric=10 sets its metric.
  r = g.Run({"netsh", "interface", "ipv6", "add", "route", "::/0", "12", "fe80::2", "metric=10"});
  EXPECT_EQ(r.status, 0);
  // Adds a second server after the existing one.
  r = g.Run({"netsh", "interface", "ipv6", "add", "dnsservers", "12", "2001:db8::54"});
  EXPECT_EQ(r.status, 0);
  Json a = Adapter(g.State(), 7);
  EXPECT_EQ(a["IPAddress"].back(), "2001:db8::77");
  EXPECT_EQ(a["IPSubnet"].back(), "56");
  EXPECT_EQ(a["IPv6AddressType"]["2001:db8::77"], "Manual");
  EXPECT_EQ(a["IPv6DNSServers"], Json({"2001:db8::53", "2001:db8::54"}));
  EXPECT_EQ(g.State()["routes"].back(),
            Json({{"destination", "::/0"}, {"gateway", "fe80::2"}, {"metric", 10}, {"interface", 12}, {"persistent", true}}));

  // Each bad command exits with status 1 and an answer on stdout ending in a blank line, except
  // the unknown verb, whose message ends after one line.
  struct Bad {
    std::vector<std::string> argv;
    const char* out;
  } bad[] = {
      {{"netsh", "interface", "ipv6", "add", "dnsservers", "12", "2001:db8::54"}, "The object already exists.\r\n\r\n"},
      {{"netsh", "interface", "ipv6", "add", "dnsservers", "12", "10.0.0.1"}, "The parameter is incorrect.\r\n\r\n"},
      {{"netsh", "interface", "ipv6", "set", "address", "99", "2001:db8::1"}, "Element not found.\r\n\r\n"},
      {{"netsh", "interface", "ipv6", "add", "route", "::/0", "12", "fe80::2", "metric=10"}, "The object already exists.\r\n\r\n"},
      {{"netsh", "interface", "ipv6", "delete", "address", "12", "2001:db8::1"},
       "The following command was not found: interface ipv6 delete address 12 2001:db8::1.\r\n"},
  };
  // The snapshot is taken after the successful additions, so the duplicate cases are real
  // duplicates of state that now exists.
  Json state = g.State();
  for (const auto& b : bad) {
    // Element 4 is the word after the verb, enough to tell the cases apart in a failure trace.
    SCOPED_TRACE(b.argv[4]);
    r = g.Run(b.argv);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, b.out);
    EXPECT_EQ(g.State(), state);
  }
}

TEST_F(GuestTest, NetshAddsOnLinkRoutesListedByConnectionName) {
  // The rename checks that the listing prints the connection name. Emptying the routes means
  // back() is always the route just added.
  Json m = before;
  m["adapters"][0]["NetConnectionID"] = "Local Area Connection";
  m["routes"] = Json::array();
  ASSERT_EQ(g.WriteState(m), "");
  struct Case {
    // Route arguments may be named (prefix=, interface=) or positional: prefix, connection name,
    // next hop.
    std::vector<std::string> argv;
    Json route;
    const char* family;
    const char* line;  // in the persistent listing
  } cases[] = {
      {{"netsh", "interface", "ipv4", "add", "route", "prefix=10.9.0.0/16", "interface=12", "store=persistent",
        "metric=10"},
       {{"destination", "10.9.0.0/16"}, {"gateway", "0.0.0.0"}, {"metric", 10}, {"interface", 12}, {"persistent", true}},
       "ipv4",
       "No       Manual    10   10.9.0.0/16                12  Local Area Connection\r\n"},
      {{"netsh", "interface", "ipv6", "add", "route", "prefix=2001:db8:9::/64", "interface=12", "store=persistent"},
       {{"destination", "2001:db8:9::/64"}, {"gateway", "::"}, {"metric", 256}, {"interface", 12}, {"persistent", true}},
       "ipv6",
       "No       Manual    256  2001:db8:9::/64            12  Local Area Connection\r\n"},
      {{"netsh", "interface", "ipv4", "add", "route", "10.8.0.0/16", "Local Area Connection", "10.0.0.254"},
       {{"destination", "10.8.0.0/16"}, {"gateway", "10.0.0.254"}, {"metric", 256}, {"interface", 12}, {"persistent", true}},
       "ipv4",
       "No       Manual    256  10.8.0.0/16                12  10.0.0.254\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argv[5]);
    RunResult r = g.Run(c.argv);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Ok.\r\n\r\n");
    // Each successful add appends a persistent route to the end of the list.
    EXPECT_EQ(g.State()["routes"].back(), c.route);
    r = g.Run({"netsh", "interface", c.family, "show", "route", "store=persistent"});
    EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
  }
  // An IPv4 route takes no IPv6 next hop, and the same route twice exists.
  for (const auto& argv : {std::vector<std::string>{"netsh", "interface", "ipv4", "add", "route", "prefix=10.7.0.0/16",
                                                    "interface=12", "nexthop=fe80::1"},
                           cases[0].argv}) {
    // The snapshot is retaken per attempt, so each failure is checked against the state it started
    // from.
    Json state = g.State();
    RunResult r = g.Run(argv);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(g.State(), state);
  }
}

TEST_F(GuestTest, RouteAddsDeletesAndFlushes) {
  // Accepts a prefix-length destination. IF names InterfaceIndex 12, and -p makes the route
  // persistent.
  RunResult r = g.Run({"route", "add", "172.16.0.0/12", "10.0.0.1", "IF", "12", "-p", "METRIC", "20"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, " OK!\r\n");
  EXPECT_EQ(g.State()["routes"].back(),
            Json({{"destination", "172.16.0.0/12"}, {"gateway", "10.0.0.1"}, {"metric", 20}, {"interface", 12}, {"persistent", true}}));
  r = g.Run({"route", "add", "172.16.0.0/12", "10.0.0.1", "IF", "12", "-p", "METRIC", "20"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "The route addition failed: The object already exists.\r\n");
  // An empty METRIC value is rejected.
  r = g.Run({"route", "add", "172.17.0.0/16", "10.0.0.1", "IF", "12", "-p", "METRIC", ""});
  EXPECT_EQ(r.status, 1);
  // Interface 77 does not exist, so the add fails.
  r = g.Run({"route", "add", "172.17.0.0/16", "10.0.0.1", "IF", "77", "-p"});
  EXPECT_EQ(r.status, 1);

  r = g.Run({"route", "print"});
  EXPECT_NE(r.out.find("Persistent Routes:\r\n  Network Address          Netmask  Gateway Address  Metric\r\n"
                       "     192.168.5.0    255.255.255.0       10.0.0.254     256\r\n"),
            std::string::npos)
      << r.out;

  // Every route in this state is on interface 12, including the one added above, so deleting all
  // routes on it leaves an empty list.
  r = g.Run({"route", "delete", "*", "IF", "12"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(g.State()["routes"], Json::array());

  // A dumped "network" of -f turns route's flush switch on.
  ASSERT_EQ(g.WriteState(before), "");
  // The state ends with no routes at all: the earlier ones are flushed and no new one is stored.
  r = g.Run({"route", "add", "-f", "10.0.0.1", "IF", "12", "-p"});
  EXPECT_EQ(g.State()["routes"], Json::array());
}

TEST_F(GuestTest, RegistryDeletesAndBlanks) {
  std::string conn_lower = kConnKey;
  // Swaps the four-character HKLM prefix for the long hive name, which the guest must treat as the
  // same key.
  conn_lower.replace(0, 4, "HKEY_LOCAL_MACHINE");
  RunResult r = g.Run({"reg", "delete", conn_lower, "/f"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "The operation completed successfully.\r\n");
  EXPECT_FALSE(g.State()["registry"].contains(kConnKey));
  // The key is already gone, so deletion fails with the error on stderr.
  r = g.Run({"reg", "delete", kConnKey, "/f"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ERROR: The system was unable to find the specified registry key or value.\r\n");

  // Deleting the key's only value leaves the key in place as an empty object.
  r = g.Run({"reg", "delete", kTcpipKey, "/v", "IPAddress", "/f"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(g.State()["registry"][kTcpipKey], Json::object());
  // An explicit empty /d stores an empty text.
  r = g.Run({"reg", "add", kTcpipKey, "/v", "IPAddress", "/t", "REG_SZ", "/d", "", "/f"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(g.State()["registry"][kTcpipKey]["IPAddress"], "");
  r = g.Run({"reg", "add", kTcpipKey, "/v", "Other", "/f"});  // no type, no data: an empty text
  EXPECT_EQ(g.State()["registry"][kTcpipKey]["Other"], "");
  r = g.Run({"reg", "query", kTcpipKey, "/v", "IPAddress"});
  // The query prints the value indented by four spaces, with the name, type and empty data
  // separated by four spaces.
  EXPECT_NE(r.out.find("\r\n    IPAddress    REG_SZ    \r\n"), std::string::npos);
  // An unknown hive prefix fails.
  r = g.Run({"reg", "delete", "HKXX\\Software", "/f"});
  EXPECT_EQ(r.status, 1);
}

// --- failures, journal, unknown forms -------------------------------------------------

TEST_F(GuestTest, InjectedFailuresAnswerKTimesThenTheMachineAnswers) {
  Json m = before;
  // Each entry answers matching calls with its own output and status. times counts down in the
  // stored state, and -1 never runs out. The second entry matches by regular expression.
  m["failures"] = Json::parse(R"J([
    {"program": "powershell", "match": "Win32_NetworkAdapterConfiguration", "times": 2,
     "stdout": "Get-CimInstance : The RPC server is unavailable.\r\n", "status": 1},
    {"program": "powershell.exe", "match": "Set-NetIPInterface .*'99'$", "regex": true, "times": -1,
     "stderr": "RemoteException\r\n", "status": 5}
  ])J");
  ASSERT_EQ(g.WriteState(m), "");
  std::vector<std::string> query = PS(Call("SetDNSDomain", "DNSDomain='new.example'"));
  for (int i = 0; i < 2; ++i) {
    // Both runs are answered by the injected failure, and the machine is not touched.
    RunResult r = g.Run(query);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Get-CimInstance : The RPC server is unavailable.\r\n");
    EXPECT_EQ(Adapter(g.State(), 7)["DNSDomain"], "corp.example");
  }
  // The counter has reached 0, so the next call reaches the simulated machine.
  EXPECT_EQ(g.State()["failures"][0]["times"], 0);
  RunResult r = g.Run(query);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Adapter(g.State(), 7)["DNSDomain"], "new.example");

  // Matched by the exact name when the entry names powershell.exe; -1: every time.
  for (int i = 0; i < 3; ++i) {
    // The regex matches the command that ends in '99'. Status 5 and stderr come from the entry.
    r = g.Run({"powershell.exe", "-Command", "Set-NetIPInterface -InterfaceIndex '12' -InterfaceMetric '99'"});
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.err, "RemoteException\r\n");
  }
  // The entry names powershell.exe, so the same command run as powershell is not matched and
  // succeeds.
  r = g.Run({"powershell", "-Command", "Set-NetIPInterface -InterfaceIndex '12' -InterfaceMetric '99'"});
  EXPECT_EQ(r.status, 0);
  // Seven entries: two injected failures, one success, three more injected failures and the final
  // run. Answered failures are journaled too.
  EXPECT_EQ(g.Journal().size(), 7u);
}

TEST_F(GuestTest, JournalKeepsEveryArgumentVectorAsCalled) {
  g.Run({"powershell.exe", "-Command", "Set-NetIPInterface -InterfaceIndex '12' -InterfaceMetric '30'"});
  g.Run({"route", "delete", "*", "IF", "3"});
  g.Run({"netsh", "interface", "ipv6", "show", "dns", "イーサネット 2"});
  g.Run({"reg", "delete", kConnKey, "/f"});
  std::vector<std::vector<std::string>> want = {
      {"powershell.exe", "-Command", "Set-NetIPInterface -InterfaceIndex '12' -InterfaceMetric '30'"},
      {"route", "delete", "*", "IF", "3"},
      {"netsh", "interface", "ipv6", "show", "dns", "イーサネット 2"},
      {"reg", "delete", kConnKey, "/f"},
  };
  // Argument vectors are kept in order, as given, including non-ASCII text and calls that change
  // nothing.
  EXPECT_EQ(g.Journal(), want);
}

TEST_F(GuestTest, UnknownFormsFailLoudly) {
  // Any form the guest does not model must exit non-zero, name the offending part, change nothing
  // and still be journaled once.
  struct Case {
    std::vector<std::string> argv;
    const char* names;  // the form the message names
  } cases[] = {
      {PS("Get-Process"), "Get-Process"},
      {PS("Get-CimInstance Win32_Service | ForEach-Object { \"Name=$($_.Name)\" }"), "Invalid class"},
      {PS("Rename-NetAdapter -Name 'Ethernet' -NewName 'x' -Force"), "'Force'"},
      {PS("& whoami"), "Unexpected token '&'"},
      {PS("Rename-NetAdapter -InterfaceIndex 12 -NewName 'x' Remove-Item"), "Parameter set cannot be resolved"},
      {PS("Rename-NetAdapter -InterfaceIndex 12 -NewName 'x' -PassThru 'y'"), "Parameter set cannot be resolved"},
      {PS("Rename-NetAdapter -Name 'Ethernet' 'x' 'y'"), "A positional parameter cannot be found that accepts argument 'y'."},
      {PS("Set-NetIPInterface -InterfaceIndex '12' -InterfaceMetric '5' Remove-Item"), "Parameter set cannot be resolved"},
      {PS("Get-CimInstance Win32_NetworkAdapterConfiguration Remove-Item"), "A positional parameter cannot be found"},
      {{"powershell", "-File", "x.ps1"}, "-File"},
      {{"wmic", "os", "get", "caption", "/format:list"}, "os"},
      {{"wmic", "nicconfig", "where", "index=7 or 1=1", "call", "EnableDHCP"}, "Invalid query"},
      {{"wmic", "nicconfig", "where", "index=7", "call", "EnableStatic", "(10.0.0.5),(255.0.0.0),(x)"}, "Invalid method Parameter(s)"},
      {{"route", "change2", "1.2.3.4"}, "change2"},
      {{"netsh", "advfirewall", "show", "allprofiles"}, "advfirewall"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argv.back());
    // Clearing first keeps the journal count per case.
    g.ClearJournal();
    RunResult r = g.Run(c.argv);
    EXPECT_NE(r.status, 0);
    // The name may appear on either stream, depending on the tool.
    EXPECT_NE((r.out + r.err).find(c.names), std::string::npos) << r.out << r.err;
    EXPECT_EQ(g.State(), before);
    EXPECT_EQ(g.Journal().size(), 1u);
  }
}

TEST_F(GuestTest, EncodedCommandIsDecodedFromUtf16) {
  // "(Get-NetAdapter -InterfaceIndex 12).Name" as UTF-16LE in base64.
  RunResult r = g.Run({"powershell", "-NoProfile", "-EncodedCommand",
                       "KABHAGUAdAAtAE4AZQB0AEEAZABhAHAAdABlAHIAIAAtAEkAbgB0AGUAcgBmAGEAYwBlAEkAbgBkAGUAeAAgADEAMgApAC4ATgBhAG0AZQA="});
  EXPECT_EQ(r.status, 0) << r.err;
  // The decoded command gives the same answer as the plain lookup in
  // ComputerSystemAndConnectionNameQueries.
  EXPECT_EQ(r.out, "Ethernet\r\n");
}

// --- scenario files -------------------------------------------------------------

TEST(WinguestScenarios, EveryScenarioFilePasses) {
  // Lists the scenario files under WINGUEST_SCENARIOS. The non-empty assertion keeps a wrong path
  // from passing with no checks.
  std::vector<std::string> files = ScenarioFiles(WINGUEST_SCENARIOS);
  ASSERT_FALSE(files.empty());
  for (const auto& f : files) {
    SCOPED_TRACE(f);
    Scenario s;
    // An empty string means the file loaded. Otherwise the assertion stops this test.
    ASSERT_EQ(LoadScenario(f, s), "");
    // Each mismatch is reported separately, prefixed with the scenario name, and the loop goes on
    // to the remaining files.
    for (const auto& mismatch : CheckScenario(s, WINGUEST_BINARY)) ADD_FAILURE() << s.name << ": " << mismatch;
  }
}

TEST(WinguestScenarios, CheckScenarioReportsMismatches) {
  Scenario s;
  s.state = Machine();
  // All three routes are on interface 12, so the expected empty route list is met. Only the status
  // and the journal disagree.
  s.command = {"route", "delete", "*", "IF", "12"};
  s.expect = Json::parse(R"J({"status": 1, "routes": [], "journal": [["route", "delete"]]})J");
  std::vector<std::string> bad = CheckScenario(s, WINGUEST_BINARY);
  // Three reports: the status, the journal (which holds the full five-item vector), then the
  // stderr note.
  ASSERT_EQ(bad.size(), 3u);
  // rfind with position 0 returns 0 only when the text starts with the prefix.
  EXPECT_EQ(bad[0].rfind("status 0, want 1", 0), 0u) << bad[0];
  EXPECT_EQ(bad[1].rfind("journal ", 0), 0u) << bad[1];
  // Last, what the program logged, to tell why.
  EXPECT_EQ(bad[2].rfind("the tool's standard error: \"", 0), 0u) << bad[2];
}

TEST(WinguestProgram, RefusesNamesItDoesNotAnswerToAndMissingState) {
  // A standalone Guest with no state written, unlike the fixture.
  Guest g(WINGUEST_BINARY);
  // Called under the simulator's own file name, the program refuses with status 99.
  RunResult r = g.Run({WINGUEST_BINARY, "x"});
  EXPECT_EQ(r.status, 99);
  EXPECT_NE(r.err.find("does not answer to"), std::string::npos);
  // The second argument sets the environment variable; an empty WINGUEST_STATE is refused with
  // status 99 too.
  r = g.Run({"route", "print"}, {"WINGUEST_STATE="});
  EXPECT_EQ(r.status, 99);
}

}  // namespace
}  // namespace winguest
