// Keys chosen to collide in a table's tail index, as a hostile file would
// hold them: for the tests and the benchmark's files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tools/sablefix/confstore/index_hash.h"

namespace sablefix::confstore {

// count distinct keys, "c" and decimal digits (which no reader changes and
// no path splits), whose index hashes under each of the generations have
// their low bits bits all zero: every index of up to 2^bits slots files
// them in one run. Found by trying key after key, about 2^bits tries for
// each generation a key must collide under. In a fixed shuffled order, so
// that most go to a table's tail.
inline std::vector<std::string> KeysCollidingUnder(const std::vector<std::uint32_t>& generations, unsigned bits,
                                                   std::size_t count) {
  const std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
  std::vector<std::string> keys;
  keys.reserve(count);
  std::string key = "c0";
  while (keys.size() < count) {
    bool collides = true;
    for (std::uint32_t g : generations) {
      if ((detail::IndexHash(key, g) & mask) != 0) {
        collides = false;
        break;
      }
    }
    if (collides) keys.push_back(key);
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

}  // namespace sablefix::confstore
