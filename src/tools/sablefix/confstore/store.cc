#include "tools/sablefix/confstore/store.h"

#include <utility>
#include <vector>

#include "platform/env.h"
#include "tools/sablefix/confstore/text.h"

namespace sablefix::confstore {
namespace {

using Path = std::vector<std::string>;

Path KeyPath(std::string_view key) { return text::Split(ToLowerAscii(key), '.'); }

std::string Join(const Path& path, std::size_t from, std::size_t to) {
  std::string key = path[from];
  for (std::size_t i = from + 1; i < to; ++i) key += "." + path[i];
  return key;
}

// Finds path[from..] in t. A file key may itself hold dots ("a.b" in JSON),
// so at each level the longest run of path parts that names a key is tried
// first. Each table is entered at most once per path position, so the work
// stays bounded by the file's size times the key's length. When `keys` is
// given, it receives the file's keys along the path found.
const Value* Search(const Table& t, const Path& path, std::size_t from,
                    std::vector<std::string>* keys = nullptr) {
  for (std::size_t n = path.size(); n > from; --n) {
    auto it = t.find(Join(path, from, n));
    if (it == t.end()) continue;
    if (keys) keys->push_back(it->first);
    if (n == path.size()) return &it->second;
    if (it->second.is_table()) {
      if (const Value* found = Search(it->second.table(), path, n, keys)) return found;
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
Path SetKeys(const Table& file, const Path& path) {
  Path keys;
  if (Search(file, path, 0, &keys)) return keys;
  keys.clear();
  const Table* t = &file;
  std::size_t from = 0;
  while (from < path.size()) {
    std::size_t take = 1;
    const Table* next = nullptr;
    for (std::size_t n = path.size() - 1; t != nullptr && n > from; --n) {
      auto it = t->find(Join(path, from, n));
      if (it != t->end()) {
        take = n - from;
        next = it->second.is_table() ? &it->second.table() : nullptr;
        break;
      }
    }
    keys.push_back(Join(path, from, from + take));
    from += take;
    t = next;
  }
  return keys;
}

const Value* Search(const Table& t, const Path& path) { return Search(t, path, 0); }

// Whether a value on the way to path (not at it) is something other than a table.
bool Shadowed(const Table& t, const Path& path) {
  for (std::size_t n = 1; n < path.size(); ++n) {
    const Value* v = Search(t, Path(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(n)));
    if (v == nullptr) return false;
    if (!v->is_table()) return true;
  }
  return false;
}

void MergeInto(Table& base, const Table& over) {
  for (const auto& [key, value] : over) {
    auto it = base.find(key);
    if (it != base.end() && it->second.is_table() && value.is_table()) {
      MergeInto(it->second.table(), value.table());
    } else {
      base.insert_or_assign(key, value);
    }
  }
}

}  // namespace

Error Store::ReadInConfig() {
  std::string data;
  if (Error err = platform::CurrentEnv().ReadFile(file_, data)) return err;
  return ReadConfig(data);
}

Error Store::ReadConfig(std::string_view data) {
  Table parsed;
  if (type_ != "json" && type_ != "toml" && type_ != "yaml" && type_ != "yml" && type_ != "ini" &&
      type_ != "env" && type_ != "dotenv") {
    return UnsupportedTypeError(type_);
  }
  if (Error err = ParseConfig(type_, data, read_options_, parsed)) {
    return "While parsing config: " + *err;
  }
  config_ = std::move(parsed);
  return std::nullopt;
}

std::optional<Value> Store::Get(std::string_view key) const {
  Path path = KeyPath(key);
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
  return Search(config_, KeyPath(key)) != nullptr;
}

void Store::Set(std::string_view key, Value value) {
  Path path = SetKeys(config_, KeyPath(key));
  Table* table = &override_;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    Value& slot = (*table)[path[i]];
    if (!slot.is_table()) slot = Value(Table{});
    table = &slot.table();
  }
  table->insert_or_assign(path.back(), LowerKeys(std::move(value)));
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
  static constexpr std::string_view kFormats[] = {"json",  "toml", "yaml",   "yml",
                                                  "properties", "props", "prop", "hcl",
                                                  "tfvars", "dotenv", "env", "ini"};
  for (std::string_view f : kFormats) {
    if (format == f) return std::nullopt;
  }
  return UnsupportedTypeError(format);
}

Error Store::WriteConfigAs(const std::string& path) const {
  std::string format;
  if (Error err = OutputFormat(path, format)) return err;
  std::string data;
  if (Error err = EncodeConfig(format, AllSettings(), data)) return err;
  return platform::CurrentEnv().WriteFileAtomic(path, data, 0644);
}

}  // namespace sablefix::confstore
