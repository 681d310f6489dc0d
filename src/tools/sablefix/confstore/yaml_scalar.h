// Core-schema resolution of a plain YAML scalar, shared by the reader and by
// the writer, which quotes every text that would not read back as a text.
#pragma once

#include <string_view>

#include "tools/sablefix/confstore/value.h"

namespace sablefix::confstore {

// null/~/empty, true/false (three spellings each), decimal, 0x and 0o
// integers, floats with .inf/.nan; anything else is a text.
Value ResolveYamlPlain(std::string_view s);

}  // namespace sablefix::confstore
