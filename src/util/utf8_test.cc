/*
 * Tests Decode on the boundary code points of each sequence length and on each kind of ill-formed
 * input. It also checks Append against Decode over every scalar value.
 */
#include "util/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace util::utf8 {
namespace {

TEST(Utf8Decode, WellFormedSequences) {
  struct Case {
    std::string_view text;
    std::size_t len;
    char32_t cp;
  };
  // The NUL case needs an explicit length, because a string_view built from the bare literal would
  // be empty.
  for (const Case& c : {Case{"a", 1, 'a'}, Case{std::string_view("\0", 1), 1, 0},
                        Case{"\xc2\x80", 2, 0x80}, Case{"\xdf\xbf", 2, 0x7FF},
                        Case{"\xe0\xa0\x80", 3, 0x800}, Case{"\xe2\x80\xa8", 3, 0x2028},
                        Case{"\xef\xbf\xbf", 3, 0xFFFF}, Case{"\xf0\x90\x80\x80", 4, 0x10000},
                        Case{"\xf4\x8f\xbf\xbf", 4, 0x10FFFF}}) {
    char32_t cp = 0;
    EXPECT_EQ(Decode(c.text, 0, &cp), c.len) << c.text;
    EXPECT_EQ(cp, c.cp) << c.text;
  }
}

TEST(Utf8Decode, StartsAtTheGivenIndex) {
  char32_t cp = 0;
  EXPECT_EQ(Decode("ab\xc3\xa9", 2, &cp), 2u);
  EXPECT_EQ(cp, 0xE9u);
}

// No text here starts a well-formed sequence, so Decode must return 0 for each of them, whatever
// it stores in cp.
TEST(Utf8Decode, IllFormedSequencesGiveZero) {
  for (std::string_view bad : {
           "\x80",              // stray continuation byte
           "\xbf",              //
           "\xc0\xaf",          // overlong
           "\xc1\xbf",          //
           "\xe0\x9f\xbf",      //
           "\xf0\x8f\xbf\xbf",  //
           "\xed\xa0\x80",      // surrogate
           "\xed\xbf\xbf",      //
           "\xf4\x90\x80\x80",  // beyond U+10FFFF
           "\xf5\x80\x80\x80",  //
           "\xf8\x88\x80\x80",  // no such lead byte
           "\xff",              //
           "\xe2\x82",          // truncated
           "\xf0\x9f\x98",      //
           "\xc3(",             // continuation missing
       }) {
    char32_t cp = 0;
    EXPECT_EQ(Decode(bad, 0, &cp), 0u) << testing::PrintToString(std::string(bad));
  }
}

TEST(Utf8Append, EncodesEachLength) {
  std::string out;
  for (char32_t cp : {U'a', char32_t{0x7FF}, char32_t{0xFFFD}, char32_t{0x10FFFF}}) Append(out, cp);
  EXPECT_EQ(out, "a\xdf\xbf\xef\xbf\xbd\xf4\x8f\xbf\xbf");
}

TEST(Utf8Append, RoundTripsThroughDecode) {
  // Every code point up to U+10FFFF except the surrogates D800 to DFFF, which Decode refuses, must
  // decode back to itself with the full encoded length. ASSERT stops at the first failure among
  // over a million values.
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string out;
    Append(out, cp);
    char32_t back = 0;
    ASSERT_EQ(Decode(out, 0, &back), out.size()) << static_cast<unsigned>(cp);
    ASSERT_EQ(back, cp);
  }
}

}  // namespace
}  // namespace util::utf8
