/*
 * Text helpers for running child processes: failure messages, PATH search candidates, Windows
 * command-line quoting and decoding of Windows output. DecodeWindowsOutput tries the encodings in
 * a fixed order through the helpers above it.
 */
#include "util/process_text.h"

#include "util/ascii.h"
#include "util/utf16.h"
#include "util/utf8.h"

namespace util {
namespace {

using ascii::Lower;

bool EndsWithNoCase(std::string_view s, std::string_view suffix) {
  if (suffix.size() > s.size()) return false;
  s = s.substr(s.size() - suffix.size());
  for (std::size_t i = 0; i < s.size(); ++i)
    if (Lower(s[i]) != Lower(suffix[i])) return false;
  return true;
}

bool ValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp;
    std::size_t n = utf8::Decode(s, i, &cp);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// Even length, and mostly ASCII characters in UTF-16LE: a NUL in most odd
// positions. Plain 8-bit output never has NULs there.
bool LooksLikeUtf16Le(std::string_view s) {
  if (s.size() < 2 || s.size() % 2 != 0) return false;
  std::size_t zeros = 0;
  for (std::size_t i = 1; i < s.size(); i += 2)
    if (s[i] == '\0') ++zeros;
  // At least half the odd positions must be NUL: 8 bytes have 4 odd positions and need 2 NULs, and
  // "I\0P\0\r\0\n\0" has 4.
  return zeros * 2 >= s.size() / 2;
}

std::string FromUtf16Le(std::string_view s) {
  std::u16string units;
  units.reserve(s.size() / 2);
  // Each pair of bytes makes one unit, low byte first; an odd last byte is left out of the loop
  // and added as U+FFFD after conversion.
  for (std::size_t i = 0; i + 1 < s.size(); i += 2)
    units += static_cast<char16_t>(static_cast<unsigned char>(s[i]) |
                                   (static_cast<unsigned char>(s[i + 1]) << 8));
  std::string out = Utf16ToUtf8(units);
  if (s.size() % 2 != 0) utf8::Append(out, utf8::kReplacement);
  return out;
}

}  // namespace

std::string ExitStatusText(std::int64_t status) { return "exit status " + std::to_string(status); }

std::string StartFailureText(std::string_view program, std::string_view reason) {
  return "exec: \"" + std::string(program) + "\": " + std::string(reason);
}

std::vector<std::string> ProgramCandidates(std::string_view name, std::string_view path_list,
                                           char list_sep, std::string_view path_sep,
                                           const std::vector<std::string>& extensions) {
  // No extensions means the name alone; otherwise the name stays as it is if it already ends in a
  // non-empty extension, and else it gets one candidate per non-empty extension, in order.
  bool has_ext = extensions.empty();
  for (const auto& ext : extensions)
    if (!ext.empty() && EndsWithNoCase(name, ext)) has_ext = true;
  std::vector<std::string> names;
  if (has_ext) {
    names.emplace_back(name);
  } else {
    for (const auto& ext : extensions)
      if (!ext.empty()) names.push_back(std::string(name) + ext);
  }
  // A name holding a separator is returned unsearched: "C:\w\netsh" gives only "C:\w\netsh.EXE".
  if (name.find_first_of(path_sep) != std::string_view::npos) return names;

  std::vector<std::string> out;
  while (true) {
    std::size_t end = path_list.find(list_sep);
    std::string_view dir = path_list.substr(0, end);
    // Windows lists may quote an element holding the separator.
    if (dir.size() >= 2 && dir.front() == '"' && dir.back() == '"') dir = dir.substr(1, dir.size() - 2);
    if (!dir.empty()) {
      std::string prefix(dir);
      // A separator is added only when the directory does not already end in one, so "/bin/" and
      // "nmcli" give "/bin/nmcli".
      if (path_sep.find(prefix.back()) == std::string_view::npos) prefix += path_sep[0];
      for (const auto& n : names) out.push_back(prefix + n);
    }
    if (end == std::string_view::npos) break;
    path_list.remove_prefix(end + 1);
  }
  return out;
}

std::string QuoteWindowsArg(std::string_view arg) {
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos) return std::string(arg);
  std::string out = "\"";
  std::size_t backslashes = 0;
  // Backslashes are held back until the next byte: before a quote they are doubled plus one to
  // escape it, otherwise written as they are, and at the end doubled so the closing quote stays a
  // quote.
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

std::string WindowsCommandLine(const std::vector<std::string>& argv) {
  std::string out;
  for (const auto& a : argv) {
    if (!out.empty()) out += ' ';
    out += QuoteWindowsArg(a);
  }
  return out;
}

std::string DecodeWindowsOutput(std::string_view bytes,
                                const std::function<std::string(std::string_view)>& oem_to_utf8) {
  // The byte order mark wins even at odd length, whose last byte becomes U+FFFD.
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') return FromUtf16Le(bytes.substr(2));
  // NUL bytes are well-formed UTF-8 by the standard, so UTF-16LE of ASCII would pass the UTF-8
  // check; the UTF-16 test must come first.
  if (LooksLikeUtf16Le(bytes)) return FromUtf16Le(bytes);
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  if (ValidUtf8(bytes)) return std::string(bytes);
  return oem_to_utf8(bytes);
}

}  // namespace util
