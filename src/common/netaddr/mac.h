// MAC addresses in their usual text forms.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace netaddr {

using HardwareAddr = std::vector<std::uint8_t>;

struct MacParseResult {
  HardwareAddr mac;
  std::string error;  // empty on success
  bool ok() const { return error.empty(); }
};

// 6, 8 or 20 octets as two-digit hex groups joined by ":" or "-" (one kind
// throughout), or as four-digit groups joined by "."; either letter case.
MacParseResult ParseMAC(std::string_view text);
// Lower-case two-digit octets joined by ":".
std::string MacString(const HardwareAddr& mac);

}  // namespace netaddr
