#include "tools/sablefix/confstore/store.h"

#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/env.h"
#include "util/textconv.h"
#include "tools/sablefix/confstore/text.h"

namespace sablefix::confstore {
namespace {

// A dotted key in lower case, and where each of its parts begins. Runs of
// parts are views into the one text, so trying them costs no copies.
class Path {
 public:
  explicit Path(std::string_view key) : text_(ToLowerAscii(key)) {
    starts_.push_back(0);
    for (std::size_t i = 0; i < text_.size(); ++i) {
      if (text_[i] == '.') starts_.push_back(i + 1);
    }
  }
  std::size_t size() const { return starts_.size(); }
  // Parts [from, to) joined by their dots.
  std::string_view Join(std::size_t from, std::size_t to) const {
    std::size_t end = to < starts_.size() ? starts_[to] - 1 : text_.size();
    return std::string_view(text_).substr(starts_[from], end - starts_[from]);
  }

 private:
  std::string text_;
  std::vector<std::size_t> starts_;
};

using Keys = std::vector<std::string>;

// Finds parts [from, to) of path in t. A file key may itself hold dots
// ("a.b" in JSON), so at each level the longest run of path parts that
// names a key is tried first. When `keys` is given, it receives the file's
// keys along the path found.
const Value* Search(const Table& t, const Path& path, std::size_t from, std::size_t to,
                    Keys* keys = nullptr) {
  for (std::size_t n = to; n > from; --n) {
    auto it = t.find(path.Join(from, n));
    if (it == t.end()) continue;
    if (keys) keys->push_back(it->first);
    if (n == to) return &it->second;
    if (it->second.is_table()) {
      if (const Value* found = Search(it->second.table(), path, n, to, keys)) return found;
    }
    if (keys) keys->pop_back();
  }
  return nullptr;
}

// The keys a set of path lands on: the file's own spelling where the file
// holds the key, or a key on its way, under a dotted name; else one key per
// part. Setting "a.b" over a file key "a.b" must replace that key: a new
// table "a" beside it would be written too, and the old value would win on
// the next read.
Keys SetKeys(const Table& file, const Path& path) {
  Keys keys;
  if (Search(file, path, 0, path.size(), &keys)) return keys;
  keys.clear();
  const Table* t = &file;
  std::size_t from = 0;
  while (from < path.size()) {
    std::size_t take = 1;
    const Table* next = nullptr;
    for (std::size_t n = path.size() - 1; t != nullptr && n > from; --n) {
      auto it = t->find(path.Join(from, n));
      if (it != t->end()) {
        take = n - from;
        next = it->second.is_table() ? &it->second.table() : nullptr;
        break;
      }
    }
    keys.emplace_back(path.Join(from, from + take));
    from += take;
    t = next;
  }
  return keys;
}

const Value* Search(const Table& t, const Path& path) { return Search(t, path, 0, path.size()); }

// Whether a value on the way to path (not at it) is something other than a table.
bool Shadowed(const Table& t, const Path& path) {
  for (std::size_t n = 1; n < path.size(); ++n) {
    const Value* v = Search(t, path, 0, n);
    if (v == nullptr) return false;
    if (!v->is_table()) return true;
  }
  return false;
}

// A key MergeInto replaced or added, with what it held before, if anything.
struct MergeNote {
  Table* table;
  std::string key;
  std::optional<Value> old;
};

// Merges over into base, tables into tables. With notes, every key replaced
// or added is noted first, so UndoMerge can give base back as it was.
void MergeInto(Table& base, const Table& over, std::vector<MergeNote>* notes = nullptr) {
  for (const auto& [key, value] : over) {
    auto it = base.find(key);
    if (it != base.end() && it->second.is_table() && value.is_table()) {
      MergeInto(it->second.table(), value.table(), notes);
      continue;
    }
    if (notes) {
      std::optional<Value> old;
      if (it != base.end()) old = it->second;
      notes->push_back({&base, key, std::move(old)});
    }
    base.insert_or_assign(key, value);
  }
}

// Undoes the noted keys newest first, so a table is restored before the key
// above it that holds it.
void UndoMerge(std::vector<MergeNote>& notes) {
  for (auto note = notes.rbegin(); note != notes.rend(); ++note) {
    auto it = note->table->find(note->key);
    if (it == note->table->end()) continue;  // its insertion failed
    if (note->old) {
      it->second = std::move(*note->old);
    } else {
      note->table->erase(note->key);
    }
  }
  notes.clear();
}

}  // namespace

Error Store::ReadInConfig() {
  std::string data;
  if (auto err = platform::CurrentEnv().ReadFile(file_, data)) return *err;
  return ReadConfig(data);
}

Error Store::ReadConfig(std::string_view data) {
  Table parsed;
  const Format* format = FindFormat(type_);
  if (format == nullptr || format->parse == nullptr) return UnsupportedTypeError(type_);
  ReadInfo info;
  try {
    if (Error err = format->parse(data, read_options_, parsed, &info)) {
      return "While parsing config: " + *err;
    }
  } catch (const std::bad_alloc&) {
    return std::string("While parsing config: out of memory");
  }
  config_ = std::move(parsed);
  more_documents_ = info.more_documents;
  return std::nullopt;
}

std::optional<Value> Store::Get(std::string_view key) const {
  Path path(key);
  const Value* over = Search(override_, path);
  if (over != nullptr && !over->is_table()) return *over;
  if (over == nullptr && Shadowed(override_, path)) return std::nullopt;
  const Value* file = Search(config_, path);
  if (over != nullptr) {
    if (file == nullptr || !file->is_table()) return *over;
    std::optional<Value> merged(std::in_place, file->table());
    MergeInto(merged->table(), over->table());
    return merged;
  }
  if (file == nullptr) return std::nullopt;
  return *file;
}

bool Store::InConfig(std::string_view key) const {
  return Search(config_, Path(key)) != nullptr;
}

Error Store::Set(std::string_view key, Value value) {
  // A key deeper than the readers accept would lock the file against every
  // later read.
  Path parts(key);
  if (parts.size() > static_cast<std::size_t>(kMaxNesting)) {
    return "key " + util::Quote(key.substr(0, 40)) + "... has " + std::to_string(parts.size()) +
           " parts; at most " + std::to_string(kMaxNesting) + " can be read back";
  }
  Keys path = SetKeys(config_, parts);
  Table* table = &override_;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    Value& slot = (*table)[path[i]];
    if (!slot.is_table()) slot = Value(Table{});
    table = &slot.table();
  }
  table->insert_or_assign(path.back(), LowerKeys(std::move(value)));
  return std::nullopt;
}

Table Store::AllSettings() const {
  Table all = config_;
  MergeInto(all, override_);
  return all;
}

Error Store::OutputFormat(const std::string& path, std::string& format) const {
  std::size_t slash = path.rfind('/');
  std::string_view base = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
  std::size_t dot = base.rfind('.');
  format = (dot == std::string_view::npos || dot == 0) ? type_ : std::string(base.substr(dot + 1));
  if (FindFormat(format) == nullptr) return UnsupportedTypeError(format);
  return std::nullopt;
}

Error Store::WriteConfigAs(const std::string& path, platform::WriteReport* report) const {
  std::string format;
  if (Error err = OutputFormat(path, format)) return err;
  return WriteConfigAs(path, format, report);
}

Error Store::WriteConfigAs(const std::string& path, const std::string& format,
                           platform::WriteReport* report) const {
  if (more_documents_) {
    return "the file holds more than one YAML document; writing it would keep only the first";
  }
  std::string data;
  // The set values are merged into the file's tree for the encoding and
  // taken out again, rather than merged into a copy: a copy of a large
  // file's top table costs as much again as reading it.
  std::vector<MergeNote> notes;
  try {
    MergeInto(config_, override_, &notes);
    Error err = EncodeConfig(format, config_, data);
    UndoMerge(notes);
    if (err) return err;
  } catch (const std::bad_alloc&) {
    UndoMerge(notes);
    return std::string("out of memory");
  }
  // A file no later read would take is not written.
  if (data.size() > platform::kMaxReadSize) {
    return "the output of " + std::to_string(data.size()) + " bytes is over the limit of " +
           std::to_string(platform::kMaxReadSize) + " bytes";
  }
  if (auto err = platform::CurrentEnv().WriteFileAtomic(path, data, 0644, report)) return *err;
  return std::nullopt;
}

}  // namespace sablefix::confstore
