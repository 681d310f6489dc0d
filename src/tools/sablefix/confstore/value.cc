#include "tools/sablefix/confstore/value.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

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

void Table::shrink_to_fit() { Trim(entries_); }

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

// The first entry of [first, last), sorted by key, whose key is not below key.
template <typename It>
It KeyLowerBound(It first, It last, std::string_view key) {
  return std::lower_bound(first, last, key, [](const auto& a, std::string_view k) { return a.first < k; });
}

}  // namespace

void Table::Settle() const {
  const std::size_t n = entries_.size();
  if (n - sorted_ <= 8) {
    // A few keys inserted out of order between looks (a reader looking up
    // what it has read so far): each goes into place, in the order inserted.
    while (sorted_ < entries_.size()) {
      auto head_end = entries_.begin() + static_cast<std::ptrdiff_t>(sorted_);
      auto at = KeyLowerBound(entries_.begin(), head_end, head_end->first);
      if (at != head_end && at->first == head_end->first) {
        at->second = std::move(head_end->second);
        entries_.erase(head_end);
      } else {
        std::rotate(at, head_end, head_end + 1);
        ++sorted_;
      }
    }
    return;
  }
  auto head_end = entries_.begin() + static_cast<std::ptrdiff_t>(sorted_);
  if (tail_in_order_) {
    // Keys that came in order after a few that did not (a file whose first
    // keys sort last): one merge in place, then of equal keys the later.
    std::inplace_merge(entries_.begin(), head_end, entries_.end(),
                       [](const value_type& a, const value_type& b) { return a.first < b.first; });
    auto out = entries_.begin();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it + 1 != entries_.end() && (it + 1)->first == it->first) continue;
      if (out != it) *out = std::move(*it);
      ++out;
    }
    entries_.erase(out, entries_.end());
    sorted_ = entries_.size();
    return;
  }
  // Sorts the appended tail through an index (cheaper to move than entries),
  // then merges it with the sorted head. Ties go by insertion, so of equal
  // keys the last inserted stands.
  std::vector<std::size_t> tail(n - sorted_);
  for (std::size_t i = 0; i < tail.size(); ++i) tail[i] = sorted_ + i;
  std::sort(tail.begin(), tail.end(), [this](std::size_t a, std::size_t b) {
    int c = entries_[a].first.compare(entries_[b].first);
    return c < 0 || (c == 0 && a < b);
  });
  std::vector<value_type> merged;
  merged.reserve(n);
  std::size_t h = 0;
  auto take = [&](std::size_t i) {
    if (!merged.empty() && merged.back().first == entries_[i].first) {
      merged.back().second = std::move(entries_[i].second);
    } else {
      merged.push_back(std::move(entries_[i]));
    }
  };
  for (std::size_t t : tail) {
    while (h < sorted_ && entries_[h].first <= entries_[t].first) take(h++);
    take(t);
  }
  while (h < sorted_) take(h++);
  entries_ = std::move(merged);
  sorted_ = entries_.size();
}

Table::iterator Table::find(std::string_view key) {
  auto& e = Sorted();
  auto it = KeyLowerBound(e.begin(), e.end(), key);
  return it != e.end() && it->first == key ? it : e.end();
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
  if (sorted_ == entries_.size()) {
    // Tables rarely hold one key: skip the first few doublings.
    if (entries_.capacity() == 0) entries_.reserve(8);
    if (entries_.empty() || entries_.back().first < key) {
      entries_.emplace_back(std::move(key), std::move(value));
      ++sorted_;
      return;
    }
    if (entries_.back().first == key) {
      entries_.back().second = std::move(value);
      return;
    }
    tail_in_order_ = true;
  } else if (!(entries_.back().first < key)) {
    tail_in_order_ = false;
  }
  // Out of order: appended, and sorted in when the table is next looked at.
  entries_.emplace_back(std::move(key), std::move(value));
}

std::pair<Table::iterator, bool> Table::try_emplace(std::string key, Value value) {
  auto& e = Sorted();
  if (e.empty() || e.back().first < key) {  // the usual case: keys in order
    if (e.capacity() == 0) e.reserve(8);
    e.emplace_back(std::move(key), std::move(value));
    ++sorted_;
    return {e.end() - 1, true};
  }
  auto it = KeyLowerBound(e.begin(), e.end(), key);
  if (it != e.end() && it->first == key) return {it, false};
  it = e.emplace(it, std::move(key), std::move(value));
  ++sorted_;
  return {it, true};
}

Value& Table::operator[](std::string_view key) {
  auto& e = Sorted();
  auto it = KeyLowerBound(e.begin(), e.end(), key);
  if (it == e.end() || it->first != key) {
    it = e.emplace(it, std::string(key), Value());
    ++sorted_;
  }
  return it->second;
}

std::size_t Table::erase(std::string_view key) {
  auto it = find(key);
  if (it == end()) return 0;
  entries_.erase(it);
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
