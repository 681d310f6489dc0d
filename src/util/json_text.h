// JSON string literals, as the configuration store and the model records
// write them, and their \u escapes as the appliance's readers take them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace util::json {

// Where the two writers' literals differ; the default is the store's form.
struct StringStyle {
  // \b and \f as those short escapes rather than \u0008 and \u000c.
  bool short_bf = false;
  // A byte that is not part of well-formed UTF-8 as the escape \ufffd rather
  // than U+FFFD itself.
  bool escape_bad_bytes = false;
};

// Appends text as a JSON string literal: quotes, backslash and control
// characters escaped; <, > and & as \u003c, \u003e and \u0026 so the text is
// safe inside HTML; U+2028 and U+2029 escaped, as some readers take them for
// line ends; each byte that is not part of valid UTF-8 replaced by U+FFFD.
void AppendString(std::string& out, std::string_view text, StringStyle style = {});

// The character that the escape at text[at] (a backslash, "u" and four
// hexadecimal digits) stands for; a high-surrogate escape followed at once by
// a low-surrogate escape is one character together. A surrogate escape that
// is not half of such a pair stands for U+FFFD, and an escape after it is
// read on its own. *length is the escape's length (6, or 12 for a pair).
// False when no such escape starts at text[at].
bool DecodeUnicodeEscape(std::string_view text, std::size_t at, char32_t* cp, std::size_t* length);

}  // namespace util::json
