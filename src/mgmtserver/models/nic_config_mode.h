// NicConfigMode: how the customised NICs of a VM are configured.
#pragma once

#include <string_view>

#include "mgmtserver/models/enum_types.h"

namespace models {

inline constexpr std::string_view NicConfigModeRetain = "retain";
inline constexpr std::string_view NicConfigModeDhcp = "dhcp";
inline constexpr std::string_view NicConfigModeCustom = "custom";

}  // namespace models
