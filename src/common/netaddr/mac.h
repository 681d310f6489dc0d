// MAC addresses in their usual text forms.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"

namespace netaddr {

using HardwareAddr = std::vector<std::uint8_t>;

// 6, 8 or 20 octets as two-digit hex groups joined by ":" or "-" (one kind
// throughout), or as four-digit groups joined by "."; either letter case.
// A refused text is a kSyntax error with no octets.
util::Result<HardwareAddr> ParseMAC(std::string_view text);
// Lower-case two-digit octets joined by ":".
std::string MacString(const HardwareAddr& mac);

}  // namespace netaddr
