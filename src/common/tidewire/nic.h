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

namespace tidewire {

// A failure's text; nullopt is success. Dropping a returned Error draws a
// warning, which our builds make an error: where a failure is passed over on
// purpose, the caller casts the result to void and says why.
class [[nodiscard]] Error {
 public:
  Error() = default;
  Error(std::nullopt_t) {}
  Error(std::string text) : text_(std::move(text)) {}
  Error(const char* text) : text_(std::string(text)) {}
  Error(std::optional<std::string> text) : text_(std::move(text)) {}

  explicit operator bool() const { return text_.has_value(); }
  bool has_value() const { return text_.has_value(); }
  const std::string& operator*() const { return *text_; }
  const std::string* operator->() const { return &*text_; }
  std::string value_or(std::string fallback) const { return text_.value_or(std::move(fallback)); }
  void reset() { text_.reset(); }

  // One overload per operand kind, so that std::optional's own templates
  // never compare an Error as an ordinary value.
  friend bool operator==(const Error&, const Error&) = default;
  friend bool operator==(const Error& a, const std::optional<std::string>& b) { return a.text_ == b; }
  friend bool operator==(const Error& a, std::nullopt_t) { return !a.text_; }
  friend bool operator==(const Error& a, const std::string& b) { return a.text_ == b; }
  friend bool operator==(const Error& a, const char* b) { return a.text_ && *a.text_ == b; }
  // Test failures show the text.
  friend std::ostream& operator<<(std::ostream& os, const Error& err);

 private:
  std::optional<std::string> text_;
};

template <typename T>
struct [[nodiscard]] Result {
  T value{};
  Error err;
};

// One CIM instance: property name to the text the query printed for it.
using Record = std::map<std::string, std::string>;
using Records = std::vector<Record>;

// The value of key in r, or the empty text when r has no such key.
std::string Prop(const Record& r, const std::string& key);

// One adapter of this machine. The adapter operations read its record and
// never change it; the restore operations set `configured` once they have
// given it a source configuration.
struct NIC {
  std::shared_ptr<Record> props;
  bool configured = false;

  std::string Get(const std::string& key) const { return props ? Prop(*props, key) : std::string(); }
};

NIC NewNIC(Record props);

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
