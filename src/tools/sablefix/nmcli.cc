#include "tools/sablefix/nmcli.h"

#include <chrono>

#include "platform/env.h"
#include "tools/sablefix/console.h"

namespace sablefix {
namespace {

using namespace std::chrono_literals;

using retry::RetryOptions;

// The failures the checks report, by the exit status their text names.
constexpr int kNotRunning = 8;
constexpr int kNoVersion = 2;

retry::RetryIf CodeIs(int code) {
  return [code](const OpError& e) { return e.code == code; };
}

const RetryOptions kRunningRetry{8, 1s, 60s, CodeIs(kNotRunning)};
const RetryOptions kVersionRetry{3, 1s, 4s, CodeIs(kNoVersion)};
const RetryOptions kModifyRetry{4, 1s, 15s, {}};

// The retry lines go to our console at the verbose level.
void LogRetry(const std::string& line) { logv(line); }

OpResult RetryLogged(const RetryOptions& opts, const retry::OperationInfo& info) {
  return retry::RetryOperation(opts, info, LogRetry);
}

constexpr const char* kVersionPrefix = "nmcli tool, version";

// A list as our console lines show it: "[a b c]".
std::string ListText(const std::vector<std::string>& items) {
  std::string text = "[";
  text += Join(items, " ");
  text += ']';
  return text;
}

platform::ProcessResult RunNmcli(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"nmcli"};
  argv.insert(argv.end(), args.begin(), args.end());
  return platform::CurrentEnv().Run(argv, platform::ProcessOptions(platform::Capture::kCombined));
}

std::string Trim(const std::string& s) {
  constexpr const char* kSpace = " \t\r\n\v\f";
  auto b = s.find_first_not_of(kSpace);
  if (b == std::string::npos) return "";
  auto e = s.find_last_not_of(kSpace);
  return s.substr(b, e - b + 1);
}

}  // namespace

bool IsNmcliAvailable() {
  auto r = platform::CurrentEnv().Run({"which", "nmcli"}, platform::ProcessOptions(platform::Capture::kCombined));
  if (r.ok()) return true;
  logb("nmcli cmd unavailble. Got error:[" + r.err.text() + "]");
  return false;
}

Nmcli NewNmCli(const std::string& conn) {
  Nmcli nm;
  nm.conn = conn;
  return nm;
}

Nmcli NewNmCliFromPath(const std::string& conn) { return NewNmCli(conn); }

bool Nmcli::chkNmRunning() {
  auto r = RunNmcli({"-t", "-f", "RUNNING", "general"});
  if (r.ok()) {
    logv("NetworkManager running");
    return true;
  }
  logv("NetworkManager not running. Got error:[" + r.err.text() + "] with output:[" + r.output + "]");
  return false;
}

OpResult Nmcli::waitForNetworkManager() {
  return RetryLogged(kRunningRetry, {[this]() -> OpResult {
                                       if (chkNmRunning()) return std::nullopt;
                                       return OpError{"exit status 8", kNotRunning};
                                     },
                                     "Check NetworkManager Running"});
}

std::string Nmcli::getNmcliVersion() {
  auto r = RunNmcli({"--version"});
  if (!r.ok()) {
    logv("Got error:[" + r.err.text() + "] with output:[" + r.output + "]");
    return "";
  }
  logv("nmcli version: " + r.output);
  return r.output;
}

OpResult Nmcli::populateVersion() {
  return RetryLogged(kVersionRetry, {[this]() -> OpResult {
                                       std::string v = getNmcliVersion();
                                       if (v.empty()) return OpError{"exit status 2", kNoVersion};
                                       version = v;
                                       return std::nullopt;
                                     },
                                     "Collect nmcli version"});
}

bool Nmcli::validateAndPopulate() {
  if (!IsNmcliAvailable()) exitWithMsg("nmcli cmd unavailable. Please install.", ExitLnfNmcliUnavailable);
  if (waitForNetworkManager()) exitWithMsg("Essential service NetworkManager not running.", ExitLnfNmNotRunning);
  if (populateVersion()) exitWithMsg("Could not populate nmcli version.", ExitLnfNmcliPopulateVersionFailed);
  isValidated = true;
  return true;
}

std::pair<std::string, OpResult> Nmcli::execute(const std::vector<std::string>& args) {
  logb("Executing - nmcli " + ListText(args));
  if (!isValidated) validateAndPopulate();
  std::string output;
  OpResult err = RetryLogged(kModifyRetry, {[&]() -> OpResult {
                                              auto r = RunNmcli(args);
                                              output = r.output;
                                              if (r.ok()) return std::nullopt;
                                              return OpError{r.err.text()};
                                            },
                                            "Executing 'nmcli " + Join(args, " ") + "' failed"});
  return {output, err};
}

bool Nmcli::chkNmcliVersionEqual0() {
  if (!isValidated) validateAndPopulate();
  std::string v = version;
  if (v.rfind(kVersionPrefix, 0) == 0) v.erase(0, std::char_traits<char>::length(kVersionPrefix));
  v = Trim(v);
  return v.substr(0, v.find('.')) == "0";
}

void Nmcli::UpdateIpAddresses(const std::vector<std::string>& cidrIps, const std::string& gateway) {
  std::string value;
  // The old tool takes the gateway only inside an address entry. Without any
  // address there is no entry to carry it, so the list stays empty.
  if (chkNmcliVersionEqual0() && !cidrIps.empty()) {
    value = cidrIps[0] + " " + gateway;
    for (size_t i = 1; i < cidrIps.size(); ++i) value += "," + cidrIps[i];
  } else {
    value = Join(cidrIps, ",");
  }
  auto [output, err] = execute({"conn", "mod", conn, "ipv4.addresses", value});
  if (err) {
    exitWithMsg("Failed to update IPs:[" + ListText(cidrIps) + "] for connection:[" + conn + "]. Got error:[" +
                    err->text + "], output:[" + output + "]",
                ExitLnfNmcliFailedToUpdateIp);
  }
  logv("Output: [" + output + "]");
}

void Nmcli::UpdateGateway(const std::string& gw) {
  // The old tool got the gateway with the first address.
  if (chkNmcliVersionEqual0()) return;
  auto [output, err] = execute({"conn", "mod", conn, "ipv4.gateway", gw});
  if (err) {
    exitWithMsg("Failed to update GW:[" + gw + "] for connection:[" + conn + "]. Got error:[" + err->text +
                    "], output:[" + output + "]",
                ExitLnfNmcliFailedToUpdateGw);
  }
  logv("Output: [" + output + "]");
}

void Nmcli::UpdateDnsIps(const std::string& commaSepDnsIps) {
  auto [output, err] = execute({"conn", "mod", conn, "ipv4.dns", commaSepDnsIps});
  if (err) {
    exitWithMsg("Failed to update DNS:[" + commaSepDnsIps + "] for connection:[" + conn + "]. Got error:[" + err->text +
                    "], output:[" + output + "]",
                ExitLnfNmcliFailedToUpdateDns);
  }
}

void Nmcli::SetStaticMode() {
  auto [output, err] = execute({"conn", "mod", conn, "ipv4.method", "manual"});
  if (err) {
    exitWithMsg(
        "Failed to change connection:[" + conn + "] to static. Got error:[" + err->text + "], output:[" + output + "]",
        ExitLnfNmcliFailedToUpdateMode);
  }
}

void Nmcli::DisablePeerDns() {
  auto [output, err] = execute({"conn", "mod", conn, "ipv4.ignore-auto-dns", "true"});
  if (err) {
    exitWithMsg("Failed to disable PEERDNS for connection:[" + conn + "]. Got error:[" + err->text + "], output:[" +
                    output + "]",
                ExitLnfNmcliFailedToUpdatePeerDns);
  }
}

}  // namespace sablefix
