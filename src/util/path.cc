/*
 * Works on paths purely as text, by splitting, scanning and joining.
 */
#include "util/path.h"

#include <vector>

namespace util {

std::string CleanPath(std::string_view path) {
  if (path.empty()) return ".";
  const bool rooted = path[0] == '/';
  std::vector<std::string_view> parts;
  size_t i = 0;
  while (i < path.size()) {
    size_t end = path.find('/', i);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(i, end - i);
    i = end + 1;
    // Empty parts from repeated or trailing slashes are dropped, and so are "." parts.
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // A ".." cancels the element before it unless that element is itself ".."; with nothing to
      // cancel, it is kept in a relative path and dropped in a rooted one, so "a/../.." gives ".."
      // and "/../../etc" gives "/etc".
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(part);
      }
      continue;
    }
    parts.push_back(part);
  }
  std::string out = rooted ? "/" : "";
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k) out += '/';
    out += parts[k];
  }
  // Only a relative path that cancels to nothing leaves out empty, since a rooted one keeps "/".
  if (out.empty()) return ".";
  return out;
}

std::string BaseName(std::string_view path) {
  size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string LastElement(std::string_view path, bool (*is_separator)(char)) {
  if (path.empty()) return ".";
  while (path.size() > 1 && is_separator(path.back())) path.remove_suffix(1);
  if (path.size() == 1 && is_separator(path[0])) return std::string(path);
  // Once trailing separators are removed, the scan runs back to the last separator; "a//" gives
  // "a".
  std::size_t start = path.size();
  while (start > 0 && !is_separator(path[start - 1])) --start;
  return std::string(path.substr(start));
}

std::string EscapePattern(std::string_view text) {
  std::string out;
  for (char c : text) {
    // Each pattern character gets a backslash before it, the backslash included.
    if (c == '*' || c == '?' || c == '[' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace util
