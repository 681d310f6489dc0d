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

}  // namespace util
