/*
 * Table tests for each lexical path helper, one input per row with its expected text.
 */
#include "util/path.h"

#include <gtest/gtest.h>

namespace util {
namespace {

TEST(CleanPath, ResolvesLexically) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", "."},
      {"/", "/"},
      {"//etc///x", "/etc/x"},
      {"/etc/./x/", "/etc/x"},
      {"/etc/NetworkManager/system-connections/../../shadow", "/etc/shadow"},
      {"/../../etc", "/etc"},
      {"a/../..", ".."},
      {"a/b/../../c", "c"},
      {"../a/./b/..", "../a"},
      {".", "."},
  };
  // "a/b/../../c" cancels both elements to give "c", while "../a/./b/.." keeps the leading ".."
  // because nothing before it can cancel it.
  for (const auto& c : cases) EXPECT_EQ(CleanPath(c.in), c.out) << c.in;
}

TEST(BaseName, TextAfterTheLastSlash) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"/etc/sysconfig/network-scripts/ifcfg-eth0", "ifcfg-eth0"},
      {"Wired 1.nmconnection", "Wired 1.nmconnection"},
      {"dir/", ""},
      {"/", ""},
      {"", ""},
  };
  // A trailing slash gives the empty text here, unlike LastElement.
  for (const auto& c : cases) EXPECT_EQ(BaseName(c.in), c.out) << c.in;
}

// A program's name from its invocation path: trailing separators do not
// count, and a Windows path splits at either separator.
TEST(LastElement, LastElementOfAFileSystemPath) {
  // The lambdas capture nothing, so they convert to the bool (*)(char) that the Case field and
  // LastElement take.
  auto slash = [](char c) { return c == '/'; };
  auto either = [](char c) { return c == '/' || c == '\\'; };
  struct Case {
    const char* in;
    bool (*is_separator)(char);
    const char* out;
  } cases[] = {
      {"/usr/local/bin/tidewire", slash, "tidewire"},
      {"tidewire", slash, "tidewire"},
      {"dir/", slash, "dir"},
      {"a//", slash, "a"},
      {"/", slash, "/"},
      {"///", slash, "/"},
      {"", slash, "."},
      {"C:\\guest\\tidewire.exe", either, "tidewire.exe"},
      {"C:\\guest\\tidewire.exe", slash, "C:\\guest\\tidewire.exe"},
      {"dir\\", either, "dir"},
  };
  // The Windows path split with the slash-only test finds no separator and comes back whole.
  for (const auto& c : cases) EXPECT_EQ(LastElement(c.in, c.is_separator), c.out) << c.in;
}

TEST(EscapePattern, PatternCharactersMatchOnlyThemselves) {
  EXPECT_EQ(EscapePattern("ifcfg-eth0"), "ifcfg-eth0");
  // Of the two brackets, only "[" is escaped.
  EXPECT_EQ(EscapePattern("a*b?c[d]e\\f"), "a\\*b\\?c\\[d]e\\\\f");
}

}  // namespace
}  // namespace util
