/*
 * Holds the simulated guest's machine state and the helpers the commands share. A Machine wraps
 * the parsed state file: adapters, routes and registry are top-level sections, created on first
 * access, and commands set the changed flag with MarkChanged. Adapter entries are JSON objects
 * whose property names are matched case-insensitively through Prop and SetProp. InvokeConfigMethod
 * checks a method's name and parameters against a fixed table, validates the arguments and then
 * rewrites the adapter's properties. RenameConnection changes an adapter's connection name and
 * also updates the registry's copy of it.
 */
#include "winguest/machine.h"

#include <algorithm>
#include <cctype>

#include "common/netaddr/ip.h"

namespace winguest {

// These keys sit in adapter entries next to the CIM properties and are matched case-insensitively
// by IsOwnKey.
const std::vector<std::string> kOwnKeys = {"NetConnectionID", "IPv6AddressType", "IPv6DNSServers"};

bool IsOwnKey(std::string_view key) {
  for (const auto& k : kOwnKeys)
    if (IEquals(k, key)) return true;
  return false;
}

std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

std::string Upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

// The size check first rejects strings of different lengths before either string is lowercased.
bool IEquals(std::string_view a, std::string_view b) { return a.size() == b.size() && Lower(a) == Lower(b); }

bool IStartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && IEquals(s.substr(0, prefix.size()), prefix);
}

// Strips leading and trailing whitespace as std::isspace sees it; an all-space or empty input
// gives an empty string.
std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

// An empty string is not digits, and neither is a sign or a space, so "+5" or " 5" fails here.
bool IsDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An optional leading '+' or '-' is dropped before the digit check, so "-" or "+" alone fails on
// the empty remainder.
bool ParseInt(std::string_view s, long long& out) {
  bool neg = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  // At most 18 digits always fits a long long, which tops out at 19 digits, so the loop below
  // cannot overflow.
  if (!IsDigits(s) || s.size() > 18) return false;
  long long v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  out = neg ? -v : v;
  return true;
}

bool IsIPv4(std::string_view s) { return netaddr::ParseIPv4(s).has_value(); }
bool IsIPv6(std::string_view s) { return netaddr::ParseIPv6(s).has_value(); }

bool IsMask(std::string_view s) {
  auto b = netaddr::ParseIPv4(s);
  if (!b) return false;
  unsigned v = (unsigned(b->at(0)) << 24) | (unsigned(b->at(1)) << 16) | (unsigned(b->at(2)) << 8) | b->at(3);
  unsigned inv = ~v;
  return (inv & (inv + 1)) == 0;  // ones then zeros
}

bool IsPrefix(std::string_view s, bool ipv6) {
  size_t slash = s.find('/');
  std::string_view addr = s.substr(0, slash);
  if (ipv6 ? !IsIPv6(addr) : !IsIPv4(addr)) return false;
  if (slash == std::string_view::npos) return true;
  std::string_view len = s.substr(slash + 1);
  long long n;
  // IsDigits runs first because ParseInt alone would also accept "+8" or "-1".
  return IsDigits(len) && ParseInt(len, n) && n <= (ipv6 ? 128 : 32);
}

// Any "%zone" suffix is cut off before parsing. The first ten bits must be 1111111010, so fe80::1
// and febf::1 pass and fec0::1 does not.
bool IsLinkLocalV6(std::string_view s) {
  auto b = netaddr::ParseIPv6(s.substr(0, s.find('%')));
  return b && b->at(0) == 0xfe && (b->at(1) & 0xc0) == 0x80;
}

// Puts the given empty container in place when the section is missing or null, so callers always
// get a usable array or object reference into state_.
Json& Machine::Section(const char* name, Json empty) {
  if (!state_.contains(name) || state_[name].is_null()) state_[name] = std::move(empty);
  return state_[name];
}

std::string Machine::Manufacturer() const {
  auto it = state_.find("manufacturer");
  return it != state_.end() && it->is_string() ? it->get<std::string>() : "";
}

std::string Machine::HostName() const {
  auto it = state_.find("hostname");
  // A missing or non-string hostname gives the default "WIN-GUEST".
  return it != state_.end() && it->is_string() ? it->get<std::string>() : "WIN-GUEST";
}

// Returns the first adapter whose Index property, read as an integer or a numeric string, equals
// index.
Json* Machine::ByIndex(long long index) {
  for (auto& a : adapters())
    if (IntProp(a, "Index") == index) return &a;
  return nullptr;
}

Json* Machine::ByInterfaceIndex(long long interface_index) {
  for (auto& a : adapters())
    if (IntProp(a, "InterfaceIndex") == interface_index) return &a;
  return nullptr;
}

// Adapters without a connection name never match, so even an empty name finds nothing.
Json* Machine::ByConnectionName(std::string_view name) {
  for (auto& a : adapters()) {
    std::string n = StrProp(a, "NetConnectionID");
    if (!n.empty() && IEquals(n, name)) return &a;
  }
  return nullptr;
}

// Scans keys in the entry's insertion order and returns the first key that equals name without
// regard to case.
const Json* Prop(const Json& adapter, std::string_view name) {
  for (auto it = adapter.begin(); it != adapter.end(); ++it)
    if (IEquals(it.key(), name)) return &it.value();
  return nullptr;
}

// For an adapter holding "ipaddress", PropName(a, "IPAddress") gives "ipaddress", so SetProp
// overwrites that key rather than adding a second one.
std::string PropName(const Json& adapter, std::string_view name) {
  for (auto it = adapter.begin(); it != adapter.end(); ++it)
    if (IEquals(it.key(), name)) return it.key();
  return std::string(name);
}

void SetProp(Json& adapter, std::string_view name, Json value) { adapter[PropName(adapter, name)] = std::move(value); }

// Accepts a JSON integer or a string that ParseInt takes, such as "12". Floats, booleans and other
// strings give fallback.
long long IntProp(const Json& adapter, std::string_view name, long long fallback) {
  const Json* v = Prop(adapter, name);
  if (!v) return fallback;
  if (v->is_number_integer()) return v->get<long long>();
  long long n;
  if (v->is_string() && ParseInt(v->get<std::string>(), n)) return n;
  return fallback;
}

// Absent or null gives ""; other non-strings come back as their JSON text, such as "true" for true
// or "5" for 5.
std::string StrProp(const Json& adapter, std::string_view name) {
  const Json* v = Prop(adapter, name);
  if (!v || v->is_null()) return "";
  if (v->is_string()) return v->get<std::string>();
  return v->dump();
}

// Non-string items are kept as their JSON text. A scalar property gives an empty list here, unlike
// Strings below.
std::vector<std::string> ListProp(const Json& adapter, std::string_view name) {
  std::vector<std::string> r;
  const Json* v = Prop(adapter, name);
  if (!v || !v->is_array()) return r;
  for (const auto& item : *v) r.push_back(item.is_string() ? item.get<std::string>() : item.dump());
  return r;
}

namespace {

// One row of the method table: whether the method applies without an instance, and its parameters
// with their CIM type names, in declaration order.
struct MethodInfo {
  const char* name;
  bool is_static;
  std::vector<std::pair<std::string, std::string>> params;  // name, type
};

const std::vector<MethodInfo>& Methods() {
  static const std::vector<MethodInfo> methods = {
      {"EnableStatic", false, {{"IPAddress", "string[]"}, {"SubnetMask", "string[]"}}},
      {"SetGateways", false, {{"DefaultIPGateway", "string[]"}, {"GatewayCostMetric", "uint16[]"}}},
      {"SetDNSServerSearchOrder", false, {{"DNSServerSearchOrder", "string[]"}}},
      {"SetDNSDomain", false, {{"DNSDomain", "string"}}},
      {"SetDynamicDNSRegistration",
       false,
       {{"FullDNSRegistrationEnabled", "bool"}, {"DomainDNSRegistrationEnabled", "bool"}}},
      {"SetDNSSuffixSearchOrder", true, {{"DNSDomainSuffixSearchOrder", "string[]"}}},
      {"EnableDHCP", false, {}},
  };
  return methods;
}

// Matching ignores case, and callers then use the table's own spelling from info->name.
const MethodInfo* FindMethod(std::string_view name) {
  for (const auto& m : Methods())
    if (IEquals(m.name, name)) return &m;
  return nullptr;
}

// Wraps a single non-array value in a one-element list, so a lone string argument counts as a
// one-item array; null or absent gives an empty list.
std::vector<std::string> Strings(const Json* v) {
  std::vector<std::string> r;
  if (!v || v->is_null()) return r;
  if (!v->is_array()) {
    r.push_back(v->is_string() ? v->get<std::string>() : v->dump());
    return r;
  }
  for (const auto& i : *v) r.push_back(i.is_string() ? i.get<std::string>() : i.dump());
  return r;
}

// An empty list is stored as null rather than as [].
Json ListOrNull(const std::vector<std::string>& items) {
  if (items.empty()) return nullptr;
  return Json(items);
}

// WMI return values of Win32_NetworkAdapterConfiguration methods.
constexpr int kInvalidSubnetMask = 66;
constexpr int kInvalidInput = 68;
constexpr int kTooManyGateways = 69;
constexpr int kInvalidIP = 70;
constexpr int kInvalidGateway = 71;
constexpr int kIPNotEnabled = 84;

}  // namespace

std::vector<std::string> MethodParams(std::string_view method) {
  std::vector<std::string> r;
  if (const MethodInfo* m = FindMethod(method))
    for (const auto& p : m->params) r.push_back(p.first);
  return r;
}

std::string ParamType(std::string_view method, std::string_view param) {
  if (const MethodInfo* m = FindMethod(method))
    for (const auto& p : m->params)
      if (IEquals(p.first, param)) return p.second;
  return "";
}

bool IsStaticMethod(std::string_view method) {
  const MethodInfo* m = FindMethod(method);
  return m && m->is_static;
}

// Returns -1 with error set for an unknown method or parameter, a method's return code for
// rejected input, and 0 after a change. Every early return leaves the machine unmarked, and only
// the success paths call MarkChanged.
int InvokeConfigMethod(Machine& m, Json* adapter, std::string_view method, const Json& args, std::string& error) {
  const MethodInfo* info = FindMethod(method);
  if (!info) {
    error = "method not supported by the simulated guest: " + std::string(method);
    return -1;
  }
  // Every argument name must be a parameter of the method, so a misspelled name fails before any
  // state is touched.
  for (auto it = args.begin(); it != args.end(); ++it)
    if (ParamType(info->name, it.key()).empty()) {
      error = "unknown parameter " + it.key() + " of method " + info->name;
      return -1;
    }
  auto arg = [&](const char* name) -> const Json* {
    for (auto it = args.begin(); it != args.end(); ++it)
      if (IEquals(it.key(), name)) return &it.value();
    return nullptr;
  };
  // The table's spelling of the method, so the branches below match however the caller cased it.
  std::string name = info->name;

  // This static method is handled before the instance check: it sets the same suffix list, or
  // null, on every adapter and needs no adapter.
  if (name == "SetDNSSuffixSearchOrder") {
    Json list = ListOrNull(Strings(arg("DNSDomainSuffixSearchOrder")));
    for (auto& a : m.adapters()) SetProp(a, "DNSDomainSuffixSearchOrder", list);
    m.MarkChanged();
    return 0;
  }
  if (!adapter) {
    error = "no instance";
    return -1;
  }
  Json& a = *adapter;
  const Json* enabled = Prop(a, "IPEnabled");
  // Only a JSON boolean true counts; a missing key or the string "true" leaves the adapter treated
  // as not IP-enabled.
  bool ip_enabled = enabled && enabled->is_boolean() && enabled->get<bool>();

  // Addresses of the other family stay when IPv4 settings are replaced.
  auto keep_v6 = [](const std::vector<std::string>& items, const std::vector<std::string>& partner,
                    std::vector<std::string>& kept, std::vector<std::string>& kept_partner) {
    // A colon marks an IPv6 entry, which is copied together with the partner entry at the same
    // position when one exists.
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i].find(':') != std::string::npos) {
        kept.push_back(items[i]);
        if (i < partner.size()) kept_partner.push_back(partner[i]);
      }
  };

  // Validation order decides the code: no addresses gives 68, any non-IPv4 address 70, then a
  // count mismatch or a non-contiguous mask 66. For example, two addresses with one mask give 66.
  if (name == "EnableStatic") {
    if (!ip_enabled) return kIPNotEnabled;
    auto ips = Strings(arg("IPAddress"));
    auto masks = Strings(arg("SubnetMask"));
    if (ips.empty()) return kInvalidInput;
    for (const auto& ip : ips)
      if (!IsIPv4(ip)) return kInvalidIP;
    if (masks.size() != ips.size()) return kInvalidSubnetMask;
    for (const auto& mask : masks)
      if (!IsMask(mask)) return kInvalidSubnetMask;
    std::vector<std::string> v6, v6len;
    // The adapter's existing IPv6 addresses and their prefix lengths are appended after the new
    // IPv4 ones, so EnableStatic replaces only the IPv4 settings.
    keep_v6(ListProp(a, "IPAddress"), ListProp(a, "IPSubnet"), v6, v6len);
    ips.insert(ips.end(), v6.begin(), v6.end());
    masks.insert(masks.end(), v6len.begin(), v6len.end());
    SetProp(a, "IPAddress", ListOrNull(ips));
    SetProp(a, "IPSubnet", ListOrNull(masks));
    SetProp(a, "DHCPEnabled", false);
  } else if (name == "SetGateways") {
    if (!ip_enabled) return kIPNotEnabled;
    auto gws = Strings(arg("DefaultIPGateway"));
    const Json* costs_arg = arg("GatewayCostMetric");
    std::vector<long long> costs;
    if (costs_arg && costs_arg->is_array())
      for (const auto& c : *costs_arg) costs.push_back(c.get<long long>());
    // More than five gateways gives 69, checked before the addresses themselves are validated.
    if (gws.size() > 5) return kTooManyGateways;
    for (const auto& g : gws)
      if (!IsIPv4(g)) return kInvalidGateway;
    if (costs.size() > gws.size()) return kInvalidInput;
    while (costs.size() < gws.size()) costs.push_back(1);  // the method's default metric
    std::vector<std::string> old = ListProp(a, "DefaultIPGateway"), old_costs = ListProp(a, "GatewayCostMetric");
    Json new_gws = Json::array(), new_costs = Json::array();
    for (size_t i = 0; i < gws.size(); ++i) {
      new_gws.push_back(gws[i]);
      new_costs.push_back(costs[i]);
    }
    // Existing IPv6 gateways are kept after the new IPv4 ones; a kept gateway's metric is carried
    // over only when it parses as an integer.
    for (size_t i = 0; i < old.size(); ++i)
      if (old[i].find(':') != std::string::npos) {
        new_gws.push_back(old[i]);
        long long c;
        if (i < old_costs.size() && ParseInt(old_costs[i], c)) new_costs.push_back(c);
      }
    SetProp(a, "DefaultIPGateway", new_gws.empty() ? Json(nullptr) : new_gws);
    SetProp(a, "GatewayCostMetric", new_costs.empty() ? Json(nullptr) : new_costs);
  } else if (name == "SetDNSServerSearchOrder") {
    if (!ip_enabled) return kIPNotEnabled;
    auto servers = Strings(arg("DNSServerSearchOrder"));
    for (const auto& s : servers)
      if (!IsIPv4(s)) return kInvalidIP;
    // An empty server list clears the property to null.
    SetProp(a, "DNSServerSearchOrder", ListOrNull(servers));
  } else if (name == "SetDNSDomain") {
    if (!ip_enabled) return kIPNotEnabled;
    const Json* d = arg("DNSDomain");
    if (!d) return kInvalidInput;
    // A non-string domain is stored as its JSON text.
    SetProp(a, "DNSDomain", d->is_string() ? *d : Json(d->dump()));
  } else if (name == "SetDynamicDNSRegistration") {
    if (!ip_enabled) return kIPNotEnabled;
    const Json* full = arg("FullDNSRegistrationEnabled");
    const Json* domain = arg("DomainDNSRegistrationEnabled");
    // FullDNSRegistrationEnabled is required and must be a boolean; the domain flag is optional
    // and is ignored unless it is a boolean.
    if (!full || !full->is_boolean()) return kInvalidInput;
    SetProp(a, "FullDNSRegistrationEnabled", *full);
    if (domain && domain->is_boolean()) SetProp(a, "DomainDNSRegistrationEnabled", *domain);
  } else if (name == "EnableDHCP") {
    if (!ip_enabled) return kIPNotEnabled;
    std::vector<std::string> v6, v6len;
    // Leaves only the IPv6 addresses and their lengths, dropping every IPv4 address before DHCP is
    // switched on.
    keep_v6(ListProp(a, "IPAddress"), ListProp(a, "IPSubnet"), v6, v6len);
    SetProp(a, "IPAddress", ListOrNull(v6));
    SetProp(a, "IPSubnet", ListOrNull(v6len));
    SetProp(a, "DHCPEnabled", true);
  }
  m.MarkChanged();
  return 0;
}

// Returns "" on success or Windows' object-exists text when a different adapter already has the
// name. Renaming an adapter to its own name, in any case, succeeds.
std::string RenameConnection(Machine& m, Json& adapter, const std::string& new_name) {
  Json* other = m.ByConnectionName(new_name);
  if (other && other != &adapter) return "{Object Exists} An attempt was made to create an object and the object name already existed.";
  SetProp(adapter, "NetConnectionID", new_name);
  // The connection's own registry key holds the name too.
  std::string key = "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\" +
                    StrProp(adapter, "SettingID") + "\\Connection";
  // Every registry key that SameRegistryKey matches to this adapter's Connection key and holds an
  // object gets its Name value updated.
  for (auto it = m.registry().begin(); it != m.registry().end(); ++it)
    if (SameRegistryKey(it.key(), key) && it.value().is_object()) it.value()["Name"] = new_name;
  m.MarkChanged();
  return "";
}

}  // namespace winguest
