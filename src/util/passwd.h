// Reading the system's account list, /etc/passwd, as text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace util {

// The login name of uid in an /etc/passwd text, if listed.
std::optional<std::string> UserNameFromPasswd(std::string_view passwd, unsigned long uid);

}  // namespace util
