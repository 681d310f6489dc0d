#include "common/tidewire/routes.h"

#include <map>

#include "common/tidewire/adapters.h"
#include "common/tidewire/console.h"
#include "common/tidewire/filters.h"
#include "common/tidewire/literal.h"
#include "common/tidewire/records.h"
#include "common/tidewire/syscmd.h"
#include "util/strformat.h"

namespace tidewire {

namespace {

using util::Contains;

// Route records need these keys to be added; the others only show in the log.
const char* MissingRouteKey(const RouteRecord& route) {
  for (const auto& [key, field] : kRouteKeys) {
    if (field == &RouteRecord::ipaddress || field == &RouteRecord::macaddress) continue;
    if (!(route.*field)) return key;
  }
  return nullptr;
}

// Source index -> target index; ordered by source index, the order of the
// mapping lines.
using IndexMap = std::map<std::string, std::string>;

void SetMetric(const std::string& targetIndex, const AdapterRecord& source) {
  if (Error err = setInterfaceMetric(targetIndex, source.IPConnectionMetric())) Logln{*err};
}

}  // namespace

Error deleteOldRoutes(const std::string& interfaceIndex, const std::vector<NIC>& nicList) {
  for (const auto& nic : nicList)
    if (nic.props->InterfaceIndex() == interfaceIndex) return std::nullopt;
  return routeDeleteAll(interfaceIndex);
}

Error restoreStaticRoutes(Backend& backend, const std::string& routesPath, const std::string& sourceNICPath) {
  const TextForms& forms = backend.Forms();
  auto routes = ReadRouteDump(routesPath);
  if (routes.err) return routes.err;
  if (routes.value.empty()) return std::nullopt;

  auto enabled = getEnabledNics(backend);
  if (enabled.err) return enabled.err;
  const std::vector<NIC>& targets = enabled.value;

  auto all = ReadNicDump(sourceNICPath);
  if (all.err) return all.err;
  AdapterRecords sources;
  for (auto& r : all.value) {
    if (!BoolTextIs(r.IPEnabled(), "TRUE", forms)) continue;
    // Without an index there is nothing a route could be mapped from.
    if (r.InterfaceIndex().empty()) {
      Logf("Skipping source NIC with Index %s: it has no InterfaceIndex", r.Index());
      continue;
    }
    sources.push_back(std::move(r));
  }

  IndexMap indexMap;
  for (const auto& target : targets) {
    printObj(target.props->record(), {"Index", "IPAddress", "IPSubnet", "MACAddress", "DefaultIPGateway", "DNSDomain",
                                    "DNSServerSearchOrder", "InterfaceIndex"});
    const AdapterRecord& targetNic = *target.props;
    const std::string& targetIndex = targetNic.InterfaceIndex();
    const AdapterRecord* candidate = nullptr;
    const AdapterRecord* matched = nullptr;
    for (const auto& source : sources) {
      if (indexMap.count(source.InterfaceIndex())) continue;
      auto items = forms.parseList(source.IPAddress());
      // A source without addresses takes part by MAC address and DHCP
      // setting only; an empty MAC text matches nothing.
      const std::string firstIP = items.empty() ? std::string() : items.front();
      if ((!source.MACAddress().empty() && targetNic.MACAddress() == source.MACAddress()) ||
          (!firstIP.empty() && targetNic.IPAddress().find(firstIP) != std::string::npos)) {
        matched = &source;
        break;
      }
      if (!candidate && source.DHCPEnabled() == targetNic.DHCPEnabled()) {
        candidate = &source;
        SetMetric(targetIndex, source);
      }
    }
    const AdapterRecord* mapped = matched ? matched : candidate;
    if (!mapped) continue;
    if (matched) SetMetric(targetIndex, *matched);
    const std::string& sourceIndex = mapped->InterfaceIndex();
    indexMap[sourceIndex] = targetIndex;
    if (Error err = deleteOldRoutes(sourceIndex, targets)) return err;
  }

  for (const auto& [from, to] : indexMap)
    Logf("Interface %s mapped to Interface %s\n", from, to);

  for (const auto& route : routes.value) {
    printObj(EncodeRoute(route), RouteKeys());
    if (const char* key = MissingRouteKey(route)) {
      Logf("Skipping route record without \"%s\"\n", std::string_view(key));
      continue;
    }
    const std::string& index = *route.interfaceindex;
    if (index == "0") continue;
    auto to = indexMap.find(index);
    if (to == indexMap.end()) {
      Logf("No matching NIC found for Interface Index %s\n", index);
      continue;
    }
    // The listing shows an on-link route's interface name where a gateway
    // would stand: a gateway that is no address means no next hop.
    const std::string& gateway = *route.gateway;
    auto r = IsIP(gateway) ? routeAdd(*route.network, gateway, to->second, *route.metric)
                           : routeAddOnLink(*route.network, to->second, *route.metric);
    if (!r.err) continue;
    if (Contains(r.output, "The object already exists") || Contains(*r.err, "The object already exists")) continue;
    return r.err;
  }
  return std::nullopt;
}

}  // namespace tidewire
