// NicConfigMode: how the customised NICs of a VM are configured.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace models {

// A text enumeration: the type carries any text, so a file naming an unknown
// mode still reads; only validation restricts it to the values below.
struct NicConfigMode {
  std::string Value;

  NicConfigMode() = default;
  explicit NicConfigMode(std::string value) : Value(std::move(value)) {}

  bool operator==(const NicConfigMode&) const = default;
};

inline constexpr std::string_view NicConfigModeRetain = "retain";
inline constexpr std::string_view NicConfigModeDhcp = "dhcp";
inline constexpr std::string_view NicConfigModeCustom = "custom";

}  // namespace models
