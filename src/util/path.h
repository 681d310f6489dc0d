// Lexical path helpers: text only, no file-system access.
#pragma once

#include <string>
#include <string_view>

namespace util {

// Lexical clean: one "/" between elements, no "." elements, ".." resolved
// against the element before it (and dropped at the root); "" gives ".".
std::string CleanPath(std::string_view path);

// The text after the last "/" (the whole path when there is none): the base
// name of a slash-separated path as written, such as a source file's.
std::string BaseName(std::string_view path);

// The last element of a file-system path whose separators are those
// is_separator accepts: trailing separators do not count, the empty path
// gives ".", and a path of separators only gives one separator.
std::string LastElement(std::string_view path, bool (*is_separator)(char));

// `text` with the shell-pattern characters "*", "?", "[" and "\" escaped, so
// it matches only itself.
std::string EscapePattern(std::string_view text);

}  // namespace util
