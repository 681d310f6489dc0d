// Helpers for the store's tests: a scratch directory, whole-file access and
// an environment of the test's own.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/env.h"
#include "platform/testing.h"
#include "tools/sablefix/confstore/index_hash.h"
#include "tools/sablefix/confstore/value.h"

namespace sablefix::confstore {

// Fixes the process's secret for the hashes after the standard one, for a
// scope's life: what a test's keys land on under them is then the same in
// every run.
class FixedHashKey {
 public:
  explicit FixedHashKey(detail::HashKey key) { detail::FixProcessHashKeyForTesting(key); }
  ~FixedHashKey() { detail::FixProcessHashKeyForTesting(std::nullopt); }
  FixedHashKey(const FixedHashKey&) = delete;
  FixedHashKey& operator=(const FixedHashKey&) = delete;
};

// A secret for tests that need one fixed; any would do.
inline constexpr detail::HashKey kTestHashKey{0x243f6a8885a308d3, 0x13198a2e03707344};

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

// While it lives, the environment holds the variables Set gives it and no
// others.
class FakeEnvironment final : public platform::EnvWrapper {
 public:
  FakeEnvironment() : EnvWrapper(platform::Env::Default()) { platform::SetEnv(this); }
  ~FakeEnvironment() override { platform::SetEnv(nullptr); }
  FakeEnvironment(const FakeEnvironment&) = delete;
  FakeEnvironment& operator=(const FakeEnvironment&) = delete;

  void Set(const std::string& name, const std::string& value) { vars_[name] = value; }

  std::optional<std::string> Getenv(const std::string& name) override {
    auto it = vars_.find(name);
    if (it == vars_.end()) return std::nullopt;
    return it->second;
  }

 private:
  std::map<std::string, std::string> vars_;
};

}  // namespace sablefix::confstore::testing
