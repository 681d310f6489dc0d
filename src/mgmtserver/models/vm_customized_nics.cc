/*
 * Validates, writes and reads the four customised-NIC records declared in the header. Each
 * Validate collects every failure it finds into a list and folds the list with
 * CompositeValidationError; nested records go through ValidateChild, and list entries go through
 * ValidateEntries. The WriteJSON overloads emit keys in key-table order and reach nested records
 * and lists through the header's optional and vector templates; MarshalBinary wraps them with
 * ToJSON. UnmarshalBinary trims NUL padding and calls DecodeJSON; each DecodeMembers maps a key's
 * position in its key table to the matching field through JSONDecoder::Members.
 */
#include "mgmtserver/models/vm_customized_nics.h"

namespace models {

namespace {

// A present text is written as a JSON string and an absent one as null, so the caller's key is
// never left without a value.
void WriteOptText(JSONWriter& w, const std::optional<std::string>& text) {
  if (text) {
    w.String(*text);
  } else {
    w.Null();
  }
}

// The location given to every Required, MinimumInt and MaximumInt failure in this file.
constexpr std::string_view kBody = "body";

// The first present entry whose validation fails, under the name
// "<list>.<position>"; the list's only failure.
template <class T>
ValidationResult ValidateEntries(std::string_view list, const std::vector<std::optional<T>>& entries,
                                 const Formats& formats) {
  // The index counts absent entries too, so names follow positions in the whole list: for {null,
  // valid, invalid} the failure is named "IpsInfo.2".
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // A null entry is neither validated nor reported as missing.
    if (!entries[i]) continue;
    if (auto failure = entries[i]->Validate(formats)) {
      failure->ValidateName(std::string(list) + "." + std::to_string(i));
      return failure;
    }
  }
  return std::nullopt;
}

// A present child record's failure, passed up under the property's name.
template <class T>
void ValidateChild(std::string_view name, const T& child, const Formats& formats,
                   std::vector<ValidationFailure>& failures) {
  // Nothing is added when the child is valid.
  if (auto failure = child.Validate(formats)) failures.push_back(std::move(failure->ValidateName(name)));
}

template <class T>
util::Error Unmarshal(T& record, std::string_view b) {
  const auto first = b.find_first_not_of('\0');
  // Keeps the span from the first to the last non-NUL byte: "\0\0{}\0" gives first 2, last 3,
  // length 2, so "{}" remains. Empty or all-NUL input becomes an empty view.
  b = first == std::string_view::npos ? std::string_view() : b.substr(first, b.find_last_not_of('\0') - first + 1);
  Decoded<T> decoded = DecodeJSON<T>(b);
  // Returning here before the assignment below leaves the record's old content in place.
  if (decoded.error) return decoded.error;
  // A decode that succeeds without a value resets the record to its defaults rather than keeping
  // the old content.
  record = decoded.value ? std::move(*decoded.value) : T{};
  return std::nullopt;
}

}  // namespace

// Each field gets at most one failure because the PrefixLength checks are exclusive: absent gives
// Required, -1 gives only the minimum failure, and 33 gives only the maximum failure. DNSIps and
// Gateway have no rules.
ValidationResult VMCustomizedIPInfo::Validate(const Formats&) const {
  std::vector<ValidationFailure> failures;
  // Key index 2 is "PrefixLength".
  const std::string_view prefix = kVMCustomizedIPInfoKeys[2];
  if (!PrefixLength) {
    failures.push_back(Required(prefix, kBody));
  } else if (*PrefixLength < 0) {
    failures.push_back(MinimumInt(prefix, kBody, *PrefixLength, 0));
  } else if (*PrefixLength > 32) {
    failures.push_back(MaximumInt(prefix, kBody, *PrefixLength, 32));
  }
  if (!SourceIPAddress) failures.push_back(Required(kVMCustomizedIPInfoKeys[3], kBody));
  if (!TargetIPAddress) failures.push_back(Required(kVMCustomizedIPInfoKeys[4], kBody));
  // All failures are gathered first, so one call reports every bad field instead of stopping at
  // the first.
  return CompositeValidationError(std::move(failures));
}

// IpsInfo must be present but may be empty. Only its first failing entry is reported, and Mac and
// NetworkName are still checked after a list failure.
ValidationResult VMCustomizedNicInfo::Validate(const Formats& formats) const {
  std::vector<ValidationFailure> failures;
  if (!IpsInfo) {
    failures.push_back(Required(kVMCustomizedNicInfoKeys[0], kBody));
  } else if (auto failure = ValidateEntries(kVMCustomizedNicInfoKeys[0], *IpsInfo, formats)) {
    failures.push_back(std::move(*failure));
  }
  if (!Mac) failures.push_back(Required(kVMCustomizedNicInfoKeys[1], kBody));
  if (!NetworkName) failures.push_back(Required(kVMCustomizedNicInfoKeys[2], kBody));
  return CompositeValidationError(std::move(failures));
}

// Only ConfigMode has rules: it is required, and a present value is validated under the
// "ConfigMode" name. The flags and VMUUID are never checked.
ValidationResult VMCustomizedNicsMetaInfo::Validate(const Formats& formats) const {
  std::vector<ValidationFailure> failures;
  if (!ConfigMode) {
    failures.push_back(Required(kVMCustomizedNicsMetaInfoKeys[1], kBody));
  } else {
    ValidateChild(kVMCustomizedNicsMetaInfoKeys[1], *ConfigMode, formats, failures);
  }
  return CompositeValidationError(std::move(failures));
}

// A missing MetaInfo is reported once as Required. A present one contributes whatever its own
// Validate returns, under "MetaInfo".
ValidationResult VMCustomizedNicsInfo::Validate(const Formats& formats) const {
  std::vector<ValidationFailure> failures;
  if (!MetaInfo) {
    failures.push_back(Required(kVMCustomizedNicsInfoKeys[0], kBody));
  } else {
    ValidateChild(kVMCustomizedNicsInfoKeys[0], *MetaInfo, formats, failures);
  }
  // Optional: an absent or empty list passes.
  if (NicsInfo) {
    if (auto failure = ValidateEntries(kVMCustomizedNicsInfoKeys[1], *NicsInfo, formats)) {
      failures.push_back(std::move(*failure));
    }
  }
  return CompositeValidationError(std::move(failures));
}

// ToJSON with its default indent of 0 gives the compact form.
std::string VMCustomizedIPInfo::MarshalBinary() const { return ToJSON(*this); }
std::string VMCustomizedNicInfo::MarshalBinary() const { return ToJSON(*this); }
std::string VMCustomizedNicsMetaInfo::MarshalBinary() const { return ToJSON(*this); }
std::string VMCustomizedNicsInfo::MarshalBinary() const { return ToJSON(*this); }

// All four records share the trimming and decode steps of Unmarshal.
util::Error VMCustomizedIPInfo::UnmarshalBinary(std::string_view b) { return Unmarshal(*this, b); }
util::Error VMCustomizedNicInfo::UnmarshalBinary(std::string_view b) { return Unmarshal(*this, b); }
util::Error VMCustomizedNicsMetaInfo::UnmarshalBinary(std::string_view b) {
  return Unmarshal(*this, b);
}
util::Error VMCustomizedNicsInfo::UnmarshalBinary(std::string_view b) { return Unmarshal(*this, b); }

// For PrefixLength 24 with everything else empty or absent, the object holds only PrefixLength 24,
// SourceIpAddress null and TargetIpAddress null, because the empty texts are omitted.
void WriteJSON(JSONWriter& w, const VMCustomizedIPInfo& r) {
  const auto& k = kVMCustomizedIPInfoKeys;
  w.BeginObject();
  if (!r.DNSIps.empty()) {
    w.Key(k[0]);
    w.String(r.DNSIps);
  }
  if (!r.Gateway.empty()) {
    w.Key(k[1]);
    w.String(r.Gateway);
  }
  w.Key(k[2]);
  if (r.PrefixLength) {
    w.Int(*r.PrefixLength);
  } else {
    w.Null();
  }
  w.Key(k[3]);
  WriteOptText(w, r.SourceIPAddress);
  w.Key(k[4]);
  WriteOptText(w, r.TargetIPAddress);
  w.EndObject();
}

void WriteJSON(JSONWriter& w, const VMCustomizedNicInfo& r) {
  const auto& k = kVMCustomizedNicInfoKeys;
  w.BeginObject();
  w.Key(k[0]);
  // Uses the header templates: an absent list becomes null; otherwise an array is written in which
  // each absent entry becomes null.
  WriteJSON(w, r.IpsInfo);
  w.Key(k[1]);
  WriteOptText(w, r.Mac);
  w.Key(k[2]);
  WriteOptText(w, r.NetworkName);
  w.EndObject();
}

void WriteJSON(JSONWriter& w, const VMCustomizedNicsMetaInfo& r) {
  const auto& k = kVMCustomizedNicsMetaInfoKeys;
  w.BeginObject();
  // A false flag is left out entirely rather than written as false.
  if (r.AssignIPViaAPI) {
    w.Key(k[0]);
    w.Bool(true);
  }
  w.Key(k[1]);
  if (r.ConfigMode) {
    // ConfigMode is written as its Value string.
    w.String(r.ConfigMode->Value);
  } else {
    w.Null();
  }
  if (r.IsConfigured) {
    w.Key(k[2]);
    w.Bool(true);
  }
  if (!r.VMUUID.empty()) {
    w.Key(k[3]);
    w.String(r.VMUUID);
  }
  w.EndObject();
}

void WriteJSON(JSONWriter& w, const VMCustomizedNicsInfo& r) {
  const auto& k = kVMCustomizedNicsInfoKeys;
  w.BeginObject();
  w.Key(k[0]);
  WriteJSON(w, r.MetaInfo);
  w.Key(k[1]);
  WriteJSON(w, r.NicsInfo);
  w.EndObject();
}

// Members passes each key's index in kVMCustomizedIPInfoKeys. The cases must stay in key-table
// order, and the default branch takes the last key, so a new key needs its own case placed before
// default.
bool DecodeMembers(JSONDecoder& d, VMCustomizedIPInfo& r) {
  return d.Members(kVMCustomizedIPInfoKeys, [&](std::size_t field) {
    switch (field) {
      case 0: return d.Text(r.DNSIps);
      case 1: return d.Text(r.Gateway);
      case 2: return d.OptInt32(r.PrefixLength);
      case 3: return d.OptText(r.SourceIPAddress);
      default: return d.OptText(r.TargetIPAddress);
    }
  });
}

bool DecodeMembers(JSONDecoder& d, VMCustomizedNicInfo& r) {
  return d.Members(kVMCustomizedNicInfoKeys, [&](std::size_t field) {
    switch (field) {
      // OptList fills the optional list; the per-entry decoding happens inside JSONDecoder.
      case 0: return d.OptList(r.IpsInfo);
      case 1: return d.OptText(r.Mac);
      default: return d.OptText(r.NetworkName);
    }
  });
}

bool DecodeMembers(JSONDecoder& d, VMCustomizedNicsMetaInfo& r) {
  return d.Members(kVMCustomizedNicsMetaInfoKeys, [&](std::size_t field) {
    switch (field) {
      // Flag reads the plain bools that WriteJSON omits when false.
      case 0: return d.Flag(r.AssignIPViaAPI);
      case 1: return d.OptText(r.ConfigMode);
      case 2: return d.Flag(r.IsConfigured);
      default: return d.Text(r.VMUUID);
    }
  });
}

bool DecodeMembers(JSONDecoder& d, VMCustomizedNicsInfo& r) {
  return d.Members(kVMCustomizedNicsInfoKeys, [&](std::size_t field) {
    switch (field) {
      // A nested record goes through OptRecord, the list through OptList.
      case 0: return d.OptRecord(r.MetaInfo);
      default: return d.OptList(r.NicsInfo);
    }
  });
}

}  // namespace models
