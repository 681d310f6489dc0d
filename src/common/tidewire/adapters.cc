#include "common/tidewire/adapters.h"

#include <algorithm>
#include <chrono>

#include "common/tidewire/console.h"
#include "common/tidewire/filters.h"
#include "common/tidewire/syscmd.h"

namespace tidewire {

Result<std::vector<NIC>> getEnabledNics(Backend& backend) {
  Result<std::vector<NIC>> res;
  auto recs = backend.QueryAdapters();
  if (recs.err) {
    res.err = recs.err;
    return res;
  }
  for (auto& r : recs.value) {
    if (BoolTextIs(r.IPEnabled(), "TRUE", backend.Forms())) res.value.push_back(NewNIC(std::move(r)));
  }
  return res;
}

Result<std::vector<NIC>> getEnabledNicsWithRetries(Backend& backend, std::size_t sourceCount, int maxRetries,
                                                   int delaySeconds) {
  Result<std::vector<NIC>> res;
  // No lookup at all when no attempt is allowed.
  if (maxRetries <= 0) return res;
  // A delay below zero waits as one of zero: not at all.
  const std::chrono::seconds delay(std::max(delaySeconds, 0));
  // The outcome is res itself: the last lookup, with its own failure if any.
  (void)RetryCommand({maxRetries, delay, delay}, [&](int attempt) -> Error {
    res = getEnabledNics(backend);
    if (!res.err && res.value.size() >= sourceCount) return std::nullopt;
    if (attempt < maxRetries) {
      console::Stdout(Sprintf("Attempt %d failed: %s. Retrying in %d seconds...\n", attempt,
                              res.err ? res.err->c_str() : "<nil>", delaySeconds));
    }
    return res.err ? res.err : Error("too few adapters");
  });
  if (res.err) res.value.clear();
  return res;
}

}  // namespace tidewire
