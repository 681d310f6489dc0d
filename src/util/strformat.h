// printf into a std::string, and joining texts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace util {

std::string Sprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The items with sep between each two.
std::string Join(const std::vector<std::string>& items, const std::string& sep);

// The text with its control characters (below 0x20, and 0x7f) written as
// \n, \r, \t or \xHH, so that a message quoting an outside value can
// neither drive the terminal nor start a line of its own.
std::string EscapeControl(std::string_view s);

}  // namespace util
