// Compiled by marked_lines_fail.sh, never linked: every call marked
// "dropped" must fail the build, and nothing else may.
#include "common/tidewire/backend.h"

namespace tidewire {

void Dropped(Backend& b, const NIC& nic, const std::vector<std::string>& list, const std::string& text) {
  b.QueryAdapters();                             // dropped
  b.QueryManufacturer();                         // dropped
  b.enableStatic(nic, list, list);               // dropped
  b.setGateways(nic, list, list);                // dropped
  b.setDNSServerSearchOrder(nic, list);          // dropped
  b.setDNSSuffixSearchOrder(nic, list);          // dropped
  b.setDNSDomain(nic, text);                     // dropped
  b.setDynamicDNSRegistration(nic, text, text);  // dropped
  b.setNICName(nic, text);                       // dropped
  b.deleteNameRegistryEntry(text);               // dropped
  b.deleteRegistryEntry(text, text);             // dropped
}

// What callers do instead: look at the result, or pass it over in so many words.
Error Kept(Backend& b, const NIC& nic, const std::string& text) {
  if (auto recs = b.QueryAdapters(); recs.err) return recs.err;
  (void)b.deleteNameRegistryEntry(text);
  if (Error err = b.setNICName(nic, text)) return err;
  return b.setDNSDomain(nic, text);
}

}  // namespace tidewire
