// Decodes arbitrary bytes as a prep-config file. Beyond not crashing, what is
// decoded must survive being written and read again, in both layouts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/customizevm/prepconf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto decoded = customizevm::DecodePrepConfig(bytes);
  if (decoded.error.Is(util::ErrorKind::kSyntax) &&
      decoded.value) {
    std::abort();  // a syntax error leaves no record
  }
  for (int indent : {0, 2}) {
    const auto again = customizevm::DecodePrepConfig(models::ToJSON(decoded.value, indent));
    if (again.error || again.value != decoded.value) std::abort();
  }
  return 0;
}
