// A restore through the PowerShell back end: the child processes it starts,
// in order.
#include <gtest/gtest.h>

#include "common/tidewire/records.h"
#include "common/tidewire/restore.h"
#include "common/tidewire/routes.h"
#include "util/strformat.h"
#include "tidewire/fake_env.h"
#include "testutil/run.h"
#include "tools/tidewire/powershell.h"

namespace tidewire {
namespace {

using testing::FakeEnv;
using testing::Reply;

const std::string kGuid = "{11111111-2222-3333-4444-555555555555}";

// The target machine: adapters 7 (MAC of the static source) and 8.
std::string QueryOutput() {
  // Target adapter 7 carries the static source's MAC. Adapter 8's MAC matches neither source, so
  // the DHCP source lands on it as the first free adapter.
  return "Index=7\r\nIPEnabled=True\r\nDHCPEnabled=True\r\nMACAddress=00:50:56:AA:BB:01\r\nInterfaceIndex=21\r\n\r\n"
         "Index=8\r\nIPEnabled=True\r\nDHCPEnabled=True\r\nMACAddress=00:50:56:AA:BB:02\r\nInterfaceIndex=22\r\n\r\n";
}

// Matches on the last argv element, the -Command text, so it answers regardless of flags. Any
// unlisted command, such as reg, rename, route or Set-NetIPInterface, gets a default-constructed
// Reply.
Reply Answer(const std::vector<std::string>& argv) {
  const std::string& cmd = argv.back();
  if (cmd.rfind("Get-CimInstance Win32_NetworkAdapterConfiguration", 0) == 0) return {QueryOutput()};
  if (cmd == "(Get-NetAdapter -InterfaceIndex 21).Name") return {"Ethernet 1\r\n"};
  if (cmd == "(Get-NetAdapter -InterfaceIndex 22).Name") return {"Ethernet 2\r\n"};
  if (cmd.find("Invoke-CimMethod") != std::string::npos) return {"ReturnValue\r\n-----------\r\n          0\r\n"};
  return {};
}

// Builds the -Command text of one CIM method call on the configuration with this Index, in the
// same form powershell_test.cc pins with kCallPrefix.
std::string Method(const char* index, const std::string& method, const std::string& args) {
  return "$nic = Get-CimInstance -ClassName Win32_NetworkAdapterConfiguration -Filter 'Index = " +
         std::string(index) + "'; Invoke-CimMethod -InputObject $nic -MethodName " + method + " -Arguments @{" +
         args + "}";
}

TEST(PowerShellRestore, ChildProcessesInOrder) {
  testutil::TempDir dir;
  // The static source's DNS domain contains a single quote, which must arrive doubled. The DHCP
  // source's SettingID is not a GUID, so its registry steps must be skipped.
  Records sources = {
      {{"Index", "1"}, {"InterfaceIndex", "12"}, {"IPEnabled", "True"}, {"DHCPEnabled", "False"},
       {"IPAddress", "10.0.0.5"}, {"IPSubnet", "255.255.255.0"}, {"MACAddress", "00:50:56:AA:BB:01"},
       {"DefaultIPGateway", "10.0.0.1"}, {"GatewayCostMetric", "5"}, {"DNSServerSearchOrder", "10.0.0.53"},
       {"DNSDomain", "o'brien.example"}, {"FullDNSRegistrationEnabled", "True"},
       {"DomainDNSRegistrationEnabled", "True"}, {"IPConnectionMetric", "25"}, {"Name", "LAN"},
       {"SettingID", kGuid}},
      {{"Index", "2"}, {"InterfaceIndex", "13"}, {"IPEnabled", "True"}, {"DHCPEnabled", "True"},
       {"IPAddress", "10.1.0.5"}, {"MACAddress", "00:50:56:AA:BB:09"}, {"IPConnectionMetric", "35"},
       {"Name", "Dhcp"}, {"SettingID", "not a guid"}},
  };
  ASSERT_FALSE(WriteRecordsFile(dir.path() + "/nics.json", sources, {}));
  ASSERT_FALSE(WriteRecordsFile(dir.path() + "/routes.json",
                                {{{"network", "10.20.0.0/16"}, {"gateway", "10.0.0.254"}, {"metric", "5"},
                                  {"interfaceindex", "12"}}},
                                {}));
  const std::string v6 = dir.Write("v6.json", "[]");

  FakeEnv env;
  env.fallback = Answer;
  PowerShellBackend backend;
  // none.json is never written.
  ASSERT_FALSE(restoreStaticNicConfig(backend, {dir.path() + "/nics.json", dir.path() + "/none.json", v6, 1, 6}));
  ASSERT_FALSE(restoreStaticRoutes(backend, dir.path() + "/routes.json", dir.path() + "/nics.json"));

  const std::string key = "HKLM\\System\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\" + kGuid;
  const std::string nameKey =
      "HKLM\\System\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\" + kGuid +
      "\\Connection";
  // The expected order is as follows. The restore queries and reads names, then clears the static
  // adapter's IPAddress value and its Connection key, then makes the CIM calls. Adapters are
  // renamed to name_bak before the final names are set: LAN on 21 and Dhcp on 22. The route
  // restore queries again and sets each target's interface metric from the source's
  // IPConnectionMetric. It deletes routes on the old InterfaceIndex and re-adds the route with 12
  // mapped to 21.
  std::vector<std::string> want = {
      "powershell Get-CimInstance",  // the adapters, then their names
      "powershell (Get-NetAdapter -InterfaceIndex 21).Name",
      "powershell (Get-NetAdapter -InterfaceIndex 22).Name",
      "reg delete " + key + " /v IPAddress /f",
      "reg delete " + nameKey + " /f",
      "powershell " + Method("7", "EnableStatic", "IPAddress=@('10.0.0.5'); SubnetMask=@('255.255.255.0')"),
      "powershell " + Method("7", "SetGateways", "DefaultIPGateway=@('10.0.0.1'); GatewayCostMetric=[uint16[]]@('5')"),
      "powershell " + Method("7", "SetDNSServerSearchOrder", "DNSServerSearchOrder=@('10.0.0.53')"),
      "powershell " + Method("7", "SetDNSDomain", "DNSDomain='o''brien.example'"),
      "powershell " + Method("7", "SetDynamicDNSRegistration",
                             "FullDNSRegistrationEnabled=[bool]::Parse('True'); "
                             "DomainDNSRegistrationEnabled=[bool]::Parse('True')"),
      "powershell Rename-NetAdapter -InterfaceIndex 21 -NewName 'LAN_bak' -PassThru",
      // The DHCP source: no same-MAC adapter, so the first free one; its
      // SettingID is no GUID, so no registry key is touched.
      "powershell Rename-NetAdapter -InterfaceIndex 22 -NewName 'Dhcp_bak' -PassThru",
      "powershell Rename-NetAdapter -InterfaceIndex 22 -NewName 'Dhcp' -PassThru",
      "powershell Rename-NetAdapter -InterfaceIndex 21 -NewName 'LAN' -PassThru",
      // The route restore looks again.
      "powershell Get-CimInstance",
      "powershell (Get-NetAdapter -InterfaceIndex 21).Name",
      "powershell (Get-NetAdapter -InterfaceIndex 22).Name",
      "powershell.exe Set-NetIPInterface -InterfaceIndex '21' -InterfaceMetric '25'",
      "route delete * IF 12",
      "powershell.exe Set-NetIPInterface -InterfaceIndex '22' -InterfaceMetric '35'",
      "route delete * IF 13",
      "route add 10.20.0.0/16 10.0.0.254 IF 21 -p METRIC 5",
  };
  std::vector<std::string> got;
  for (const auto& c : env.calls) {
    // For PowerShell runs only the program and the -Command text are kept, dropping the fixed
    // flags; other programs keep their whole argv.
    std::string cmd = c.argv.front() == "powershell" || c.argv.front() == "powershell.exe"
                          ? c.argv.front() + " " + c.argv.back()
                          : util::Join(c.argv, " ");
    // The long adapter query is shortened so that the expectation does not depend on
    // kAdapterProperties.
    if (cmd.rfind("powershell Get-CimInstance Win32_NetworkAdapterConfiguration |", 0) == 0)
      cmd = "powershell Get-CimInstance";
    got.push_back(cmd);
  }
  EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace tidewire
