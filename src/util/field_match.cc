#include "util/field_match.h"

#include "util/utf8.h"

namespace util {

namespace {

// Simple case folding of a key's code point onto the ASCII field names: the
// letters fold to lower case, and the two non-ASCII code points whose fold
// class holds an ASCII letter (long s and the Kelvin sign) fold onto it.
// Anything else cannot match an ASCII name and folds to itself.
char32_t FoldToASCII(char32_t cp) {
  if (cp >= 'A' && cp <= 'Z') return cp + ('a' - 'A');
  if (cp == 0x017F) return 's';
  if (cp == 0x212A) return 'k';
  return cp;
}

bool FoldEquals(std::string_view key, std::string_view field) {
  std::size_t i = 0;
  for (const char f : field) {
    if (i >= key.size()) return false;
    char32_t cp;
    std::size_t len = utf8::Decode(key, i, &cp);
    if (len == 0) {
      cp = utf8::kReplacement;
      len = 1;
    }
    i += len;
    if (FoldToASCII(cp) != FoldToASCII(static_cast<unsigned char>(f))) return false;
  }
  return i == key.size();
}

}  // namespace

std::size_t MatchFieldName(std::span<const std::string_view> fields, std::string_view key) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i] == key) return i;
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (FoldEquals(key, fields[i])) return i;
  }
  return kNoFieldMatch;
}

}  // namespace util
