// IPv4 and IPv6 address literals, without any OS call.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace netaddr {

using IPv4Bytes = std::array<std::uint8_t, 4>;
using IPv6Bytes = std::array<std::uint8_t, 16>;

// Dotted quad: exactly four decimal parts of 0 to 255, no leading zeros
// ("0" alone is fine), nothing else around them.
std::optional<IPv4Bytes> ParseIPv4(std::string_view text);
// Up to eight groups of one to four hex digits joined by ":", at most one
// "::" standing for one or more zero groups, and optionally a dotted quad in
// place of the last two groups. No zone, brackets or prefix.
std::optional<IPv6Bytes> ParseIPv6(std::string_view text);
// Whether text is an IPv4 or an IPv6 literal as above. The whole text counts:
// a NUL byte inside it makes it no literal.
bool IsIPLiteral(std::string_view text);

}  // namespace netaddr
