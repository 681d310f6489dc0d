// Both tools as whole programs against the simulated Windows guest: each
// scenario file under scenarios/ is a machine before, a command line, and
// the machine, journal and files after. The Windows build runs the
// scenarios marked for wine with the .exe programs and the .exe guest. On
// the host also a dump on a source machine, then a restore of those files on
// a migrated machine whose adapters came back with other indexes, in another
// order, one with another MAC address.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "winguest/scenario.h"

namespace {

namespace fs = std::filesystem;

// Absolute, so that a run in the guest's folder (on another drive under
// wine) still finds them.
std::map<std::string, std::string> Programs() {
  return {{"tidewire", fs::absolute(TIDEWIRE_BIN).string()}, {"wmi-tidewire", fs::absolute(WMI_TIDEWIRE_BIN).string()}};
}

std::vector<std::string> Scenarios() {
  std::vector<std::string> chosen;
  for (const auto& f : winguest::ScenarioFiles(TIDEWIRE_SCENARIOS)) {
#ifdef _WIN32
    // Every start costs a wine process: only the few marked for it.
    winguest::Scenario s;
    if (!winguest::LoadScenario(f, s).empty() || !s.wine) continue;
#endif
    chosen.push_back(f);
  }
  return chosen;
}

class GuestScenario : public testing::TestWithParam<std::string> {};

TEST_P(GuestScenario, MachineAfterAndJournal) {
  winguest::Scenario s;
  ASSERT_EQ(winguest::LoadScenario(GetParam(), s), "");
  // A scenario must assert what the guest saw, never the exit status alone.
  ASSERT_TRUE(s.expect.contains("journal") || s.expect.contains("journal_in_order") ||
              s.expect.contains("journal_count"))
      << s.name;
  for (const auto& mismatch : winguest::CheckScenario(s, WINGUEST_BINARY, Programs()))
    ADD_FAILURE() << s.name << ": " << mismatch;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, GuestScenario, testing::ValuesIn(Scenarios()),
                         [](const testing::TestParamInfo<std::string>& param) {
                           std::string name = fs::path(param.param).stem().string();
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

#ifndef _WIN32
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

// The log split where a log reader taking lines by Unicode's rules (as
// Python's str.splitlines does) splits it: at \n, \r, \r\n, \v, \f, \x1c to
// \x1e, and in UTF-8 at U+0085, U+2028 and U+2029.
std::vector<std::string> UnicodeLines(const std::string& log) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < log.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(log[i]);
    std::size_t end = 0;  // the line end's length at i
    if (c == '\n' || c == '\v' || c == '\f' || (c >= 0x1c && c <= 0x1e)) {
      end = 1;
    } else if (c == '\r') {
      end = i + 1 < log.size() && log[i + 1] == '\n' ? 2 : 1;
    } else if (log.compare(i, 2, "\xc2\x85") == 0) {
      end = 2;
    } else if (log.compare(i, 3, "\xe2\x80\xa8") == 0 || log.compare(i, 3, "\xe2\x80\xa9") == 0) {
      end = 3;
    }
    if (end == 0) {
      lines.back() += log[i];
    } else {
      lines.emplace_back();
      i += end - 1;
    }
  }
  return lines;
}

// A dump's value, with a forged record after a character that ends or
// rewrites a line, reaches the log whole, that character escaped: no line
// of the log, split by Unicode's rules, starts with the forged record.
TEST(TidewireOnGuest, DumpValueReachesTheLogWholeAndEscaped) {
  const std::string forged = "2026/01/01 00:00:00 cli.cc:111: Successfully configured custom IPs.";
  const std::pair<std::string, std::string> seps[] = {
      {std::string(1, '\0'), "\\x00"}, {"\xc2\x85", "\\u0085"}, {"\xe2\x80\xa8", "\\u2028"},
      {"\xe2\x80\xa9", "\\u2029"},   {"\xc2\x80", "\\u0080"}, {"\xc2\x9b", "\\u009b"},
      {"\xc2\x9f", "\\u009f"},
  };
  for (const auto& t : kTools) {
    winguest::Guest g(WINGUEST_BINARY);
    ASSERT_EQ(g.error(), "");
    ASSERT_EQ(g.WriteState(SourceMachine()), "");
    const std::string nics = g.dir() + "/nics.json", v6 = g.dir() + "/v6.json", cluster = g.dir() + "/cluster.json";
    auto r = g.Run({t.bin, "-dump", nics, "-dumpStaticIpv6", v6});
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream in(nics);
    const Json dump = Json::parse(in);
    std::ofstream(cluster) << "[]";

    for (const auto& [sep, sepShown] : seps) {
      SCOPED_TRACE(std::string(t.bin) + " " + sepShown);
      Json edited = dump;
      for (auto& rec : edited) rec["DNSDomain"] = "corp" + sep + forged;
      std::ofstream(nics, std::ios::trunc) << edited.dump(4);
      ASSERT_EQ(g.WriteState(TargetMachine()), "");
      r = g.Run({t.bin, "-restoreStatic", nics, "-restoreStaticIpv6", v6, "-excludeClusterIps", cluster});
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_NE(r.err.find("corp" + sepShown + forged), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find(sep), std::string::npos) << r.err;
      for (const auto& line : UnicodeLines(r.err)) EXPECT_FALSE(line.starts_with(forged.substr(0, 32))) << line;
    }
  }
}

// The shipped 32-bit tools have 2 GiB of address space. A hostile or
// broken dump of millions of empty records that does not fit in the memory
// left must fail the step cleanly (its status, "out of memory" logged), not
// abort the tool, and the dumps are read before the machine is touched. Here
// the address space is cut to a small one around the program: prlimit's,
// or under qemu (which cannot start under such a limit) qemu's own
// reservation of guest address space. Under AddressSanitizer, which reserves
// terabytes of address space up front, there is no such run.
#if defined(__SANITIZE_ADDRESS__)
#define TIDEWIRE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TIDEWIRE_ASAN 1
#endif
#endif

#ifdef TIDEWIRE_ASAN
TEST(TidewireOnGuest, DumpPastTheAddressSpaceFailsCleanly) {
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit leaves";
}
#else
// The argv that runs argv under a small address space.
std::vector<std::string> UnderSmallAddressSpace(std::vector<std::string> argv) {
  std::string mode;
  if (FILE* f = fopen(EXEC32_MODE_FILE, "r")) {
    char buf[32] = {};
    if (fgets(buf, sizeof buf, f)) mode = buf;
    fclose(f);
  }
  if (sizeof(void*) == 4 && mode.rfind("emulated", 0) == 0) {
    // qemu keeps the program's own layout: its image starts at 128 MiB and
    // ends near 150 MiB; what is left of 160 MiB is the heap.
    argv.insert(argv.begin(), {"/usr/bin/qemu-i386-static", "-R", "160M"});
  } else {
    argv.insert(argv.begin(), {"/usr/bin/prlimit", "--as=" + std::to_string(64 << 20), "--"});
  }
  return argv;
}

TEST(TidewireOnGuest, DumpPastTheAddressSpaceFailsCleanly) {
  // Each record a pointer (4 or 8 bytes) once read, its text 5 bytes: past
  // the limit with the list's growth, yet written in well under a second.
  winguest::Guest files(WINGUEST_BINARY);
  ASSERT_EQ(files.error(), "");
  const std::string hostile = files.dir() + "/nulls.json";
  {
    std::string text = "[null";
    text.reserve(10'000'000 * 5 + 2);
    for (int i = 1; i < 10'000'000; ++i) text += ",null";
    text += "]";
    FILE* f = fopen(hostile.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fwrite(text.data(), 1, text.size(), f), text.size());
    fclose(f);
  }
  struct Case {
    const char* what;
    std::vector<std::string> args;  // "{hostile}", "{nics}", "{v6}", "{cluster}" name the files
  } cases[] = {
      {"the NIC dump", {"-restoreStatic", "{hostile}", "-excludeClusterIps", "{cluster}", "-restoreStaticIpv6", "{v6}"}},
      {"the IPv6 dump", {"-restoreStatic", "{nics}", "-excludeClusterIps", "{cluster}", "-restoreStaticIpv6", "{hostile}"}},
      {"the route dump", {"-restoreRoutes", "{hostile}", "-sourceNICs", "{nics}"}},
  };
  for (const auto& t : kTools) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(t.bin) + ": " + c.what);
      winguest::Guest g(WINGUEST_BINARY);
      ASSERT_EQ(g.error(), "");
      ASSERT_EQ(g.WriteState(SourceMachine()), "");
      const std::map<std::string, std::string> paths = {
          {"{hostile}", hostile},
          {"{nics}", g.dir() + "/nics.json"},
          {"{v6}", g.dir() + "/v6.json"},
          {"{cluster}", g.dir() + "/cluster.json"}};
      // A source adapter the restore would put onto the machine.
      auto r = g.Run({t.bin, "-dump", paths.at("{nics}"), "-dumpStaticIpv6", paths.at("{v6}")});
      ASSERT_EQ(r.status, 0) << r.err;
      g.ClearJournal();
      const Json before = g.State();

      std::vector<std::string> argv = {t.bin};
      for (const auto& a : c.args) argv.push_back(paths.count(a) ? paths.at(a) : a);
      r = g.Run(UnderSmallAddressSpace(argv));
      EXPECT_EQ(r.status, 2) << r.err.substr(r.err.size() > 2000 ? r.err.size() - 2000 : 0);
      EXPECT_EQ(r.err.find("terminate called"), std::string::npos);
      // The failure is the last record.
      const std::string tail = "out of memory\n";
      EXPECT_TRUE(r.err.size() >= tail.size() && r.err.compare(r.err.size() - tail.size(), tail.size(), tail) == 0)
          << r.err.substr(r.err.size() > 2000 ? r.err.size() - 2000 : 0);
      EXPECT_EQ(g.Journal(), std::vector<std::vector<std::string>>{});
      EXPECT_EQ(g.State(), before);
    }
  }
}
#endif

#endif

}  // namespace
