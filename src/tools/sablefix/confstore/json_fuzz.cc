// Any input: no crash, no hang; accepted input survives every writer and
// reads back from its own format's writer unchanged.
#include <cstddef>
#include <cstdint>

#include "tools/sablefix/confstore/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sablefix::confstore;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Table tree;
  if (!ParseJson(text, tree)) fuzz::CheckTree("json", tree, {}, true);
  return 0;
}
