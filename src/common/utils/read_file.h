// Reading a whole file at start-up.
#pragma once

#include <optional>
#include <string>

namespace utils {

// The file's whole content, byte for byte; none when it cannot be opened or
// read. Nothing is logged: callers may be reading secrets.
std::optional<std::string> ReadWholeFile(const std::string& path);

}  // namespace utils
