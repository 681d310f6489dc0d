// Helpers for the store's tests: how values print, and the scratch-directory
// helpers of the file tests.
#pragma once

#include <ostream>

#include "platform/confstore/test_support.h"
#include "tools/sablefix/confstore/value.h"

namespace sablefix::confstore {

// Test failures show values as "kind(text form)".
inline void PrintTo(const Value& v, std::ostream* os) {
  *os << KindName(v.kind()) << (v.is_toml_local() ? "[local]" : "") << "(" << FormatValue(v)
      << ")";
}

}  // namespace sablefix::confstore

namespace sablefix::confstore::testing {

using platform::confstore::testing::ReadFile;
using platform::confstore::testing::TempDir;
using platform::confstore::testing::WriteFile;

}  // namespace sablefix::confstore::testing
