// The hashes of a table's tail index (value.h), for the tests and the
// benchmark to craft keys against.
#pragma once

#include <cstdint>
#include <string_view>

namespace sablefix::confstore::detail {

// SipHash of bytes under the key (k0, k1), with the given rounds per
// 8-byte word and at the end: SipHash-2-4 is (2, 4), SipHash-1-3 (1, 3).
std::uint64_t SipHash(std::string_view bytes, std::uint64_t k0, std::uint64_t k1, int word_rounds,
                      int final_rounds);

// The hash a table's tail index of the given generation files a key under.
// Generation 0 is the standard library's string hash; each later one is
// SipHash-1-3 under a key of its own, so keys chosen to collide under one
// generation are spread by the next.
std::uint64_t IndexHash(std::string_view key, std::uint32_t generation);

}  // namespace sablefix::confstore::detail
