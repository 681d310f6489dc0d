// The hashes of a table's tail index (value.h) and of a KeyMap (key_map.h),
// for them and for the tests and the benchmark to craft keys against, and
// the allowance of probes both spend before moving on to another hash.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace sablefix::confstore::detail {

// SipHash of bytes under the key (k0, k1), with the given rounds per
// 8-byte word and at the end: SipHash-2-4 is (2, 4), SipHash-1-3 (1, 3).
std::uint64_t SipHash(std::string_view bytes, std::uint64_t k0, std::uint64_t k1, int word_rounds,
                      int final_rounds);

// The probes a search of an index makes free of its allowance: far more
// than keys nobody chose need at three quarters full, and about what a
// search by halves of a large table would cost.
inline constexpr std::uint32_t kFreeProbes = 32;

// Takes a search's probes beyond the free ones from an index's allowance;
// false, the allowance spent, when it has run out: the index is then to
// file its keys again under the next generation.
template <typename Count>
inline bool SpendProbes(Count& allowance, Count probes) {
  if (probes <= kFreeProbes) [[likely]] return true;
  const Count excess = probes - kFreeProbes;
  if (excess >= allowance) {
    allowance = 0;
    return false;
  }
  allowance -= excess;
  return true;
}

// SipHash-1-3 of key under the key of a generation after 0. Out of line:
// only keys chosen to collide get past generation 0.
[[gnu::cold]] std::uint64_t KeyedIndexHash(std::string_view key, std::uint32_t generation);

// The hash a table's tail index or a KeyMap of the given generation files a
// key under. Generation 0 is the standard library's string hash, inline for
// the indexes' searches; each later one is SipHash-1-3 under a key of its
// own, so keys chosen to collide under one generation are spread by the
// next.
inline std::uint64_t IndexHash(std::string_view key, std::uint32_t generation) {
  if (generation == 0) [[likely]] return std::hash<std::string_view>{}(key);
  return KeyedIndexHash(key, generation);
}

}  // namespace sablefix::confstore::detail
