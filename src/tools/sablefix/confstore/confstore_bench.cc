// Read+get and read+set+write over a generated file of about 1 MiB in each
// readable format.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/file.h"
#include "tools/sablefix/confstore/store.h"

namespace sablefix::confstore {
namespace {

// The size every generated file reaches at least, and the byte count credited to each iteration.
constexpr std::size_t kTargetBytes = 1 << 20;

// Sections of mixed values; INI and dotenv get the same keys as texts.
Table Generate(std::size_t sections) {
  Table root;
  for (std::size_t i = 0; i < sections; ++i) {
    Table s;
    s["name"] = Value("section number " + std::to_string(i));
    s["count"] = Value(static_cast<std::int64_t>(i * 7));
    s["ratio"] = Value(static_cast<double>(i) / 3.0);
    s["enabled"] = Value(i % 2 == 0);
    // The third octet cycles through 0..255, so section 300 gets 10.0.44.5.
    s["address"] = Value("10.0." + std::to_string(i % 256) + ".5");
    s["comment"] = Value("a value with blanks, \"quotes\" and a # sign");
    root["section" + std::to_string(i)] = Value(std::move(s));
  }
  return root;
}

struct Fixture {
  std::string type;
  std::string path;
  std::string out_path;
  std::string probe_key;
};

// A scratch directory removed when the program ends.
struct ScratchDir {
  // mkdtemp replaces the trailing XXXXXX in place, which is why tmpl is handed over as writable
  // data; a failure aborts the benchmark program.
  ScratchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "confstore-bench-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    path = tmpl;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string path;
};

Fixture Prepare(const std::string& type) {
  // Made on the first Prepare and shared by every benchmark; its destructor runs at program exit.
  static ScratchDir scratch;
  const std::string& dir = scratch.path;
  // Grow the section count until the encoded file reaches the target size.
  std::size_t sections = 1000;
  std::string data;
  while (true) {
    if (EncodeConfig(type, Generate(sections), data)) std::abort();
    if (data.size() >= kTargetBytes) break;
    // Scales the count by how far the last encoding fell short, plus one: 1000 sections at 200,000
    // bytes give 1000 * 1048576 / 200000 + 1 = 5243, and the loop then encodes again to check.
    sections = sections * kTargetBytes / data.size() + 1;
  }
  // Both files take the type as their extension. The dotenv probe names the flat upper-case key
  // and the other formats a dotted path into section500, which exists because there are at least
  // 1000 sections.
  Fixture f{type, dir + "/input." + type, dir + "/output." + type,
            type == "env" ? "SECTION500_ADDRESS" : "section500.address"};
  if (platform::WriteFileAtomic(f.path, data)) std::abort();
  return f;
}

void BM_ReadGet(benchmark::State& state, const std::string& type) {
  Fixture f = Prepare(type);
  // Everything above runs outside the timed loop; each iteration builds a fresh Store, so reading
  // the whole file is part of the measured cost.
  for (auto _ : state) {
    Store s;
    s.SetConfigType(f.type);
    s.SetConfigFile(f.path);
    if (s.ReadInConfig()) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(s.Get(f.probe_key));
  }
  // Bytes are credited at the target size, which is a lower bound on the actual file size.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kTargetBytes);
}

void BM_ReadSetWrite(benchmark::State& state, const std::string& type) {
  Fixture f = Prepare(type);
  for (auto _ : state) {
    Store s;
    s.SetConfigType(f.type);
    s.SetConfigFile(f.path);
    if (s.ReadInConfig()) state.SkipWithError("read failed");
    if (s.Set(f.probe_key, Value("192.168.1.10"))) state.SkipWithError("set failed");
    // Each iteration rewrites the same output file.
    if (s.WriteConfigAs(f.out_path)) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kTargetBytes);
}

// Building one table of 80,000 keys given ascending, shuffled or
// descending, through each way of inserting, then iterating it once (which
// sorts in what came out of order). The three orders should cost about the
// same.
enum class KeyOrder { kAscending, kShuffled, kDescending };
enum class Insert { kTryEmplace, kInsertOrAssign, kSubscript };

void BM_TableBuild(benchmark::State& state, KeyOrder order, Insert insert) {
  constexpr int kKeys = 80000;
  std::vector<std::string> keys;
  keys.reserve(kKeys);
  char buf[16];
  for (int i = 0; i < kKeys; ++i) {
    // Six zero-padded digits keep text order equal to numeric order, so k000009 sorts before
    // k000010.
    std::snprintf(buf, sizeof buf, "k%06d", i);
    keys.emplace_back(buf);
  }
  if (order == KeyOrder::kDescending) std::reverse(keys.begin(), keys.end());
  // A fixed seed gives every run the same shuffled order.
  if (order == KeyOrder::kShuffled) std::shuffle(keys.begin(), keys.end(), std::mt19937(7));
  for (auto _ : state) {
    Table t;
    for (const std::string& key : keys) {
      switch (insert) {
        case Insert::kTryEmplace: t.try_emplace(key, Value(1)); break;
        case Insert::kInsertOrAssign: t.insert_or_assign(key, Value(1)); break;
        case Insert::kSubscript: t[key] = Value(1); break;
      }
    }
    // Taking begin() is the only read of the table inside the timed loop, and it keeps the build
    // from being optimized away.
    benchmark::DoNotOptimize(t.begin());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kKeys);
}

// Registers the three key orders for one insert method, named like kTryEmplace_ascending and
// reported in milliseconds; the last line leaves its semicolon to the caller.
#define TABLE_BENCH(insert)                                                                        \
  BENCHMARK_CAPTURE(BM_TableBuild, insert##_ascending, KeyOrder::kAscending, Insert::insert)       \
      ->Unit(benchmark::kMillisecond);                                                             \
  BENCHMARK_CAPTURE(BM_TableBuild, insert##_shuffled, KeyOrder::kShuffled, Insert::insert)         \
      ->Unit(benchmark::kMillisecond);                                                             \
  BENCHMARK_CAPTURE(BM_TableBuild, insert##_descending, KeyOrder::kDescending, Insert::insert)     \
      ->Unit(benchmark::kMillisecond)

TABLE_BENCH(kTryEmplace);
TABLE_BENCH(kInsertOrAssign);
TABLE_BENCH(kSubscript);

// The format name is stringized, so CONFSTORE_BENCH(env) passes "env" as both the store type and
// the file extension.
#define CONFSTORE_BENCH(type)                                    \
  BENCHMARK_CAPTURE(BM_ReadGet, type, std::string(#type))        \
      ->Unit(benchmark::kMillisecond);                           \
  BENCHMARK_CAPTURE(BM_ReadSetWrite, type, std::string(#type))   \
      ->Unit(benchmark::kMillisecond)

CONFSTORE_BENCH(json);
CONFSTORE_BENCH(toml);
CONFSTORE_BENCH(yaml);
CONFSTORE_BENCH(ini);
CONFSTORE_BENCH(env);

}  // namespace
}  // namespace sablefix::confstore

// Supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
