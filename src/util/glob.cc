/*
 * Matches a whole name against a shell wildcard pattern by consuming one pattern element and one
 * name character per loop turn. A run of stars is collapsed and the rest of the pattern is tried
 * recursively at every remaining suffix of the name, so work grows with the number of stars.
 */
#include "util/glob.h"

namespace util {

// p and s are what is left of the pattern and the name.
bool MatchGlob(std::string_view p, std::string_view s) {
  while (!p.empty()) {
    char c = p.front();
    if (c == '*') {
      while (!p.empty() && p.front() == '*') p.remove_prefix(1);
      if (p.empty()) return true;
      // i runs up to s.size() inclusive, so the star can also match an empty remainder.
      for (std::size_t i = 0; i <= s.size(); ++i)
        if (MatchGlob(p, s.substr(i))) return true;
      return false;
    }
    if (s.empty()) return false;
    if (c == '?') {
      p.remove_prefix(1);
    } else if (c == '[') {
      std::size_t i = 1;
      bool negate = i < p.size() && (p[i] == '!' || p[i] == '^');
      if (negate) ++i;
      bool matched = false;
      bool first = true;
      // first lets a ']' right after '[' or the negation mark count as a member, as in "[]x]".
      while (i < p.size() && (first || p[i] != ']')) {
        first = false;
        char lo = p[i];
        if (lo == '\\' && i + 1 < p.size()) lo = p[++i];
        char hi = lo;
        if (i + 2 < p.size() && p[i + 1] == '-' && p[i + 2] != ']') {
          hi = p[i + 2];
          if (hi == '\\' && i + 3 < p.size()) hi = p[++i + 2];
          i += 2;
        }
        if (s.front() >= lo && s.front() <= hi) matched = true;
        ++i;
      }
      if (i >= p.size()) {
        // No closing bracket: the '[' stands for itself.
        if (s.front() != '[') return false;
        p.remove_prefix(1);
      } else {
        // matched equal to negate means the byte is outside a plain set or inside a negated one.
        if (matched == negate) return false;
        p.remove_prefix(i + 1);
      }
    } else {
      if (c == '\\' && p.size() > 1) {
        p.remove_prefix(1);
        c = p.front();
      }
      if (s.front() != c) return false;
      p.remove_prefix(1);
    }
    s.remove_prefix(1);
  }
  return s.empty();
}

}  // namespace util
