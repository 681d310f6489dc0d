#include "common/tidewire/adapters.h"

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
    if (BoolTextIs(Prop(r, "IPEnabled"), "TRUE", backend.Forms())) res.value.push_back(NewNIC(std::move(r)));
  }
  return res;
}

Result<std::vector<NIC>> getEnabledNicsWithRetries(Backend& backend, std::size_t sourceCount, int maxRetries,
                                                   int delaySeconds) {
  Result<std::vector<NIC>> res;
  for (int attempt = 1; attempt <= maxRetries; ++attempt) {
    res = getEnabledNics(backend);
    if (!res.err && res.value.size() >= sourceCount) return res;
    if (attempt == maxRetries) break;
    console::Stdout(Sprintf("Attempt %d failed: %s. Retrying in %d seconds...\n", attempt,
                            res.err ? res.err->c_str() : "<nil>", delaySeconds));
    SleepSeconds(delaySeconds);
  }
  if (res.err) res.value.clear();
  return res;
}

}  // namespace tidewire
