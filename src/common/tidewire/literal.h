// Values taken from records and files on their way into child commands.
// Nothing a dump or the machine holds may change what a command does: a
// value enters PowerShell only as a single-quoted literal, and a value that
// becomes an argument of netsh, route, reg or wmic is first checked for the
// kind of value its field takes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/tidewire/nic.h"

namespace tidewire {

// Why text cannot travel inside a command at all: a NUL byte, a line break
// (CR, LF, VT, FF, U+0085, U+2028, U+2029) or bytes that are not UTF-8.
// Empty when it can.
Error UnsafeText(std::string_view text);

bool IsUTF8(std::string_view text);

// A PowerShell single-quoted literal: the text between single quotes, each of
// the five characters PowerShell takes for a single quote (U+0027, U+2018,
// U+2019, U+201A, U+201B) doubled. nullopt when UnsafeText refuses it.
std::optional<std::string> PsLiteral(std::string_view text);

// open, then the items as quote writes them, separated by ",", then close.
// nullopt when quote refuses an item.
std::optional<std::string> QuotedList(const std::vector<std::string>& vals, std::string_view open,
                                      std::string_view close,
                                      std::optional<std::string> (*quote)(const std::string& item));

// "@()" for no items, else "@('a','b')": every item a literal as above.
// nullopt when an item is refused.
std::optional<std::string> composeList(const std::vector<std::string>& vals);
// The same form, for a list the receiving command converts to numbers.
std::optional<std::string> composeIntList(const std::vector<std::string>& vals);

// Kinds of command arguments.
bool IsDecimal(std::string_view text);    // one or more ASCII digits
bool IsBracedGuid(std::string_view text);  // {8-4-4-4-12 hex digits}
bool IsIP(std::string_view text);          // an IPv4 or IPv6 literal
// An IP literal, a slash and a decimal prefix length.
bool IsIPPrefix(std::string_view text);

// A registry path or value name as reg takes it: safe text that cannot be
// read as one of reg's switches.
bool IsRegistryArg(std::string_view text);

// A failure naming the refused value; the caller logs it and passes it up.
std::string Refused(std::string_view what, std::string_view value, std::string_view want);

// The refusal, logged, of a value that cannot travel as one line of text.
Error RefusedText(std::string_view what, std::string_view value);

// nullopt when ok, else the refusal of value as `want`, logged.
Error CheckArg(bool ok, std::string_view what, std::string_view value, std::string_view want);

// Checks value for an argument of kind `want` ("interface index" and the
// like name the field); returns the refusal, logged, or nullopt.
Error CheckDecimal(std::string_view what, std::string_view value);
Error CheckIP(std::string_view what, std::string_view value);

}  // namespace tidewire
