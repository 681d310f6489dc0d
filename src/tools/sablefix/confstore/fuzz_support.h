// Shared checks of the reader fuzzers: whatever a reader accepts must survive
// every writer, and its own format must read back what its writer wrote.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/sablefix/confstore/codec.h"

namespace sablefix::confstore::fuzz {

// Equality in which NaN equals NaN.
inline bool Same(const Value& a, const Value& b);

inline bool Same(const Table& a, const Table& b) {
  if (a.size() != b.size()) return false;
  for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
    if (ia->first != ib->first || !Same(ia->second, ib->second)) return false;
  }
  return true;
}

// JSON writes a whole float as an integer, which reads back as one.
inline bool WholeFloatAsInteger(const Value& f, const Value& i) {
  if (!f.is_float() || !(i.is_int() || i.is_big_integer())) return false;
  double whole = i.is_int() ? static_cast<double>(i.integer()) : std::strtod(std::string(i.text()).c_str(), nullptr);
  return f.floating() == whole;
}

inline bool Same(const Value& a, const Value& b) {
  if (a.is_float() && b.is_float() && std::isnan(a.floating()) && std::isnan(b.floating())) {
    return true;
  }
  if (WholeFloatAsInteger(a, b) || WholeFloatAsInteger(b, a)) return true;
  if (a.kind() != b.kind()) return false;
  if (a.is_list()) {
    if (a.list().size() != b.list().size()) return false;
    for (std::size_t i = 0; i < a.list().size(); ++i) {
      if (!Same(a.list()[i], b.list()[i])) return false;
    }
    return true;
  }
  if (a.is_table()) return Same(a.table(), b.table());
  return a == b;
}

[[noreturn]] inline void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s\n%s\n", what, detail.c_str());
  std::abort();
}

// Whether the tree's keys and texts add up to at most `budget` bytes (a node
// counts one). Aliases and references share their copies, so a small input
// can stand for an enormous tree: the walk stops as soon as it is over.
inline bool SmallerThan(const Value& v, std::size_t& budget);

inline bool SmallerThan(const Table& t, std::size_t& budget) {
  for (const auto& [key, value] : t) {
    if (key.size() + 1 > budget) return false;
    budget -= key.size() + 1;
    if (!SmallerThan(value, budget)) return false;
  }
  return true;
}

inline bool SmallerThan(const Value& v, std::size_t& budget) {
  if (budget == 0) return false;
  --budget;
  if (v.is_table()) return SmallerThan(v.table(), budget);
  if (v.is_list()) {
    for (const auto& item : v.list()) {
      if (!SmallerThan(item, budget)) return false;
    }
    return true;
  }
  if (v.is_text()) {
    if (v.text().size() > budget) return false;
    budget -= v.text().size();
  }
  return true;
}

// Above this, the writers are left out: each input's cost stays bounded well
// under libFuzzer's time-out on a slow machine under the sanitizers, while
// megabyte trees (doubling references, alias chains) still go through the
// readers and their budgets.
inline constexpr std::size_t kMaxTreeBytesForWriters = 64 * 1024;

// Runs every writer over the tree, then reads `format`'s own output back.
inline void CheckTree(std::string_view format, const Table& tree, const ReadOptions& options,
                      bool compare) {
  std::size_t budget = kMaxTreeBytesForWriters;
  if (!SmallerThan(tree, budget)) return;
  for (const char* f : {"json", "toml", "yaml", "ini", "env", "properties", "hcl"}) {
    std::string out;
    (void)EncodeConfig(f, tree, out);
  }
  std::string out;
  if (EncodeConfig(format, tree, out)) return;  // e.g. NaN has no JSON form
  Table back;
  if (Error err = ParseConfig(format, out, options, back)) {
    Fail("writer output does not read back", *err + "\n" + out);
  }
  if (compare && !Same(back, tree)) Fail("read back a different tree", out);
}

}  // namespace sablefix::confstore::fuzz
