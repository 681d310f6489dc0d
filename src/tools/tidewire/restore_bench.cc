// A static restore of 4 adapters followed by a route restore of 10 routes,
// through the PowerShell back end against a machine that answers every
// command at once. Reports the child processes started and the time the
// run would have waited (the sum of its sleeps) per restore.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/tidewire/records.h"
#include "common/tidewire/restore.h"
#include "common/tidewire/routes.h"
#include "tidewire/fake_env.h"
#include "tools/tidewire/powershell.h"

namespace tidewire {
namespace {

// Mac(i) appends i as one digit after "0", so values of kAdapters above 9 would give MACs of a
// different form.
constexpr int kAdapters = 4;
constexpr int kRoutes = 10;

std::string Mac(int i) { return "00:50:56:AA:BB:0" + std::to_string(i); }

// The source machine: adapters 1 to 3 static, 4 on DHCP; adapter 3's MAC
// address changed on the way, so it goes to a free adapter.
Records SourceNics() {
  Records out;
  for (int i = 1; i <= kAdapters; ++i) {
    const std::string n = std::to_string(i);
    out.push_back({{"Index", n},
                   {"InterfaceIndex", "1" + n},
                   {"IPEnabled", "True"},
                   {"DHCPEnabled", i == kAdapters ? "True" : "False"},
                   {"IPAddress", "10.0." + n + ".5 2001:db8::" + n},
                   {"IPSubnet", "255.255.255.0 64"},
                   {"MACAddress", i == 3 ? "00:50:56:AA:BB:FF" : Mac(i)},
                   {"DefaultIPGateway", "10.0." + n + ".1"},
                   {"GatewayCostMetric", "5"},
                   {"DNSServerSearchOrder", "10.0.0.53"},
                   {"DNSDomain", "corp.example"},
                   {"FullDNSRegistrationEnabled", "True"},
                   {"DomainDNSRegistrationEnabled", "True"},
                   {"IPConnectionMetric", "25"},
                   {"Name", "LAN " + n},
                   {"SettingID", "{0000000" + n + "-2222-3333-4444-555555555555}"}});
  }
  return out;
}

Records Routes() {
  Records out;
  for (int i = 0; i < kRoutes; ++i) {
    const std::string n = std::to_string(1 + i % kAdapters);
    out.push_back({{"network", "172.16." + std::to_string(i) + ".0/24"},
                   {"gateway", "10.0." + n + ".1"},
                   {"metric", "10"},
                   {"interfaceindex", "1" + n},
                   {"ipaddress", ""},
                   {"macaddress", ""}});
  }
  return out;
}

// The migrated machine's adapter query: new indexes, all IP-enabled, on DHCP.
std::string QueryOutput() {
  std::string out;
  for (int i = 1; i <= kAdapters; ++i) {
    const std::string n = std::to_string(i);
    // The target has Index 11 to 14 and InterfaceIndex 31 to 34, with MACs Mac(1) to Mac(4).
    // Source adapter 3's MAC of …FF therefore matches none of them.
    out += "Index=" + std::to_string(10 + i) + "\nIPEnabled=True\nDHCPEnabled=True\nIPAddress=\nMACAddress=" +
           Mac(i) + "\nInterfaceIndex=" + std::to_string(30 + i) + "\n\n";
  }
  return out;
}

// Answers the adapter query, every name lookup (always "Ethernet") and every CIM method call with
// ReturnValue 0. Any other command, such as reg, route or rename, gets a default-constructed
// Reply.
testing::Reply Answer(const std::vector<std::string>& argv) {
  const std::string& cmd = argv.back();
  if (argv[0] == "powershell" && cmd.rfind("Get-CimInstance Win32_NetworkAdapterConfiguration", 0) == 0)
    return {QueryOutput()};
  if (argv[0] == "powershell" && cmd.rfind("(Get-NetAdapter", 0) == 0) return {"Ethernet\n"};
  if (cmd.find("Invoke-CimMethod") != std::string::npos) return {"ReturnValue\n-----------\n          0\n"};
  return {};
}

struct Files {
  Files() {
    dir = (std::filesystem::temp_directory_path() / ("tidewire-bench-" + std::to_string(std::rand()))).string();
    std::filesystem::create_directories(dir);
    nics = dir + "/nics.json";
    routes = dir + "/routes.json";
    v6 = dir + "/v6.json";
    // Any failed write aborts the benchmark. The third file holds one IPv6 DNS entry for
    // InterfaceIndex 11.
    if (WriteRecordsFile(nics, SourceNics(), {}) || WriteRecordsFile(routes, Routes(), {}) ||
        WriteRecordsFile(v6, {{{"InterfaceIndex", "11"}, {"DNS", "2001:db8::53"}}}, {}))
      std::abort();
  }
  ~Files() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string dir, nics, routes, v6;
};

void BM_RestoreFourAdaptersTenRoutes(benchmark::State& state) {
  // Static, so the files are written once for every iteration and repetition and removed when the
  // program exits.
  static Files files;
  size_t children = 0;
  std::chrono::nanoseconds waited{0};
  for (auto _ : state) {
    // A fresh FakeEnv per iteration makes calls and sleeps count that single restore only.
    testing::FakeEnv env;
    env.fallback = Answer;
    PowerShellBackend backend;
    // The cluster path names a file that is never written.
    if (restoreStaticNicConfig(backend, {files.nics, files.dir + "/no-cluster.json", files.v6, 10, 6}) ||
        restoreStaticRoutes(backend, files.routes, files.nics)) {
      state.SkipWithError("restore failed");
      break;
    }
    // Overwritten each iteration, so the counters report the last run only; every run is
    // identical.
    children = env.calls.size();
    waited = std::chrono::nanoseconds(0);
    for (auto d : env.sleeps) waited += d;
  }
  state.counters["child_processes"] = static_cast<double>(children);
  // Reported in seconds: the sum of all requested sleeps, none of which were really taken.
  state.counters["simulated_wait_s"] = std::chrono::duration<double>(waited).count();
}
BENCHMARK(BM_RestoreFourAdaptersTenRoutes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tidewire

BENCHMARK_MAIN();
