// Prints keys chosen to collide, one a line, for the benchmark's hostile
// files (scripts/bench/genfiles.py): in a table's tail index, or in one
// bucket of a standard unordered map of COUNT keys.
//   confstore_crafted_keys COUNT BITS GENERATION...
//   confstore_crafted_keys COUNT std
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
  unsigned long count = 0, bits = 0;
  std::vector<std::uint32_t> generations;
  const bool standard = argc == 3 && std::string(argv[2]) == "std";
  bool ok = argc >= 3 && Number(argv[1], 100000000, &count) && (standard || (argc >= 4 && Number(argv[2], 32, &bits)));
  for (int i = 3; ok && i < argc; ++i) {
    unsigned long g = 0;
    ok = Number(argv[i], UINT32_MAX, &g);
    generations.push_back(static_cast<std::uint32_t>(g));
  }
  if (!ok) {
    std::fprintf(stderr, "usage: %s COUNT BITS GENERATION...\n       %s COUNT std\n", argv[0], argv[0]);
    return 2;
  }
  const std::vector<std::string> keys =
      standard ? sablefix::confstore::KeysSharingAStandardBucket(count)
               : sablefix::confstore::KeysCollidingUnder(generations, static_cast<unsigned>(bits), count);
  std::string out;
  for (const std::string& key : keys) {
    out += key;
    out += '\n';
  }
  return std::fwrite(out.data(), 1, out.size(), stdout) == out.size() && std::fflush(stdout) == 0 ? 0 : 1;
}
