// A restore through the wmic back end: the child processes it starts, in
// order.
#include <gtest/gtest.h>

#include "common/tidewire/records.h"
#include "common/tidewire/restore.h"
#include "util/strformat.h"
#include "tidewire/fake_env.h"
#include "testutil/run.h"
#include "tools/wmi-tidewire/wmic.h"

namespace tidewire {
namespace {

using testing::FakeEnv;
using testing::Reply;

const std::string kGuid = "{11111111-2222-3333-4444-555555555555}";

Reply Answer(const std::vector<std::string>& argv) {
  const std::string cmd = util::Join(argv, " ");
  // wmic's list output ends each line with "\r\r\n". Adapter 7 has DHCP off and MAC …09, while
  // adapter 8 has DHCP on and the MAC …01.
  if (cmd == "wmic nicconfig get /format:list")
    return {"\r\r\nIndex=7\r\r\nIPEnabled=TRUE\r\r\nDHCPEnabled=FALSE\r\r\nMACAddress=00:50:56:AA:BB:09\r\r\n"
            "InterfaceIndex=21\r\r\n\r\r\nIndex=8\r\r\nIPEnabled=TRUE\r\r\nDHCPEnabled=TRUE\r\r\n"
            "MACAddress=00:50:56:AA:BB:01\r\r\nInterfaceIndex=22\r\r\n\r\r\n"};
  // The wmic back end looks names up by configuration Index, not by InterfaceIndex.
  if (cmd == "wmic nic where index=7 get netconnectionid /format:list") return {"NetConnectionID=Ethernet 1\r\r\n"};
  if (cmd == "wmic nic where index=8 get netconnectionid /format:list") return {"NetConnectionID=Ethernet 2\r\r\n"};
  return {};
}

TEST(WmicRestore, ChildProcessesInOrder) {
  testutil::TempDir dir;
  // The static source's MAC address came back on no adapter.
  Records sources = {
      {{"Index", "1"}, {"InterfaceIndex", "12"}, {"IPEnabled", "TRUE"}, {"DHCPEnabled", "FALSE"},
       {"IPAddress", "{\"10.0.0.5\",\"fe80::5\"}"}, {"IPSubnet", "{\"255.255.255.0\",\"64\"}"},
       {"MACAddress", "00:50:56:AA:BB:03"}, {"DefaultIPGateway", "{\"10.0.0.1\"}"}, {"GatewayCostMetric", "{5}"},
       {"DNSServerSearchOrder", "{\"10.0.0.53\"}"}, {"DNSDomain", "corp example"},
       {"DNSDomainSuffixSearchOrder", "{\"corp.example\",\"example\"}"}, {"FullDNSRegistrationEnabled", "TRUE"},
       {"DomainDNSRegistrationEnabled", "TRUE"}, {"Name", "LAN \"1\""}, {"SettingID", kGuid}},
  };
  // The source's MAC …03 matches neither target, so it goes to the first free adapter with DHCP
  // off, which is 7. Only its IPv4 entries reach EnableStatic, and the name holds double quotes.
  ASSERT_FALSE(WriteRecordsFile(dir.path() + "/nics.json", sources, {}));
  const std::string v6 = dir.Write("v6.json", "[]");

  FakeEnv env;
  env.fallback = Answer;
  WmicBackend backend;
  // No route restore follows, so only the adapter steps appear.
  ASSERT_FALSE(restoreStaticNicConfig(backend, {dir.path() + "/nics.json", dir.path() + "/none.json", v6, 1, 6}));

  const std::string key = "HKLM\\System\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\" + kGuid;
  const std::string nameKey =
      "HKLM\\System\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\" + kGuid +
      "\\Connection";
  // The IPAddress value is cleared with reg add rather than deleted. "corp example" is quoted
  // because of its space. The suffix order goes to every configuration with no where clause. The
  // quotes in the name are backslash-escaped inside the quoted name.
  std::vector<std::string> want = {
      "wmic nicconfig get /format:list",
      "wmic nic where index=7 get netconnectionid /format:list",
      "wmic nic where index=8 get netconnectionid /format:list",
      "reg add " + key + " /v IPAddress /f",
      "reg delete " + nameKey + " /f",
      // No same-MAC adapter: the first free one with DHCP off.
      "wmic nicconfig where index=7 call EnableStatic (10.0.0.5),(255.255.255.0)",
      "wmic nicconfig where index=7 call SetGateways (10.0.0.1),(5)",
      "wmic nicconfig where index=7 call SetDNSServerSearchOrder (10.0.0.53)",
      "wmic nicconfig where index=7 call SetDNSDomain \"corp example\"",
      "wmic nicconfig call SetDNSSuffixSearchOrder (corp.example,example)",
      "wmic nicconfig where index=7 call SetDynamicDNSRegistration TRUE,TRUE",
      "wmic NIC where index=7 set NetConnectionID = \"LAN \\\"1\\\"_bak\"",
      "wmic NIC where index=7 set NetConnectionID = \"LAN \\\"1\\\"\"",
  };
  std::vector<std::string> got;
  for (const auto& c : env.calls) got.push_back(util::Join(c.argv, " "));
  EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace tidewire
