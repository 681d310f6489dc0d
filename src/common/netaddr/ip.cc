/*
 * Parses address literals by hand, character by character. ParseIPv4 reads a dotted quad.
 * ParseIPv6 reads colon groups into a 16-byte buffer and remembers where "::" fell. It hands a
 * trailing dotted quad back to ParseIPv4, and at the end it slides the bytes after the gap to the
 * back and zero-fills the space between. IsIPLiteral accepts text that either parser takes.
 */
#include "common/netaddr/ip.h"

#include <algorithm>

#include "util/ascii.h"

namespace netaddr {

using util::ascii::HexValue;

std::optional<IPv4Bytes> ParseIPv4(std::string_view text) {
  IPv4Bytes out{};
  size_t part = 0;
  unsigned value = 0;
  size_t digits = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      // value is 0 with a digit already read only when the part so far is "0", so "01" is refused
      // while "0" alone passes.
      if (digits > 0 && value == 0) return std::nullopt;  // leading zero
      value = value * 10 + static_cast<unsigned>(c - '0');
      // Checked after each digit, so value never grows past 2559 and cannot wrap.
      if (value > 255) return std::nullopt;
      ++digits;
    } else if (c == '.' && digits > 0 && part < 3) {
      out[part++] = static_cast<std::uint8_t>(value);
      value = 0;
      digits = 0;
    } else {
      return std::nullopt;
    }
  }
  // Requires three dots and a non-empty last part: "1.2.3.4." and "1.2.3" both fail here.
  if (part != 3 || digits == 0) return std::nullopt;
  out[3] = static_cast<std::uint8_t>(value);
  return out;
}

std::optional<IPv6Bytes> ParseIPv6(std::string_view text) {
  IPv6Bytes out{};
  size_t filled = 0;            // bytes written to out
  std::optional<size_t> gapAt;  // where "::" stands, in bytes
  size_t i = 0;
  if (text.empty()) return std::nullopt;
  // A leading ":" must begin "::".
  if (text[0] == ':') {
    if (text.size() < 2 || text[1] != ':') return std::nullopt;
    // Only the first colon is skipped, so the second is read with no digits pending and marks the
    // gap at byte 0.
    ++i;
  }
  size_t tokenStart = i;
  unsigned value = 0;
  size_t digits = 0;
  while (i < text.size()) {
    char c = text[i++];
    int h = HexValue(c);
    if (h >= 0) {
      if (digits == 4) return std::nullopt;
      value = value << 4 | static_cast<unsigned>(h);
      ++digits;
      continue;
    }
    if (c == ':') {
      // tokenStart marks the group after this colon, where a dotted quad would begin.
      tokenStart = i;
      if (digits == 0) {
        if (gapAt) return std::nullopt;  // a second "::", or ":::"
        gapAt = filled;
        continue;
      }
      if (i == text.size()) return std::nullopt;  // trailing single ":"
      if (filled + 2 > out.size()) return std::nullopt;
      out[filled++] = static_cast<std::uint8_t>(value >> 8);
      out[filled++] = static_cast<std::uint8_t>(value);
      value = 0;
      digits = 0;
      continue;
    }
    // A dotted quad ends the text, in place of the last two groups.
    if (c == '.' && filled + 4 <= out.size()) {
      auto v4 = ParseIPv4(text.substr(tokenStart));
      if (!v4) return std::nullopt;
      std::copy(v4->begin(), v4->end(), out.begin() + filled);
      filled += 4;
      digits = 0;
      i = text.size();
      break;
    }
    return std::nullopt;
  }
  if (digits > 0) {
    if (filled + 2 > out.size()) return std::nullopt;
    out[filled++] = static_cast<std::uint8_t>(value >> 8);
    out[filled++] = static_cast<std::uint8_t>(value);
  }
  if (gapAt) {
    // "::" stands for at least one zero group.
    if (filled == out.size()) return std::nullopt;
    size_t tail = filled - *gapAt;
    // Example, "2001:db8::1": filled is 6, gapAt 4 and tail 2. Bytes 4 and 5 move to 14 and 15,
    // then bytes 4 to 13 become zero.
    std::copy_backward(out.begin() + *gapAt, out.begin() + filled, out.end());
    std::fill(out.begin() + *gapAt, out.end() - tail, 0);
    filled = out.size();
  }
  if (filled != out.size()) return std::nullopt;
  return out;
}

bool IsIPLiteral(std::string_view text) { return ParseIPv4(text) || ParseIPv6(text); }

}  // namespace netaddr
