/*
 * Checks and quotes values before they go into child commands. UnsafeText walks the text one UTF-8
 * code point at a time, refusing invalid bytes, NUL and line breaks. PsLiteral builds on that
 * check to write single-quoted PowerShell literals, and QuotedList joins such literals into an
 * array. The shape predicates test arguments for other tools. CheckArg and its wrappers turn a
 * failed test into a logged refusal that shows the value JSON-escaped.
 */
#include "common/tidewire/literal.h"

#include "common/netaddr/ip.h"
#include "common/tidewire/console.h"
#include "util/json_text.h"
#include "util/utf8.h"

namespace tidewire {

// Decode gives the byte length of the code point at i, or 0 for invalid bytes, and the loop steps
// by that length. Example: "a\xc2\x85b" decodes U+0085 from two bytes and is refused as a line
// break. Empty text is accepted.
Error UnsafeText(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    size_t n = util::utf8::Decode(text, i, &cp);
    if (n == 0) return "holds bytes that are not UTF-8";
    if (cp == 0) return "holds a NUL character";
    if (cp == '\n' || cp == '\r' || cp == '\v' || cp == '\f' || cp == 0x85 || cp == 0x2028 || cp == 0x2029)
      return "holds a line break";
    i += n;
  }
  return std::nullopt;
}

bool IsUTF8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    size_t n = util::utf8::Decode(text, i, &cp);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// The UnsafeText check comes first, which guarantees that Decode below never returns 0, so i
// always advances. ch holds the code point's original bytes, so a quote character is doubled by
// appending those bytes again: "it's" becomes 'it''s', and U+2019 appears as its three bytes
// twice.
std::optional<std::string> PsLiteral(std::string_view text) {
  if (UnsafeText(text)) return std::nullopt;
  std::string out = "'";
  for (size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    size_t n = util::utf8::Decode(text, i, &cp);
    std::string_view ch = text.substr(i, n);
    out += ch;
    if (cp == 0x27 || cp == 0x2018 || cp == 0x2019 || cp == 0x201A || cp == 0x201B) out += ch;
    i += n;
  }
  return out + "'";
}

// The first refused item aborts the whole list. Commas go only between items, so an empty list
// gives open followed by close, as in "@()".
std::optional<std::string> QuotedList(const std::vector<std::string>& vals, std::string_view open,
                                      std::string_view close,
                                      std::optional<std::string> (*quote)(const std::string& item)) {
  std::string out(open);
  for (size_t i = 0; i < vals.size(); ++i) {
    auto item = quote(vals[i]);
    if (!item) return std::nullopt;
    if (i) out += ",";
    out += *item;
  }
  return out.append(close);
}

std::optional<std::string> composeList(const std::vector<std::string>& vals) {
  // The lambda captures nothing, so it converts to the function pointer QuotedList takes.
  return QuotedList(vals, "@(", ")", [](const std::string& v) { return PsLiteral(v); });
}

// Numbers travel as quoted strings too, as in "@('256','10')". The receiving command does the
// conversion.
std::optional<std::string> composeIntList(const std::vector<std::string>& vals) { return composeList(vals); }

// ASCII digits only: no sign, no blanks, no length limit.
bool IsDecimal(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The length 38 is two braces, 32 hex digits and 4 hyphens. The hyphens sit at 9, 14, 19 and 24,
// and the hex digits at 1–8, 10–13, 15–18, 20–23 and 25–36. Anything appended after the GUID fails
// the length test.
bool IsBracedGuid(std::string_view text) {
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
  for (size_t i = 1; i < 37; ++i) {
    char c = text[i];
    bool hyphen_pos = i == 9 || i == 14 || i == 19 || i == 24;
    if (hyphen_pos) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return true;
}

bool IsIP(std::string_view text) { return netaddr::IsIPLiteral(text); }

// Splits at the first slash, so "::/0" passes. The prefix length is not range-checked.
bool IsIPPrefix(std::string_view text) {
  auto slash = text.find('/');
  return slash != std::string_view::npos && IsIP(text.substr(0, slash)) && IsDecimal(text.substr(slash + 1));
}

// A leading "/" or "-" would be read as one of reg's switches.
bool IsRegistryArg(std::string_view text) {
  return !text.empty() && text.front() != '/' && text.front() != '-' && !UnsafeText(text);
}

// The value is written as a JSON string, so a newline shows as \n and the value appears in double
// quotes.
std::string Refused(std::string_view what, std::string_view value, std::string_view want) {
  std::string shown;
  util::json::AppendString(shown, value);
  return "refused " + std::string(what) + " " + shown + ": not " + std::string(want);
}

// The refusal is logged here once, so callers only pass it up.
Error CheckArg(bool ok, std::string_view what, std::string_view value, std::string_view want) {
  if (ok) return std::nullopt;
  std::string err = Refused(what, value, want);
  Logln{err};
  return err;
}

Error RefusedText(std::string_view what, std::string_view value) {
  return CheckArg(false, what, value, "a single line of text");
}

Error CheckDecimal(std::string_view what, std::string_view value) {
  return CheckArg(IsDecimal(value), what, value, "a decimal number");
}

Error CheckIP(std::string_view what, std::string_view value) {
  return CheckArg(IsIP(value), what, value, "an IP address");
}

}  // namespace tidewire
