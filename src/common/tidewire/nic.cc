#include "common/tidewire/nic.h"

#include <ostream>

#include "util/ascii.h"
#include "util/strformat.h"

namespace tidewire {

std::string Prop(const Record& r, const std::string& key) {
  auto it = r.find(key);
  return it == r.end() ? std::string() : it->second;
}

namespace {
// The adapter query's properties in the order it asks for them, each with
// the field it is decoded into.
constexpr std::pair<const char*, std::string AdapterRecord::*> kAdapterFields[] = {
    {"Index", &AdapterRecord::Index},
    {"IPEnabled", &AdapterRecord::IPEnabled},
    {"DHCPEnabled", &AdapterRecord::DHCPEnabled},
    {"IPAddress", &AdapterRecord::IPAddress},
    {"MACAddress", &AdapterRecord::MACAddress},
    {"InterfaceIndex", &AdapterRecord::InterfaceIndex},
    {"SettingID", &AdapterRecord::SettingID},
    {"IPSubnet", &AdapterRecord::IPSubnet},
    {"DNSServerSearchOrder", &AdapterRecord::DNSServerSearchOrder},
    {"DNSDomain", &AdapterRecord::DNSDomain},
    {"DNSDomainSuffixSearchOrder", &AdapterRecord::DNSDomainSuffixSearchOrder},
    {"FullDNSRegistrationEnabled", &AdapterRecord::FullDNSRegistrationEnabled},
    {"DomainDNSRegistrationEnabled", &AdapterRecord::DomainDNSRegistrationEnabled},
    {"DefaultIPGateway", &AdapterRecord::DefaultIPGateway},
    {"GatewayCostMetric", &AdapterRecord::GatewayCostMetric},
    {"IPConnectionMetric", &AdapterRecord::IPConnectionMetric},
};
}  // namespace

AdapterRecord DecodeAdapter(Record record) {
  AdapterRecord a;
  for (const auto& [name, field] : kAdapterFields) {
    if (auto it = record.find(name); it != record.end()) a.*field = it->second;
  }
  if (auto it = record.find("Name"); it != record.end()) a.Name = it->second;
  a.record = std::move(record);
  return a;
}

AdapterRecords DecodeAdapters(Records records) {
  AdapterRecords out;
  out.reserve(records.size());
  for (auto& r : records) out.push_back(DecodeAdapter(std::move(r)));
  return out;
}

NIC NewNIC(AdapterRecord props) { return NIC{std::make_shared<const AdapterRecord>(std::move(props)), false}; }

const std::vector<std::string> kAdapterProperties = [] {
  std::vector<std::string> names;
  for (const auto& [name, field] : kAdapterFields) names.emplace_back(name);
  return names;
}();

}  // namespace tidewire

namespace tidewire {
namespace {
std::string_view TrimQuotes(std::string_view s) {
  while (!s.empty() && s.front() == '"') s.remove_prefix(1);
  while (!s.empty() && s.back() == '"') s.remove_suffix(1);
  return s;
}

std::string_view StripBraces(std::string_view s) {
  while (!s.empty() && s.front() == '{') s.remove_prefix(1);
  while (!s.empty() && s.back() == '}') s.remove_suffix(1);
  return s;
}

}  // namespace

std::vector<std::string> parseList(std::string_view val) {
  std::vector<std::string> items;
  val = util::TrimSpace(val);
  if (val.empty()) return items;
  if (val.size() >= 2 && val.front() == '{' && val.back() == '}') {
    for (auto part : util::Split(StripBraces(val), ',')) {
      part = TrimQuotes(util::TrimSpace(part));
      if (!part.empty()) items.emplace_back(part);
    }
    return items;
  }
  size_t i = 0;
  while (i < val.size()) {
    while (i < val.size() && util::ascii::IsSpace(val[i])) ++i;
    size_t start = i;
    while (i < val.size() && !util::ascii::IsSpace(val[i])) ++i;
    if (i > start) items.emplace_back(val.substr(start, i - start));
  }
  return items;
}

std::vector<std::string> parseWmicList(std::string_view val) {
  std::vector<std::string> items;
  for (auto part : util::Split(StripBraces(val), ',')) items.emplace_back(TrimQuotes(part));
  return items;
}

const TextForms kPowerShellForms{parseList, true};
const TextForms kWmicForms{parseWmicList, false};

}  // namespace tidewire
