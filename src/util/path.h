// Lexical path helpers: text only, no file-system access.
#pragma once

#include <string>
#include <string_view>

namespace util {

// Lexical clean: one "/" between elements, no "." elements, ".." resolved
// against the element before it (and dropped at the root); "" gives ".".
std::string CleanPath(std::string_view path);

// The text after the last "/" (the whole path when there is none).
std::string BaseName(std::string_view path);

// `text` with the shell-pattern characters "*", "?", "[" and "\" escaped, so
// it matches only itself.
std::string EscapePattern(std::string_view text);

}  // namespace util
