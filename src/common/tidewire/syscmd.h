// The system commands both tools run the same way: IPv6 settings through
// netsh, the interface metric through Set-NetIPInterface, and route. Every
// value is checked for its kind before it becomes an argument; a refused
// value fails the one command, with a logged error.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "common/retry/retry.h"
#include "common/tidewire/nic.h"
#include "platform/process.h"

namespace tidewire {

// The standard program names, started through the search path.
inline constexpr const char* kPowerShell = "powershell";
inline constexpr const char* kPowerShellExe = "powershell.exe";
inline constexpr const char* kNetsh = "netsh";
inline constexpr const char* kReg = "reg";
inline constexpr const char* kRoute = "route";
inline constexpr const char* kWmic = "wmic";

// Runs argv through the current Env.
platform::ProcessResult RunCommand(const std::vector<std::string>& argv, platform::Capture capture);
// Waits through the current Env.
void SleepMillis(long long millis);

// The attempts of a retried command: up to `attempts` of them, the waits
// between failures doubling from `wait` up to `maxWait` (equal, they stay
// the same); waitFor, when given, sets a wait from that and the failure.
struct RetryPlan {
  int attempts;
  std::chrono::nanoseconds wait;
  std::chrono::nanoseconds maxWait;
  retry::WaitFor waitFor = {};
};

// Runs attempt(1), attempt(2), ... until one returns no error or the plan's
// attempts are spent (one at least), waiting through the current Env
// between them; returns the last attempt's error. Each attempt logs its own
// lines.
Error RetryCommand(const RetryPlan& plan, const std::function<Error(int attempt)>& attempt);

// A rename: runs argv up to three times, logging each try's output and
// waiting 10 ms after each failed one; all three failing, the last failure
// is logged and returned.
Error RunRenameTries(const std::vector<std::string>& argv, platform::Capture capture);

// One netsh command per item (address/prefix, gateway, server); each stops
// at the first failure and returns it.
Error enableStaticIPv6(const NIC& nic, const std::vector<std::string>& ipv6s);
Error setIpv6Gateway(const NIC& nic, const std::vector<std::string>& ipv6Gateways,
                     const std::vector<std::string>& ipv6Gatewaycostmetrics);
// dnsServers is comma-separated; empty parts give no command.
Error setIpv6Dns(const NIC& nic, const std::string& dnsServers);

// Set-NetIPInterface through powershell.exe, one attempt.
Error setInterfaceMetric(const std::string& interfaceIndex, const std::string& interfaceMetric);

struct RouteResult {
  Error err;           // refusal or process failure
  std::string output;  // the command's standard output
};
// route add NETWORK GATEWAY IF INDEX -p [METRIC m]; the metric "Default"
// adds no METRIC argument.
RouteResult routeAdd(const std::string& network, const std::string& gateway, const std::string& interfaceIndex,
                     const std::string& metric);
// An on-link route (no next hop) through netsh, which route cannot add:
// netsh interface ipv4|ipv6 add route prefix=NETWORK interface=INDEX
// store=persistent [metric=m]; the metric "Default" adds none.
RouteResult routeAddOnLink(const std::string& network, const std::string& interfaceIndex,
                           const std::string& metric);
// route delete * IF INDEX: every route on that interface.
Error routeDeleteAll(const std::string& interfaceIndex);

}  // namespace tidewire
