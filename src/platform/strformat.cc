/*
 * printf-style formatting into a string sized by a measuring pass, and joining texts with a
 * separator.
 */
#include "platform/strformat.h"

#include <cstdarg>
#include <cstdio>

namespace platform {

std::string Sprintf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  va_list copy;
  // One vsnprintf uses up a va_list, so the measuring pass gets its own copy.
  va_copy(copy, ap);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  // A negative count is vsnprintf's failure and gives an empty string.
  std::string s(n > 0 ? static_cast<size_t>(n) : 0, '\0');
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

}  // namespace platform
