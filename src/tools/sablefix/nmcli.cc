/*
 * Drives the nmcli command for the one connection named in Nmcli::conn. The first setting change
 * or version query runs validateAndPopulate: `which nmcli`, a NetworkManager running check and a
 * version query, the last two under retry. Success sets isValidated and version, which later calls
 * reuse. Each setting change runs `nmcli conn mod <conn> <setting> <value>` through execute and
 * modify under its own retry, and a failure maps to that setting's exit status. A major version of
 * 0 changes how the addresses and the gateway are sent.
 */
#include "tools/sablefix/nmcli.h"

#include <chrono>

#include "platform/env.h"
#include "tools/sablefix/console.h"
#include "util/strformat.h"

namespace sablefix {
namespace {

using namespace std::chrono_literals;

using retry::RetryOptions;

// The failures the checks report, named by the exit status of the check.
constexpr const char* kNotRunning = "exit status 8";
constexpr const char* kNoVersion = "exit status 2";

// This is the retry filter: only an error whose text equals text is retried. The check lambdas
// below therefore report their own fixed text, whatever status nmcli gave.
retry::RetryIf TextIs(const char* text) {
  return [text](const OpError& e) { return e == text; };
}

// As the tests trace them, the running check gets 8 attempts with waits 1s, 2s, 4s up to 32s, then
// capped at 60s. The version query gets 3 attempts with waits 1s and 2s. A command gets 4 attempts
// with waits 1s, 2s and 4s, and its empty filter retries every error.
const RetryOptions kRunningRetry{8, 1s, 60s, TextIs(kNotRunning)};
const RetryOptions kVersionRetry{3, 1s, 4s, TextIs(kNoVersion)};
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

// Combined capture keeps the child's output in r.output instead of our standard output.
platform::ProcessResult RunNmcli(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"nmcli"};
  argv.insert(argv.end(), args.begin(), args.end());
  return platform::CurrentEnv().Run(argv, platform::ProcessOptions(platform::Capture::kCombined));
}

}  // namespace

// Only the exit status counts; the printed path is ignored.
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

// Success is a zero exit; the printed RUNNING value is not examined.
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
                                       return OpError(kNotRunning);
                                     },
                                     "Check NetworkManager Running"});
}

// The result keeps the tool's prefix and trailing newline. A successful run that prints nothing
// also returns empty, so populateVersion treats it as a failure.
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
                                       if (v.empty()) return OpError(kNoVersion);
                                       // version is written only on success; a failed query leaves
                                       // the previous value.
                                       version = v;
                                       return std::nullopt;
                                     },
                                     "Collect nmcli version"});
}

// The statuses are 56, 57 and 58 in check order. isValidated stays false on any failure, so the
// next call reruns all three checks from `which`.
Outcome Nmcli::validateAndPopulate() {
  if (!IsNmcliAvailable()) return {ExitLnfNmcliUnavailable, "nmcli cmd unavailable. Please install."};
  if (waitForNetworkManager()) return {ExitLnfNmNotRunning, "Essential service NetworkManager not running."};
  if (populateVersion()) return {ExitLnfNmcliPopulateVersionFailed, "Could not populate nmcli version."};
  isValidated = true;
  return {};
}

Outcome Nmcli::execute(const std::vector<std::string>& args, std::string& output, OpResult& err) {
  logb("Executing - nmcli " + ListText(args));
  if (!isValidated) {
    if (Outcome o = validateAndPopulate()) return o;
  }
  // Cleared, then overwritten on each attempt, so after the retry it holds the last run's output.
  output.clear();
  err = RetryLogged(kModifyRetry, {[&]() -> OpResult {
                                     auto r = RunNmcli(args);
                                     output = r.output;
                                     return r.err;
                                   },
                                   "Executing 'nmcli " + Join(args, " ") + "' failed"});
  // Success here means only that the checks passed; a failed command comes back in err for modify
  // to map to its status.
  return {};
}

Outcome Nmcli::chkNmcliVersionEqual0(bool& zero) {
  if (!isValidated) {
    if (Outcome o = validateAndPopulate()) return o;
  }
  std::string v = version;
  if (v.rfind(kVersionPrefix, 0) == 0) v.erase(0, std::char_traits<char>::length(kVersionPrefix));
  v = std::string(util::TrimSpace(v));
  zero = v.substr(0, v.find('.')) == "0";
  return {};
}

Outcome Nmcli::modify(const std::string& setting, const std::string& value, EditorExitCode code,
                      const std::string& failure, std::string& output) {
  OpResult err;
  // A failed check ends here with the check's status before the command runs.
  if (Outcome o = execute({"conn", "mod", conn, setting, value}, output, err)) return o;
  if (err) return {code, failure + ". Got error:[" + err.text() + "], output:[" + output + "]"};
  return {};
}

Outcome Nmcli::UpdateIpAddresses(const std::vector<std::string>& cidrIps, const std::string& gateway) {
  bool zero = false;
  if (Outcome o = chkNmcliVersionEqual0(zero)) return o;
  std::string value;
  // The old tool takes the gateway only inside an address entry. Without any
  // address there is no entry to carry it, so the list stays empty.
  if (zero && !cidrIps.empty()) {
    value = cidrIps[0] + " " + gateway;
    for (size_t i = 1; i < cidrIps.size(); ++i) value += "," + cidrIps[i];
  } else {
    value = Join(cidrIps, ",");
  }
  std::string output;
  if (Outcome o = modify("ipv4.addresses", value, ExitLnfNmcliFailedToUpdateIp,
                         "Failed to update IPs:[" + ListText(cidrIps) + "] for connection:[" + conn + "]", output))
    return o;
  logv("Output: [" + output + "]");
  return {};
}

Outcome Nmcli::UpdateGateway(const std::string& gw) {
  // The old tool got the gateway with the first address.
  bool zero = false;
  if (Outcome o = chkNmcliVersionEqual0(zero)) return o;
  // No command runs on the old tool, so its gateway reaches the connection only through
  // UpdateIpAddresses, and only when an address was given.
  if (zero) return {};
  std::string output;
  if (Outcome o = modify("ipv4.gateway", gw, ExitLnfNmcliFailedToUpdateGw,
                         "Failed to update GW:[" + gw + "] for connection:[" + conn + "]", output))
    return o;
  logv("Output: [" + output + "]");
  return {};
}

// There is no version check here, so an unvalidated driver runs the checks inside execute.
Outcome Nmcli::UpdateDnsIps(const std::string& commaSepDnsIps) {
  std::string output;
  return modify("ipv4.dns", commaSepDnsIps, ExitLnfNmcliFailedToUpdateDns,
                "Failed to update DNS:[" + commaSepDnsIps + "] for connection:[" + conn + "]", output);
}

Outcome Nmcli::SetStaticMode() {
  std::string output;
  return modify("ipv4.method", "manual", ExitLnfNmcliFailedToUpdateMode,
                "Failed to change connection:[" + conn + "] to static", output);
}

// Setting ignore-auto-dns keeps DNS servers from DHCP from replacing the ones just set.
Outcome Nmcli::DisablePeerDns() {
  std::string output;
  return modify("ipv4.ignore-auto-dns", "true", ExitLnfNmcliFailedToUpdatePeerDns,
                "Failed to disable PEERDNS for connection:[" + conn + "]", output);
}

}  // namespace sablefix
