// Any input: no crash, no hang; accepted input survives every writer and
// reads back from its own format's writer unchanged. The fast reader accepts
// only what the library's reader accepts, and reads it to the same tree.
#include <cstddef>
#include <cstdint>

#include "tools/sablefix/confstore/fuzz_support.h"
#include "tools/sablefix/confstore/identical.h"
#include "tools/sablefix/confstore/read_json_fast.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sablefix::confstore;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Table fast;
  if (ParseJsonFast(text, fast)) {
    Table slow;
    if (Error err = ParseJsonLibrary(text, slow)) fuzz::Fail("fast reader accepted", *err);
    if (!testing::Identical(fast, slow)) fuzz::Fail("fast reader read a different tree", "");
  }
  Table tree;
  if (!ParseJson(text, tree)) fuzz::CheckTree("json", tree, {}, true);
  return 0;
}
