/*
 * Checks a round trip that includes a surrogate pair, and that a bad UTF-8 byte and a lone high
 * surrogate each become U+FFFD.
 */
#include "util/utf16.h"

#include <gtest/gtest.h>

namespace util {
namespace {

TEST(Utf16, RoundTripAndBadInput) {
  std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  std::u16string wide = Utf8ToUtf16(text);
  EXPECT_EQ(wide, (std::u16string{u'a', 0xE9, 0x20AC, 0xD83D, 0xDE00}));
  EXPECT_EQ(Utf16ToUtf8(wide), text);
  EXPECT_EQ(Utf8ToUtf16("a\xFF"), (std::u16string{u'a', 0xFFFD}));
  EXPECT_EQ(Utf16ToUtf8(std::u16string{0xD800, u'x'}), "\xEF\xBF\xBDx");
}

}  // namespace
}  // namespace util
