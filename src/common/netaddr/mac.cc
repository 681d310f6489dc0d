/*
 * Parses and prints hardware addresses. ParseMAC accepts octets separated by colons or hyphens, or
 * dot-separated four-digit groups, with 6, 8 or 20 octets in all. MacString prints any number of
 * octets in lowercase colon form.
 */
#include "common/netaddr/mac.h"

#include "util/ascii.h"

namespace netaddr {
namespace {

using util::ascii::HexValue;

bool ValidOctetCount(size_t n) { return n == 6 || n == 8 || n == 20; }

}  // namespace

util::Result<HardwareAddr> ParseMAC(std::string_view text) {
  util::Result<HardwareAddr> r;
  auto fail = [&]() {
    // A failure returns no octets at all, even if some were already decoded.
    r.value.clear();
    r.err = util::Error("address " + std::string(text) + ": invalid MAC address", util::ErrorKind::kSyntax);
    return r;
  };
  const size_t n = text.size();
  // 14 is the length of the shortest valid text, the dotted 6-octet form; it also makes reading
  // text[2] and text[4] below safe.
  if (n < 14) return fail();
  if (text[2] == ':' || text[2] == '-') {
    // Each octet takes two digits plus a separator, except the last: 17 characters give 6 octets,
    // 23 give 8 and 59 give 20.
    if ((n + 1) % 3 != 0) return fail();
    const size_t octets = (n + 1) / 3;
    if (!ValidOctetCount(octets)) return fail();
    // The separator must be the same throughout, so mixing ':' and '-' fails.
    const char sep = text[2];
    for (size_t i = 0, x = 0; i < octets; ++i, x += 3) {
      int hi = HexValue(text[x]), lo = HexValue(text[x + 1]);
      if (hi < 0 || lo < 0) return fail();
      if (i + 1 < octets && text[x + 2] != sep) return fail();
      r.value.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return r;
  }
  if (text[4] == '.') {
    // In the dotted form, 14 characters give 3 groups, 19 give 4 and 49 give 10; each group holds
    // two octets.
    if ((n + 1) % 5 != 0) return fail();
    const size_t groups = (n + 1) / 5;
    if (!ValidOctetCount(groups * 2)) return fail();
    for (size_t g = 0, x = 0; g < groups; ++g, x += 5) {
      for (size_t k = 0; k < 4; k += 2) {
        int hi = HexValue(text[x + k]), lo = HexValue(text[x + k + 1]);
        if (hi < 0 || lo < 0) return fail();
        r.value.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
      }
      if (g + 1 < groups && text[x + 4] != '.') return fail();
    }
    return r;
  }
  return fail();
}

std::string MacString(const HardwareAddr& mac) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < mac.size(); ++i) {
    if (i) out += ':';
    // For example, {0x0A, 0xFF} prints as "0a:ff", and an empty address prints as the empty
    // string.
    out += kHex[mac[i] >> 4];
    out += kHex[mac[i] & 0xF];
  }
  return out;
}

}  // namespace netaddr
