// Reading the tools' JSON record files (NIC, IPv6 and route dumps).
#pragma once

#include <string>
#include <string_view>

#include "common/tidewire/nic.h"

namespace tidewire {

// The first JSON value of bytes as a list of records with text values: null
// in place of the list reads as an empty list, a null value as the empty
// text; anything after the first value is not read. Any other shape is a
// decode error, and so is empty input.
Result<Records> DecodeRecords(std::string_view bytes);

// Reads the whole file at path through the current Env and decodes it as
// above. Read and decode failures are returned unchanged.
Result<Records> ReadRecordsFile(const std::string& path);

}  // namespace tidewire
