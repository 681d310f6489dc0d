// The JSON reader's two halves, apart so tests can hold one against the other.
#pragma once

#include <string_view>

#include "tools/sablefix/confstore/codec.h"

namespace sablefix::confstore {

// One pass over the common shape of a well-formed document, straight into the
// tree. Returns false, with `out` untouched, for anything it leaves to the
// library's reader: every error and every rare construct, so messages and
// edge cases stay the library's. What it accepts it reads exactly as that
// reader would.
bool ParseJsonFast(std::string_view data, Table& out);

// The library's reader alone: what ParseJson falls back to.
Error ParseJsonLibrary(std::string_view data, Table& out);

// A JSON number without fraction or exponent, as spelled (an optional "-",
// then digits without leading zeros). Both readers take every JSON number
// as a 64-bit float, as the appliance's JSON does (so -get shows 1000000 as
// 1e+06), except where that would round: an integer a float cannot hold
// exactly keeps its digits, as a 64-bit integer or else a BigInteger.
Value WholeNumber(std::string_view spelled);

}  // namespace sablefix::confstore
