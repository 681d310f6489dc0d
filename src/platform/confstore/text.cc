/*
 * Text helpers for the config store: splitting on a separator, flattening nested tables into
 * joined key paths, and UTF-8 encoding, decoding and repair. NextRune is the shared decoder:
 * ValidUtf8 loops over it, and it copies valid sequences unchanged while replacing each bad byte
 * with U+FFFD.
 */
#include "platform/confstore/text.h"

namespace platform::confstore::text {

// Always returns at least one part. Empty input gives one empty part, "a,,b" gives "a", "" and
// "b", and a trailing separator adds a final empty part.
std::vector<std::string> Split(std::string_view s, char sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t at = s.find(sep, start);
    if (at == std::string_view::npos) {
      parts.emplace_back(s.substr(start));
      return parts;
    }
    parts.emplace_back(s.substr(start, at - start));
    start = at + 1;
  }
}

namespace {

// The stored pointers point into the table, so they stay valid only while the table lives
// unchanged. Order follows the table's iteration, and an empty nested table contributes nothing.
void FlattenInto(const Table& table, const std::string* prefix, char sep,
                 std::vector<std::pair<std::string, const Value*>>& out) {
  for (const auto& [key, value] : table) {
    std::string full = prefix ? *prefix + sep + key : key;
    if (value.is_table()) {
      FlattenInto(value.table(), &full, sep, out);
    } else {
      out.emplace_back(std::move(full), &value);
    }
  }
}

}  // namespace

// With sep '.', {a: {b: 1}} gives a single pair ("a.b", pointer to 1).
std::vector<std::pair<std::string, const Value*>> Flatten(const Table& table, char sep) {
  std::vector<std::pair<std::string, const Value*>> out;
  FlattenInto(table, nullptr, sep, out);
  return out;
}

// The form of 1 to 4 bytes is chosen by range: U+00E9 (233) gives 0xC0|3 = 0xC3, then 0x80|0x29 =
// 0xA9. Surrogates and values above U+10FFFF are not rejected here.
void AppendRune(char32_t r, std::string& out) {
  if (r < 0x80) {
    out += static_cast<char>(r);
  } else if (r < 0x800) {
    out += static_cast<char>(0xC0 | (r >> 6));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else if (r < 0x10000) {
    out += static_cast<char>(0xE0 | (r >> 12));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (r >> 18));
    out += static_cast<char>(0x80 | ((r >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  }
}

// Requires i < s.size() and moves i past one rune. A stray continuation byte, a 0xF8-style lead, a
// truncated or broken sequence, an overlong form, a surrogate or a value past U+10FFFF all yield
// U+FFFD and advance one byte only, so decoding resumes at the next byte. For "\xC0\x80" this
// gives r 0 < min 0x80, one replacement, then a second one for the lone 0x80.
char32_t NextRune(std::string_view s, std::size_t& i, std::string* out) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b0 = byte(i);
  std::size_t len = 0;
  char32_t r = 0;
  char32_t min = 0;
  if (b0 < 0x80) {
    if (out) *out += static_cast<char>(b0);
    ++i;
    return b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2, r = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, r = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, r = b0 & 0x07, min = 0x10000;
  }
  bool ok = len != 0 && i + len <= s.size();
  for (std::size_t k = 1; ok && k < len; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) ok = false;
    r = (r << 6) | (byte(i + k) & 0x3F);
  }
  if (ok && (r < min || r > 0x10FFFF || (r >= 0xD800 && r <= 0xDFFF))) ok = false;
  if (!ok) {
    if (out) *out += "\xEF\xBF\xBD";
    ++i;
    return 0xFFFD;
  }
  if (out) out->append(s.substr(i, len));
  i += len;
  return r;
}

// Reserving the input size covers the common case; each replaced byte grows the output to three
// bytes.
std::string ValidUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) NextRune(s, i, &out);
  return out;
}

}  // namespace platform::confstore::text
