// UTF-8 <-> UTF-16 for the Windows boundary, where names and texts go
// through the "W" functions. Ill-formed input becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace util {

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

#ifdef _WIN32
// wchar_t is 16 bits wide on Windows.
inline std::wstring Widen(std::string_view text) {
  std::u16string s = Utf8ToUtf16(text);
  return std::wstring(s.begin(), s.end());
}
inline std::string Narrow(std::wstring_view text) {
  return Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}
#endif

}  // namespace util
