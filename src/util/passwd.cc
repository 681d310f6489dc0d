/*
 * Scans /etc/passwd text line by line and returns the first field of the first entry whose third
 * field parses, in full, as the wanted uid.
 */
#include "util/passwd.h"

#include <charconv>

namespace util {

std::optional<std::string> UserNameFromPasswd(std::string_view passwd, unsigned long uid) {
  while (!passwd.empty()) {
    std::size_t eol = passwd.find('\n');
    std::string_view line = passwd.substr(0, eol);
    passwd = eol == std::string_view::npos ? std::string_view() : passwd.substr(eol + 1);
    // name:password:uid:...
    std::size_t c1 = line.find(':');
    // Lines with no colon, with an empty name or starting with '#' are skipped.
    if (c1 == std::string_view::npos || c1 == 0 || line[0] == '#') continue;
    std::size_t c2 = line.find(':', c1 + 1);
    if (c2 == std::string_view::npos) continue;
    std::size_t c3 = line.find(':', c2 + 1);
    // With no third colon, the uid runs to the end of the line, as in "svc:x:1000".
    std::string_view uid_text =
        line.substr(c2 + 1, c3 == std::string_view::npos ? c3 : c3 - c2 - 1);
    unsigned long v = 0;
    auto [end, ec] = std::from_chars(uid_text.data(), uid_text.data() + uid_text.size(), v);
    // from_chars must consume the whole field, so an empty field or trailing text is no match.
    if (ec != std::errc() || end != uid_text.data() + uid_text.size() || uid_text.empty()) continue;
    if (v == uid) return std::string(line.substr(0, c1));
  }
  return std::nullopt;
}

}  // namespace util
