/*
 * Implements the wmic back end: each query or change runs wmic as a child process with stdout
 * captured, and registry steps run reg. wmiGet parses /format:list output into records split at
 * lines without '='. For each record holding an Index, it makes one more wmic call to fetch the
 * connection name. Changes check every value with UnsafeText and CheckDecimal, quote it with
 * WmicValue or WmicList, and run through wmicCall or callWithoutFilter. Renames go through
 * RunRenameTries, and kWmiTidewireProfile supplies this tool's texts and restore hooks.
 */
#include "tools/wmi-tidewire/wmic.h"

#include "common/tidewire/cluster.h"
#include "common/tidewire/console.h"
#include "common/tidewire/ghost.h"
#include "common/tidewire/literal.h"
#include "common/tidewire/syscmd.h"
#include "util/strformat.h"

namespace tidewire {

namespace {

using platform::Capture;

// The output's lines, each without one trailing "\r\r".
std::vector<std::string> WmicLines(const std::string& out) {
  // Splitting on '\n' leaves each line ending in "\r\r", for example "Index=7\r\r" becomes
  // "Index=7". Lines without that ending are kept unchanged.
  std::vector<std::string> lines;
  for (std::string_view piece : util::Split(out, '\n')) {
    if (piece.ends_with("\r\r")) piece.remove_suffix(2);
    lines.emplace_back(piece);
  }
  return lines;
}

std::vector<std::string> WmicArgv(const std::vector<std::string>& args) {
  std::vector<std::string> argv{kWmic};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// Only stdout is captured, so the parsers below never see wmic's error text.
platform::ProcessResult RunWmic(const std::vector<std::string>& args) {
  return RunCommand(WmicArgv(args), Capture::kStdout);
}

}  // namespace

// Initialised positionally, so each value must stay in the place of the Profile member it fills;
// only the two flags are labelled.
const Profile kWmiTidewireProfile{
    kWmicForms,
    "Provide the current version of this wmi-tidewire app.",
    "\nVersion Info\n------------\nAppVersion:[%s]\nGitVersion:[%s]",
    true,
    "No static IPs",
    {/*short_bf=*/false, /*escape_bad_bytes=*/true},
    "Not enough available enabled NICs found to configure static/dhcp IPs\n",
    getClusterIpsTerse,
    clearGhostNICTerse,
};

std::optional<std::string> WmicValue(const std::string& v) {
  if (UnsafeText(v)) return std::nullopt;
  if (v.find_first_of(",()\" \t\\") == std::string::npos) return v;
  std::string out = "\"";
  for (char c : v) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The test shows {"corp.example","example"} becoming (corp.example,example).
std::optional<std::string> WmicList(const std::vector<std::string>& vals) { return QuotedList(vals, "(", ")", WmicValue); }

Result<std::string> getInterfaceNamefromIndex(const std::string& index) {
  // The index is inserted into a where clause, so it must be plain decimal first.
  if (Error err = CheckDecimal("configuration index", index)) return {"", err};
  std::vector<std::string> args{"nic", "where", Sprintf("index=%s", index.c_str()), "get", "netconnectionid",
                                "/format:list"};
  Logf("Execute wmic %s\n", Join(args, " "));
  auto r = RunWmic(args);
  if (!r.ok()) return {"", r.err};
  // Lines without '=' are skipped. The first NetConnectionID line whose value is valid UTF-8 wins,
  // trimmed of spaces. With none, the call returns an error.
  for (const auto& line : WmicLines(r.output)) {
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string value = line.substr(eq + 1);
    if (util::TrimSpace(line.substr(0, eq)) == "NetConnectionID" && IsUTF8(value)) {
      return {std::string(util::TrimSpace(value)), std::nullopt};
    }
  }
  return {"", Sprintf("Interface Name not found for NIC with index %s", index.c_str())};
}

Result<Records> wmiGet(const std::string& cls, const std::vector<std::string>& properties) {
  Result<Records> res;
  // An empty property list asks for every property; QueryAdapters passes {}.
  std::vector<std::string> args{cls, "get"};
  args.insert(args.end(), properties.begin(), properties.end());
  args.push_back("/format:list");
  auto r = RunWmic(args);
  if (!r.ok()) {
    res.err = r.err;
    return res;
  }
  Record current;
  for (const auto& line : WmicLines(r.output)) {
    auto eq = line.find('=');
    // Splits at the first '=', so values may contain '='; a repeated key overwrites the earlier
    // one.
    if (eq != std::string::npos) {
      current[line.substr(0, eq)] = line.substr(eq + 1);
      continue;
    }
    // A line without '=' closes the current record, and runs of such lines make no empty records.
    if (current.empty()) continue;
    if (current.count("Index")) {
      auto name = getInterfaceNamefromIndex(current["Index"]);
      // A failed name lookup just leaves Name unset; the record is still kept.
      if (!name.err) current["Name"] = name.value;
    }
    res.value.push_back(std::move(current));
    current.clear();
  }
  return res;
}

namespace {
// Logs the command and its output. Success means only that wmic ran without error, since the
// method's own return value is not examined.
Error RunCall(std::vector<std::string> args) {
  Logf("Execute wmic %s\n", Join(args, " "));
  Logln{args};
  auto r = RunWmic(args);
  if (!r.ok()) return r.err;
  Logln{console::Output(r.output)};
  return std::nullopt;
}
}  // namespace

Error wmicCall(const std::string& index, const std::string& method, const std::vector<std::string>& methodArgs) {
  if (Error err = CheckDecimal("configuration index", index)) return err;
  return RunCall({"nicconfig", "where", "index=" + index, "call", method, Join(methodArgs, ",")});
}

Error callWithoutFilter(const std::string& method, const std::vector<std::string>& methodArgs) {
  // With no where clause, the method applies to every adapter configuration.
  return RunCall({"nicconfig", "call", method, Join(methodArgs, ",")});
}

Result<AdapterRecords> WmicBackend::QueryAdapters() {
  auto recs = wmiGet("nicconfig", {});
  // On a failed query the error is returned alongside an empty decoded list.
  return {DecodeAdapters(std::move(recs.value)), recs.err};
}
Result<Records> WmicBackend::QueryManufacturer() { return wmiGet("computersystem", {"manufacturer"}); }

namespace {
// WmicList of each list, or the refusal of the first unsafe item.
Result<std::vector<std::string>> ListArgs(const std::vector<std::vector<std::string>>& lists) {
  // Every item of every list is checked before formatting. Since WmicValue refuses only
  // UnsafeText, the dereference of WmicList's result follows a check that already passed.
  Result<std::vector<std::string>> res;
  for (const auto& l : lists) {
    for (const auto& v : l)
      if (UnsafeText(v)) return {{}, RefusedText("value", v)};
    res.value.push_back(*WmicList(l));
  }
  return res;
}
}  // namespace

Error WmicBackend::enableStatic(const NIC& nic, const std::vector<std::string>& ips,
                                const std::vector<std::string>& subnets) {
  auto a = ListArgs({ips, subnets});
  if (a.err) return a.err;
  return wmicCall(nic.props->Index(), "EnableStatic", a.value);
}

Error WmicBackend::setGateways(const NIC& nic, const std::vector<std::string>& gw,
                               const std::vector<std::string>& gatewayCostMetrics) {
  auto a = ListArgs({gw, gatewayCostMetrics});
  if (a.err) return a.err;
  return wmicCall(nic.props->Index(), "SetGateways", a.value);
}

Error WmicBackend::setDNSServerSearchOrder(const NIC& nic, const std::vector<std::string>& servers) {
  auto a = ListArgs({servers});
  if (a.err) return a.err;
  return wmicCall(nic.props->Index(), "SetDNSServerSearchOrder", a.value);
}

// The NIC is ignored, because the suffix order is set on all configurations at once.
Error WmicBackend::setDNSSuffixSearchOrder(const NIC&, const std::vector<std::string>& suffixes) {
  auto a = ListArgs({suffixes});
  if (a.err) return a.err;
  return callWithoutFilter("SetDNSSuffixSearchOrder", a.value);
}

Error WmicBackend::setDNSDomain(const NIC& nic, const std::string& dnsDomain) {
  auto v = WmicValue(dnsDomain);
  if (!v) return RefusedText("DNS domain", dnsDomain);
  return wmicCall(nic.props->Index(), "SetDNSDomain", {*v});
}

Error WmicBackend::setDynamicDNSRegistration(const NIC& nic, const std::string& full, const std::string& domain) {
  auto f = WmicValue(full);
  if (!f) return RefusedText("registration flag", full);
  auto d = WmicValue(domain);
  if (!d) return RefusedText("registration flag", domain);
  return wmicCall(nic.props->Index(), "SetDynamicDNSRegistration", {*f, *d});
}

Error WmicBackend::setNICName(const NIC& nic, const std::string& nicname) {
  // The empty-name error text differs from the PowerShell back end's "empty NIC label".
  if (nicname.empty()) return std::string("Empty NIC Label");
  const std::string& index = nic.props->Index();
  if (Error err = CheckDecimal("configuration index", index)) return err;
  if (UnsafeText(nicname)) return RefusedText("connection name", nicname);
  std::string quoted = "\"";
  for (char c : nicname) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += "\"";
  std::vector<std::string> args{"NIC", "where", "index=" + index, "set", "NetConnectionID", "=", quoted};
  Logf("Execute wmic %s\n", Join(args, " "));
  return RunRenameTries(WmicArgv(args), Capture::kStdout);
}

Error WmicBackend::deleteNameRegistryEntry(const std::string& settingID) {
  // A setting ID that is not a braced GUID is skipped without error and without running reg.
  if (!IsBracedGuid(settingID)) return std::nullopt;
  const std::string key = ConnectionNameKey(settingID);
  Logf("Execute reg %s\n", ("delete " + key + " /f"));
  auto r = RunCommand({kReg, "delete", key, "/f"}, Capture::kStdout);
  // Any reg failure, including a key that is already gone, is logged and returned after a single
  // try.
  if (!r.ok()) {
    Logln(r.err.text());
    return r.err;
  }
  Logln{console::Output(r.output)};
  return std::nullopt;
}

Error WmicBackend::deleteRegistryEntry(const std::string& path, const std::string& key) {
  // Both path and value name must pass IsRegistryArg, or the step is refused before reg runs.
  if (Error err = CheckArg(IsRegistryArg(path) && IsRegistryArg(key), "registry path or value name",
                           path + "\\" + key, "a registry path"))
    return err;
  Logf("Execute reg %s\n", ("add " + path + " /v " + key + " /f"));
  // reg add with /v and no /d writes the value with empty data, replacing it rather than removing
  // it.
  auto r = RunCommand({kReg, "add", path, "/v", key, "/f"}, Capture::kStdout);
  if (!r.ok()) return r.err;
  Logln{console::Output(r.output)};
  return std::nullopt;
}

}  // namespace tidewire
