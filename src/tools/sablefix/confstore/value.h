// The values a configuration store holds: what the file readers produce, what
// a set stores and what the writers encode.
//
// A file of a megabyte holds tens of thousands of values, so a value is a
// 16-byte handle: numbers, booleans and texts of up to 13 bytes inline;
// longer texts, tables, lists and times in shared, reference-counted boxes. Copies share the box (a copy of a whole
// tree costs one count); the first change through a shared copy gives that
// copy a box of its own. A table is one sorted vector, not a node per key.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "util/timeconv.h"

namespace sablefix::confstore {

class Value;
class Table;
using List = std::vector<Value>;

namespace detail {
struct TextBox;
template <typename T>
struct Box;
}  // namespace detail

class Value {
 public:
  enum class Kind : std::uint8_t { kNil, kText, kBool, kInt, kFloat, kTime, kDuration, kList, kTable };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(std::string_view text);
  Value(const std::string& text) : Value(std::string_view(text)) {}
  Value(const char* text) : Value(std::string_view(text)) {}
  Value(bool b) : kind_(Kind::kBool) { Put(b); }
  template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
  Value(T i) : kind_(Kind::kInt) {
    Put(static_cast<std::int64_t>(i));
  }
  Value(double f) : kind_(Kind::kFloat) { Put(f); }
  Value(util::Time t);
  Value(util::Duration d) : kind_(Kind::kDuration) { Put(std::int64_t{d.count()}); }
  Value(List l);
  Value(Table t);

  Value(const Value& other) noexcept;
  Value(Value&& other) noexcept : kind_(other.kind_), flags_(other.flags_) {
    std::memcpy(raw_, other.raw_, sizeof raw_);
    other.kind_ = Kind::kNil;
    other.flags_ = 0;
  }
  Value& operator=(const Value& other) noexcept;
  Value& operator=(Value&& other) noexcept;
  ~Value() { Release(); }

  // A TOML local date, time or date-time, kept as its TOML text. It is a text
  // everywhere but in the TOML writer, which writes it back unquoted so the
  // file keeps its type.
  static Value TomlLocal(std::string_view text) {
    Value v(text);
    v.flags_ |= kTomlLocal;
    return v;
  }

  // An integer beyond 64 bits, kept as its decimal digits (an optional "-"
  // and no "+"): a text everywhere but in the JSON and YAML writers, which
  // write it back as the number it was.
  static Value BigInteger(std::string_view digits) {
    Value v(digits);
    v.flags_ |= kBigInteger;
    return v;
  }

  // A float read from an integer's digits that it holds exactly (JSON
  // 1152921504606846976): a float everywhere but in the JSON writer, which
  // writes those digits again rather than the float's shortest form
  // (1152921504606847000), so a number nobody set keeps its value.
  static Value IntegerFloat(double whole) {
    Value v(whole);
    v.flags_ |= kIntegerFloat;
    return v;
  }

  // A text as read, with the text that spelled it in the file (quotes,
  // escapes and references as written). The dotenv writer writes that text
  // back, so a value nobody set reads in a shell exactly as before. The
  // spelling takes no part in comparisons.
  static Value Spelled(std::string_view text, std::string_view spelling);

  Kind kind() const { return kind_; }
  bool is_nil() const { return kind_ == Kind::kNil; }
  bool is_text() const { return kind_ == Kind::kText; }
  bool is_bool() const { return kind_ == Kind::kBool; }
  bool is_int() const { return kind_ == Kind::kInt; }
  bool is_float() const { return kind_ == Kind::kFloat; }
  bool is_time() const { return kind_ == Kind::kTime; }
  bool is_duration() const { return kind_ == Kind::kDuration; }
  bool is_list() const { return kind_ == Kind::kList; }
  bool is_table() const { return kind_ == Kind::kTable; }
  bool is_toml_local() const { return (flags_ & kTomlLocal) != 0; }
  bool is_big_integer() const { return (flags_ & kBigInteger) != 0; }
  bool is_integer_float() const { return (flags_ & kIntegerFloat) != 0; }
  // The file's spelling of a text read from a dotenv file, if it has one.
  std::optional<std::string_view> spelling() const;

  // Accessors; calling one for another kind is a programming error. The
  // text stays valid while this value (or a copy sharing it) lives.
  std::string_view text() const;
  bool boolean() const { return Get<bool>(); }
  std::int64_t integer() const { return Get<std::int64_t>(); }
  double floating() const { return Get<double>(); }
  const util::Time& time() const;
  util::Duration duration() const { return util::Duration(Get<std::int64_t>()); }
  const List& list() const;
  const Table& table() const;
  // The mutable forms first give this value a box of its own when it shares
  // one. Use the reference at once: a copy of this value made while it is
  // held shares what is then changed through it.
  List& list();
  Table& table();

  friend bool operator==(const Value& a, const Value& b);

 private:
  static constexpr std::uint8_t kTomlLocal = 1;
  static constexpr std::uint8_t kBigInteger = 2;
  static constexpr std::uint8_t kSpelled = 4;
  static constexpr std::uint8_t kSpelledAsText = 8;  // the spelling is the text itself
  static constexpr std::uint8_t kInline = 16;         // the text is in raw_, its length last
  static constexpr std::uint8_t kIntegerFloat = 32;
  static constexpr std::size_t kInlineMax = 13;

  bool Boxed() const {
    return (kind_ == Kind::kText && !(flags_ & kInline)) || kind_ == Kind::kTime || kind_ == Kind::kList ||
           kind_ == Kind::kTable;
  }
  template <typename T>
  T Get() const {
    T v;
    std::memcpy(&v, raw_, sizeof v);
    return v;
  }
  template <typename T>
  void Put(T v) {
    std::memcpy(raw_, &v, sizeof v);
  }
  void SetText(std::string_view text, std::string_view spelling);
  void Retain() const {
    if (Boxed()) RetainBox();
  }
  void Release() {
    if (Boxed()) ReleaseBox();
    kind_ = Kind::kNil;
    flags_ = 0;
  }
  void RetainBox() const;
  void ReleaseBox();

  // The payload: a number, a boolean, a box pointer or an inline text.
  alignas(8) unsigned char raw_[14] = {};
  Kind kind_ = Kind::kNil;
  std::uint8_t flags_ = 0;
};

// A table of values by key, kept sorted by key in byte order: the order the
// writers write in. A key that sorts after every key already there is
// appended to the sorted head; any other new key is appended to a tail that
// is sorted in at once when the table is next iterated, compared, erased
// from or trimmed. Each insertion looks its key up in both, so
// insert_or_assign replaces the value of a key already there and
// try_emplace keeps it, with nothing moved: a table costs n log n to build
// in any key order, lookups between insertions included (in expectation,
// for keys chosen to collide in the index below). A node per key
// (std::map) would cost a multiple of this memory, and sorting each key in
// as it comes the square of the size.
//
// The head is searched by halves. So is a tail of more than a few keys
// while it runs one way (the keys of a file in reverse order), which is
// usually answered by its last key alone; a tail in no order gets a hash
// index of its positions, a few bytes a key, dropped once it is sorted in.
// Keys a file chose to collide in that index cost it no more than a linear
// allowance of probes; past it the index files them again, in place, under
// a hash keyed by a secret of the process (index_hash.h), which the file
// cannot aim at.
//
// find, at, count, contains, size and end leave the entries where they are;
// an iterator or reference into the table stays valid until the next
// insertion or erasure, or until begin (iteration), ==, or shrink_to_fit
// sorts in keys that came out of order.
class Table {
 public:
  using value_type = std::pair<std::string, Value>;
  using iterator = std::vector<value_type>::iterator;
  using const_iterator = std::vector<value_type>::const_iterator;

  Table() = default;
  // As a std::map: of equal keys the first given stands.
  Table(std::initializer_list<value_type> items);
  Table(const Table& other);
  // A table moved from is left empty, ready for use.
  Table(Table&& other) noexcept
      : entries_(std::move(other.entries_)),
        index_(std::move(other.index_)),
        sorted_(std::exchange(other.sorted_, 0)),
        steps_(std::exchange(other.steps_, 0)) {
    other.entries_.clear();
  }
  Table& operator=(const Table& other) {
    if (this != &other) *this = Table(other);
    return *this;
  }
  Table& operator=(Table&& other) noexcept {
    if (this != &other) {
      entries_ = std::move(other.entries_);
      other.entries_.clear();
      index_ = std::move(other.index_);
      sorted_ = std::exchange(other.sorted_, 0);
      steps_ = std::exchange(other.steps_, 0);
    }
    return *this;
  }

  iterator begin() { return Sorted().begin(); }
  // Where iteration from begin stops. Sorting in moves no entry past it,
  // so it sorts nothing in itself, and find's answer can be held against
  // it; step back from it only after begin.
  iterator end() { return entries_.end(); }
  const_iterator begin() const { return Sorted().begin(); }
  const_iterator end() const { return entries_.end(); }
  // No key is ever held twice, sorted in or not.
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  iterator find(std::string_view key);
  const_iterator find(std::string_view key) const;
  std::size_t count(std::string_view key) const { return find(key) == end() ? 0 : 1; }
  bool contains(std::string_view key) const { return count(key) != 0; }
  // Throws std::out_of_range when the key is absent.
  const Value& at(std::string_view key) const;
  Value& at(std::string_view key);

  // Sets the key's value, replacing one already there.
  void insert_or_assign(std::string key, Value value);
  // Adds the key unless present; the key's entry, and whether it was added.
  std::pair<iterator, bool> try_emplace(std::string key, Value value);
  std::pair<iterator, bool> emplace(std::string key, Value value) {
    return try_emplace(std::move(key), std::move(value));
  }
  // As try_emplace, with the value made by make() only when the key is
  // added: a reader that meets keys again makes nothing to throw away.
  template <typename Make>
  std::pair<iterator, bool> try_emplace_with(std::string key, Make make) {
    const Spot spot = Seek(key);
    if (!spot.found) Append(std::move(key), make(), spot);
    return {entries_.begin() + static_cast<std::ptrdiff_t>(spot.at), !spot.found};
  }
  // The key's value, added as nil when absent.
  Value& operator[](std::string_view key);
  std::size_t erase(std::string_view key);
  void clear() {
    entries_.clear();
    index_.reset();
    sorted_ = 0;
  }
  void reserve(std::size_t n) { entries_.reserve(n); }
  // Sorts in what came out of order and gives back the room grown for keys
  // that never came: for a reader to call when a table is complete, so
  // later tables reuse the memory.
  void shrink_to_fit();

  // The key comparisons, index probes and entry moves that insertions,
  // lookups and sorting in have cost this table and the tables it was
  // copied or moved from (modulo 2^32): for tests to bound, so that a cost
  // growing faster than n log n shows without timing anything.
  std::size_t build_steps() const { return steps_; }

  friend bool operator==(const Table& a, const Table& b) {
    return a.size() == b.size() && a.Sorted() == b.Sorted();
  }

  // Removes the entries pred holds for; how many it removed.
  template <typename Pred>
  friend std::size_t erase_if(Table& t, Pred pred) {
    auto& e = t.Sorted();
    std::size_t before = e.size();
    std::erase_if(e, pred);
    t.sorted_ = static_cast<std::uint32_t>(e.size());
    return before - e.size();
  }

 private:
  friend class Value;

  struct FreeIndex {
    void operator()(std::uint32_t* p) const noexcept { std::free(p); }
  };
  // Where a key is, or would go.
  struct Spot {
    std::size_t at;  // the entry's position when found
    bool found;
    bool in_order;  // not found, and sorts after every key while none is out of order
    // Not found by a search of the index, which ended at the empty slot
    // that files the key: that slot + 1 (else 0), and the hash bits to
    // file with it, so that appending the key hashes and probes no more.
    std::size_t vacant = 0;
    std::uint32_t tag = 0;
  };

  std::vector<value_type>& Sorted() const {
    if (sorted_ != entries_.size()) Settle();
    return entries_;
  }
  void Settle() const;
  // The key's position, or entries_.size(); the comparisons and probes
  // made are added to steps_. A miss in the index notes its vacant slot in
  // *miss when given.
  std::size_t Locate(std::string_view key, Spot* miss = nullptr) const;
  std::size_t LocateInTail(std::string_view key, Spot* miss) const;
  Spot Seek(std::string_view key);
  void Append(std::string&& key, Value&& value, const Spot& spot);
  // Whether the tail from its start to pos (its last entry), more than two
  // entries, runs one way; checked at pos alone when the run to pos - 1 is
  // known.
  bool TailRuns(std::size_t pos, bool whole) const;
  // A new index of the tail, under the hash of the given generation or a
  // later one.
  void BuildIndex(std::uint32_t generation);
  // Files every entry of the tail in the cleared index, moving on to the
  // next generation while one runs out of allowance.
  void FillIndex(std::uint32_t generation) const;
  // The same index, cleared and filled under the next generation.
  void Rehash() const;
  // Files the entry at pos; the probes that took.
  std::uint32_t IndexEntry(std::size_t pos) const;
  // Takes a search's probes beyond the first few from the allowance; false
  // when it has run out.
  bool Spend(std::uint32_t probes) const;

  // The first sorted_ entries are sorted by key; those after them came out
  // of order. No key is in both parts, nor twice in either.
  mutable std::vector<value_type> entries_;
  // Null unless the tail is longer than a few keys and runs no one way;
  // then an open-addressing hash set of the tail's entries: [0] the log2 k
  // of the slot count, [1] the generation of its hash, [2] the probes it
  // has left to spare, then the slots, each 0 or the entry's place in the
  // tail + 1 in the low k bits and hash bits the bucket did not use above
  // them, so that a probe seldom reads an entry that is not the one sought.
  // A lookup may file the entries again under another generation, in the
  // same memory.
  mutable std::unique_ptr<std::uint32_t[], FreeIndex> index_;
  mutable std::uint32_t sorted_ = 0;
  mutable std::uint32_t steps_ = 0;
};

// The plain text form shown to users ("%v"): texts unchanged, numbers and
// booleans plain, nil "<nil>", tables "map[k1:v1 k2:v2]" in key order, lists
// "[a b]", times as FormatDefault, durations as FormatDuration.
std::string FormatValue(const Value& value);

// The kind's name for messages and test output: "nil", "text", ...
std::string_view KindName(Value::Kind kind);

// ASCII lower case: keys are compared without regard to ASCII letter case.
std::string ToLowerAscii(std::string_view s);
// The same in place, for a reader that already holds the key's text.
void LowerAsciiInPlace(std::string& s);

// A copy with every table key, at every depth (inside lists too), in lower
// case; of two keys that collide the later in key order wins.
Value LowerKeys(Value value);

}  // namespace sablefix::confstore
