// Matching a decoded JSON key to a record's field names the way the record
// readers do: an exact match first, else a match without regard to case;
// and the readers' walk over an object's members by that match.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "util/json_reader.h"

namespace util {

inline constexpr std::size_t kNoFieldMatch = static_cast<std::size_t>(-1);

// The index in fields of the name that key names, else kNoFieldMatch. fields
// are ASCII; key is UTF-8, folded under Unicode simple case folding (so the
// long s and the Kelvin sign match s and k).
std::size_t MatchFieldName(std::span<const std::string_view> fields, std::string_view key);

// The members of the object at the reader's position (Peek() said kObject),
// in the order they come, so a key given twice counts twice: onField(i)
// decodes the value of a member whose key names fields[i] and returns false
// on a syntax error; the value of any other member is skipped. False on a
// syntax error.
template <class F>
bool Members(json::Reader& in, std::span<const std::string_view> fields, F&& onField) {
  bool more;
  if (!in.OpenObject(&more)) return false;
  std::string key;
  while (more) {
    if (!in.Key(&key)) return false;
    const std::size_t field = MatchFieldName(fields, key);
    if (!(field == kNoFieldMatch ? in.Skip() : onField(field))) return false;
    if (!in.NextMember(&more)) return false;
  }
  return true;
}

}  // namespace util
