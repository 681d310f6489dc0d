#include "tools/sablefix/confstore/key_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tools/sablefix/confstore/crafted_keys.h"
#include "tools/sablefix/confstore/test_support.h"

namespace sablefix::confstore {
namespace {

double NLogN(std::size_t n) { return static_cast<double>(n) * std::log2(static_cast<double>(n)); }

// Random insertions, lookups and erasures, held against std::map: erased
// keys keep their slots until the slots are made anew, keys come back after
// being erased, and colliding keys move the map on to other hashes in the
// middle of it all; no key may be lost, duplicated or found with another's
// value.
TEST(KeyMapTest, AgreesWithAnOrderedMapUnderRandomOperations) {
  struct Case {
    const char* name;
    std::vector<std::string> pool;
  };
  std::vector<std::string> ordinary;
  for (int i = 0; i < 400; ++i) ordinary.push_back("key" + std::to_string(i * 7919 % 1000));
  const Case cases[] = {
      {"ordinary keys", ordinary},
      {"keys colliding under the first hash", KeysCollidingUnder({0}, 8, 400)},
      {"keys colliding under the first two", KeysCollidingUnder({0, 1}, 6, 200)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyMap<int> map;
    std::map<std::string, int> model;
    std::mt19937 rng(11);
    for (int step = 0; step < 20000; ++step) {
      const std::string& key = c.pool[rng() % c.pool.size()];
      const int value = step;
      switch (rng() % 4) {
        case 0: {
          const auto [at, added] = map.try_emplace(key, value);
          const auto [it, model_added] = model.try_emplace(key, value);
          ASSERT_EQ(added, model_added) << key;
          ASSERT_EQ(*at, it->second) << key;
          break;
        }
        case 1:
          map.insert_or_assign(key, value);
          model.insert_or_assign(key, value);
          break;
        case 2:
          // Erasures less often than insertions, so that the set fills.
          if (rng() % 2) {
            ASSERT_EQ(map.erase(key), model.erase(key) == 1) << key;
          }
          break;
        default: {
          const int* found = map.find(key);
          const auto it = model.find(key);
          ASSERT_EQ(found != nullptr, it != model.end()) << key;
          if (found) {
            ASSERT_EQ(*found, it->second) << key;
          }
        }
      }
      ASSERT_EQ(map.size(), model.size());
    }
    for (const std::string& key : c.pool) {
      const int* found = map.find(key);
      ASSERT_EQ(found != nullptr, model.count(key) == 1) << key;
      if (found) {
        EXPECT_EQ(*found, model.at(key)) << key;
      }
    }
  }
}

// Keys chosen to collide, each added, looked up among the others, erased
// and added again: the steps stay within a few times n log2 n, where one
// run of colliding keys costs about n^2 / 2.
TEST(KeyMapTest, CollidingKeysCostAboutNLogN) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {"3,000 colliding under the first hash", KeysCollidingUnder({0}, 8, 3000)},
      {"600 colliding under the first two", KeysCollidingUnder({0, 1}, 8, 600)},
      {"3,000 sharing a bucket of a standard map", KeysSharingAStandardBucket(3000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t n = c.keys.size();
    KeyMap<std::size_t> map;
    for (std::size_t i = 0; i < n; ++i) {
      ASSERT_TRUE(map.try_emplace(c.keys[i], i).second);
      ASSERT_NE(map.find(c.keys[i / 2]), nullptr);
    }
    for (std::size_t i = 0; i < n; i += 2) ASSERT_TRUE(map.erase(c.keys[i]));
    for (std::size_t i = 0; i < n; i += 2) ASSERT_EQ(map.find(c.keys[i]), nullptr);
    for (std::size_t i = 0; i < n; i += 2) ASSERT_TRUE(map.try_emplace(c.keys[i], i).second);
    EXPECT_LE(static_cast<double>(map.steps()), 5.0 * NLogN(n));
    ASSERT_EQ(map.size(), n);
    for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(*map.find(c.keys[i]), i);
  }
}

// Lookups alone can run the allowance out: the keys are filed again, and a
// value held stays where it is. After that a lookup costs a probe or two,
// not a walk along the 40 colliding keys. The secret is fixed, so that where
// the keys land after the move is the same in every run; many absent keys
// are looked up, so that no one spot of that filing decides the bound.
TEST(KeyMapTest, LookupsThatMoveTheMapOnLeaveValuesInPlace) {
  constexpr std::size_t kKeys = 40, kLookups = 2000;
  const std::vector<std::string> keys = KeysCollidingUnder({0}, 8, kKeys + kLookups);
  FixedHashKey fix(kTestHashKey);
  KeyMap<int> map;
  for (std::size_t i = 0; i < kKeys; ++i) map.insert_or_assign(keys[i], static_cast<int>(i));
  const int* held = map.find(keys[0]);
  const std::size_t before = map.steps();
  for (std::size_t i = kKeys; i < keys.size(); ++i) EXPECT_EQ(map.find(keys[i]), nullptr);
  EXPECT_LE(map.steps() - before, 10u * kLookups);
  EXPECT_EQ(map.find(keys[0]), held);
  for (std::size_t i = 0; i < kKeys; ++i) EXPECT_EQ(*map.find(keys[i]), static_cast<int>(i)) << keys[i];
}

}  // namespace
}  // namespace sablefix::confstore
