/*
 * Checks MatchGlob against the shared case table every wildcard matcher must agree with.
 */
#include "util/glob.h"

#include <gtest/gtest.h>

#include "util/glob_cases_test.h"

namespace util {
namespace {

TEST(MatchGlob, Wildcards) {
  for (const auto& c : testing::kGlobCases) {
    EXPECT_EQ(MatchGlob(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
  }
}

}  // namespace
}  // namespace util
