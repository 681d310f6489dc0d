// JSON string literals, as the configuration store and the model records
// write them.
#pragma once

#include <string>
#include <string_view>

namespace platform::json {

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

}  // namespace platform::json
