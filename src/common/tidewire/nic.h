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
// decoded once from the record that the adapter query returned or that a NIC
// dump holds. A property the record lacks reads as the empty text; lists and
// booleans keep the tool's text form (TextForms).
struct AdapterRecord {
  std::string Index, IPEnabled, DHCPEnabled, IPAddress, MACAddress, InterfaceIndex, SettingID, IPSubnet,
      DNSServerSearchOrder, DNSDomain, DNSDomainSuffixSearchOrder, FullDNSRegistrationEnabled,
      DomainDNSRegistrationEnabled, DefaultIPGateway, GatewayCostMetric, IPConnectionMetric;
  // The connection name; absent when its lookup failed.
  std::optional<std::string> Name;
  // The record as read, every property the query returned included: the NIC
  // dump writes it back as it is, and the printouts tell absent from empty.
  Record record;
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
