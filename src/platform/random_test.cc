#include "platform/random.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

// Each draw fills exactly the bytes asked for, and two draws differ: a
// source that gave nothing, or a mix that ignored what changes, would give
// the same bytes twice.
TEST(RandomTest, DrawsFillWhatWasAskedAndDiffer) {
  struct Case {
    const char* name;
    void (*draw)(void*, std::size_t);
  };
  const Case cases[] = {
      {"system source", [](void* out, std::size_t size) { EXPECT_EQ(SystemRandomBytes(out, size), size); }},
      {"unpredictable", UnpredictableBytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::size_t size : {9, 16, 64}) {
      std::string a(size + 8, '\x5a'), b(size + 8, '\x5a');
      c.draw(a.data(), size);
      c.draw(b.data(), size);
      EXPECT_NE(a.substr(0, size), b.substr(0, size)) << size << " bytes";
      EXPECT_EQ(a.substr(size), std::string(8, '\x5a')) << "past " << size << " bytes";
    }
  }
}

}  // namespace
}  // namespace platform
