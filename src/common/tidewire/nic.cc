#include "common/tidewire/nic.h"

#include <ostream>

#include "util/ascii.h"
#include "util/strformat.h"

namespace tidewire {

std::string Prop(const Record& r, const std::string& key) {
  auto it = r.find(key);
  return it == r.end() ? std::string() : it->second;
}

NIC NewNIC(Record props) { return NIC{std::make_shared<Record>(std::move(props)), false}; }

const std::vector<std::string> kAdapterProperties = {
    "Index",          "IPEnabled",  "DHCPEnabled",          "IPAddress",
    "MACAddress",     "InterfaceIndex", "SettingID",        "IPSubnet",
    "DNSServerSearchOrder", "DNSDomain", "DNSDomainSuffixSearchOrder", "FullDNSRegistrationEnabled",
    "DomainDNSRegistrationEnabled", "DefaultIPGateway", "GatewayCostMetric", "IPConnectionMetric",
};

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
