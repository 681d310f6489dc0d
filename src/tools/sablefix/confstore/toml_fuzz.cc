// Any input: no crash, no hang; accepted input survives every writer and
// reads back from its own format's writer unchanged. The fast reader accepts
// only what the library accepts, and builds the very same tree.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tools/sablefix/confstore/fuzz_support.h"
#include "tools/sablefix/confstore/identical.h"
#include "tools/sablefix/confstore/read_toml_fast.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sablefix::confstore;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Table fast;
  const bool handled = ParseTomlFast(text, fast);
  Table tree;
  Error err = ParseTomlWithLibrary(text, tree);
  if (handled && err) fuzz::Fail("fast reader accepted what the library rejects", *err);
  if (handled && !testing::Identical(fast, tree)) fuzz::Fail("fast reader built another tree", std::string(text));
  if (!err) fuzz::CheckTree("toml", tree, {}, true);
  return 0;
}
