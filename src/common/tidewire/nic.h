// The records and adapters that the Windows tools pass around.
#pragma once

#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/error.h"

namespace tidewire {

// Failures are the library's one error shape (util/error.h).
using Error = util::Error;
template <typename T>
using Result = util::Result<T>;

// One CIM instance: property name to the text the query printed for it.
using Record = std::map<std::string, std::string>;
using Records = std::vector<Record>;

// The value of key in r, or the empty text when r has no such key.
std::string Prop(const Record& r, const std::string& key);

// One adapter configuration (an instance of Win32_NetworkAdapterConfiguration),
// from the record that the adapter query returned or that a NIC dump holds.
// A property the record lacks reads as the empty text; lists and booleans
// keep the tool's text form (TextForms).
//
// The record sits behind one pointer, and a record without properties (a
// dump's null or {}) allocates none: a broken or hostile dump of millions of
// empty records then costs a pointer each, where the typed properties beside
// the record took some 600 bytes. Copies are deep.
class AdapterRecord {
 public:
  AdapterRecord() = default;
  explicit AdapterRecord(Record record);
  AdapterRecord(const AdapterRecord& other);
  AdapterRecord& operator=(const AdapterRecord& other);
  AdapterRecord(AdapterRecord&&) noexcept = default;
  AdapterRecord& operator=(AdapterRecord&&) noexcept = default;

  const std::string& Index() const;
  const std::string& IPEnabled() const;
  const std::string& DHCPEnabled() const;
  const std::string& IPAddress() const;
  const std::string& MACAddress() const;
  const std::string& InterfaceIndex() const;
  const std::string& SettingID() const;
  const std::string& IPSubnet() const;
  const std::string& DNSServerSearchOrder() const;
  const std::string& DNSDomain() const;
  const std::string& DNSDomainSuffixSearchOrder() const;
  const std::string& FullDNSRegistrationEnabled() const;
  const std::string& DomainDNSRegistrationEnabled() const;
  const std::string& DefaultIPGateway() const;
  const std::string& GatewayCostMetric() const;
  const std::string& IPConnectionMetric() const;
  // The connection name; absent when its lookup failed (the record has no
  // "Name"), the empty text when the name is empty.
  std::optional<std::string> Name() const;
  // The record as read, every property the query returned included: the NIC
  // dump writes it back as it is, and the printouts tell absent from empty.
  const Record& record() const;

 private:
  const std::string& Text(const std::string& key) const;

  std::unique_ptr<const Record> record_;  // null: no properties
};
using AdapterRecords = std::vector<AdapterRecord>;

AdapterRecord DecodeAdapter(Record record);
AdapterRecords DecodeAdapters(Records records);

// One adapter of this machine. The adapter operations read its record and
// never change it; the restore operations set `configured` once they have
// given it a source configuration.
struct NIC {
  std::shared_ptr<const AdapterRecord> props;
  bool configured = false;
};

NIC NewNIC(AdapterRecord props);

// How a tool's records write list and boolean properties.
struct TextForms {
  // The items of a list property's text.
  std::vector<std::string> (*parseList)(std::string_view val);
  // Whether boolean texts ("IPEnabled", "DHCPEnabled") compare after
  // upper-casing (tidewire: True/False) or exactly (wmi-tidewire: TRUE/FALSE).
  bool fold_case;
};

// PowerShell's blank-separated lists (braced lists read too); items are
// never empty.
std::vector<std::string> parseList(std::string_view val);
// wmic's braced lists: every leading "{" and trailing "}" stripped, split at
// ",", each part stripped of surrounding double quotes; empty parts stay.
std::vector<std::string> parseWmicList(std::string_view val);

extern const TextForms kPowerShellForms;
extern const TextForms kWmicForms;

// The properties every adapter query asks Win32_NetworkAdapterConfiguration for.
extern const std::vector<std::string> kAdapterProperties;

// Attempts of a query, a CIM method call or a registry delete.
inline constexpr int MaxRetries = 3;

}  // namespace tidewire
