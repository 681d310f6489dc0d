// This machine's IP-enabled adapters, looked up once or until as many as
// the source machine had are present.
#pragma once

#include <cstddef>
#include <vector>

#include "common/tidewire/backend.h"

namespace tidewire {

// The adapters whose "IPEnabled" reads TRUE (case folded as the tool's
// forms say), in query order.
Result<std::vector<NIC>> getEnabledNics(Backend& backend);

// Up to maxRetries lookups until at least sourceCount adapters are found.
// Before each further lookup a notice goes to standard output and the run
// waits delaySeconds; after the last lookup neither. The last lookup's
// adapters are returned even when too few; its failure, when it failed.
Result<std::vector<NIC>> getEnabledNicsWithRetries(Backend& backend, std::size_t sourceCount, int maxRetries,
                                                   int delaySeconds);

}  // namespace tidewire
