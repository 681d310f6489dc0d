// printf into a std::string; joining, splitting, trimming and searching
// texts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace util {

std::string Sprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The items with sep between each two.
std::string Join(const std::vector<std::string>& items, const std::string& sep);

// The pieces of text between its sep characters, in order, other bytes kept
// ("\r" too when splitting lines at "\n"): one more piece than there are
// separators, so text ending in one ends with an empty piece, and the empty
// text is one empty piece.
std::vector<std::string_view> Split(std::string_view text, char sep);
// Split's pieces as strings of their own.
std::vector<std::string> SplitOwned(std::string_view text, char sep);

// text without the ASCII white space (util::ascii::IsSpace) at either end.
std::string_view TrimSpace(std::string_view text);

// Whether what occurs in text.
inline bool Contains(std::string_view text, std::string_view what) {
  return text.find(what) != std::string_view::npos;
}

// text with its ASCII letters in upper case; other bytes as they are.
std::string UpperAscii(std::string_view text);

// The text with its control characters (below 0x20, and 0x7f) written as
// \n, \r, \t or \xHH, so that a message quoting an outside value can
// neither drive the terminal nor start a line of its own.
std::string EscapeControl(std::string_view s);

// EscapeControl, and in well-formed UTF-8 also what ends or rewrites a line
// outside ASCII: the C1 controls U+0080-U+009F (U+0085 is a line end,
// U+009B a terminal's control sequence introducer) and the line and
// paragraph separators U+2028 and U+2029, written as \u0085 and the like.
// Log readers that split lines by Unicode's rules take those as line ends.
// Every other character, and every byte that is not well-formed UTF-8,
// stays as it is.
std::string EscapeControlUnicode(std::string_view s);

}  // namespace util
