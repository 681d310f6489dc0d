// Helpers shared by the catalogue's test files.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace errcode::testing_util {

// Runs `f` and returns what it wrote to standard error, where the logger's
// records go while no options have been parsed.
inline std::string StderrOf(const std::function<void()>& f) {
  testing::internal::CaptureStderr();
  f();
  return testing::internal::GetCapturedStderr();
}

inline int CountOf(const std::string& haystack, const std::string& needle) {
  int n = 0;
  for (auto pos = haystack.find(needle); pos != std::string::npos; pos = haystack.find(needle, pos + 1)) ++n;
  return n;
}

inline const std::string kUnknownLocale = "Unknown locale ";

}  // namespace errcode::testing_util
