/*
 * Converts between UTF-8 and UTF-16 through the utf8 decoding and encoding helpers, replacing each
 * ill-formed UTF-8 byte and each lone surrogate with U+FFFD.
 */
#include "util/utf16.h"

#include "util/utf8.h"

namespace util {

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = utf8::kReplacement;
    std::size_t n = utf8::Decode(text, i, &cp);
    // 0 means no well-formed sequence starts at i. One byte is consumed, so each bad byte becomes
    // its own U+FFFD.
    if (n == 0) {
      cp = utf8::kReplacement;
      n = 1;
    }
    i += n;
    // Above U+FFFF the value splits into a surrogate pair: U+1F600 minus 0x10000 is 0xF600, which
    // gives 0xD800+0x3D = 0xD83D and 0xDC00+0x200 = 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = utf8::kReplacement;  // a lone surrogate
    }
    utf8::Append(out, cp);
  }
  return out;
}

}  // namespace util
