// Patterns with the answer every wildcard matcher of the program must give:
// util::MatchGlob and the platforms' matchers are tested on the same table.
#pragma once

namespace util::testing {

struct GlobCase {
  const char* pattern;
  const char* name;
  bool match;
};

inline constexpr GlobCase kGlobCases[] = {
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

}  // namespace util::testing
