// The two halves of the TOML reader, for the reader itself, its tests and
// its fuzzer. ParseToml (codec.h) tries the first and falls back on the
// second.
#pragma once

#include <string_view>

#include "tools/sablefix/confstore/codec.h"
#include "tools/sablefix/confstore/value.h"

namespace sablefix::confstore {

// One pass straight into the tree over the plain shape most configuration
// files keep to: comments, "[a.b]" headers of bare keys, and "key = value"
// lines whose key is bare and whose value is a one-line string, a decimal
// integer or float, a boolean or an array of those. False means "not
// handled": the text is outside that shape, or may be invalid, and the
// library must decide; `out` then holds nothing useful. What it accepts,
// the library accepts too, with the same tree.
// Its own lookups' steps are added to info's.
bool ParseTomlFast(std::string_view data, Table& out, ReadInfo* info = nullptr);

// The library's reading of any TOML text, with its error messages.
Error ParseTomlWithLibrary(std::string_view data, Table& out);

}  // namespace sablefix::confstore
