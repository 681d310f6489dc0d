#include "common/tidewire/dumps.h"

#include <regex>

#include "common/tidewire/console.h"
#include "common/tidewire/filters.h"
#include "common/tidewire/literal.h"
#include "common/tidewire/records.h"
#include "common/tidewire/syscmd.h"
#include "util/strformat.h"

namespace tidewire {

namespace {

// The output's lines, split at line feeds; a carriage return stays.
std::vector<std::string> Lines(const std::string& out) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    size_t nl = out.find('\n', start);
    lines.push_back(out.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Every run of white space made one blank, then split at blanks: a line's
// leading blanks give an empty first field, its closing carriage return an
// empty last one.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < line.size();) {
    if (IsBlank(line[i])) {
      while (i < line.size() && IsBlank(line[i])) ++i;
      fields.emplace_back();
    } else {
      fields.back() += line[i++];
    }
  }
  return fields;
}

// What follows the first n fields of line (as Fields splits it), white
// space trimmed from its end: the last column whole, blanks and all.
std::string RestAfterFields(const std::string& line, size_t n) {
  size_t i = 0;
  for (size_t seps = 0; i < line.size() && seps < n;) {
    if (IsBlank(line[i])) {
      while (i < line.size() && IsBlank(line[i])) ++i;
      ++seps;
    } else {
      ++i;
    }
  }
  size_t end = line.size();
  while (end > i && IsBlank(line[end - 1])) --end;
  return line.substr(i, end - i);
}

platform::ProcessResult RunNetsh(std::vector<std::string> args) {
  args.insert(args.begin(), kNetsh);
  return RunCommand(args, platform::Capture::kStdout);
}

const AdapterRecord* FindByInterfaceIndex(const AdapterRecords& nics, const std::string& index) {
  for (const auto& r : nics)
    if (r.InterfaceIndex() == index) return &r;
  return nullptr;
}

}  // namespace

Result<std::string> getIpv6DnsConfigForInterface(const std::string& interfaceIndex) {
  if (Error err = CheckDecimal("interface index", interfaceIndex)) return {"", err};
  auto r = RunNetsh({"interface", "ipv6", "show", "dns", interfaceIndex});
  if (!r.ok()) {
    Logf("Failed to fetch the static DNS entry for NIC with index %s: %s", interfaceIndex, *r.err);
    return {"", r.err};
  }
  static const std::string kHead = "Statically Configured DNS Servers";
  std::vector<std::string> entries;
  bool capture = false;
  for (const auto& raw : Lines(r.output)) {
    std::string line(util::TrimSpace(raw));
    if (line.compare(0, kHead.size(), kHead) == 0) {
      std::string rest = line.substr(kHead.size());
      if (!rest.empty() && rest[0] == ':') rest = rest.substr(1);
      rest = std::string(util::TrimSpace(rest));
      if (rest != "None") entries.push_back(rest);
      capture = true;
    } else if (capture && isIPv6(line)) {
      entries.push_back(line);
    }
  }
  return {Join(entries, ","), std::nullopt};
}

Result<Ipv6Record> getStaticIpv6ConfigForNic(const AdapterRecords& nics, const std::vector<std::string>& ipv6AddrList,
                                             const std::string& currentInterface) {
  Result<Ipv6Record> res;
  for (const auto& nic : nics) {
    if (nic.InterfaceIndex() != currentInterface) continue;
    auto dns = getIpv6DnsConfigForInterface(nic.InterfaceIndex());
    if (dns.err) return {{}, dns.err};
    res.value = {.DNS = dns.value,
                 .IPv6address = Join(ipv6AddrList, ","),
                 .InterfaceIndex = nic.InterfaceIndex(),
                 .MACAddress = nic.MACAddress()};
  }
  return res;
}

Result<std::vector<Ipv6Record>> getStaticIpv6Config(const AdapterRecords& nics) {
  Result<std::vector<Ipv6Record>> res;
  auto r = RunNetsh({"interface", "ipv6", "show", "addresses"});
  if (!r.ok()) {
    Logf("Error while fetching IPv6 addresses: %s", r.err.text());
    res.err = r.err;
    return res;
  }
  static const std::regex kHeader("Interface (\\d+):");
  const auto lines = Lines(r.output);
  std::string current;  // empty: no interface yet
  std::vector<std::string> addrs;
  bool anyHeader = false, anyText = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const bool last = i + 1 == lines.size();
    std::smatch m;
    const bool header = std::regex_search(line, m, kHeader);
    anyHeader = anyHeader || header;
    anyText = anyText || !util::TrimSpace(line).empty();
    if (header || last) {
      if (!current.empty() && !addrs.empty()) {
        auto rec = getStaticIpv6ConfigForNic(nics, addrs, current);
        if (rec.err) {
          Logf("Failed to fetch static IPv6 configuration for NIC with index %s: %s", current,
               *rec.err);
          return {{}, rec.err};
        }
        res.value.push_back(std::move(rec.value));
      }
      if (last) break;
      current = m[1];
      addrs.clear();
    }
    if (!current.empty() && line.find("Manual") != std::string::npos) {
      auto fields = Fields(line);
      if (fields.size() >= 5) addrs.push_back(fields[4]);
    }
  }
  // netsh answers in the display language of Windows; only the English
  // listing is read, so say so rather than dump no address without a word.
  if (anyText && !anyHeader)
    Logf("The IPv6 address listing names no interface as \"Interface N:\" (netsh is read in its English form only); "
         "no manual IPv6 address is dumped");
  return res;
}

Result<std::vector<RouteRecord>> getPersistentRoutes(const AdapterRecords& nics) {
  Result<std::vector<RouteRecord>> res;
  for (const char* proto : {"ipv4", "ipv6"}) {
    auto r = RunNetsh({"interface", proto, "show", "route", "store=persistent"});
    if (!r.ok()) return {{}, r.err};
    const auto lines = Lines(r.output);
    for (size_t i = 3; i < lines.size(); ++i) {
      auto f = Fields(lines[i]);
      // Seven fields: the last column and the empty field of the closing
      // carriage return. More: an on-link route whose interface name (in
      // place of a gateway) has blanks; the line is kept with the whole name.
      if (f.size() < 7 || (f.size() > 7 && !IsDecimal(f[4]))) continue;
      const std::string &metric = f[2], &network = f[3], &index = f[4];
      const std::string gateway = RestAfterFields(lines[i], 5);
      if (network == "0.0.0.0/0") continue;
      const AdapterRecord* nic = index == "0" ? nullptr : FindByInterfaceIndex(nics, index);
      res.value.push_back(RouteRecord{.network = network,
                                      .gateway = gateway,
                                      .metric = metric,
                                      .ipaddress = nic ? nic->IPAddress() : "",
                                      .macaddress = nic ? nic->MACAddress() : "",
                                      .interfaceindex = index});
    }
  }
  return res;
}

namespace {
// Queries the adapters, derives the file's records from them, and writes the
// file only when every step succeeded.
Error DumpDerived(Backend& backend, const std::string& path, Result<Records> (*derive)(const AdapterRecords&)) {
  auto nics = backend.QueryAdapters();
  if (nics.err) return nics.err;
  auto recs = derive(nics.value);
  if (recs.err) return recs.err;
  return WriteRecordsFile(path, recs.value, backend.profile().dumpStrings);
}

// Every property as the query returned it, those no restore reads included.
Result<Records> AsQueried(const AdapterRecords& nics) {
  Result<Records> res;
  for (const auto& nic : nics) res.value.push_back(nic.record());
  return res;
}

// What derive finds, as the file holds it.
template <typename T, Result<std::vector<T>> (*derive)(const AdapterRecords&), Record (*encode)(const T&)>
Result<Records> Encoded(const AdapterRecords& nics) {
  auto derived = derive(nics);
  Result<Records> res{{}, derived.err};
  for (const auto& d : derived.value) res.value.push_back(encode(d));
  return res;
}
}  // namespace

Error dumpNicConfig(Backend& backend, const std::string& path) { return DumpDerived(backend, path, AsQueried); }

Error dumpStaticIpv6Config(Backend& backend, const std::string& path) {
  return DumpDerived(backend, path, Encoded<Ipv6Record, getStaticIpv6Config, EncodeIpv6>);
}

Error dumpPersistentRoutes(Backend& backend, const std::string& path) {
  return DumpDerived(backend, path, Encoded<RouteRecord, getPersistentRoutes, EncodeRoute>);
}

}  // namespace tidewire
