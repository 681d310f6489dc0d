// printf into a std::string, and joining texts.
#pragma once

#include <string>
#include <vector>

namespace platform {

std::string Sprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The items with sep between each two.
std::string Join(const std::vector<std::string>& items, const std::string& sep);

}  // namespace platform
