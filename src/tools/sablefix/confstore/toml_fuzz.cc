// Any input: no crash, no hang; accepted input survives every writer and
// reads back from its own format's writer unchanged. The fast reader accepts
// only what the library accepts, and builds the very same tree.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tools/sablefix/confstore/fuzz_support.h"
#include "tools/sablefix/confstore/read_toml_fast.h"

namespace {

using sablefix::confstore::Table;
using sablefix::confstore::Value;

// Exact equality, down to the sign of a zero.
bool Identical(const Value& a, const Value& b);

bool Identical(const Table& a, const Table& b) {
  if (a.size() != b.size()) return false;
  auto ib = b.begin();
  for (const auto& entry : a) {
    if (entry.first != ib->first || !Identical(entry.second, ib->second)) return false;
    ++ib;
  }
  return true;
}

bool Identical(const Value& a, const Value& b) {
  if (a.kind() != b.kind()) return false;
  if (a.is_float()) {
    const double x = a.floating(), y = b.floating();
    return std::memcmp(&x, &y, sizeof x) == 0;
  }
  if (a.is_list()) {
    if (a.list().size() != b.list().size()) return false;
    for (std::size_t i = 0; i < a.list().size(); ++i) {
      if (!Identical(a.list()[i], b.list()[i])) return false;
    }
    return true;
  }
  if (a.is_table()) return Identical(a.table(), b.table());
  return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sablefix::confstore;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Table fast;
  const bool handled = ParseTomlFast(text, fast);
  Table tree;
  Error err = ParseTomlWithLibrary(text, tree);
  if (handled && err) fuzz::Fail("fast reader accepted what the library rejects", *err);
  if (handled && !Identical(fast, tree)) fuzz::Fail("fast reader built another tree", std::string(text));
  if (!err) fuzz::CheckTree("toml", tree, {}, true);
  return 0;
}
