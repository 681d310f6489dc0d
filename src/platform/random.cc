#include "platform/random.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>

#include "platform/sysinfo.h"

namespace platform {
namespace {

// SplitMix64's finaliser: every bit of the input moves every bit of the
// output.
std::uint64_t Mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
  z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
  return z ^ (z >> 31);
}

std::uint64_t Ticks(std::chrono::nanoseconds d) { return static_cast<std::uint64_t>(d.count()); }

}  // namespace

void UnpredictableBytes(void* out, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(out);
  std::fill_n(bytes, size, 0);
  SystemRandomBytes(bytes, size);
  // Mixed in whatever the source gave: where it gave nothing, these still
  // differ between processes (times, process id, where the system placed
  // the stack and the heap) and between draws (the count).
  static std::atomic<std::uint64_t> draws{0};
  const int on_stack = 0;
  void* on_heap = std::malloc(1);
  const std::uint64_t facts[] = {
      Ticks(std::chrono::system_clock::now().time_since_epoch()),
      Ticks(std::chrono::steady_clock::now().time_since_epoch()),
      static_cast<std::uint64_t>(Pid()),
      reinterpret_cast<std::uintptr_t>(&on_stack),
      reinterpret_cast<std::uintptr_t>(on_heap),
      reinterpret_cast<std::uintptr_t>(&draws),
      draws.fetch_add(1, std::memory_order_relaxed),
  };
  std::free(on_heap);
  std::uint64_t state = 0;
  for (std::uint64_t fact : facts) state = Mix(state ^ fact) + 0x9e3779b97f4a7c15;
  for (std::size_t at = 0; at < size; at += 8) {
    state += 0x9e3779b97f4a7c15;
    const std::uint64_t word = Mix(state);
    for (std::size_t i = 0; i < 8 && at + i < size; ++i) bytes[at + i] ^= static_cast<unsigned char>(word >> (8 * i));
  }
}

}  // namespace platform
