// Keys chosen to collide in a hash index, as a hostile file would hold
// them: for the tests and the benchmark's files.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "tools/sablefix/confstore/index_hash.h"

namespace sablefix::confstore {

namespace detail {

// count distinct keys, "c" and decimal digits (which no reader changes and
// no path splits), for which collides holds: tried in turn, then put in a
// fixed shuffled order, so that most go to a table's tail.
template <typename Collides>
std::vector<std::string> CraftKeys(std::size_t count, Collides collides) {
  std::vector<std::string> keys;
  keys.reserve(count);
  std::string key = "c0";
  while (keys.size() < count) {
    if (collides(key)) keys.push_back(key);
    // The next number, in place.
    std::size_t i = key.size();
    while (--i > 0 && key[i] == '9') key[i] = '0';
    if (i == 0) {
      key.insert(1, 1, '1');
    } else {
      ++key[i];
    }
  }
  // Fisher-Yates by the generator's own numbers, which the standard fixes,
  // so that every build writes the same order.
  std::mt19937 rng(7);
  for (std::size_t i = keys.size(); i > 1; --i) std::swap(keys[i - 1], keys[rng() % i]);
  return keys;
}

}  // namespace detail

// Keys whose index hashes under each of the generations have their low
// bits bits all zero: every index of up to 2^bits slots (a table's tail
// index, a KeyMap) files them in one run. About 2^bits tries for each
// generation a key must collide under.
inline std::vector<std::string> KeysCollidingUnder(const std::vector<std::uint32_t>& generations, unsigned bits,
                                                   std::size_t count) {
  const std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
  return detail::CraftKeys(count, [&](const std::string& key) {
    for (std::uint32_t g : generations) {
      if ((detail::IndexHash(key, g) & mask) != 0) return false;
    }
    return true;
  });
}

// The slots of a KeyMap, or of a table's tail index, once it holds count
// keys: a power of two, grown to twice its size on reaching three quarters.
inline std::size_t IndexSlotsHolding(std::size_t count) {
  std::size_t slots = 16;
  while (4 * count > 3 * slots) slots *= 2;
  return slots;
}

// count keys that make an index holding them all, of IndexSlotsHolding(count)
// slots, file them again under one generation after another, as a file
// written against this source can: groups whose hashes under generation 1,
// 2, ... (keyed by secret) each fall in a window of window slots, big
// enough to run a generation's allowance out, and last a group colliding
// so under the standard hash, which starts the chain once the index has
// reached its full size. A group's keys are found in about slots / window
// tries each.
inline std::vector<std::string> KeysChainedUnder(const detail::HashKey& secret, std::size_t window, std::size_t count) {
  const std::size_t slots = IndexSlotsHolding(count);
  const std::size_t mask = slots - 1;
  // Enough probes past the free ones to spend twice the slots, with the
  // keys packed from anywhere in the window.
  const auto group = static_cast<std::size_t>(2 * std::sqrt(static_cast<double>(slots))) + window + detail::kFreeProbes;
  const std::size_t chained = count > group ? count / group - 1 : 0;
  std::vector<std::string> keys;
  keys.reserve(count);
  // Generation g tries the numbers g, g + chained + 1, ..., so that no two
  // groups try the same key.
  auto craft = [&](std::uint32_t generation, std::size_t n) {
    std::vector<std::string> found;
    for (std::uint64_t i = generation; found.size() < n; i += chained + 1) {
      std::string key = "c" + std::to_string(i);
      const std::uint64_t hash =
          generation == 0 ? detail::IndexHash(key, 0) : detail::KeyedIndexHash(key, generation, secret);
      if ((hash & mask) < window) found.push_back(std::move(key));
    }
    return found;
  };
  for (std::uint32_t g = 1; g <= chained; ++g) {
    for (std::string& key : craft(g, group)) keys.push_back(std::move(key));
  }
  // In a fixed shuffled order, so that most go to a table's tail.
  std::mt19937 rng(7);
  for (std::size_t i = keys.size(); i > 1; --i) std::swap(keys[i - 1], keys[rng() % i]);
  for (std::string& key : craft(0, count - keys.size())) keys.push_back(std::move(key));
  return keys;
}

// The bucket count of a standard unordered map or set holding count keys.
inline std::size_t StandardBuckets(std::size_t count) {
  std::unordered_set<std::size_t> full;
  for (std::size_t i = 0; i < count; ++i) full.insert(i);
  return full.bucket_count();
}

// Keys whose standard string hashes agree modulo the bucket count of a
// standard unordered map or set of count keys, which chains them all in one
// bucket. About that many tries a key.
inline std::vector<std::string> KeysSharingAStandardBucket(std::size_t count) {
  const std::size_t buckets = StandardBuckets(count);
  return detail::CraftKeys(count, [&](const std::string& key) { return std::hash<std::string>{}(key) % buckets == 0; });
}

}  // namespace sablefix::confstore
