// HTML character references: decoding them as a parser does in text content,
// and escaping text so that it reads back unchanged.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace util::html {

// One named character reference. A name that ends without ";" is a legacy
// form that text may also use without the semicolon.
struct NamedReference {
  std::string_view name;
  char32_t first;
  char32_t second;  // 0 for the names that stand for one code point
};

// The whole named-reference table, sorted by name in byte order.
std::span<const NamedReference> NamedReferences();

// Replaces every character reference in `text` by the UTF-8 form of what it
// stands for, by the rules for text content (not attribute values):
//   - named references: the longest name in the table that the text spells
//     after "&"; only the legacy names match without their ";", so "&ltb"
//     reads "<b" while "&notin" reads "¬in" and "&notin;" reads "∉";
//   - "&#" and decimal digits, "&#x" or "&#X" and hex digits, ";" optional;
//     0x80-0x9F map as Windows-1252 does, and 0, surrogates and values above
//     0x10FFFF become U+FFFD;
//   - anything else, an unknown name or a "&#" without digits, stays as it is.
// Bytes that are not part of a reference, invalid UTF-8 included, are copied.
std::string UnescapeString(std::string_view text);

// Escapes `text` for HTML text content: '"', '&', '\'', '+', '<' and '>'
// become "&#34;", "&amp;", "&#39;", "&#43;", "&lt;" and "&gt;", and a NUL
// byte becomes U+FFFD. Every other byte is copied.
std::string EscapeText(std::string_view text);

}  // namespace util::html
