#include "util/json_text.h"

#include "util/ascii.h"
#include "util/utf8.h"

namespace util::json {

void AppendString(std::string& out, std::string_view text, StringStyle style) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    // A run of bytes that stand for themselves goes in at once.
    std::size_t plain = i;
    while (plain < text.size()) {
      const unsigned char p = static_cast<unsigned char>(text[plain]);
      // A run stops at control bytes, at any byte from 0x80 up, at the quote, the backslash and
      // the three HTML characters; 0x7f passes as plain.
      if (p < 0x20 || p >= 0x80 || p == '"' || p == '\\' || p == '<' || p == '>' || p == '&') break;
      ++plain;
    }
    if (plain != i) {
      out.append(text.data() + i, plain - i);
      i = plain;
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      char32_t cp;
      const std::size_t len = utf8::Decode(text, i, &cp);
      // When Decode gives 0, only one byte is consumed, so each byte of a cut sequence gets its
      // own replacement.
      if (len == 0) {
        out += style.escape_bad_bytes ? "\\ufffd" : "\xEF\xBF\xBD";
        ++i;
      } else if (cp == 0x2028 || cp == 0x2029) {
        out += cp == 0x2028 ? "\\u2028" : "\\u2029";
        i += len;
      } else {
        out.append(text.substr(i, len));
        i += len;
      }
      continue;
    }
    ++i;
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      case '\b':
        if (style.short_bf) {
          out += "\\b";
          continue;
        }
        break;
      case '\f':
        if (style.short_bf) {
          out += "\\f";
          continue;
        }
        break;
      default:
        break;
    }
    if (c < 0x20 || c == '<' || c == '>' || c == '&') {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

namespace {

bool Hex4(std::string_view text, std::size_t at, char32_t* value) {
  // at > size is tested first so that size - at cannot wrap around.
  if (at > text.size() || text.size() - at < 6 || text[at] != '\\' || text[at + 1] != 'u') return false;
  char32_t v = 0;
  for (std::size_t k = 2; k < 6; ++k) {
    const int h = ascii::HexValue(text[at + k]);
    if (h < 0) return false;
    v = (v << 4) | static_cast<char32_t>(h);
  }
  *value = v;
  return true;
}

}  // namespace

bool DecodeUnicodeEscape(std::string_view text, std::size_t at, char32_t* cp, std::size_t* length) {
  char32_t v;
  if (!Hex4(text, at, &v)) return false;
  *length = 6;
  if (v >= 0xD800 && v <= 0xDBFF) {
    char32_t low;
    if (Hex4(text, at + 6, &low) && low >= 0xDC00 && low <= 0xDFFF) {
      *cp = 0x10000 + ((v - 0xD800) << 10) + (low - 0xDC00);
      *length = 12;
      return true;
    }
    v = utf8::kReplacement;
  } else if (v >= 0xDC00 && v <= 0xDFFF) {
    v = utf8::kReplacement;
  }
  *cp = v;
  return true;
}

}  // namespace util::json
