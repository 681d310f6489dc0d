/*
 * Holds adapter properties as name-to-text maps and reads them. A missing key always reads as
 * empty text. AdapterRecord keeps its map behind a unique_ptr that stays null for an empty record,
 * and each named accessor looks up the key at its fixed position in kAdapterProperties. The two
 * list parsers read PowerShell's and wmic's list texts, and TextForms pairs each parser with
 * whether booleans are compared after case folding.
 */
#include "common/tidewire/nic.h"

#include <ostream>

#include "util/ascii.h"
#include "util/strformat.h"

namespace tidewire {

// Returns a copy, and empty text when the key is absent.
std::string Prop(const Record& r, const std::string& key) {
  auto it = r.find(key);
  return it == r.end() ? std::string() : it->second;
}

// The adapter query's properties in the order it asks for them.
const std::vector<std::string> kAdapterProperties = {
    "Index",
    "IPEnabled",
    "DHCPEnabled",
    "IPAddress",
    "MACAddress",
    "InterfaceIndex",
    "SettingID",
    "IPSubnet",
    "DNSServerSearchOrder",
    "DNSDomain",
    "DNSDomainSuffixSearchOrder",
    "FullDNSRegistrationEnabled",
    "DomainDNSRegistrationEnabled",
    "DefaultIPGateway",
    "GatewayCostMetric",
    "IPConnectionMetric",
};

namespace {
// Static empties let the accessors return references even when there is no record. These outlive
// every caller.
const Record kNoProperties;
const std::string kNoText;
const std::string kName = "Name";
}  // namespace

// An empty map leaves record_ null and allocates nothing.
AdapterRecord::AdapterRecord(Record record)
    : record_(record.empty() ? nullptr : std::make_unique<const Record>(std::move(record))) {}

AdapterRecord::AdapterRecord(const AdapterRecord& other)
    : record_(other.record_ ? std::make_unique<const Record>(*other.record_) : nullptr) {}

// Builds a deep copy, then move-assigns it. The self-check avoids the needless copy.
AdapterRecord& AdapterRecord::operator=(const AdapterRecord& other) {
  if (this != &other) *this = AdapterRecord(other);
  return *this;
}

// Both a null record and a missing key give kNoText.
const std::string& AdapterRecord::Text(const std::string& key) const {
  if (!record_) return kNoText;
  auto it = record_->find(key);
  return it == record_->end() ? kNoText : it->second;
}

// Each accessor reads its key by position, so reordering kAdapterProperties changes which property
// every accessor returns.
const std::string& AdapterRecord::Index() const { return Text(kAdapterProperties[0]); }
const std::string& AdapterRecord::IPEnabled() const { return Text(kAdapterProperties[1]); }
const std::string& AdapterRecord::DHCPEnabled() const { return Text(kAdapterProperties[2]); }
const std::string& AdapterRecord::IPAddress() const { return Text(kAdapterProperties[3]); }
const std::string& AdapterRecord::MACAddress() const { return Text(kAdapterProperties[4]); }
const std::string& AdapterRecord::InterfaceIndex() const { return Text(kAdapterProperties[5]); }
const std::string& AdapterRecord::SettingID() const { return Text(kAdapterProperties[6]); }
const std::string& AdapterRecord::IPSubnet() const { return Text(kAdapterProperties[7]); }
const std::string& AdapterRecord::DNSServerSearchOrder() const { return Text(kAdapterProperties[8]); }
const std::string& AdapterRecord::DNSDomain() const { return Text(kAdapterProperties[9]); }
const std::string& AdapterRecord::DNSDomainSuffixSearchOrder() const { return Text(kAdapterProperties[10]); }
const std::string& AdapterRecord::FullDNSRegistrationEnabled() const { return Text(kAdapterProperties[11]); }
const std::string& AdapterRecord::DomainDNSRegistrationEnabled() const { return Text(kAdapterProperties[12]); }
const std::string& AdapterRecord::DefaultIPGateway() const { return Text(kAdapterProperties[13]); }
const std::string& AdapterRecord::GatewayCostMetric() const { return Text(kAdapterProperties[14]); }
const std::string& AdapterRecord::IPConnectionMetric() const { return Text(kAdapterProperties[15]); }

// Unlike the accessors, this tells an absent "Name" (nullopt) from an empty one. "Name" is not
// among kAdapterProperties.
std::optional<std::string> AdapterRecord::Name() const {
  if (!record_) return std::nullopt;
  auto it = record_->find(kName);
  if (it == record_->end()) return std::nullopt;
  return it->second;
}

// Returns the static empty map when there is no record.
const Record& AdapterRecord::record() const { return record_ ? *record_ : kNoProperties; }

AdapterRecord DecodeAdapter(Record record) { return AdapterRecord(std::move(record)); }

// Records are moved in, and empty ones allocate nothing.
AdapterRecords DecodeAdapters(Records records) {
  AdapterRecords out;
  out.reserve(records.size());
  for (auto& r : records) out.emplace_back(std::move(r));
  return out;
}

// props is a shared_ptr to const, so copies of a NIC share one unchanging record. configured
// starts false.
NIC NewNIC(AdapterRecord props) { return NIC{std::make_shared<const AdapterRecord>(std::move(props)), false}; }


}  // namespace tidewire

namespace tidewire {
namespace {
// Strips every leading and trailing quote, not just one pair: "\"\"a\"" gives a.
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

// Braced form only when the trimmed text has at least two characters, starting with "{" and ending
// with "}". Its parts are trimmed, unquoted and dropped if empty, so "{}" and "{\"\"}" give no
// items. Any other text splits at runs of ASCII whitespace.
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

// No trimming of blanks and no dropping of empty parts. Unbraced "  a b " stays one item, and
// empty text gives one empty item.
std::vector<std::string> parseWmicList(std::string_view val) {
  std::vector<std::string> items;
  for (auto part : util::Split(StripBraces(val), ',')) items.emplace_back(TrimQuotes(part));
  return items;
}

// PowerShell's booleans are compared after upper-casing, while wmic's are compared exactly.
const TextForms kPowerShellForms{parseList, true};
const TextForms kWmicForms{parseWmicList, false};

}  // namespace tidewire
