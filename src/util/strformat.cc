/*
 * Formats printf-style into a std::string, joins and splits on a separator, trims ASCII white
 * space, upper-cases ASCII and escapes control characters. Both escape functions share one
 * per-byte helper. The Unicode variant first decodes UTF-8 with util::utf8::Decode, then escapes a
 * few non-ASCII code points besides.
 */
#include "util/strformat.h"

#include <cstdarg>
#include <cstdio>

#include "util/ascii.h"
#include "util/utf8.h"

namespace util {

// A first vsnprintf on a copy of the argument list measures the output, since that pass consumes
// the list. The second formats into a string of exactly that size. A count of zero or below yields
// an empty string.
std::string Sprintf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  va_list copy;
  va_copy(copy, ap);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string s(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  // size() + 1 gives vsnprintf room for its terminating NUL, which lands in the string's own
  // terminator slot.
  if (n > 0) std::vsnprintf(s.data(), s.size() + 1, format, ap);
  va_end(ap);
  return s;
}

std::string Join(const std::vector<std::string>& items, const std::string& sep) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += sep;
    out += items[i];
  }
  return out;
}

std::vector<std::string_view> Split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  // Each pass takes the piece before the next separator. When none is left, substr(0, npos) takes
  // the whole rest, so "a\n" yields "a" and then an empty piece.
  for (;;) {
    std::size_t at = text.find(sep);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

std::vector<std::string> SplitOwned(std::string_view text, char sep) {
  auto pieces = Split(text, sep);
  return {pieces.begin(), pieces.end()};
}

std::string_view TrimSpace(std::string_view text) {
  while (!text.empty() && ascii::IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && ascii::IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii::Upper(c);
  return out;
}

namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendEscapedControl(std::string& out, char ch) {
  const unsigned char c = static_cast<unsigned char>(ch);
  // Bytes 0x80 and above also pass here unchanged, so multi-byte UTF-8 survives EscapeControl.
  if (c >= 0x20 && c != 0x7f) {
    out += ch;
  } else if (c == '\n') {
    out += "\\n";
  } else if (c == '\r') {
    out += "\\r";
  } else if (c == '\t') {
    out += "\\t";
  } else {
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
  }
}

}  // namespace

std::string EscapeControl(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char ch : s) AppendEscapedControl(out, ch);
  return out;
}

std::string EscapeControlUnicode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      AppendEscapedControl(out, s[i++]);
      continue;
    }
    char32_t cp = 0;
    const std::size_t len = utf8::Decode(s, i, &cp);
    if (len == 0) {  // not UTF-8: the byte as it is
      // Only one byte is consumed, so a well-formed sequence starting right after it is still
      // decoded.
      out += s[i++];
      continue;
    }
    if ((cp >= 0x80 && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029) {
      out += "\\u";
      // Four hex digits, most significant first, suffice because every escaped code point is below
      // 0x10000.
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(cp >> shift) & 0xF];
    } else {
      out.append(s, i, len);
    }
    i += len;
  }
  return out;
}

}  // namespace util
