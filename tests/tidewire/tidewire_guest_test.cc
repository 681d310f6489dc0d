// Both tools on the simulated Windows guest: a dump on a source machine, then
// a restore of those files on a migrated machine whose adapters came back
// with other indexes, in another order, one with another MAC address.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "winguest/scenario.h"

namespace {

using winguest::Json;

struct Tool {
  const char* bin;
  const char* ipEnabledTrue;  // how the NIC dump writes booleans
};
const Tool kTools[] = {{TIDEWIRE_BIN, "True"}, {WMI_TIDEWIRE_BIN, "TRUE"}};

const char* kGuidA = "{11111111-2222-3333-4444-555555555555}";
const char* kGuidB = "{22222222-2222-3333-4444-555555555555}";
const char* kGuidC = "{33333333-2222-3333-4444-555555555555}";

Json SourceMachine() {
  return Json::parse(std::string(R"({
    "adapters": [
      {"NetConnectionID": "LAN", "Index": 1, "InterfaceIndex": 12, "IPEnabled": true, "DHCPEnabled": false,
       "IPAddress": ["10.0.0.5", "10.0.0.99", "2001:db8::5"], "IPSubnet": ["255.255.255.0", "255.255.255.0", "64"],
       "MACAddress": "00:50:56:AA:BB:01", "SettingID": ")") + kGuidA + R"(",
       "DNSServerSearchOrder": ["10.0.0.53"], "DNSDomain": "corp.example",
       "DefaultIPGateway": ["10.0.0.1"], "GatewayCostMetric": [256], "IPConnectionMetric": 25,
       "IPv6AddressType": {"2001:db8::5": "Manual"}, "IPv6DNSServers": ["2001:db8::53"]},
      {"NetConnectionID": "Backup", "Index": 2, "InterfaceIndex": 13, "IPEnabled": true, "DHCPEnabled": false,
       "IPAddress": ["10.1.0.5"], "IPSubnet": ["255.255.0.0"], "MACAddress": "00:50:56:AA:BB:02",
       "SettingID": ")" + kGuidB + R"(", "IPConnectionMetric": 35},
      {"NetConnectionID": "Dhcp", "Index": 3, "InterfaceIndex": 14, "IPEnabled": true, "DHCPEnabled": true,
       "IPAddress": ["10.2.0.5"], "IPSubnet": ["255.255.0.0"], "MACAddress": "00:50:56:AA:BB:03",
       "SettingID": ")" + kGuidC + R"(", "IPConnectionMetric": 45}
    ],
    "routes": [
      {"destination": "192.168.5.0/24", "gateway": "10.0.0.254", "metric": 256, "interface": 12, "persistent": true}
    ],
    "registry": {}
  })");
}

// The migrated machine: new indexes, another order, Backup's MAC address
// changed, LAN's old TCP/IP key still holding its address.
Json TargetMachine() {
  return Json::parse(std::string(R"({
    "adapters": [
      {"NetConnectionID": "Ethernet 3", "Index": 9, "InterfaceIndex": 24, "IPEnabled": true, "DHCPEnabled": true,
       "MACAddress": "00:50:56:AA:BB:03", "SettingID": "{99999999-2222-3333-4444-555555555555}"},
      {"NetConnectionID": "Ethernet 2", "Index": 8, "InterfaceIndex": 23, "IPEnabled": true, "DHCPEnabled": true,
       "MACAddress": "00:50:56:AA:BB:FF", "SettingID": "{88888888-2222-3333-4444-555555555555}"},
      {"NetConnectionID": "Ethernet", "Index": 7, "InterfaceIndex": 22, "IPEnabled": true, "DHCPEnabled": true,
       "MACAddress": "00:50:56:AA:BB:01", "SettingID": "{77777777-2222-3333-4444-555555555555}"}
    ],
    "routes": [],
    "registry": {
      "HKLM\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\)") + kGuidA + R"(": {"IPAddress": ["10.0.0.5"]}
    }
  })");
}

const Json* AdapterByMac(const Json& state, const std::string& mac) {
  for (const auto& a : state["adapters"])
    if (a.value("MACAddress", "") == mac) return &a;
  return nullptr;
}

TEST(TidewireOnGuest, DumpThenRestore) {
  for (const auto& t : kTools) {
    SCOPED_TRACE(t.bin);
    winguest::Guest g(WINGUEST_BINARY);
    ASSERT_EQ(g.error(), "");
    ASSERT_EQ(g.WriteState(SourceMachine()), "");
    const std::string nics = g.dir() + "/nics.json", v6 = g.dir() + "/v6.json", routes = g.dir() + "/routes.json";
    auto r = g.Run({t.bin, "-dump", nics, "-dumpStaticIpv6", v6, "-dumpRoutes", routes});
    ASSERT_EQ(r.status, 0) << r.err;

    ASSERT_EQ(g.WriteState(TargetMachine()), "");
    g.ClearJournal();
    const std::string cluster = g.dir() + "/cluster.json";
    {
      FILE* f = fopen(cluster.c_str(), "w");
      ASSERT_NE(f, nullptr);
      fputs(R"([{"IP": "10.0.0.99"}])", f);
      fclose(f);
    }
    r = g.Run({t.bin, "-restoreStatic", nics, "-restoreStaticIpv6", v6, "-excludeClusterIps", cluster,
               "-restoreRoutes", routes, "-sourceNICs", nics});
    ASSERT_EQ(r.status, 0) << r.err;
    Json after = g.State();
    ASSERT_FALSE(after.is_null());

    const Json* lan = AdapterByMac(after, "00:50:56:AA:BB:01");
    ASSERT_NE(lan, nullptr);
    EXPECT_EQ((*lan)["NetConnectionID"], "LAN");
    EXPECT_EQ((*lan)["IPConnectionMetric"], 25);  // the route restore gives the source metric
    EXPECT_EQ((*lan)["IPAddress"][0], "10.0.0.5");  // the cluster address left out
    EXPECT_EQ((*lan)["DHCPEnabled"], false);
    EXPECT_EQ((*lan)["DefaultIPGateway"], Json::array({"10.0.0.1"}));
    EXPECT_EQ((*lan)["DNSServerSearchOrder"], Json::array({"10.0.0.53"}));
    EXPECT_NE(lan->dump().find("2001:db8::5"), std::string::npos) << lan->dump();
    EXPECT_EQ(lan->dump().find("10.0.0.99"), std::string::npos) << lan->dump();

    // Backup's MAC address is gone: the first free adapter (all use DHCP).
    const Json* backup = AdapterByMac(after, "00:50:56:AA:BB:03");
    const Json* other = AdapterByMac(after, "00:50:56:AA:BB:FF");
    ASSERT_NE(backup, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ((*backup)["NetConnectionID"], "Backup") << backup->dump();
    EXPECT_EQ((*backup)["IPAddress"], Json::array({"10.1.0.5"}));
    // The DHCP source's MAC adapter was taken: it names the last free one.
    EXPECT_EQ((*other)["NetConnectionID"], "Dhcp") << other->dump();

    // The ghost's old address is no longer in the registry.
    EXPECT_EQ(after["registry"].dump().find("10.0.0.5"), std::string::npos) << after["registry"].dump();

    // The route on LAN's new interface.
    bool found = false;
    for (const auto& rt : after["routes"])
      if (rt["destination"] == "192.168.5.0/24") found = rt["interface"] == 22 && rt["persistent"] == true;
    EXPECT_TRUE(found) << after["routes"].dump();
  }
}

}  // namespace
