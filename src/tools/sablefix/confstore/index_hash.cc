#include "tools/sablefix/confstore/index_hash.h"

#include <bit>
#include <optional>

#include "platform/random.h"

namespace sablefix::confstore::detail {

std::uint64_t SipHash(std::string_view bytes, std::uint64_t k0, std::uint64_t k1, int word_rounds,
                      int final_rounds) {
  std::uint64_t v0 = k0 ^ 0x736f6d6570736575;
  std::uint64_t v1 = k1 ^ 0x646f72616e646f6d;
  std::uint64_t v2 = k0 ^ 0x6c7967656e657261;
  std::uint64_t v3 = k1 ^ 0x7465646279746573;
  auto rounds = [&](int n) {
    for (int r = 0; r < n; ++r) {
      v0 += v1;
      v1 = std::rotl(v1, 13);
      v1 ^= v0;
      v0 = std::rotl(v0, 32);
      v2 += v3;
      v3 = std::rotl(v3, 16);
      v3 ^= v2;
      v0 += v3;
      v3 = std::rotl(v3, 21);
      v3 ^= v0;
      v2 += v1;
      v1 = std::rotl(v1, 17);
      v1 ^= v2;
      v2 = std::rotl(v2, 32);
    }
  };
  auto absorb = [&](std::uint64_t m) {
    v3 ^= m;
    rounds(word_rounds);
    v0 ^= m;
  };
  // Little-endian words whatever the host's order; the last holds the
  // bytes left over and the length's low byte.
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  auto word = [p](std::size_t at, std::size_t len) {
    std::uint64_t m = 0;
    for (std::size_t i = 0; i < len; ++i) m |= std::uint64_t{p[at + i]} << (8 * i);
    return m;
  };
  std::size_t at = 0;
  for (; n - at >= 8; at += 8) absorb(word(at, 8));
  absorb(word(at, n - at) | std::uint64_t{n} << 56);
  v2 ^= 0xff;
  rounds(final_rounds);
  return v0 ^ v1 ^ v2 ^ v3;
}

namespace {

// One step of SplitMix64: spreads a generation number into key bits.
std::uint64_t SplitMix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
  z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
  return z ^ (z >> 31);
}

std::optional<HashKey> fixed_for_testing;

HashKey Draw() {
  HashKey key;
  platform::UnpredictableBytes(&key, sizeof key);
  return key;
}

}  // namespace

std::uint64_t KeyedIndexHash(std::string_view key, std::uint32_t generation, const HashKey& secret) {
  std::uint64_t state = generation;
  const std::uint64_t k0 = SplitMix(state) ^ secret.k0;
  const std::uint64_t k1 = SplitMix(state) ^ secret.k1;
  return SipHash(key, k0, k1, 1, 3);
}

std::uint64_t KeyedIndexHash(std::string_view key, std::uint32_t generation) {
  return KeyedIndexHash(key, generation, ProcessHashKey());
}

const HashKey& ProcessHashKey() {
  if (fixed_for_testing) [[unlikely]] return *fixed_for_testing;
  // Drawn by the first structure to move past generation 0: a read of keys
  // nobody chose never asks for it.
  static const HashKey drawn = Draw();
  return drawn;
}

void FixProcessHashKeyForTesting(const std::optional<HashKey>& key) { fixed_for_testing = key; }

}  // namespace sablefix::confstore::detail
