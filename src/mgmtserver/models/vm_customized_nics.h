// The customised-NIC records of the REST model: the target IP configuration
// of a migrated VM's network adapters.
//
// Field order is the declaration order of the API and also the key order in
// which the records are written.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mgmtserver/models/json_decoder.h"
#include "mgmtserver/models/json_writer.h"
#include "mgmtserver/models/nic_config_mode.h"
#include "mgmtserver/models/validation.h"

namespace models {

// One address of an adapter.
struct VMCustomizedIPInfo {
  std::string DNSIps;  // DNS server addresses separated by ","
  std::string Gateway;
  std::optional<std::int32_t> PrefixLength;
  std::optional<std::string> SourceIPAddress;
  std::optional<std::string> TargetIPAddress;

  bool operator==(const VMCustomizedIPInfo&) const = default;

  ValidationResult Validate(const Formats& formats) const;
  ValidationResult ContextValidate(const Context&, const Formats&) const { return std::nullopt; }
  // The compact JSON text; the writer cannot fail.
  std::string MarshalBinary() const;
  // Replaces the content with the record that b describes (NUL bytes at
  // either end stripped); on a decoding error the content stays.
  util::Error UnmarshalBinary(std::string_view b);
};

// One customised adapter, identified by its MAC address.
struct VMCustomizedNicInfo {
  std::optional<std::vector<std::optional<VMCustomizedIPInfo>>> IpsInfo;
  std::optional<std::string> Mac;
  std::optional<std::string> NetworkName;

  bool operator==(const VMCustomizedNicInfo&) const = default;

  ValidationResult Validate(const Formats& formats) const;
  ValidationResult ContextValidate(const Context&, const Formats&) const { return std::nullopt; }
  // The compact JSON text; the writer cannot fail.
  std::string MarshalBinary() const;
  // Replaces the content with the record that b describes (NUL bytes at
  // either end stripped); on a decoding error the content stays.
  util::Error UnmarshalBinary(std::string_view b);
};

struct VMCustomizedNicsMetaInfo {
  bool AssignIPViaAPI = false;
  std::optional<NicConfigMode> ConfigMode;
  bool IsConfigured = false;
  std::string VMUUID;

  bool operator==(const VMCustomizedNicsMetaInfo&) const = default;

  ValidationResult Validate(const Formats& formats) const;
  ValidationResult ContextValidate(const Context&, const Formats&) const { return std::nullopt; }
  // The compact JSON text; the writer cannot fail.
  std::string MarshalBinary() const;
  // Replaces the content with the record that b describes (NUL bytes at
  // either end stripped); on a decoding error the content stays.
  util::Error UnmarshalBinary(std::string_view b);
};

struct VMCustomizedNicsInfo {
  std::optional<VMCustomizedNicsMetaInfo> MetaInfo;
  std::optional<std::vector<std::optional<VMCustomizedNicInfo>>> NicsInfo;

  bool operator==(const VMCustomizedNicsInfo&) const = default;

  ValidationResult Validate(const Formats& formats) const;
  ValidationResult ContextValidate(const Context&, const Formats&) const { return std::nullopt; }
  // The compact JSON text; the writer cannot fail.
  std::string MarshalBinary() const;
  // Replaces the content with the record that b describes (NUL bytes at
  // either end stripped); on a decoding error the content stays.
  util::Error UnmarshalBinary(std::string_view b);
};

// JSON keys, in field order.
inline constexpr std::array<std::string_view, 5> kVMCustomizedIPInfoKeys = {
    "DnsIps", "Gateway", "PrefixLength", "SourceIpAddress", "TargetIpAddress"};
inline constexpr std::array<std::string_view, 3> kVMCustomizedNicInfoKeys = {
    "IpsInfo", "Mac", "NetworkName"};
inline constexpr std::array<std::string_view, 4> kVMCustomizedNicsMetaInfoKeys = {
    "AssignIpViaAPI", "ConfigMode", "IsConfigured", "VmUuid"};
inline constexpr std::array<std::string_view, 2> kVMCustomizedNicsInfoKeys = {"MetaInfo",
                                                                              "NicsInfo"};

// Writing: keys in field order; absent values as null; empty DNSIps,
// Gateway and VMUUID and false flags left out.
void WriteJSON(JSONWriter& w, const VMCustomizedIPInfo& r);
void WriteJSON(JSONWriter& w, const VMCustomizedNicInfo& r);
void WriteJSON(JSONWriter& w, const VMCustomizedNicsMetaInfo& r);
void WriteJSON(JSONWriter& w, const VMCustomizedNicsInfo& r);

// An absent record or list entry is written as null.
template <class T>
void WriteJSON(JSONWriter& w, const std::optional<T>& r) {
  if (r) {
    WriteJSON(w, *r);
  } else {
    w.Null();
  }
}

template <class T>
void WriteJSON(JSONWriter& w, const std::vector<T>& list) {
  w.BeginArray();
  for (const T& entry : list) WriteJSON(w, entry);
  w.EndArray();
}

// The JSON text of a record: compact for indent 0, else indented by that
// many blanks per level. No line end follows.
template <class T>
std::string ToJSON(const T& r, int indent = 0) {
  JSONWriter w(indent);
  WriteJSON(w, r);
  return w.Take();
}

// An absent record marshals to no bytes.
template <class T>
std::string MarshalBinary(const T* r) {
  return r != nullptr ? r->MarshalBinary() : std::string();
}

// Decoding of the members of each record (see JSONDecoder).
bool DecodeMembers(JSONDecoder& d, VMCustomizedIPInfo& r);
bool DecodeMembers(JSONDecoder& d, VMCustomizedNicInfo& r);
bool DecodeMembers(JSONDecoder& d, VMCustomizedNicsMetaInfo& r);
bool DecodeMembers(JSONDecoder& d, VMCustomizedNicsInfo& r);

}  // namespace models
