#include "tools/sablefix/confstore/value.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>

#include "tools/sablefix/confstore/index_hash.h"
#include "util/textconv.h"

namespace sablefix::confstore {
namespace detail {

// A text and, for a spelled one, its spelling right after it: one
// allocation per text.
struct TextBox {
  std::atomic<std::uint32_t> refs;
  std::uint32_t size;
  std::uint32_t spelling_size;

  char* data() { return reinterpret_cast<char*>(this + 1); }

  static TextBox* Make(std::string_view text, std::string_view spelling) {
    void* raw = ::operator new(sizeof(TextBox) + text.size() + spelling.size());
    auto* box = new (raw) TextBox{{1}, static_cast<std::uint32_t>(text.size()),
                                  static_cast<std::uint32_t>(spelling.size())};
    if (!text.empty()) std::memcpy(box->data(), text.data(), text.size());
    if (!spelling.empty()) std::memcpy(box->data() + text.size(), spelling.data(), spelling.size());
    return box;
  }
  static void Free(TextBox* box) {
    box->~TextBox();
    ::operator delete(box);
  }
};

template <typename T>
struct Box {
  std::atomic<std::uint32_t> refs{1};
  T value;
};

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

}  // namespace

std::uint64_t KeyedIndexHash(std::string_view key, std::uint32_t generation, const HashKey& secret) {
  std::uint64_t state = generation;
  const std::uint64_t k0 = SplitMix(state) ^ secret.k0;
  const std::uint64_t k1 = SplitMix(state) ^ secret.k1;
  return SipHash(key, k0, k1, 1, 3);
}

}  // namespace detail

namespace {

// Texts are read whole into memory, which platform::kMaxReadSize bounds far
// below 4 GiB; a longer one cannot arise from a file.
std::uint32_t CheckedSize(std::size_t n) {
  if (n > UINT32_MAX) throw std::length_error("text too long for a value");
  return static_cast<std::uint32_t>(n);
}

}  // namespace

void Value::SetText(std::string_view text, std::string_view spelling) {
  kind_ = Kind::kText;
  if (text.size() <= kInlineMax && (!(flags_ & kSpelled) || (flags_ & kSpelledAsText))) {
    std::memcpy(raw_, text.data(), text.size());
    raw_[sizeof raw_ - 1] = static_cast<unsigned char>(text.size());
    flags_ |= kInline;
    return;
  }
  CheckedSize(text.size() + spelling.size());
  Put(detail::TextBox::Make(text, spelling));
}

Value::Value(std::string_view text) { SetText(text, {}); }

Value Value::Spelled(std::string_view text, std::string_view spelling) {
  Value v;
  v.flags_ = kSpelled;
  // Most values are spelled as they read: the text serves as both.
  if (spelling == text) {
    v.flags_ |= kSpelledAsText;
    spelling = {};
  }
  v.SetText(text, spelling);
  return v;
}

Value::Value(util::Time t) : kind_(Kind::kTime) {
  Put(new detail::Box<util::Time>{{1}, std::move(t)});
}

namespace {

// A container handed to a value is usually complete: the room it grew for
// more entries would stay unused for as long as the tree lives.
template <typename Vector>
void Trim(Vector& v) {
  if (v.capacity() - v.size() > v.size() / 8 + 1) v.shrink_to_fit();
}

}  // namespace

Value::Value(List l) : kind_(Kind::kList) {
  Trim(l);
  Put(new detail::Box<List>{{1}, std::move(l)});
}

void Table::shrink_to_fit() { Trim(Sorted()); }

Value::Value(Table t) : kind_(Kind::kTable) {
  t.shrink_to_fit();
  Put(new detail::Box<Table>{{1}, std::move(t)});
}

Value::Value(const Value& other) noexcept : kind_(other.kind_), flags_(other.flags_) {
  std::memcpy(raw_, other.raw_, sizeof raw_);
  Retain();
}

Value& Value::operator=(const Value& other) noexcept {
  if (this != &other) {
    other.Retain();
    Release();
    std::memcpy(raw_, other.raw_, sizeof raw_);
    kind_ = other.kind_;
    flags_ = other.flags_;
  }
  return *this;
}

Value& Value::operator=(Value&& other) noexcept {
  if (this != &other) {
    Release();
    std::memcpy(raw_, other.raw_, sizeof raw_);
    kind_ = other.kind_;
    flags_ = other.flags_;
    other.kind_ = Kind::kNil;
    other.flags_ = 0;
  }
  return *this;
}

void Value::RetainBox() const {
  switch (kind_) {
    case Kind::kText: Get<detail::TextBox*>()->refs.fetch_add(1, std::memory_order_relaxed); break;
    case Kind::kTime: Get<detail::Box<util::Time>*>()->refs.fetch_add(1, std::memory_order_relaxed); break;
    case Kind::kList: Get<detail::Box<List>*>()->refs.fetch_add(1, std::memory_order_relaxed); break;
    case Kind::kTable: Get<detail::Box<Table>*>()->refs.fetch_add(1, std::memory_order_relaxed); break;
    default: break;
  }
}

namespace {

template <typename B>
void Drop(B* box) {
  if (box->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete box;
}

}  // namespace

void Value::ReleaseBox() {
  switch (kind_) {
    case Kind::kText: {
      auto* box = Get<detail::TextBox*>();
      if (box->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) detail::TextBox::Free(box);
      break;
    }
    case Kind::kTime: Drop(Get<detail::Box<util::Time>*>()); break;
    case Kind::kList: Drop(Get<detail::Box<List>*>()); break;
    case Kind::kTable: Drop(Get<detail::Box<Table>*>()); break;
    default: break;
  }
}

std::optional<std::string_view> Value::spelling() const {
  if (!(flags_ & kSpelled)) return std::nullopt;
  if (flags_ & kSpelledAsText) return text();
  auto* box = Get<detail::TextBox*>();
  return std::string_view(box->data() + box->size, box->spelling_size);
}

std::string_view Value::text() const {
  if (flags_ & kInline) {
    return std::string_view(reinterpret_cast<const char*>(raw_), raw_[sizeof raw_ - 1]);
  }
  auto* box = Get<detail::TextBox*>();
  return std::string_view(box->data(), box->size);
}

const util::Time& Value::time() const { return Get<detail::Box<util::Time>*>()->value; }
const List& Value::list() const { return Get<detail::Box<List>*>()->value; }
const Table& Value::table() const { return Get<detail::Box<Table>*>()->value; }

namespace {

// The box itself when only this value holds it, else a copy of its own.
template <typename T>
detail::Box<T>* Own(detail::Box<T>* box) {
  if (box->refs.load(std::memory_order_acquire) == 1) return box;
  auto* own = new detail::Box<T>{{1}, box->value};
  Drop(box);
  return own;
}

}  // namespace

List& Value::list() {
  auto* box = Own(Get<detail::Box<List>*>());
  Put(box);
  return box->value;
}

Table& Value::table() {
  auto* box = Own(Get<detail::Box<Table>*>());
  Put(box);
  return box->value;
}

bool operator==(const Value& a, const Value& b) {
  constexpr std::uint8_t kCompared = Value::kTomlLocal | Value::kBigInteger;
  if (a.kind_ != b.kind_ || (a.flags_ & kCompared) != (b.flags_ & kCompared)) return false;
  switch (a.kind_) {
    case Value::Kind::kNil: return true;
    case Value::Kind::kText: return a.text() == b.text();
    case Value::Kind::kBool: return a.boolean() == b.boolean();
    case Value::Kind::kInt:
    case Value::Kind::kDuration: return a.integer() == b.integer();
    case Value::Kind::kFloat: return a.floating() == b.floating();
    case Value::Kind::kTime: return a.time() == b.time();
    case Value::Kind::kList: return &a.list() == &b.list() || a.list() == b.list();
    case Value::Kind::kTable: return &a.table() == &b.table() || a.table() == b.table();
  }
  return false;
}

Table::Table(std::initializer_list<value_type> items) {
  entries_.reserve(items.size());
  for (const value_type& item : items) try_emplace(item.first, item.second);
}

namespace {

// The tail index's words before its slots (value.h).
constexpr std::size_t kIndexBits = 0;
constexpr std::size_t kIndexGeneration = 1;
constexpr std::size_t kIndexAllowance = 2;
constexpr std::size_t kIndexSlots = 3;

}  // namespace

Table::Table(const Table& other) : entries_(other.entries_), sorted_(other.sorted_), steps_(other.steps_) {
  if (other.index_) BuildIndex(other.index_[kIndexGeneration]);
}

// As small as the sorted vector it replaces was: the index is one pointer,
// null for a table whose keys came in order.
static_assert(sizeof(Table) <= sizeof(std::vector<Table::value_type>) + sizeof(void*) + 8);

namespace {

// A tail up to this long is searched key by key, without an index.
constexpr std::size_t kScannedTail = 8;

// The first entry of [first, last), sorted by key, whose key is not below key.
template <typename It>
It KeyLowerBound(It first, It last, std::string_view key) {
  return std::lower_bound(first, last, key, [](const auto& a, std::string_view k) { return a.first < k; });
}

}  // namespace

void Table::Settle() const {
  index_.reset();
  std::size_t compared = 0;
  auto less = [&compared](const value_type& a, const value_type& b) {
    ++compared;
    return a.first < b.first;
  };
  auto greater = [&compared](const value_type& a, const value_type& b) {
    ++compared;
    return b.first < a.first;
  };
  const auto first = entries_.begin();
  const auto mid = first + static_cast<std::ptrdiff_t>(sorted_);
  const auto last = entries_.end();
  // The tail holds no key of the head, nor any twice: a sort and a merge,
  // with no equal keys to settle. A tail that runs one way needs no sort.
  // Both work in place, so the entries stay in the same storage and end()
  // stays valid.
  if (std::is_sorted(mid, last, greater)) {
    std::reverse(mid, last);
    compared += static_cast<std::size_t>(last - mid);
  } else if (!std::is_sorted(mid, last, less)) {
    std::sort(mid, last, less);
  }
  if (mid != first && less(*mid, *(mid - 1))) {
    std::inplace_merge(first, mid, last, less);
    compared += entries_.size();  // the entries it moved
  }
  sorted_ = static_cast<std::uint32_t>(entries_.size());
  steps_ += static_cast<std::uint32_t>(compared);
}

// Inline, as the searches and the filling of the index are what reading a
// large table spends its time on besides the hash.
inline bool Table::Spend(std::uint32_t probes) const {
  return detail::SpendProbes(index_[kIndexAllowance], probes);
}

inline std::uint32_t Table::IndexEntry(std::size_t pos) const {
  const std::uint64_t hash = detail::IndexHash(entries_[pos].first, index_[kIndexGeneration]);
  const unsigned k = index_[kIndexBits];
  const std::size_t mask = (std::size_t{1} << k) - 1;
  const std::uint32_t tag = static_cast<std::uint32_t>(hash >> k) << k;
  const std::size_t start = static_cast<std::size_t>(hash) & mask;
  std::size_t i = start;
  while (index_[kIndexSlots + i] != 0) i = (i + 1) & mask;
  index_[kIndexSlots + i] = tag | static_cast<std::uint32_t>(pos - sorted_ + 1);
  return static_cast<std::uint32_t>(((i - start) & mask) + 1);
}

std::size_t Table::Locate(std::string_view key, Spot* miss) const {
  const auto head_end = entries_.begin() + static_cast<std::ptrdiff_t>(sorted_);
  const auto it = KeyLowerBound(entries_.begin(), head_end, key);
  steps_ += static_cast<std::uint32_t>(std::bit_width(sorted_));
  if (it != head_end && it->first == key) return static_cast<std::size_t>(it - entries_.begin());
  return LocateInTail(key, miss);
}

std::size_t Table::LocateInTail(std::string_view key, Spot* miss) const {
  const std::size_t n = entries_.size();
  const std::size_t tail = n - sorted_;
  std::uint32_t compared = 0;
  std::size_t found = n;
  if (tail <= kScannedTail) {
    for (std::size_t i = sorted_; i < n; ++i) {
      ++compared;
      if (entries_[i].first == key) {
        found = i;
        break;
      }
    }
  } else if (!index_) {
    // A run one way: past its last key (the usual case), or by halves.
    const auto run = entries_.begin() + static_cast<std::ptrdiff_t>(sorted_);
    const bool descending = run[1].first < run[0].first;
    const int c = entries_.back().first.compare(key);
    ++compared;
    if (c == 0) {
      found = n - 1;
    } else if ((c > 0) != descending) {
      const auto it = descending ? std::lower_bound(run, entries_.end(), key,
                                                    [](const value_type& a, std::string_view k) {
                                                      return a.first > k;
                                                    })
                                 : KeyLowerBound(run, entries_.end(), key);
      compared += static_cast<std::uint32_t>(std::bit_width(tail));
      if (it != entries_.end() && it->first == key) found = static_cast<std::size_t>(it - entries_.begin());
    }
  } else {
    // Hashed first, so that little is held across the call.
    const std::uint64_t hash = detail::IndexHash(key, index_[kIndexGeneration]);
    const unsigned k = index_[kIndexBits];
    const std::size_t mask = (std::size_t{1} << k) - 1;
    const std::uint32_t tag = static_cast<std::uint32_t>(hash >> k) << k;
    const std::size_t start = static_cast<std::size_t>(hash) & mask;
    std::size_t i = start;
    for (;; i = (i + 1) & mask) {
      const std::uint32_t slot = index_[kIndexSlots + i];
      if (slot == 0) break;
      if ((slot & ~static_cast<std::uint32_t>(mask)) != tag) continue;
      const std::size_t pos = sorted_ + (slot & mask) - 1;
      ++compared;
      if (entries_[pos].first == key) {
        found = pos;
        break;
      }
    }
    // The index is never full, so the search ended before it came round.
    const auto probes = static_cast<std::uint32_t>(((i - start) & mask) + 1);
    compared += probes;
    // The entries stay where they are: found holds.
    if (!Spend(probes)) {
      Rehash();
    } else if (found == n && miss) {
      miss->vacant = i + 1;
      miss->tag = tag;
    }
  }
  steps_ += compared;
  return found;
}

bool Table::TailRuns(std::size_t pos, bool whole) const {
  const auto run = entries_.begin() + static_cast<std::ptrdiff_t>(sorted_);
  const bool descending = run[1].first < run[0].first;
  auto ordered = [descending](const value_type& a, const value_type& b) {
    return descending ? b.first < a.first : a.first < b.first;
  };
  if (!whole) return ordered(entries_[pos - 1], entries_[pos]);
  return std::is_sorted(run, entries_.begin() + static_cast<std::ptrdiff_t>(pos + 1), ordered);
}

void Table::BuildIndex(std::uint32_t generation) {
  // Half full at most when built, three quarters at most before it is
  // built again twice the size: probes end soon, and rebuilding stays
  // linear in the tail.
  const std::size_t tail = entries_.size() - sorted_;
  unsigned k = 4;
  while ((std::size_t{1} << k) < 2 * tail) ++k;
  if (k > 30) throw std::length_error("table too large");
  void* raw = std::calloc(kIndexSlots + (std::size_t{1} << k), sizeof(std::uint32_t));
  if (raw == nullptr) throw std::bad_alloc();
  index_.reset(static_cast<std::uint32_t*>(raw));
  index_[kIndexBits] = k;
  FillIndex(generation);
}

void Table::FillIndex(std::uint32_t generation) const {
  const std::size_t slots = std::size_t{1} << index_[kIndexBits];
  while (true) {
    // Twice the slots: searches of keys nobody chose spend next to none of
    // it, and keys chosen to collide under the standard hash spend it
    // after a linear cost. Under the keyed hashes after it, which a file
    // cannot aim at, keys run it out only by a chance that vanishes as the
    // index grows.
    index_[kIndexGeneration] = generation;
    index_[kIndexAllowance] = static_cast<std::uint32_t>(2 * slots);
    std::uint32_t probes = 0;
    bool spent = false;
    for (std::size_t pos = sorted_; pos < entries_.size() && !spent; ++pos) {
      const std::uint32_t p = IndexEntry(pos);
      probes += p;
      spent = !Spend(p);
    }
    steps_ += probes;
    if (!spent) return;
    std::fill_n(index_.get() + kIndexSlots, slots, std::uint32_t{0});
    ++generation;
  }
}

void Table::Rehash() const {
  std::fill_n(index_.get() + kIndexSlots, std::size_t{1} << index_[kIndexBits], std::uint32_t{0});
  FillIndex(index_[kIndexGeneration] + 1);
}

Table::Spot Table::Seek(std::string_view key) {
  const std::size_t n = entries_.size();
  if (sorted_ == n) {  // the usual case: keys in order
    if (n == 0) return {0, false, true};
    ++steps_;
    const int c = entries_.back().first.compare(key);
    if (c < 0) return {n, false, true};
    if (c == 0) return {n - 1, true, false};
  }
  Spot spot{};
  spot.at = Locate(key, &spot);
  spot.found = spot.at != n;
  return spot;
}

void Table::Append(std::string&& key, Value&& value, const Spot& spot) {
  const std::size_t n = entries_.size();
  if (n == entries_.capacity()) {
    // Tables rarely hold one key: skip the first few doublings.
    entries_.reserve(std::max<std::size_t>(8, 2 * n));
    steps_ += static_cast<std::uint32_t>(n);
  }
  entries_.emplace_back(std::move(key), std::move(value));
  if (spot.in_order) {
    ++sorted_;
    return;
  }
  // Out of order: sorted in when the table is next iterated.
  const std::size_t tail = n + 1 - sorted_;
  if (tail <= kScannedTail) return;
  if (index_) {
    // A larger index keeps the generation: the keys that made this one
    // move on would collide in it too.
    if (4 * tail > 3 * (std::size_t{1} << index_[kIndexBits])) {
      BuildIndex(index_[kIndexGeneration]);
    } else if (spot.vacant != 0) {
      // The search for the key paid for its probes.
      index_[kIndexSlots + spot.vacant - 1] = spot.tag | static_cast<std::uint32_t>(n + 1 - sorted_);
      ++steps_;
    } else {
      const std::uint32_t probes = IndexEntry(n);
      steps_ += probes;
      if (!Spend(probes)) Rehash();
    }
    return;
  }
  ++steps_;
  if (!TailRuns(n, tail == kScannedTail + 1)) BuildIndex(0);
}

Table::iterator Table::find(std::string_view key) {
  return entries_.begin() + static_cast<std::ptrdiff_t>(Locate(key));
}

Table::const_iterator Table::find(std::string_view key) const {
  return const_cast<Table*>(this)->find(key);
}

const Value& Table::at(std::string_view key) const {
  auto it = find(key);
  if (it == end()) throw std::out_of_range("no such key in table");
  return it->second;
}

Value& Table::at(std::string_view key) {
  auto it = find(key);
  if (it == end()) throw std::out_of_range("no such key in table");
  return it->second;
}

void Table::insert_or_assign(std::string key, Value value) {
  const Spot spot = Seek(key);
  if (spot.found) {
    entries_[spot.at].second = std::move(value);
  } else {
    Append(std::move(key), std::move(value), spot);
  }
}

std::pair<Table::iterator, bool> Table::try_emplace(std::string key, Value value) {
  const Spot spot = Seek(key);
  if (!spot.found) Append(std::move(key), std::move(value), spot);
  return {entries_.begin() + static_cast<std::ptrdiff_t>(spot.at), !spot.found};
}

Value& Table::operator[](std::string_view key) {
  const Spot spot = Seek(key);
  if (!spot.found) Append(std::string(key), Value(), spot);
  return entries_[spot.at].second;
}

std::size_t Table::erase(std::string_view key) {
  auto& e = Sorted();
  auto it = KeyLowerBound(e.begin(), e.end(), key);
  if (it == e.end() || it->first != key) return 0;
  e.erase(it);
  --sorted_;
  return 1;
}

namespace {

void AppendFormatted(const Value& v, std::string& out) {
  switch (v.kind()) {
    case Value::Kind::kNil:
      out += "<nil>";
      return;
    case Value::Kind::kText:
      out += v.text();
      return;
    case Value::Kind::kBool:
      out += v.boolean() ? "true" : "false";
      return;
    case Value::Kind::kInt:
      out += std::to_string(v.integer());
      return;
    case Value::Kind::kFloat:
      out += util::FormatFloat(v.floating(), util::FloatStyle::kGeneral);
      return;
    case Value::Kind::kTime:
      out += util::FormatDefault(v.time());
      return;
    case Value::Kind::kDuration:
      out += util::FormatDuration(v.duration());
      return;
    case Value::Kind::kList: {
      out += '[';
      bool first = true;
      for (const Value& item : v.list()) {
        if (!first) out += ' ';
        first = false;
        AppendFormatted(item, out);
      }
      out += ']';
      return;
    }
    case Value::Kind::kTable: {
      out += "map[";
      bool first = true;
      for (const auto& [key, item] : v.table()) {
        if (!first) out += ' ';
        first = false;
        out += key;
        out += ':';
        AppendFormatted(item, out);
      }
      out += ']';
      return;
    }
  }
}

}  // namespace

std::string FormatValue(const Value& value) {
  std::string out;
  AppendFormatted(value, out);
  return out;
}

std::string_view KindName(Value::Kind kind) {
  switch (kind) {
    case Value::Kind::kNil: return "nil";
    case Value::Kind::kText: return "text";
    case Value::Kind::kBool: return "bool";
    case Value::Kind::kInt: return "int";
    case Value::Kind::kFloat: return "float";
    case Value::Kind::kTime: return "time";
    case Value::Kind::kDuration: return "duration";
    case Value::Kind::kList: return "list";
    case Value::Kind::kTable: return "table";
  }
  return "?";
}

void LowerAsciiInPlace(std::string& s) {
  // Branch-free, so the compiler can do several letters at once: readers
  // lower every key of a file.
  for (char& c : s) c = static_cast<char>(c + (static_cast<unsigned char>(c - 'A') < 26 ? 'a' - 'A' : 0));
}

std::string ToLowerAscii(std::string_view s) {
  std::string out(s);
  LowerAsciiInPlace(out);
  return out;
}

Value LowerKeys(Value value) {
  if (value.is_list()) {
    for (Value& item : value.list()) item = LowerKeys(std::move(item));
  } else if (value.is_table()) {
    Table lowered;
    for (auto& [key, item] : value.table()) {
      lowered.insert_or_assign(ToLowerAscii(key), LowerKeys(std::move(item)));
    }
    return Value(std::move(lowered));
  }
  return value;
}

}  // namespace sablefix::confstore
