// Exact tree equality for holding two readers against each other: same kinds,
// same flags, same texts, floats bit for bit (so -0.0 is not 0.0).
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "tools/sablefix/confstore/value.h"

namespace sablefix::confstore::testing {

// Declared ahead of its definition because the Table overload below calls it, and it in turn calls
// that overload for nested tables.
inline bool Identical(const Value& a, const Value& b);

inline bool Identical(const Table& a, const Table& b) {
  // Equal sizes keep ib inside b: entries are paired in iteration order, so the same entries met
  // in another order count as different.
  if (a.size() != b.size()) return false;
  auto ib = b.begin();
  for (const auto& entry : a) {
    if (entry.first != ib->first || !Identical(entry.second, ib->second)) return false;
    ++ib;
  }
  return true;
}

inline bool Identical(const Value& a, const Value& b) {
  // Flags are checked before contents, so two values of one kind differ when only one reader set a
  // flag on its value.
  if (a.kind() != b.kind() || a.is_big_integer() != b.is_big_integer() ||
      a.is_toml_local() != b.is_toml_local() || a.is_integer_float() != b.is_integer_float()) {
    return false;
  }
  switch (a.kind()) {
    case Value::Kind::kText: {
      std::string_view ta = a.text();
      std::string_view tb = b.text();
      return ta == tb;
    }
    case Value::Kind::kFloat: {
      double fa = a.floating();
      double fb = b.floating();
      // Comparing the bytes also makes two NaNs with the same bits equal, which == would not.
      return std::memcmp(&fa, &fb, sizeof fa) == 0;
    }
    case Value::Kind::kList: {
      if (a.list().size() != b.list().size()) return false;
      for (std::size_t i = 0; i < a.list().size(); ++i) {
        if (!Identical(a.list()[i], b.list()[i])) return false;
      }
      return true;
    }
    case Value::Kind::kTable:
      return Identical(a.table(), b.table());
    // Every other kind falls back to Value's own equality.
    default:
      return a == b;
  }
}

}  // namespace sablefix::confstore::testing
