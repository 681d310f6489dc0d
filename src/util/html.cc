#include "util/html.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "util/ascii.h"
#include "util/utf8.h"

namespace util::html {
namespace {

constexpr NamedReference kNamed[] = {
#include "util/html_entities.inc"
};

// The longest name that text may use without its ";".
constexpr std::size_t kLongestLegacyName = 6;

// What numeric references to 0x80-0x9F stand for: the Windows-1252 reading
// of those bytes, which is what such references in real documents mean.
constexpr std::array<char32_t, 32> kC1Remap = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

const NamedReference* FindNamed(std::string_view name) {
  const auto* end = std::end(kNamed);
  const auto* it = std::lower_bound(std::begin(kNamed), end, name,
                                    [](const NamedReference& r, std::string_view n) { return r.name < n; });
  return it != end && it->name == name ? it : nullptr;
}

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiAlnum(char c) {
  return IsAsciiDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Decodes a numeric reference whose "&#" starts at s[at]; returns the bytes
// taken, or 0 when no digit follows.
std::size_t DecodeNumeric(std::string_view s, std::size_t at, std::string& out) {
  std::size_t p = at + 2;
  const bool hex = p < s.size() && (s[p] == 'x' || s[p] == 'X');
  if (hex) ++p;
  const std::size_t first_digit = p;
  std::uint32_t value = 0;
  for (; p < s.size(); ++p) {
    const int d = hex ? ascii::HexValue(s[p]) : (IsAsciiDigit(s[p]) ? s[p] - '0' : -1);
    if (d < 0) break;
    // Saturate: any longer run of digits is out of range all the same.
    value = std::min<std::uint32_t>(value * (hex ? 16 : 10) + static_cast<std::uint32_t>(d), 0x110000);
  }
  if (p == first_digit) return 0;
  if (p < s.size() && s[p] == ';') ++p;

  char32_t cp = value;
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    cp = utf8::kReplacement;
  } else if (cp >= 0x80 && cp <= 0x9F) {
    cp = kC1Remap[cp - 0x80];
  }
  utf8::Append(out, cp);
  return p - at;
}

// Decodes a named reference whose "&" stands at s[at]; returns the bytes
// taken, or 0 when no name of the table matches.
std::size_t DecodeNamed(std::string_view s, std::size_t at, std::string& out) {
  const std::size_t start = at + 1;
  std::size_t end = start;
  while (end < s.size() && IsAsciiAlnum(s[end])) ++end;
  if (end == start) return 0;

  const NamedReference* ref = nullptr;
  std::size_t name_len = 0;
  if (end < s.size() && s[end] == ';') {
    name_len = end + 1 - start;
    ref = FindNamed(s.substr(start, name_len));
  }
  // Without a full match, the longest legacy name the text begins with.
  for (std::size_t len = std::min(end - start, kLongestLegacyName); ref == nullptr && len > 0; --len) {
    name_len = len;
    ref = FindNamed(s.substr(start, len));
  }
  if (ref == nullptr) return 0;
  utf8::Append(out, ref->first);
  if (ref->second != 0) utf8::Append(out, ref->second);
  return 1 + name_len;
}

}  // namespace

std::span<const NamedReference> NamedReferences() { return kNamed; }

std::string UnescapeString(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t amp = text.find('&', i);
    if (amp == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, amp - i));
    std::size_t taken = 0;
    if (amp + 1 < text.size()) {
      taken = text[amp + 1] == '#' ? DecodeNumeric(text, amp, out) : DecodeNamed(text, amp, out);
    }
    if (taken == 0) {
      out.push_back('&');
      taken = 1;
    }
    i = amp + taken;
  }
  return out;
}

std::string EscapeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '"': out += "&#34;"; break;
      case '&': out += "&amp;"; break;
      case '\'': out += "&#39;"; break;
      case '+': out += "&#43;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\0': utf8::Append(out, utf8::kReplacement); break;
      default: out.push_back(c);
    }
  }
  return out;
}

}  // namespace util::html
