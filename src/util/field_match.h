// Matching a decoded JSON key to a record's field names the way the record
// readers do: an exact match first, else a match without regard to case.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace util {

inline constexpr std::size_t kNoFieldMatch = static_cast<std::size_t>(-1);

// The index in fields of the name that key names, else kNoFieldMatch. fields
// are ASCII; key is UTF-8, folded under Unicode simple case folding (so the
// long s and the Kelvin sign match s and k).
std::size_t MatchFieldName(std::span<const std::string_view> fields, std::string_view key);

}  // namespace util
