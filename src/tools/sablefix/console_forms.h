// How set-from-meta shows values on the console: the positional arguments
// quoted with everything beyond printable ASCII escaped, and the chosen NIC
// with its field names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "mgmtserver/models/vm_customized_nics.h"

namespace sablefix {

// A double-quoted form with every non-ASCII character escaped (\u00e9).
std::string QuoteASCII(std::string_view text);
// "[" the quoted texts joined by blanks "]".
std::string QuoteList(const std::vector<std::string>& items);
// The record with its field names, optional values dereferenced, absent
// ones as "<nil>".
std::string FormatNicInfo(const models::VMCustomizedNicInfo& nic);

}  // namespace sablefix
