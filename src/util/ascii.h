// ASCII letter case and hex digits, for the parsers and matchers that work
// on bytes and must not depend on the C locale.
#pragma once

namespace util::ascii {

constexpr char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// 0 to 15, or -1 for a character that is no hex digit; either letter case.
constexpr int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace util::ascii
