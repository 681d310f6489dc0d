#include "util/glob.h"

#include <gtest/gtest.h>

namespace util {
namespace {

TEST(MatchGlob, Wildcards) {
  struct Case {
    const char* pattern;
    const char* name;
    bool want;
  } cases[] = {
      {"ifcfg-eth0*", "ifcfg-eth0:1", true},
      {"ifcfg-eth0*", "ifcfg-eth1", false},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"*", ".hidden", true},
      {"a*", "a/b", true},
      {"[ab]x", "bx", true},
      {"[!ab]x", "bx", false},
      {"[a-c]x", "cx", true},
      {"\\*x", "*x", true},
      {"\\*x", "ax", false},
      {"name\\[1]", "name[1]", true},
      {"[^a]*", "ba", true},
      {"[]x]", "]", true},
      {"[a", "[a", true},
      {"*.nmconnection", "eth0.nmconnection", true},
      {"*a*b*c", "xaxbxbxc", true},
      {"*a*b*c", "xaxbxbx", false},
      {"", "", true},
      {"", "x", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchGlob(c.pattern, c.name), c.want) << c.pattern << " " << c.name;
  }
}

}  // namespace
}  // namespace util
