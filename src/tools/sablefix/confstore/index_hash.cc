// The process's secret for the keyed index hashes (index_hash.h); the hashes
// themselves are in value.cc, beside the table's index that uses them most.
#include "tools/sablefix/confstore/index_hash.h"

#include <optional>

#include "platform/random.h"

namespace sablefix::confstore::detail {
namespace {

std::optional<HashKey> fixed_for_testing;

HashKey Draw() {
  HashKey key;
  platform::UnpredictableBytes(&key, sizeof key);
  return key;
}

}  // namespace

std::uint64_t KeyedIndexHash(std::string_view key, std::uint32_t generation) {
  return KeyedIndexHash(key, generation, ProcessHashKey());
}

const HashKey& ProcessHashKey() {
  if (fixed_for_testing) [[unlikely]] return *fixed_for_testing;
  // Drawn by the first index to move past generation 0: a read of keys
  // nobody chose never asks for it.
  static const HashKey drawn = Draw();
  return drawn;
}

void FixProcessHashKeyForTesting(const std::optional<HashKey>& key) { fixed_for_testing = key; }

}  // namespace sablefix::confstore::detail
