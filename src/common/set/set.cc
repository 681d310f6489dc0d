/*
 * Defines the shared registries, generator and start-up items, and draws the items. Init clears
 * every registry, reseeds rng from the Env clock, then fills Item_1 to Item_5 in order through
 * uniqueRandomItem. Each item comes from randomFloat on rng and is checked against uniqueItems
 * under its mutex, which keeps the five items at least 2 apart. Because the seed comes from
 * platform::CurrentEnv, a fixed clock makes the items repeatable.
 */
#include "common/set/set.h"

#include <chrono>
#include <cmath>

#include "platform/env.h"

namespace set {

uniqueRegistry<float> uniqueFloat32s;
uniqueRegistry<double> uniqueFloat64s;
uniqueRegistry<std::intptr_t> uniqueInts;
uniqueRegistry<std::int16_t> uniqueInt16s;
uniqueRegistry<std::int32_t> uniqueInt32s;
uniqueRegistry<std::int64_t> uniqueInt64s;
uniqueRegistry<std::int8_t> uniqueInt8s;
uniqueRegistry<std::uintptr_t> uniqueUints;
uniqueRegistry<std::uint16_t> uniqueUint16s;
uniqueRegistry<std::uint32_t> uniqueUint32s;
uniqueRegistry<std::uint64_t> uniqueUint64s;
uniqueRegistry<std::uint8_t> uniqueUint8s;
uniqueRegistry<Item> uniqueItems;

std::mt19937_64 rng;

Item Item_1;
Item Item_2;
Item Item_3;
Item Item_4;
Item Item_5;

namespace {

// Locks each registry in turn, one at a time, so no two locks are ever held together.
template <class... R>
void Clear(R&... registries) {
  const auto clear = [](auto& r) {
    std::lock_guard lock(r.mtx);
    r.generated.clear();
  };
  (clear(registries), ...);
}

}  // namespace

std::mt19937_64 randomNumberGenerator() {
  // The clock's nanosecond count since its epoch is the seed, so the same instant gives the same
  // sequence.
  const auto now = platform::CurrentEnv().Now().time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
  return std::mt19937_64(static_cast<std::uint64_t>(ns));
}

double randomFloat(double lo, double hi) {
  double u;
  do {
    // Redrawing any value of 1.0 keeps u below 1, so the result stays under hi.
    u = std::generate_canonical<double, 53>(rng);
  } while (u >= 1.0);
  return lo + (hi - lo) * u;
}

std::optional<Item> uniqueRandomItem(double lo, double hi) {
  // The lock is held across all tries, so another draw cannot take a candidate between its check
  // and its insert.
  std::lock_guard lock(uniqueItems.mtx);
  auto& generated = uniqueItems.generated;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // With lo 10 and hi 100 the sum lies in [20, 110), and rounding gives a whole number from 20
    // to 110.
    const Item candidate = std::round(randomFloat(lo, hi) + lo);
    // Rejecting the neighbours too keeps every two stored items at least 2 apart: once 40 is
    // taken, 39, 40 and 41 are all refused.
    if (generated.contains(candidate) || generated.contains(candidate + 1) || generated.contains(candidate - 1)) {
      continue;
    }
    generated.insert(candidate);
    return candidate;
  }
  return std::nullopt;
}

bool Init() {
  Clear(uniqueFloat32s, uniqueFloat64s, uniqueInts, uniqueInt16s, uniqueInt32s, uniqueInt64s, uniqueInt8s,
        uniqueUints, uniqueUint16s, uniqueUint32s, uniqueUint64s, uniqueUint8s, uniqueItems);
  rng = randomNumberGenerator();
  for (Item* item : {&Item_1, &Item_2, &Item_3, &Item_4, &Item_5}) {
    const auto drawn = uniqueRandomItem(min, max);
    // On failure the items already drawn stay assigned, and the rest keep their old values.
    if (!drawn) return false;
    *item = *drawn;
  }
  return true;
}

}  // namespace set
