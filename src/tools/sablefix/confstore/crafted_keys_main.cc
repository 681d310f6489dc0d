// Prints keys chosen to collide, one a line, for the benchmark's hostile
// files (scripts/bench/genfiles.py): in a table's tail index, in one bucket
// of a standard unordered map of COUNT keys, or in one generation after
// another of an index that holds them all. Hashes after the first are those
// of the zero secret, which anyone can compute; a reading process draws
// its own.
//   confstore_crafted_keys COUNT BITS GENERATION...
//   confstore_crafted_keys COUNT std
//   confstore_crafted_keys COUNT chain WINDOW
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/sablefix/confstore/crafted_keys.h"

namespace {

bool Number(const char* text, unsigned long max, unsigned long* out) {
  char* end = nullptr;
  *out = std::strtoul(text, &end, 10);
  return *text >= '0' && *text <= '9' && *end == '\0' && *out <= max;
}

}  // namespace

int main(int argc, char** argv) {
  namespace confstore = sablefix::confstore;
  unsigned long count = 0, bits = 0, window = 0;
  std::vector<std::uint32_t> generations;
  const std::string mode = argc >= 3 ? argv[2] : "";
  const bool standard = argc == 3 && mode == "std";
  const bool chain = argc == 4 && mode == "chain";
  bool ok = argc >= 3 && Number(argv[1], 100000000, &count);
  if (chain) {
    ok = ok && Number(argv[3], 1ul << 30, &window) && window > 0;
  } else if (!standard) {
    ok = ok && argc >= 4 && Number(argv[2], 32, &bits);
    for (int i = 3; ok && i < argc; ++i) {
      unsigned long g = 0;
      ok = Number(argv[i], UINT32_MAX, &g);
      generations.push_back(static_cast<std::uint32_t>(g));
    }
  }
  if (!ok) {
    std::fprintf(stderr, "usage: %s COUNT BITS GENERATION...\n       %s COUNT std\n       %s COUNT chain WINDOW\n",
                 argv[0], argv[0], argv[0]);
    return 2;
  }
  confstore::detail::FixProcessHashKeyForTesting(confstore::detail::HashKey{});
  const std::vector<std::string> keys =
      standard ? confstore::KeysSharingAStandardBucket(count)
      : chain  ? confstore::KeysChainedUnder(confstore::detail::HashKey{}, window, count)
               : confstore::KeysCollidingUnder(generations, static_cast<unsigned>(bits), count);
  std::string out;
  for (const std::string& key : keys) {
    out += key;
    out += '\n';
  }
  return std::fwrite(out.data(), 1, out.size(), stdout) == out.size() && std::fflush(stdout) == 0 ? 0 : 1;
}
