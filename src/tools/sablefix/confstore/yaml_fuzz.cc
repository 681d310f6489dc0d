// Any input: no crash, no hang; accepted input survives every writer and
// reads back from its own format's writer unchanged. Whatever the one-pass
// reader takes, libyaml's reader must take too, into the very same tree.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/sablefix/confstore/fuzz_support.h"
#include "tools/sablefix/confstore/identical.h"
#include "tools/sablefix/confstore/read_yaml_fast.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sablefix::confstore;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Table tree;
  if (!ParseYaml(text, tree)) fuzz::CheckTree("yaml", tree, {}, true);

  // Both start from "more documents" so a reader that leaves it alone shows.
  Table fast, slow;
  ReadInfo fast_info{.more_documents = true}, slow_info{.more_documents = true};
  if (ParseYamlFast(text, fast, &fast_info)) {
    if (Error err = ParseYamlEvents(text, slow, &slow_info)) {
      fuzz::Fail("the one-pass reader took what libyaml refuses", *err);
    }
    if (!testing::Identical(fast, slow)) fuzz::Fail("the one-pass reader read another tree", std::string(text));
    if (fast_info.more_documents != slow_info.more_documents) {
      fuzz::Fail("the one-pass reader saw other documents", std::string(text));
    }
  }
  return 0;
}
