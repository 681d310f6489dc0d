/*
 * Runs the external commands of the restore (netsh, route and PowerShell) through the current
 * platform environment, so a test environment sees every argv. Each public helper checks its
 * arguments first: indexes and metrics must be decimal, and addresses, gateways and prefixes must
 * parse. A refused value returns an error and never reaches a process. A failing process returns
 * its error, and the IPv6 and route helpers stop at the first failing item. Route additions also
 * keep the command output for the caller. RetryCommand and RunRenameTries wrap a command in
 * bounded retries.
 */
#include "common/tidewire/syscmd.h"

#include <chrono>

#include "common/tidewire/backend.h"
#include "common/tidewire/console.h"
#include "common/tidewire/literal.h"
#include "platform/env.h"

namespace tidewire {

// Every helper here runs through this call, so swapping the current environment redirects all
// commands.
platform::ProcessResult RunCommand(const std::vector<std::string>& argv, platform::Capture capture) {
  return platform::CurrentEnv().Run(argv, platform::ProcessOptions(capture));
}

// Zero or negative durations sleep not at all.
void SleepMillis(long long millis) {
  if (millis > 0) platform::CurrentEnv().Sleep(std::chrono::milliseconds(millis));
}

// n is captured by reference and incremented before each call, so the callback sees attempt
// numbers 1, 2, 3 in order.
Error RetryCommand(const RetryPlan& plan, const std::function<Error(int attempt)>& attempt) {
  int n = 0;
  return retry::RetryOperation({plan.attempts, plan.wait, plan.maxWait, {}, plan.waitFor},
                               {[&] { return attempt(++n); }, ""});
}

// Makes up to 3 tries, 10 ms apart, and logs each try's output. The result of the last try is kept
// in r, so after a final failure the function can log and return that try's error.
Error RunRenameTries(const std::vector<std::string>& argv, platform::Capture capture) {
  constexpr std::chrono::milliseconds kPause{10};
  platform::ProcessResult r;
  Error err = RetryCommand({3, kPause, kPause}, [&](int) -> Error {
    r = RunCommand(argv, capture);
    Logln{console::Output(r.output)};
    if (r.ok()) return std::nullopt;
    return r.err;
  });
  if (!err) return std::nullopt;
  // The last failure is paused after as well.
  SleepMillis(kPause.count());
  Logln(r.err.text());
  return r.err;
}

// Builds the registry path of an adapter's connection-name entry: the network class key, then
// settingID, then "Connection".
std::string ConnectionNameKey(const std::string& settingID) {
  return Sprintf("%s\\%s\\Connection",
                 "HKLM\\System\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}",
                 settingID.c_str());
}

namespace {

// Prepends the netsh executable; only the exit status matters, and output is discarded.
Error RunNetsh(const std::vector<std::string>& args) {
  std::vector<std::string> argv{kNetsh};
  argv.insert(argv.end(), args.begin(), args.end());
  auto r = RunCommand(argv, platform::Capture::kStdout);
  if (!r.ok()) return r.err;
  return std::nullopt;
}

// An IPv6 address as enableStaticIPv6 takes it: bare or with "/prefix".
Error CheckAddressArg(const std::string& v) {
  return CheckArg(IsIP(v) || IsIPPrefix(v), "IPv6 address", v, "an IP address");
}

}  // namespace

// Addresses are applied in order, and each is logged before its checks. The first refusal or
// failure returns, so earlier addresses stay set and later ones are never tried.
Error enableStaticIPv6(const NIC& nic, const std::vector<std::string>& ipv6s) {
  const std::string& ifIndex = nic.props->InterfaceIndex();
  for (const auto& addr : ipv6s) {
    Logf("Setting IPv6 address %s for NIC with index %s\n", addr, ifIndex);
    Error err = CheckDecimal("interface index", ifIndex);
    if (!err) err = CheckAddressArg(addr);
    if (!err) err = RunNetsh({"interface", "ipv6", "set", "address", ifIndex, addr});
    if (err) {
      Logf("Error while setting IPv6 address: %s", *err);
      return err;
    }
  }
  return std::nullopt;
}

// Metrics pair with gateways by position; a gateway without one gets no metric argument. For
// example, gateway 2001:db8::1 with metric "20" on index 23 runs "add route ::/0 23 2001:db8::1
// metric=20".
Error setIpv6Gateway(const NIC& nic, const std::vector<std::string>& ipv6Gateways,
                     const std::vector<std::string>& ipv6Gatewaycostmetrics) {
  const std::string& ifIndex = nic.props->InterfaceIndex();
  for (size_t i = 0; i < ipv6Gateways.size(); ++i) {
    const std::string& gw = ipv6Gateways[i];
    Logf("Setting IPv6 Gateway %s for NIC with index %s\n", gw, ifIndex);
    std::vector<std::string> args{"interface", "ipv6", "add", "route", "::/0", ifIndex, gw};
    Error err = CheckDecimal("interface index", ifIndex);
    if (!err) err = CheckIP("IPv6 gateway", gw);
    if (!err && i < ipv6Gatewaycostmetrics.size()) {
      err = CheckDecimal("gateway metric", ipv6Gatewaycostmetrics[i]);
      args.push_back("metric=" + ipv6Gatewaycostmetrics[i]);
    }
    if (!err) err = RunNetsh(args);
    if (err) {
      Logf("Error while setting IPv6 Gateway: %s", *err);
      return err;
    }
  }
  return std::nullopt;
}

// Splits dnsServers on commas and adds each non-empty piece as its own server, so "a,,b" runs
// twice and "" runs nothing; the first failure stops the rest.
Error setIpv6Dns(const NIC& nic, const std::string& dnsServers) {
  const std::string& ifIndex = nic.props->InterfaceIndex();
  size_t start = 0;
  while (true) {
    size_t comma = dnsServers.find(',', start);
    std::string server = dnsServers.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!server.empty()) {
      Logf("Setting IPv6 DNS %s for NIC with index %s\n", server, ifIndex);
      Error err = CheckDecimal("interface index", ifIndex);
      if (!err) err = CheckIP("IPv6 DNS server", server);
      if (!err) err = RunNetsh({"interface", "ipv6", "add", "dnsservers", ifIndex, server});
      if (err) {
        Logf("Error while setting IPv6 DNS: %s", *err);
        return err;
      }
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return std::nullopt;
}

// Both values must be decimal. For example, index 21 and metric 25 run Set-NetIPInterface with
// '21' and '25'.
Error setInterfaceMetric(const std::string& interfaceIndex, const std::string& interfaceMetric) {
  Logf("Setting Interface Metric for Interface Index %s to %s\n", interfaceIndex,
       interfaceMetric);
  if (Error err = CheckDecimal("interface index", interfaceIndex)) return err;
  if (Error err = CheckDecimal("interface metric", interfaceMetric)) return err;
  // Both checked as digits; they still travel as literals.
  std::string cmd = "Set-NetIPInterface -InterfaceIndex " + *PsLiteral(interfaceIndex) + " -InterfaceMetric " +
                    *PsLiteral(interfaceMetric);
  auto r = RunCommand({kPowerShellExe, "-NoProfile", "-NonInteractive", "-Command", cmd},
                      platform::Capture::kStdout);
  if (!r.ok()) return r.err;
  return std::nullopt;
}

namespace {

// The checks both forms of a route addition make before anything runs.
Error CheckRouteArgs(const std::string& network, const std::string* gateway, const std::string& interfaceIndex,
                     const std::string& metric) {
  // Shared by both addition forms. "Default" is exempt from the metric check because it means no
  // metric argument. The on-link form passes no gateway, so the gateway check runs only when one
  // is given.
  if (Error err = CheckArg(IsIPPrefix(network), "route destination", network, "an address prefix")) return err;
  Error err = gateway ? CheckIP("route gateway", *gateway) : std::nullopt;
  if (!err) err = CheckDecimal("interface index", interfaceIndex);
  if (!err && metric != "Default") err = CheckDecimal("route metric", metric);
  return err;
}

// Output is kept even on failure, so the caller can recognise an existing route from its text.
RouteResult RunRouteAdd(const std::vector<std::string>& argv) {
  RouteResult res;
  auto r = RunCommand(argv, platform::Capture::kStdout);
  res.output = r.output;
  if (!r.ok()) res.err = r.err;
  return res;
}

}  // namespace

RouteResult routeAdd(const std::string& network, const std::string& gateway, const std::string& interfaceIndex,
                     const std::string& metric) {
  if (Error err = CheckRouteArgs(network, &gateway, interfaceIndex, metric)) return {err, ""};
  std::vector<std::string> argv{kRoute, "add", network, gateway, "IF", interfaceIndex, "-p"};
  if (metric != "Default") {
    argv.push_back("METRIC");
    argv.push_back(metric);
  }
  return RunRouteAdd(argv);
}

RouteResult routeAddOnLink(const std::string& network, const std::string& interfaceIndex,
                           const std::string& metric) {
  if (Error err = CheckRouteArgs(network, nullptr, interfaceIndex, metric)) return {err, ""};
  // A colon in the prefix selects the ipv6 context; any other prefix goes to ipv4.
  const bool v6 = network.find(':') != std::string::npos;
  std::vector<std::string> argv{kNetsh,           "interface",       v6 ? "ipv6" : "ipv4", "add", "route",
                                "prefix=" + network, "interface=" + interfaceIndex, "store=persistent"};
  if (metric != "Default") argv.push_back("metric=" + metric);
  return RunRouteAdd(argv);
}

// Deletes every route on the interface at once; the index must be decimal before the command runs.
Error routeDeleteAll(const std::string& interfaceIndex) {
  if (Error err = CheckDecimal("interface index", interfaceIndex)) return err;
  auto r = RunCommand({kRoute, "delete", "*", "IF", interfaceIndex}, platform::Capture::kStdout);
  if (!r.ok()) return r.err;
  return std::nullopt;
}

}  // namespace tidewire
