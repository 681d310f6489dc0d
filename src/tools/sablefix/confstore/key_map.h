// Hash maps and sets of text keys for the readers' own lookups of names a
// file chooses: YAML's anchors, TOML's table paths, the dotenv keys a
// reference may name. A file can pick keys whose standard hashes collide;
// here they cost it no more than a linear allowance of probes, after which
// every key is filed again under a hash keyed by a secret of the process
// (index_hash.h), as a table's tail index does. So any key set costs an
// expected few probes an operation over the map's whole life, and keys
// nobody chose the standard hash and a probe or two.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/sablefix/confstore/index_hash.h"

namespace sablefix::confstore {

template <typename V>
class KeyMap {
 public:
  std::size_t size() const { return live_; }
  bool empty() const { return live_ == 0; }

  // The key's value, or null. Valid until the next insertion.
  V* find(std::string_view key) {
    if (live_ == 0) return nullptr;
    Probe p;
    // A search that files the keys again leaves them where they are: its
    // answer holds.
    Search(key, Hash(key), p);
    return p.pos == kAbsent ? nullptr : &entries_[p.pos].value;
  }

  // The key's value, made from args unless the key was there; and whether
  // it was added.
  template <typename... Args>
  std::pair<V*, bool> try_emplace(std::string_view key, Args&&... args) {
    auto [p, h] = Seek(key);
    if (p.pos != kAbsent) return {&entries_[p.pos].value, false};
    // Offsets are kept in 32 bits.
    const std::size_t at = keys_.size();
    if (key.size() > UINT32_MAX - at) throw std::length_error("keys too long");
    keys_.append(key);
    try {
      entries_.emplace_back(at, key.size(), h, std::forward<Args>(args)...);
    } catch (...) {
      keys_.resize(at);
      throw;
    }
    slots_[p.slot] = static_cast<std::uint32_t>(entries_.size());
    ++live_;
    return {&entries_.back().value, true};
  }

  void insert_or_assign(std::string_view key, V value) {
    auto [at, added] = try_emplace(key, std::move(value));
    if (!added) *at = std::move(value);
  }

  // Whether the key was there.
  bool erase(std::string_view key) {
    if (live_ == 0) return false;
    auto [p, h] = Settled(key, Hash(key));
    if (p.pos == kAbsent) return false;
    // Its slot stays taken, so that the keys after it in its run are still
    // found; the entry goes when the slots are next made anew.
    entries_[p.pos].erased = true;
    --live_;
    return true;
  }

  // The slots probed, keys compared and keys filed again that this map has
  // cost: for tests to bound, so that a cost growing faster than n log n
  // shows without timing anything.
  std::size_t steps() const { return steps_; }

 private:
  static constexpr std::size_t kAbsent = static_cast<std::size_t>(-1);
  static constexpr std::size_t kFirstSlots = 16;

  struct Entry {
    template <typename... Args>
    Entry(std::size_t key_at, std::size_t key_size, std::uint32_t key_hash, Args&&... args)
        : at(static_cast<std::uint32_t>(key_at)),
          size(static_cast<std::uint32_t>(key_size)),
          hash(key_hash),
          value(std::forward<Args>(args)...) {}

    // The key: bytes of keys_.
    std::uint32_t at;
    std::uint32_t size;
    std::uint32_t hash;  // its low 32 bits, under the current generation
    bool erased = false;
    [[no_unique_address]] V value;
  };
  // Where a search of the slots ended: the slot holding the key, else the
  // empty slot where it would go.
  struct Probe {
    std::size_t slot = 0;
    std::size_t pos = kAbsent;
  };

  std::string_view Key(const Entry& e) const { return {keys_.data() + e.at, e.size}; }

  std::uint32_t Hash(std::string_view key) const {
    return static_cast<std::uint32_t>(detail::IndexHash(key, generation_));
  }

  // Searches for key, whose hash is h, spending the probes; false when the
  // allowance ran out and the keys were filed again (the slot is stale).
  bool Search(std::string_view key, std::uint32_t h, Probe& out) {
    const std::size_t mask = slots_.size() - 1;
    const std::size_t start = h & mask;
    std::size_t i = start;
    std::size_t pos = kAbsent;
    std::size_t compared = 0;
    for (;; i = (i + 1) & mask) {
      const std::uint32_t slot = slots_[i];
      if (slot == 0) break;
      const Entry& e = entries_[slot - 1];
      if (e.hash != h || e.erased) continue;
      ++compared;
      if (Key(e) == key) {
        pos = slot - 1;
        break;
      }
    }
    // Never full, so the search ended before it came round.
    const std::size_t probes = ((i - start) & mask) + 1;
    steps_ += probes + compared;
    out = {i, pos};
    if (detail::SpendProbes(allowance_, probes)) [[likely]] return true;
    std::fill(slots_.begin(), slots_.end(), std::uint32_t{0});
    Fill(generation_ + 1);
    return false;
  }

  // The search again until it is not cut short by a new filing; with the
  // key's hash under the generation it ended in.
  std::pair<Probe, std::uint32_t> Settled(std::string_view key, std::uint32_t h) {
    Probe p;
    while (!Search(key, h, p)) h = Hash(key);
    return {p, h};
  }

  // The key's entry, or the empty slot for it with room for one more.
  std::pair<Probe, std::uint32_t> Seek(std::string_view key) {
    // At most three quarters taken, erased entries' slots included, so
    // that searches end soon.
    if (4 * (entries_.size() + 1) > 3 * slots_.size()) Remake();
    return Settled(key, Hash(key));
  }

  // Drops the erased entries and files the rest in new slots, at most half
  // full with one more key.
  void Remake() {
    std::size_t slots = kFirstSlots;
    while (slots < 2 * (live_ + 1)) slots *= 2;
    // Positions are kept in 32 bits.
    if (slots > (std::size_t{1} << 30)) throw std::length_error("too many keys");
    // Made before anything moves, so that running out of memory leaves the
    // map as it was.
    std::vector<std::uint32_t> fresh(slots);
    if (live_ != entries_.size()) {
      // Keys were added at rising offsets: the live ones move down in place.
      std::size_t kept = 0;
      for (Entry& e : entries_) {
        if (e.erased) continue;
        std::char_traits<char>::move(keys_.data() + kept, keys_.data() + e.at, e.size);
        e.at = static_cast<std::uint32_t>(kept);
        kept += e.size;
      }
      keys_.resize(kept);
      std::erase_if(entries_, [](const Entry& e) { return e.erased; });
    }
    slots_.swap(fresh);
    steps_ += entries_.size();
    // New slots keep the generation: the keys that made it move on would
    // collide in them too.
    Fill(generation_);
  }

  // Files every entry in the cleared slots under the given generation or,
  // while one runs out of allowance, the next. Entries stay where they are.
  void Fill(std::uint32_t generation) {
    const std::size_t mask = slots_.size() - 1;
    while (true) {
      if (generation != generation_) {
        generation_ = generation;
        for (Entry& e : entries_) e.hash = Hash(Key(e));
        steps_ += entries_.size();
      }
      // Twice the slots: keys nobody chose spend next to none of it, and
      // keys chosen to collide under the standard hash spend it after a
      // linear cost. Under the keyed hashes after it, which a file cannot
      // aim at, keys run it out only by a chance that vanishes as the map
      // grows.
      allowance_ = 2 * slots_.size();
      bool spent = false;
      std::size_t probes_all = 0;
      for (std::size_t pos = 0; pos < entries_.size() && !spent; ++pos) {
        const std::size_t start = entries_[pos].hash & mask;
        std::size_t i = start;
        while (slots_[i] != 0) i = (i + 1) & mask;
        slots_[i] = static_cast<std::uint32_t>(pos + 1);
        const std::size_t probes = ((i - start) & mask) + 1;
        probes_all += probes;
        spent = !detail::SpendProbes(allowance_, probes);
      }
      steps_ += probes_all;
      if (!spent) return;
      std::fill(slots_.begin(), slots_.end(), std::uint32_t{0});
      ++generation;
    }
  }

  // Every key added since the slots were last made, erased ones included,
  // each filed in one slot; their bytes one after another in keys_.
  std::vector<Entry> entries_;
  std::string keys_;
  // Open addressing by linear probing, a power of two of them (none until
  // the first key comes): 0, or an entry's position + 1.
  std::vector<std::uint32_t> slots_;
  std::size_t live_ = 0;
  std::uint32_t generation_ = 0;
  std::size_t allowance_ = 0;
  std::size_t steps_ = 0;
};

// A set of keys: a map to nothing.
struct NoValue {};
using KeySet = KeyMap<NoValue>;

}  // namespace sablefix::confstore
