/*
 * Builds and runs PowerShell and reg commands that read a Windows guest's network configuration
 * and apply addresses, gateways, DNS settings, adapter names and registry cleanup. Reads go
 * through netGet, which has Get-CimInstance print one "Property=value" line per property for each
 * instance, retries, and parses the output into records. Writes go through call, which checks the
 * method's arguments, builds an Invoke-CimMethod hashtable, retries, and reads the ReturnValue
 * column. The backend methods check each input text before any command string is built, and both
 * registry deletes share RegDeleteAttempts and only log their failures.
 */
#include "tools/tidewire/powershell.h"

#include <chrono>
#include <functional>
#include <map>

#include "common/tidewire/cluster.h"
#include "common/tidewire/console.h"
#include "common/tidewire/ghost.h"
#include "common/tidewire/literal.h"
#include "common/tidewire/syscmd.h"
#include "util/strformat.h"

namespace tidewire {

namespace {

using platform::Capture;

using util::Contains;

// With bypass the argv has seven elements (kPowerShell, -NoProfile, -NonInteractive,
// -ExecutionPolicy, Bypass, -Command, command), without it five; the whole command stays one
// element.
std::vector<std::string> PowerShellArgv(const std::string& command, bool bypass) {
  std::vector<std::string> argv{kPowerShell, "-NoProfile", "-NonInteractive"};
  if (bypass) {
    argv.push_back("-ExecutionPolicy");
    argv.push_back("Bypass");
  }
  argv.push_back("-Command");
  argv.push_back(command);
  return argv;
}

// netGet and call pass bypass true; the interface-name lookup and the rename pass false.
platform::ProcessResult RunPowerShell(const std::string& command, bool bypass, Capture capture) {
  return RunCommand(PowerShellArgv(command, bypass), capture);
}

// What reg says when the key or value is not there.
bool RegistryAbsent(const platform::ProcessResult& r) {
  // Any one of the three texts counts as absence; the third is looked for in the error text, not
  // in the output.
  return Contains(r.output, "The system cannot find the file specified") ||
         Contains(r.output, "ERROR: The system was unable to find the specified registry key or value") ||
         Contains(r.err.text(), "exit status 1");
}

// The texts of one kind of registry deletion.
struct RegDeleteTexts {
  // RegDeleteAttempts fills these formats: attemptLog only goes to the log, while attemptErr
  // becomes the attempt's returned error.
  const char* success;      // %s: output
  const char* attemptErr;   // %d attempt, %s failure, %s output
  const char* attemptLog;   // %d attempt, %s failure
};

// The attempts of a query, a CIM method call or a registry delete: waits of
// one second, then two (the attempt's number of seconds, which the doubling
// wait gives for three attempts only).
static_assert(MaxRetries == 3);
// call and RegDeleteAttempts use this plan as it is; netGet copies it to change its wait.
const RetryPlan kCommandTries{MaxRetries, std::chrono::seconds(1), std::chrono::seconds(2)};

// Up to MaxRetries runs of argv. Success and absence end them (onAbsent logs
// the latter); returns the last attempt's error when all fail.
Error RegDeleteAttempts(const std::vector<std::string>& argv, const RegDeleteTexts& t,
                        const std::function<void(int)>& onAbsent) {
  // Each attempt captures kCombined output, which the success log and RegistryAbsent both read.
  return RetryCommand(kCommandTries, [&](int attempt) -> Error {
    auto r = RunCommand(argv, Capture::kCombined);
    if (r.ok()) {
      Logf(t.success, console::Output(r.output));
      return std::nullopt;
    }
    // Absence is only checked after a failed run and returns no error, so a missing key or value
    // ends the attempts like a deletion.
    if (RegistryAbsent(r)) {
      onAbsent(attempt);
      return std::nullopt;
    }
    Logf(t.attemptLog, attempt, r.err.text());
    return Textf(t.attemptErr, attempt, r.err.text(), console::Output(r.output));
  });
}

}  // namespace

// Positional initializer: its order must follow Profile's fields, since only the two flags are
// labelled.
const Profile kTidewireProfile{
    kPowerShellForms,
    "Provide the current version of this tidewire app.",
    "\n  Version Info\n  ------------\n  AppVersion:[%s]\n  GitVersion:[%s]",
    false,
    "no static IPs",
    {/*short_bf=*/true, /*escape_bad_bytes=*/true},
    "not enough available enabled NICs found to configure static/dhcp IPs",
    getClusterIpsLogged,
    clearGhostNICLogged,
};

// The index is pasted unquoted into the command, so it must pass CheckDecimal first; "12" gives
// "(Get-NetAdapter -InterfaceIndex 12).Name". One run, no retries, and a name that trims to empty
// is an error.
Result<std::string> getInterfaceNameFromIndex(const std::string& index) {
  if (Error err = CheckDecimal("interface index", index)) return {"", err};
  std::string command = Sprintf("(Get-NetAdapter -InterfaceIndex %s).Name", index.c_str());
  Logf("Execute PowerShell: %s\n", command);
  auto r = RunPowerShell(command, false, Capture::kStdout);
  if (!r.ok()) return {"", "failed to get interface name: " + r.err.text()};
  std::string name(util::TrimSpace(r.output));
  if (name.empty()) return {"", Sprintf("interface name not found for NIC with index %s", index.c_str())};
  return {name, std::nullopt};
}

// For properties {"Index","IPEnabled"} each instance prints "Index=$($_.Index)" and
// "IPEnabled=$($_.IPEnabled)" lines and then an empty line, which is what the parser below splits
// records on.
Result<Records> netGet(const std::string& cls, const std::vector<std::string>& properties) {
  Result<Records> res;
  // With no properties each instance would print only an empty line, so this is refused before any
  // run.
  if (properties.empty()) {
    res.err = "must specify at least one property";
    return res;
  }
  std::vector<std::string> printers;
  for (const auto& p : properties) printers.push_back(Sprintf("\"%s=$($_.%s)\"", p.c_str(), p.c_str()));
  std::string command =
      Sprintf("Get-CimInstance %s | ForEach-Object { %s; \"\" }", cls.c_str(), Join(printers, "; ").c_str());
  Logf("Execute PowerShell: %s\n", command);

  platform::ProcessResult run;
  bool cimIssue = false;
  RetryPlan tries = kCommandTries;
  // A CIM service in trouble gets twice the wait.
  tries.waitFor = [&](std::chrono::nanoseconds wait, const Error&) { return cimIssue ? 2 * wait : wait; };
  res.err = RetryCommand(tries, [&](int attempt) -> Error {
    // run lives outside the lambda so that, after success, the parser below reads the last
    // attempt's output.
    run = RunPowerShell(command, true, Capture::kCombined);
    if (run.ok()) return std::nullopt;
    Logf("netGet PowerShell attempt %d failed: %s", attempt, run.err.text());
    cimIssue = Contains(run.output, "RemoteException") || Contains(run.output, "RPC server is unavailable");
    if (cimIssue) Logf("Detected PowerShell/CIM issue, will retry");
    return Textf("PowerShell error on attempt %d: %s\nOutput: %s", attempt, run.err.text(),
                 console::Output(run.output));
  });
  if (res.err) return res;

  Record current;
  // Closes the current record; lookup adds a Name field through one extra PowerShell run per
  // record holding InterfaceIndex, and a failed lookup keeps the record without Name. Empty
  // records, as from two blank lines in a row, are dropped.
  auto close = [&](bool lookup) {
    if (current.empty()) return;
    if (lookup && current.count("InterfaceIndex")) {
      auto name = getInterfaceNameFromIndex(current["InterfaceIndex"]);
      if (name.err) {
        Logf("Warning: could not get interface name for Index %s: %s", current["InterfaceIndex"],
             *name.err);
      } else {
        current["Name"] = name.value;
      }
    }
    res.value.push_back(std::move(current));
    current.clear();
  };
  // Lines without '=' are skipped; the split is at the first '=', so "DNSDomain=a=b" stores "a=b",
  // and a null property such as "Gateway=" stores an empty value.
  for (std::string_view piece : util::Split(run.output, '\n')) {
    std::string line(util::TrimSpace(piece));
    if (line.empty()) {
      close(true);
    } else if (auto eq = line.find('='); eq != std::string::npos) {
      current[line.substr(0, eq)] = line.substr(eq + 1);
    }
  }
  // The final record gets no name lookup; it only holds fields when the output did not end with an
  // empty line.
  close(false);
  Logf("Retrieved %d network adapter configurations", static_cast<int>(res.value.size()));
  return res;
}

// kMinArgs holds the only accepted methods and their minimum argument counts; extra arguments are
// ignored. Method, count and decimal index are checked before any command is built.
Error call(const std::string& index, const std::string& method, const std::vector<std::string>& methodArgs) {
  static const std::map<std::string, size_t> kMinArgs = {
      {"EnableStatic", 2},     {"SetGateways", 2},  {"SetDNSServerSearchOrder", 1},
      {"SetDNSDomain", 1},     {"SetDynamicDNSRegistration", 2},
  };
  auto min = kMinArgs.find(method);
  if (min == kMinArgs.end()) return Sprintf("unknown method %s", method.c_str());
  if (methodArgs.size() < min->second) return Sprintf("insufficient arguments for method %s", method.c_str());
  if (Error err = CheckDecimal("configuration index", index)) return err;

  std::string table;
  // The EnableStatic, SetGateways and DNS server arguments go into the table as given, so they
  // must already be composed lists, as the backend methods produce through ListArg.
  if (method == "EnableStatic") {
    table = "IPAddress=" + methodArgs[0] + "; SubnetMask=" + methodArgs[1];
  } else if (method == "SetGateways") {
    // The metric list is cast to [uint16[]] inside PowerShell before the call.
    table = "DefaultIPGateway=" + methodArgs[0] + "; GatewayCostMetric=[uint16[]]" + methodArgs[1];
  } else if (method == "SetDNSServerSearchOrder") {
    table = "DNSServerSearchOrder=" + methodArgs[0];
  } else if (method == "SetDNSDomain") {
    // A text PsLiteral refuses ends the call with RefusedText and no command is run.
    auto lit = PsLiteral(methodArgs[0]);
    if (!lit) return RefusedText("DNS domain", methodArgs[0]);
    table = "DNSDomain=" + *lit;
  } else {  // SetDynamicDNSRegistration: each text parsed as a boolean by PowerShell itself
    auto full = PsLiteral(methodArgs[0]);
    auto domain = PsLiteral(methodArgs[1]);
    if (!full) return RefusedText("registration flag", methodArgs[0]);
    if (!domain) return RefusedText("registration flag", methodArgs[1]);
    table = "FullDNSRegistrationEnabled=[bool]::Parse(" + *full + "); DomainDNSRegistrationEnabled=[bool]::Parse(" +
            *domain + ")";
  }
  // The index checked above lands inside the quoted WQL filter, so index 7 gives -Filter 'Index =
  // 7'.
  std::string command = "$nic = Get-CimInstance -ClassName Win32_NetworkAdapterConfiguration -Filter 'Index = " +
                        index + "'; Invoke-CimMethod -InputObject $nic -MethodName " + method + " -Arguments @{" +
                        table + "}";
  Logf("Execute PowerShell: %s\n", command);

  platform::ProcessResult run;
  Error err = RetryCommand(kCommandTries, [&](int attempt) -> Error {
    run = RunPowerShell(command, true, Capture::kCombined);
    if (run.ok()) return std::nullopt;
    Logf("PowerShell attempt %d failed: %s", attempt, run.err.text());
    // RemoteException is only logged; the next attempt runs the same command.
    if (Contains(run.output, "RemoteException")) Logf("Detected RemoteException, will retry with different approach");
    return Textf("PowerShell execution error on attempt %d: %s\nOutput: %s", attempt, run.err.text(),
                 console::Output(run.output));
  });
  if (err) return err;

  const std::string& out = run.output;
  // After a line holding "-------", the first trimmed line of at most four decimal digits is read
  // as the ReturnValue: 0 is success, "70" gives "CIM method failed with return value 70". The
  // four-digit cap keeps std::stoi in range.
  if (Contains(out, "ReturnValue")) {
    bool rows = false;
    for (std::string_view piece : util::Split(out, '\n')) {
      std::string line(util::TrimSpace(piece));
      if (Contains(line, "-------")) {
        rows = true;
      } else if (rows && !line.empty() && line.size() <= 4 && IsDecimal(line)) {
        int value = std::stoi(line);
        Logf("CIM method return value: %d", value);
        if (value != 0) return Sprintf("CIM method failed with return value %d", value);
        Logf("CIM method succeeded");
        return std::nullopt;
      }
    }
  }
  // With no return value row found, an "Exception" or "Error" text makes a successful run an
  // error; otherwise the output is logged and success returned.
  if (Contains(out, "Exception") || Contains(out, "Error")) {
    Logf("PowerShell output contains error indicators: %s", console::Output(out));
    return Textf("PowerShell execution completed but with errors: %s", console::Output(out));
  }
  Logln{console::Output(out)};
  return std::nullopt;
}

// When netGet fails, its records were never filled, so DecodeAdapters gets an empty list and the
// error is returned beside it.
Result<AdapterRecords> PowerShellBackend::QueryAdapters() {
  auto recs = netGet("Win32_NetworkAdapterConfiguration", kAdapterProperties);
  return {DecodeAdapters(std::move(recs.value)), recs.err};
}

// The only property is Manufacturer, so no record has InterfaceIndex and no name lookup runs.
Result<Records> PowerShellBackend::QueryManufacturer() { return netGet("Win32_ComputerSystem", {"Manufacturer"}); }

namespace {
// composeList of vals, or the refusal of its first unsafe item.
Result<std::string> ListArg(const char* what, const std::vector<std::string>& vals) {
  // Every value passes UnsafeText before composeList; the first failing value is named in the
  // refusal.
  for (const auto& v : vals)
    if (UnsafeText(v)) return {"", RefusedText(what, v)};
  return {*composeList(vals), std::nullopt};
}
}  // namespace

Error PowerShellBackend::enableStatic(const NIC& nic, const std::vector<std::string>& ips,
                                      const std::vector<std::string>& subnets) {
  auto a = ListArg("address", ips);
  if (a.err) return a.err;
  auto m = ListArg("subnet mask", subnets);
  if (m.err) return m.err;
  // The CIM calls key on the configuration Index, not on InterfaceIndex as setNICName does.
  return call(nic.props->Index(), "EnableStatic", {a.value, m.value});
}

Error PowerShellBackend::setGateways(const NIC& nic, const std::vector<std::string>& gw,
                                     const std::vector<std::string>& gatewayCostMetrics) {
  auto g = ListArg("gateway", gw);
  if (g.err) return g.err;
  // The gateway list is checked first, so its refusal wins over a bad metric.
  for (const auto& c : gatewayCostMetrics)
    if (Error err = CheckDecimal("gateway metric", c)) return err;
  return call(nic.props->Index(), "SetGateways", {g.value, *composeIntList(gatewayCostMetrics)});
}

Error PowerShellBackend::setDNSServerSearchOrder(const NIC& nic, const std::vector<std::string>& servers) {
  auto s = ListArg("DNS server", servers);
  if (s.err) return s.err;
  return call(nic.props->Index(), "SetDNSServerSearchOrder", {s.value});
}

Error PowerShellBackend::setDNSSuffixSearchOrder(const NIC&, const std::vector<std::string>& suffixes) {
  // No command runs; the suffixes are only logged and no error is returned.
  Logf("DNS domain suffix search order: %s (system-wide setting - skipping per-adapter configuration)",
       ListText(suffixes));
  return std::nullopt;
}

Error PowerShellBackend::setDNSDomain(const NIC& nic, const std::string& dnsDomain) {
  // The domain text is checked by PsLiteral inside call, not here.
  return call(nic.props->Index(), "SetDNSDomain", {dnsDomain});
}

Error PowerShellBackend::setDynamicDNSRegistration(const NIC& nic, const std::string& full,
                                                   const std::string& domain) {
  return call(nic.props->Index(), "SetDynamicDNSRegistration", {full, domain});
}

Error PowerShellBackend::setNICName(const NIC& nic, const std::string& nicname) {
  // The empty label is refused before the index check; the rename keys on InterfaceIndex and
  // RunRenameTries does its own retries.
  if (nicname.empty()) return std::string("empty NIC label");
  const std::string& ifIndex = nic.props->InterfaceIndex();
  if (Error err = CheckDecimal("interface index", ifIndex)) return err;
  auto name = PsLiteral(nicname);
  if (!name) return RefusedText("connection name", nicname);
  std::string command = "Rename-NetAdapter -InterfaceIndex " + ifIndex + " -NewName " + *name + " -PassThru";
  Logf("Execute PowerShell: %s\n", command);
  return RunRenameTries(PowerShellArgv(command, false), Capture::kCombined);
}

Error PowerShellBackend::deleteNameRegistryEntry(const std::string& settingID) {
  // A settingID that is not a braced GUID is skipped with no error and no log.
  if (!IsBracedGuid(settingID)) return std::nullopt;
  const std::string key = ConnectionNameKey(settingID);
  Logf("Execute reg %s\n", ("delete " + key + " /f"));
  Error last = RegDeleteAttempts(
      {kReg, "delete", key, "/f"},
      {"Registry deletion successful: %s", "registry deletion attempt %d failed: %s\nOutput: %s",
       "Registry deletion attempt %d failed: %s"},
      [&](int attempt) {
        Logf("Registry key does not exist (attempt %d): %s - treating as success", attempt, key);
      });
  if (!last) return std::nullopt;
  // After all attempts fail only a warning is logged; the caller still gets no error.
  Logf("Warning: Failed to delete registry key after %d attempts: %s", MaxRetries, console::Lines(*last));
  return std::nullopt;
}

Error PowerShellBackend::deleteRegistryEntry(const std::string& path, const std::string& key) {
  if (!IsRegistryArg(path) || !IsRegistryArg(key)) {
    // A refused path or value name is only logged and returns no error.
    Logln(Refused("registry path or value name", path + "\\" + key, "a registry path"));
    return std::nullopt;
  }
  Logf("Execute reg %s\n", ("delete " + path + " /v " + key + " /f"));
  Error last = RegDeleteAttempts(
      {kReg, "delete", path, "/v", key, "/f"},
      {"Registry operation successful: %s", "registry operation attempt %d failed: %s\nOutput: %s",
       "Registry operation attempt %d failed: %s"},
      [&](int attempt) {
        Logf("Registry key/value does not exist (attempt %d): %s\\%s - treating as success", attempt, path,
             key);
      });
  if (!last) return std::nullopt;
  // After the failed deletions, one reg add run sets the value to an empty REG_SZ; its result is
  // only logged and no error is returned either way.
  Logf("Attempting to clear registry value by setting to empty: %s\\%s", path, key);
  auto r = RunCommand({kReg, "add", path, "/v", key, "/t", "REG_SZ", "/d", "", "/f"}, Capture::kCombined);
  if (!r.ok()) {
    Logf("Warning: Failed to clear registry value after %d attempts: %s\nOutput: %s", MaxRetries,
         console::Lines(*last), console::Output(r.output));
  } else {
    Logf("Registry value cleared successfully: %s", console::Output(r.output));
  }
  return std::nullopt;
}

}  // namespace tidewire
