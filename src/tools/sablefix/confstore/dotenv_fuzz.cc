// Any input: no crash, no hang; accepted input survives a write and re-read,
// with reference expansion on and off. Values come back unchanged without
// expansion; with it, a reference written back as the file spelled it may
// name a key that sorts after it, so only the re-read is checked.
#include <cstddef>
#include <cstdint>

#include "tools/sablefix/confstore/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sablefix::confstore;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (bool expand : {true, false}) {
    ReadOptions options;
    options.expand_references = expand;
    Table tree;
    if (!ParseDotenv(text, options, tree)) fuzz::CheckTree("env", tree, options, !expand);
  }
  return 0;
}
