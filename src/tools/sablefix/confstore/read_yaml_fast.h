// The two halves of the YAML reader, apart so tests and the fuzzer can hold
// one against the other.
#pragma once

#include <string_view>

#include "tools/sablefix/confstore/codec.h"

namespace sablefix::confstore {

// One pass over the common shape of configuration YAML: block mappings and
// sequences by indentation, one-line plain and quoted scalars, comments.
// Returns false, leaving `out` untouched, for anything else (including every
// error), which the full reader then decides. When it returns true, `out`
// and `info` are what the full reader would have given.
bool ParseYamlFast(std::string_view data, Table& out, ReadInfo* info = nullptr);

// The full reader, through libyaml's events.
Error ParseYamlEvents(std::string_view data, Table& out, ReadInfo* info = nullptr);

}  // namespace sablefix::confstore
