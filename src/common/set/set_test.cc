/*
 * Checks the start-up draw under a FixedClock installed as the platform Env, so the test chooses
 * each seed. The items must be whole, in range, spread apart and repeatable. randomFloat must stay
 * in its half-open range. A draw with no free candidate must fail without adding to the registry.
 */
#include "common/set/set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/env.h"

namespace {

// A clock standing still at a chosen instant: the generator's seed.
class FixedClock : public platform::EnvWrapper {
 public:
  explicit FixedClock(std::int64_t ns) : EnvWrapper(platform::Env::Default()), now_(std::chrono::nanoseconds(ns)) {}
  std::chrono::system_clock::time_point Now() override {
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(now_));
  }

 private:
  std::chrono::nanoseconds now_;
};

std::vector<double> Items() { return {set::Item_1, set::Item_2, set::Item_3, set::Item_4, set::Item_5}; }

TEST(Set, StartUpDrawsFiveWholeSpreadItemsOverManySeeds) {
  for (std::int64_t seed = 0; seed < 2000; ++seed) {
    // Seeds spaced by 7919 from 1 spread the clock readings. The clock is uninstalled right after
    // Init because it is a local of this loop iteration.
    FixedClock clock(seed * 7919 + 1);
    platform::SetEnv(&clock);
    ASSERT_TRUE(set::Init());
    platform::SetEnv(nullptr);
    const auto items = Items();
    for (std::size_t i = 0; i < items.size(); ++i) {
      ASSERT_EQ(items[i], std::trunc(items[i])) << "seed " << seed;
      // The bounds 20 and 110 follow from the draw adding lo 10 to a value in [10, 100).
      ASSERT_GE(items[i], 20) << "seed " << seed;
      ASSERT_LE(items[i], 110) << "seed " << seed;
      for (std::size_t j = 0; j < i; ++j) ASSERT_GE(std::abs(items[i] - items[j]), 2) << "seed " << seed;
    }
    // The registry holds exactly the five, afresh at every start-up.
    ASSERT_EQ(set::uniqueItems.generated.size(), 5u);
  }
}

TEST(Set, SameSeedSameItems) {
  FixedClock clock(123456789);
  platform::SetEnv(&clock);
  ASSERT_TRUE(set::Init());
  const auto first = Items();
  // The second Init finds the same items only because it clears the registry first; otherwise the
  // first five would be refused as taken.
  ASSERT_TRUE(set::Init());
  platform::SetEnv(nullptr);
  EXPECT_EQ(Items(), first);
}

TEST(Set, RandomFloatStaysInHalfOpenRange) {
  set::rng.seed(42);
  for (int i = 0; i < 10000; ++i) {
    const double v = set::randomFloat(10, 100);
    ASSERT_GE(v, 10);
    ASSERT_LT(v, 100);
  }
}

TEST(Set, DrawFailsWhenNoCandidateIsFree) {
  set::rng.seed(7);
  set::uniqueItems.generated.clear();
  // Candidates 0 and 1 only: after the first item both are taken or adjacent.
  ASSERT_TRUE(set::uniqueRandomItem(0, 1).has_value());
  EXPECT_FALSE(set::uniqueRandomItem(0, 1).has_value());
  // The failed draw stores nothing.
  EXPECT_EQ(set::uniqueItems.generated.size(), 1u);
  EXPECT_EQ(set::kUniqueRandomFailure, "Could not generate a unique random number !");
}

}  // namespace
