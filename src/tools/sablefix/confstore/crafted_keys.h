// Keys chosen to collide in a hash index, as a hostile file would hold
// them: for the tests and the benchmark's files.
#pragma once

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
