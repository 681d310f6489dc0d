// Generic set helpers and the unique random items drawn at start-up.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string_view>

namespace set {

// An item of a set; the items drawn here are whole-valued doubles.
using Item = double;

// The values of one kind handed out so far, under their lock.
template <class T>
struct uniqueRegistry {
  std::mutex mtx;
  std::set<T> generated;
};

extern uniqueRegistry<float> uniqueFloat32s;
extern uniqueRegistry<double> uniqueFloat64s;
extern uniqueRegistry<std::intptr_t> uniqueInts;
extern uniqueRegistry<std::int16_t> uniqueInt16s;
extern uniqueRegistry<std::int32_t> uniqueInt32s;
extern uniqueRegistry<std::int64_t> uniqueInt64s;
extern uniqueRegistry<std::int8_t> uniqueInt8s;
extern uniqueRegistry<std::uintptr_t> uniqueUints;
extern uniqueRegistry<std::uint16_t> uniqueUint16s;
extern uniqueRegistry<std::uint32_t> uniqueUint32s;
extern uniqueRegistry<std::uint64_t> uniqueUint64s;
extern uniqueRegistry<std::uint8_t> uniqueUint8s;
extern uniqueRegistry<Item> uniqueItems;

// The package's generator; tests may seed it.
extern std::mt19937_64 rng;

inline constexpr double min = 10;
inline constexpr double max = 100;

extern Item Item_1;
extern Item Item_2;
extern Item Item_3;
extern Item Item_4;
extern Item Item_5;

inline constexpr std::string_view kUniqueRandomFailure = "Could not generate a unique random number !";

// A generator seeded with the current time (the platform Env) in nanoseconds.
std::mt19937_64 randomNumberGenerator();

// lo + (hi - lo) * u with u uniform in [0, 1), drawn from rng.
double randomFloat(double lo, double hi);

// A whole number randomFloat(lo, hi) + lo, rounded half away from zero,
// that neither equals nor neighbours (by 1) an item handed out before; none
// when 100 tries find no such number.
std::optional<Item> uniqueRandomItem(double lo, double hi);

// Start-up: empty registries, a fresh rng, Item_1 to Item_5 in order. false
// when a draw fails; the program then ends with kUniqueRandomFailure.
bool Init();

}  // namespace set
