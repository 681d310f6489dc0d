// Helpers for the store's tests: a scratch directory and whole-file access.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/testing.h"
#include "tools/sablefix/confstore/value.h"

namespace sablefix::confstore {

// Test failures show values as "kind(text form)".
inline void PrintTo(const Value& v, std::ostream* os) {
  *os << KindName(v.kind()) << (v.is_toml_local() ? "[local]" : "") << "(" << FormatValue(v)
      << ")";
}

}  // namespace sablefix::confstore

namespace sablefix::confstore::testing {

class TempDir : public platform::fixtures::TempDir {
 public:
  TempDir() : platform::fixtures::TempDir("confstore-") {
    if (path().empty()) ADD_FAILURE() << "no temporary directory";
  }
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
}

}  // namespace sablefix::confstore::testing
