// Driver of the network-manager command-line tool: one-time checks, then
// connection-modify commands under retry, each failure ending the process
// with its own status.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/retry/retry.h"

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
  // Ends the process with 56, 57 or 58 when a check fails; true otherwise.
  bool validateAndPopulate();
  // Runs `nmcli args...` under retry; the output of the last run and the final error.
  std::pair<std::string, OpResult> execute(const std::vector<std::string>& args);
  bool chkNmcliVersionEqual0();

  // Each either succeeds or ends the process (statuses 51 to 55).
  void UpdateIpAddresses(const std::vector<std::string>& cidrIps, const std::string& gateway);
  void UpdateGateway(const std::string& gw);
  void UpdateDnsIps(const std::string& commaSepDnsIps);
  void SetStaticMode();
  void DisablePeerDns();
};

Nmcli NewNmCli(const std::string& conn);
Nmcli NewNmCliFromPath(const std::string& conn);

}  // namespace sablefix
