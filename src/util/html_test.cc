#include "util/html.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace util::html {
namespace {

struct Case {
  const char* input;
  std::string want;
};

void ExpectUnescapes(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(UnescapeString(c.input), c.want) << "input: " << c.input;
  }
}

TEST(HtmlUnescape, NamedReferences) {
  ExpectUnescapes({
      {"a &amp; b", "a & b"},
      {"x&lt;y", "x<y"},
      {"&AMP;&AMP", "&&"},
      // Legacy names may end without ";" and then match as a prefix.
      {"a&ltb", "a<b"},
      {"&ampx", "&x"},
      {"&copy2024", "\u00a92024"},
      {"&notit;", "\u00acit;"},
      {"&notin;", "\u2209"},
      {"&notin", "\u00acin"},
      // Other names need their ";".
      {"&hellip", "&hellip"},
      {"&hellip;", "\u2026"},
      // Names standing for two code points.
      {"&NotEqualTilde;", "\u2242\u0338"},
      {"&fjlig;", "fj"},
      // Unknown names, a lone ampersand and ampersands that start nothing.
      {"R&D", "R&D"},
      {"&foo;", "&foo;"},
      {"&", "&"},
      {"a&", "a&"},
      {"&;", "&;"},
      {"& lt;", "& lt;"},
      {"&&lt;", "&<"},
      {"&amp;lt;", "&lt;"},
      {"&Lt;", "\u226a"},
      {"&lT;", "&lT;"},
      // Names are ASCII: a non-ASCII byte ends the name.
      {"&amp\xc3\xa9", "&\xc3\xa9"},
      {"\xff&lt;\xfe", "\xff<\xfe"},
      {"", ""},
      {"no references", "no references"},
  });
}

TEST(HtmlUnescape, NumericReferences) {
  ExpectUnescapes({
      {"&#65;", "A"},
      {"&#65", "A"},
      {"&#x41;", "A"},
      {"&#X41", "A"},
      {"&#x00041;", "A"},
      {"&#9x", "\tx"},
      {"&#65;5", "A5"},
      {"&#x4a;", "J"},
      {"&#x4G", "\x04G"},
      {"&#233;", "\u00e9"},
      {"&#x1F600;", "\U0001F600"},
      // Invalid values become U+FFFD.
      {"&#0;", "\ufffd"},
      {"&#x0", "\ufffd"},
      {"&#xD800;", "\ufffd"},
      {"&#57343;", "\ufffd"},
      {"&#x10FFFF;", "\U0010FFFF"},
      {"&#x110000;", "\ufffd"},
      {"&#1114112;", "\ufffd"},
      {"&#99999999999999999999999;", "\ufffd"},
      {"&#xFFFFFFFFFFFFFFFF41;", "\ufffd"},
      // 0x80-0x9F read as Windows-1252; its five holes stay as they are.
      {"&#x80;", "\u20ac"},
      {"&#130;", "\u201a"},
      {"&#x81;", "\u0081"},
      {"&#x9D;", "\u009d"},
      {"&#x9F;", "\u0178"},
      {"&#xA0;", "\u00a0"},
      // No digits: not a reference.
      {"&#;", "&#;"},
      {"&#", "&#"},
      {"&#x;", "&#x;"},
      {"&#xg;", "&#xg;"},
      {"&#a", "&#a"},
      {"&#-1;", "&#-1;"},
  });
}

TEST(HtmlEscape, EscapesTheTextSpecials) {
  EXPECT_EQ(EscapeText("\"&'+<>"), "&#34;&amp;&#39;&#43;&lt;&gt;");
  EXPECT_EQ(EscapeText(std::string("a\0b", 3)), "a\ufffdb");
  EXPECT_EQ(EscapeText("plain / text = 100%"), "plain / text = 100%");
  EXPECT_EQ(EscapeText("\xc3\xa9\xff"), "\xc3\xa9\xff");
}

TEST(HtmlEscape, UnescapeUndoesEscape) {
  for (const char* s : {"a&amp;b", "&lt", "x&", "&#65;", "<b>\"q\"</b>", "R&D + 'x'", "&&&;", "\xff&\xfe"}) {
    EXPECT_EQ(UnescapeString(EscapeText(s)), s) << s;
  }
}

TEST(HtmlNamedReferences, TableIsSortedAndComplete) {
  const auto table = NamedReferences();
  EXPECT_EQ(table.size(), 2231u);
  EXPECT_TRUE(std::adjacent_find(table.begin(), table.end(), [](const auto& a, const auto& b) {
                return !(a.name < b.name);
              }) == table.end());
  const auto legacy = std::count_if(table.begin(), table.end(),
                                    [](const auto& r) { return !r.name.ends_with(';'); });
  const auto pairs = std::count_if(table.begin(), table.end(), [](const auto& r) { return r.second != 0; });
  EXPECT_EQ(legacy, 106);
  EXPECT_EQ(pairs, 93);
  // Every name decodes to what the table says; numeric references of the
  // same code points give the expected bytes.
  auto numeric = [](char32_t cp) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "&#x%X;", static_cast<unsigned>(cp));
    return UnescapeString(buf);
  };
  for (const auto& r : table) {
    ASSERT_FALSE(r.first >= 0x80 && r.first <= 0x9F) << r.name;
    const std::string want = numeric(r.first) + (r.second != 0 ? numeric(r.second) : "") + "!";
    EXPECT_EQ(UnescapeString(std::string("&").append(r.name).append("!")), want) << r.name;
  }
}

}  // namespace
}  // namespace util::html
