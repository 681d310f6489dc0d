// Shell wildcard matching of a whole name, without the C library.
#pragma once

#include <string_view>

namespace util {

// Whether name matches pattern: '*', '?', bracket expressions ('!' or '^'
// negates; ranges) and backslash escapes; '/' and a leading '.' are not
// special. An unclosed '[' stands for itself, so no pattern is refused.
bool MatchGlob(std::string_view pattern, std::string_view name);

}  // namespace util
