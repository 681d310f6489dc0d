#include "util/error.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

namespace util {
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

TEST(ErrorValue, KindAndText) {
  const Error ok, missing("open f: no such file or directory", ErrorKind::kNotFound);
  EXPECT_FALSE(ok.Is(ErrorKind::kOther));
  EXPECT_EQ(ok.text(), "");
  EXPECT_TRUE(missing.Is(ErrorKind::kNotFound));
  EXPECT_EQ(missing.text(), "open f: no such file or directory");
  std::ostringstream os;
  os << ok << ' ' << Error("x");
  EXPECT_EQ(os.str(), "no error \"x\"");
}

}  // namespace
}  // namespace util
