// Any input: no crash, no hang; accepted input survives every writer and
// reads back from the INI writer with the same flattened keys and values
// (INI has no way to tell a key "a.b" from a section level "a", so trees
// with such keys may be refused or come back reshaped).
#include <cstddef>
#include <cstdint>
#include <map>

#include "tools/sablefix/confstore/fuzz_support.h"
#include "tools/sablefix/confstore/text.h"

namespace {

using namespace sablefix::confstore;

// The flattened tree, or false when two leaves flatten to one key.
bool FlatMap(const Table& tree, std::map<std::string, Value>& out) {
  auto flat = text::Flatten(tree, '.');
  for (const auto& [key, value] : flat) out.emplace(std::string(key), *value);
  return out.size() == flat.size();
}

// A key holding "." cannot be told from section levels once written.
bool HasDottedKey(const Table& tree) {
  for (const auto& [key, value] : tree) {
    if (key.find('.') != std::string::npos) return true;
    if (value.is_table() && HasDottedKey(value.table())) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Table tree;
  if (ParseIni(text, tree)) return 0;
  std::string out;
  if (EncodeIni(tree, out)) {
    if (HasDottedKey(tree)) return 0;
    fuzz::Fail("INI writer refused what the INI reader read", "");
  }
  fuzz::CheckTree("ini", tree, {}, false);
  std::map<std::string, Value> before;
  if (HasDottedKey(tree) || !FlatMap(tree, before)) return 0;
  Table back;
  if (Error err = ParseIni(out, back)) fuzz::Fail("writer output does not read back", *err + "\n" + out);
  std::map<std::string, Value> after;
  FlatMap(back, after);
  if (after != before) fuzz::Fail("read back different keys or values", out);
  return 0;
}
