#include "common/tidewire/nic.h"

#include <gtest/gtest.h>

namespace tidewire {
namespace {

// Tests and callers compare errors with plain optionals, texts and nullopt:
// each must compare the text, never fall to std::optional's own templates
// (which call an empty optional unequal to any value, a success included).
TEST(ErrorValue, ComparesTextWithEveryOperandKind) {
  const std::optional<std::string> none, x = "x";
  const Error ok, failed = "x";
  struct Case {
    const char* what;
    bool got;
    bool want;
  } cases[] = {
      {"success == empty optional", ok == none, true},
      {"empty optional == success", none == ok, true},
      {"success != empty optional", ok != none, false},
      {"failure == same optional", failed == x, true},
      {"same optional == failure", x == failed, true},
      {"failure == empty optional", failed == none, false},
      {"success == optional text", ok == x, false},
      {"success == nullopt", ok == std::nullopt, true},
      {"failure == nullopt", failed == std::nullopt, false},
      {"failure == its text", failed == "x", true},
      {"its text == failure", "x" == failed, true},
      {"failure == other text", failed == std::string("y"), false},
      {"success == empty text", ok == "", false},
      {"failure == same failure", failed == Error("x"), true},
      {"success == failure", ok == failed, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

}  // namespace
}  // namespace tidewire
