// The hashes of a table's tail index (value.h) and of a KeyMap (key_map.h),
// for them and for the tests and the benchmark to craft keys against, and
// the allowance of probes both spend before moving on to another hash.
//
// Generation 0 is the standard library's string hash, which anyone can aim
// at: keys chosen to collide under it cost an index a linear allowance of
// probes, then every key is filed again under generation 1. Generations
// from 1 on are SipHash-1-3 under keys derived from a secret drawn for the
// process, which a file cannot know, so its keys spread under them as keys
// nobody chose do: a few probes each, and another generation's allowance
// runs out only by a vanishing chance. So over an index's whole life any
// key set costs an expected few probes an operation, besides that one
// allowance; a file could do worse only by knowing the process's secret.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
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

// The secret the keys of generations after 0 are derived from.
struct HashKey {
  std::uint64_t k0 = 0;
  std::uint64_t k1 = 0;
};

// The secret of this process: drawn once, from platform::UnpredictableBytes,
// when first asked for, unless a test fixed it.
const HashKey& ProcessHashKey();
// Fixes the process's secret, so that a test knows what its keys collide
// under; nullopt gives back the drawn one. Not synchronised: for tests
// (and the benchmark's key crafter) while no other thread hashes.
void FixProcessHashKeyForTesting(const std::optional<HashKey>& key);

// SipHash-1-3 of key under the key of a generation after 0, derived from
// secret. Under the zero secret these keys are ones anyone can compute, as
// a file written against this source could: the tests and the benchmark
// craft keys against them. Out of line, as the one below.
[[gnu::cold]] std::uint64_t KeyedIndexHash(std::string_view key, std::uint32_t generation, const HashKey& secret);
// The same under the process's secret. Out of line: only keys chosen to
// collide get past generation 0.
[[gnu::cold]] std::uint64_t KeyedIndexHash(std::string_view key, std::uint32_t generation);

// The hash a table's tail index or a KeyMap of the given generation files a
// key under: the standard library's string hash, inline for the indexes'
// searches, then the process's keyed ones.
inline std::uint64_t IndexHash(std::string_view key, std::uint32_t generation) {
  if (generation == 0) [[likely]] return std::hash<std::string_view>{}(key);
  return KeyedIndexHash(key, generation);
}

}  // namespace sablefix::confstore::detail
