// Driver of the network-manager command-line tool: one-time checks, then
// connection-modify commands under retry, each failure with its own exit
// status.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/retry/retry.h"
#include "tools/sablefix/console.h"

namespace sablefix {

using retry::OpError;
using retry::OpResult;

// Runs `which nmcli`; its output is captured so it never reaches our console.
bool IsNmcliAvailable();

struct Nmcli {
  std::string conn;          // the connection every command changes
  bool isValidated = false;  // the checks of validateAndPopulate passed
  std::string version;       // complete output of `nmcli --version`

  bool chkNmRunning();
  OpResult waitForNetworkManager();
  // The version output, or empty on failure.
  std::string getNmcliVersion();
  OpResult populateVersion();
  // Fails with 56, 57 or 58 when a check fails.
  Outcome validateAndPopulate();
  // Runs `nmcli args...` under retry, after the checks when they have not
  // passed yet: the output of the last run and the final error, or the
  // checks' failure.
  Outcome execute(const std::vector<std::string>& args, std::string& output, OpResult& err);
  // Whether the tool's major version is 0, after the checks.
  Outcome chkNmcliVersionEqual0(bool& zero);
  // Sets one setting of the connection through execute; a failure of the
  // command ends with code and "<failure>. Got error:[E], output:[O]".
  Outcome modify(const std::string& setting, const std::string& value, EditorExitCode code,
                 const std::string& failure, std::string& output);

  // Each fails with its own status (51 to 55), or with a check's.
  Outcome UpdateIpAddresses(const std::vector<std::string>& cidrIps, const std::string& gateway);
  Outcome UpdateGateway(const std::string& gw);
  Outcome UpdateDnsIps(const std::string& commaSepDnsIps);
  Outcome SetStaticMode();
  Outcome DisablePeerDns();
};

Nmcli NewNmCli(const std::string& conn);
Nmcli NewNmCliFromPath(const std::string& conn);

}  // namespace sablefix
