// netsh (IPv6 addresses, IPv6 DNS servers, routes) and route.
#include <algorithm>
#include <cstdio>

#include "common/netaddr/ip.h"
#include "util/glob.h"
#include "winguest/machine.h"

namespace winguest {
namespace {

// Both netsh and route output end their lines with CRLF.
constexpr const char* kNl = "\r\n";

// Pads with spaces to width w, on the left when right is set: Pad("7", 3, true) gives "  7".
// Longer strings are returned whole.
std::string Pad(std::string s, size_t w, bool right = false) {
  if (s.size() >= w) return s;
  return right ? std::string(w - s.size(), ' ') + s : s + std::string(w - s.size(), ' ');
}

// A route counts as IPv6 when its destination text contains a colon.
bool IsV6Route(const Json& r) { return r.value("destination", "").find(':') != std::string::npos; }

// Every gateway spelling that means the route has no next hop.
bool OnLink(const std::string& gw) { return gw.empty() || gw == "0.0.0.0" || gw == "::" || gw == "On-link"; }

// Index 1 is the loopback, which has no adapter entry; an unknown index gives an empty name.
std::string ConnectionName(Machine& m, long long interface_index) {
  if (interface_index == 1) return "Loopback Pseudo-Interface 1";
  Json* a = m.ByInterfaceIndex(interface_index);
  return a ? StrProp(*a, "NetConnectionID") : "";
}

// netsh's interface argument: an index or a connection name.
Json* Interface(Machine& m, const std::string& arg) {
  // An all-digit argument is always taken as an interface index, so "12" never finds a connection
  // named "12"; "12abc" is looked up as a name.
  long long n;
  if (IsDigits(arg) && ParseInt(arg, n)) return m.ByInterfaceIndex(n);
  return m.ByConnectionName(arg);
}

std::string MaskText(int len) {
  unsigned v = len == 0 ? 0 : 0xffffffffu << (32 - len);
  return std::to_string(v >> 24) + "." + std::to_string((v >> 16) & 255) + "." + std::to_string((v >> 8) & 255) + "." +
         std::to_string(v & 255);
}

int MaskLength(const std::string& mask) {
  auto b = netaddr::ParseIPv4(mask);
  int n = 0;
  for (auto byte : *b)
    for (int i = 7; i >= 0; --i) n += (byte >> i) & 1;
  return n;
}

std::string Address(const std::string& prefix) { return prefix.substr(0, prefix.find('/')); }

int PrefixLength(const std::string& prefix) {
  size_t slash = prefix.find('/');
  if (slash == std::string::npos) return prefix.find(':') != std::string::npos ? 128 : 32;
  return std::stoi(prefix.substr(slash + 1));
}

// The message is followed by a blank line, and the status is 1.
Reply NetshError(const std::string& text) {
  Reply r;
  r.out = text + kNl + kNl;
  r.status = 1;
  return r;
}

// A string entry in the adapter's IPv6AddressType map wins; otherwise link-local addresses show as
// "Other" and the rest as "Manual".
std::string V6Type(const Json& adapter, const std::string& addr) {
  if (const Json* types = Prop(adapter, "IPv6AddressType"); types && types->is_object())
    for (auto it = types->begin(); it != types->end(); ++it)
      if (IEquals(it.key(), addr) && it.value().is_string()) return it.value().get<std::string>();
  return IsLinkLocalV6(addr) ? "Other" : "Manual";
}

// Column widths follow the dashes in kAddrHead: 9, 11, 10 and 10 characters, separated by spaces.
std::string AddressRow(const std::string& type, const std::string& addr) {
  return Pad(type, 9) + "  " + Pad("Preferred", 11) + " " + Pad("infinite", 10, true) + " " + Pad("infinite", 10, true) + " " + addr + kNl;
}

const char* kAddrHead = "Addr Type  DAD State   Valid Life Pref. Life Address\r\n---------  ----------- ---------- ---------- ------------------------\r\n";

// The loopback block with ::1 always comes first. After it, only IP-enabled adapters are listed,
// and only their IPv6 addresses.
Reply ShowAddresses(Machine& m) {
  Reply r;
  r.out = std::string(kNl) + "Interface 1: Loopback Pseudo-Interface 1" + kNl + kNl + kAddrHead + AddressRow("Other", "::1") + kNl;
  for (auto& a : m.adapters()) {
    const Json* en = Prop(a, "IPEnabled");
    if (!en || !en->is_boolean() || !en->get<bool>()) continue;
    long long idx = IntProp(a, "InterfaceIndex");
    r.out += "Interface " + std::to_string(idx) + ": " + StrProp(a, "NetConnectionID") + kNl + kNl + kAddrHead;
    for (const auto& addr : ListProp(a, "IPAddress")) {
      if (addr.find(':') == std::string::npos) continue;
      // A link-local address without a zone gets the interface index appended, so fe80::1 on
      // interface 12 shows as fe80::1%12.
      std::string shown = IsLinkLocalV6(addr) && addr.find('%') == std::string::npos ? addr + "%" + std::to_string(idx) : addr;
      r.out += AddressRow(V6Type(a, addr), shown);
    }
    r.out += kNl;
  }
  return r;
}

Reply ShowDns(Machine& m, const std::string& iface) {
  Json* a = Interface(m, iface);
  if (!a) return NetshError("Element not found.");
  // Only the adapter's own IPv6DNSServers list is shown here, not the IPv4 DNSServerSearchOrder.
  std::vector<std::string> servers = ListProp(*a, "IPv6DNSServers");
  Reply r;
  r.out = std::string(kNl) + "Configuration for interface \"" + StrProp(*a, "NetConnectionID") + "\"" + kNl;
  const std::string label = "    Statically Configured DNS Servers:    ";
  if (servers.empty()) r.out += label + "None" + kNl;
  // The first server shares the label's line; each later one is indented by the label's width to
  // line up beneath it.
  for (size_t i = 0; i < servers.size(); ++i) r.out += (i ? std::string(label.size(), ' ') : label) + servers[i] + kNl;
  r.out += std::string("    Register with which suffix:           Primary only") + kNl + kNl;
  return r;
}

// Routes without a persistent key count as persistent. For on-link routes, the gateway column
// shows the connection name of the route's interface instead.
Reply ShowRoutes(Machine& m, bool v6, bool persistent_only) {
  Reply r;
  r.out = std::string(kNl) + "Publish  Type      Met  Prefix                    Idx  Gateway/Interface Name" + kNl +
          "-------  --------  ---  ------------------------  ---  ------------------------" + kNl;
  for (const auto& route : m.routes()) {
    if (IsV6Route(route) != v6) continue;
    if (persistent_only && !route.value("persistent", true)) continue;
    long long idx = route.value("interface", 0LL);
    std::string gw = route.value("gateway", "");
    std::string shown = OnLink(gw) ? ConnectionName(m, idx) : gw;
    // Routes added by these commands carry no publish or type key, so they show as "No" and
    // "Manual".
    r.out += Pad(route.value("publish", "No"), 7) + "  " + Pad(route.value("type", "Manual"), 8) + "  " +
             Pad(std::to_string(route.value("metric", 0LL)), 3) + "  " + Pad(route.value("destination", ""), 24) + "  " +
             Pad(std::to_string(idx), 3, true) + "  " + shown + kNl;
  }
  r.out += kNl;
  return r;
}

// Splits netsh arguments into positional ones and key=value ones.
void SplitArgs(const std::vector<std::string>& args, size_t from, std::vector<std::string>& pos,
               std::vector<std::pair<std::string, std::string>>& kv) {
  for (size_t i = from; i < args.size(); ++i) {
    size_t eq = args[i].find('=');
    if (eq != std::string::npos && eq > 0) kv.emplace_back(Lower(args[i].substr(0, eq)), args[i].substr(eq + 1));
    else pos.push_back(args[i]);
  }
}

// Takes a parameter given either by name or by position.
std::string Param(std::vector<std::string>& pos, std::vector<std::pair<std::string, std::string>>& kv, const char* name,
                  bool& present) {
  // A named value wins over a positional one. The consumed entry is removed, so after all Param
  // calls any leftover in pos or kv is an extra argument the caller can reject.
  for (auto it = kv.begin(); it != kv.end(); ++it)
    if (it->first == name) {
      present = true;
      std::string v = it->second;
      kv.erase(it);
      return v;
    }
  if (!pos.empty()) {
    present = true;
    std::string v = pos.front();
    pos.erase(pos.begin());
    return v;
  }
  present = false;
  return "";
}

}  // namespace

// Expects "interface|int <family> <verb> <object> ..." with family ipv4, ip or ipv6. Unrecognised
// commands echo the arguments in netsh's not-found text with status 1.
Reply RunNetsh(Machine& m, const std::vector<std::string>& args) {
  std::string joined;
  for (const auto& a : args) joined += (joined.empty() ? "" : " ") + a;
  Reply unknown;
  unknown.status = 1;
  unknown.out = "The following command was not found: " + joined + "." + kNl;
  if (args.size() < 4 || (Lower(args[0]) != "interface" && Lower(args[0]) != "int")) return unknown;
  std::string family = Lower(args[1]), verb = Lower(args[2]), object = Lower(args[3]);
  bool v6 = family == "ipv6";
  if (!v6 && family != "ipv4" && family != "ip") return unknown;
  std::vector<std::string> pos;
  std::vector<std::pair<std::string, std::string>> kv;
  SplitArgs(args, 4, pos, kv);
  bool have = false;

  // Only a store= keyword is accepted, with the value active or persistent; anything else,
  // including a positional argument, is rejected.
  if (verb == "show" && (object == "route" || object == "routes")) {
    std::string store = "active";
    for (auto& [k, v] : kv)
      if (k == "store") store = Lower(v);
      else return NetshError("The parameter is incorrect.");
    if (!pos.empty() || (store != "active" && store != "persistent")) return NetshError("The parameter is incorrect.");
    return ShowRoutes(m, v6, store == "persistent");
  }
  if (verb == "add" && object == "route") {
    // The Param calls run in netsh's positional order, so bare arguments are taken as prefix, then
    // interface, then next hop.
    std::string prefix = Param(pos, kv, "prefix", have);
    if (!have) return NetshError("The syntax supplied for this command is not valid. Check help for the correct syntax.");
    std::string iface = Param(pos, kv, "interface", have);
    if (!have) return NetshError("The syntax supplied for this command is not valid. Check help for the correct syntax.");
    std::string nexthop = Param(pos, kv, "nexthop", have);
    // A route added this way defaults to metric 256 and the persistent store.
    long long metric = 256;
    bool persistent = true;
    for (auto& [k, v] : kv) {
      if (k == "metric" && IsDigits(v) && ParseInt(v, metric)) continue;
      if (k == "store" && (IEquals(v, "active") || IEquals(v, "persistent"))) {
        persistent = IEquals(v, "persistent");
        continue;
      }
      // These keywords are accepted and then ignored.
      if (k == "publish" || k == "siteprefixlength" || k == "validlifetime" || k == "preferredlifetime") continue;
      return NetshError("The parameter is incorrect.");
    }
    // After the nexthop lookup, have tells whether a next hop was given, so only a given one is
    // validated against the family. The prefix must carry an explicit "/length".
    if (!pos.empty() || prefix.find('/') == std::string::npos || !IsPrefix(prefix, v6) ||
        (have && !(v6 ? IsIPv6(nexthop) : IsIPv4(nexthop))))
      return NetshError("The parameter is incorrect.");
    Json* a = Interface(m, iface);
    if (!a) return NetshError("Element not found.");
    long long idx = IntProp(*a, "InterfaceIndex");
    // No next hop: an on-link route.
    std::string gw = have ? nexthop : v6 ? "::" : "0.0.0.0";
    // A route with the same destination, interface and gateway, compared without regard to case,
    // counts as already existing.
    for (const auto& r : m.routes())
      if (IEquals(r.value("destination", ""), prefix) && r.value("interface", 0LL) == idx && IEquals(r.value("gateway", ""), gw))
        return NetshError("The object already exists.");
    m.routes().push_back(Json{{"destination", prefix}, {"gateway", gw}, {"metric", metric}, {"interface", idx}, {"persistent", persistent}});
    m.MarkChanged();
    Reply r;
    r.out = std::string("Ok.") + kNl + kNl;
    return r;
  }
  // Everything below is available only in the ipv6 context; the route commands above serve both
  // families.
  if (!v6) return unknown;
  if (verb == "show" && (object == "addresses" || object == "address")) {
    if (!pos.empty() || !kv.empty()) return unknown;
    return ShowAddresses(m);
  }
  if (verb == "show" && (object == "dns" || object == "dnsservers")) {
    std::string iface = Param(pos, kv, "interface", have);
    if (!have || !pos.empty() || !kv.empty()) return unknown;
    return ShowDns(m, iface);
  }
  if (verb == "set" && object == "address") {
    std::string iface = Param(pos, kv, "interface", have);
    std::string addr = Param(pos, kv, "address", have);
    if (!have) return NetshError("The syntax supplied for this command is not valid. Check help for the correct syntax.");
    for (auto& [k, v] : kv)
      if (k != "type" && k != "store" && k != "validlifetime" && k != "preferredlifetime") return NetshError("The parameter is incorrect.");
    if (!pos.empty() || !IsPrefix(addr, true)) return NetshError("The parameter is incorrect.");
    Json* a = Interface(m, iface);
    if (!a) return NetshError("Element not found.");
    std::string ip = Address(addr);
    // An address given without "/length" is stored with prefix length 64.
    std::string len = std::to_string(addr.find('/') == std::string::npos ? 64 : PrefixLength(addr));
    std::vector<std::string> ips = ListProp(*a, "IPAddress"), subnets = ListProp(*a, "IPSubnet");
    auto it = std::find_if(ips.begin(), ips.end(), [&](const std::string& x) { return IEquals(x, ip); });
    if (it == ips.end()) {
      ips.push_back(ip);
      // Resizing first aligns IPSubnet with IPAddress so the new length lands at the same position
      // as the new address.
      subnets.resize(ips.size() - 1);
      subnets.push_back(len);
    } else {
      size_t i = static_cast<size_t>(it - ips.begin());
      if (subnets.size() <= i) subnets.resize(i + 1);
      subnets[i] = len;
    }
    SetProp(*a, "IPAddress", ips);
    SetProp(*a, "IPSubnet", subnets);
    // A missing or non-object type map is replaced by an empty object before the address is marked
    // "Manual".
    Json types = Prop(*a, "IPv6AddressType") ? *Prop(*a, "IPv6AddressType") : Json::object();
    if (!types.is_object()) types = Json::object();
    types[ip] = "Manual";
    SetProp(*a, "IPv6AddressType", types);
    m.MarkChanged();
    Reply r;
    r.out = kNl;
    return r;
  }
  if (verb == "add" && (object == "dnsservers" || object == "dnsserver" || object == "dns")) {
    // The interface can be given as name= or as interface=; a positional argument fills whichever
    // lookup runs first.
    std::string iface = Param(pos, kv, "name", have);
    if (!have) iface = Param(pos, kv, "interface", have);
    std::string addr = Param(pos, kv, "address", have);
    if (!have) return NetshError("The syntax supplied for this command is not valid. Check help for the correct syntax.");
    long long index = -1;
    for (auto& [k, v] : kv) {
      // index counts from 1; a value below 1 or one that does not parse falls through to the
      // parameter error.
      if (k == "index" && ParseInt(v, index) && index >= 1) continue;
      if (k == "validate" && (IEquals(v, "yes") || IEquals(v, "no"))) continue;
      return NetshError("The parameter is incorrect.");
    }
    if (!pos.empty() || !IsIPv6(addr)) return NetshError("The parameter is incorrect.");
    Json* a = Interface(m, iface);
    if (!a) return NetshError("Element not found.");
    std::vector<std::string> servers = ListProp(*a, "IPv6DNSServers");
    for (const auto& s : servers)
      if (IEquals(s, addr)) return NetshError("The object already exists.");
    // With two servers, index=1 inserts at the front and index=5 clamps to position 2, which
    // appends; without an index the address is appended.
    size_t at = index < 1 ? servers.size() : std::min(servers.size(), static_cast<size_t>(index - 1));
    servers.insert(servers.begin() + static_cast<long>(at), addr);
    SetProp(*a, "IPv6DNSServers", servers);
    m.MarkChanged();
    Reply r;
    r.out = kNl;
    return r;
  }
  return unknown;
}

namespace {

// Like NetshError but followed by a single line break.
Reply RouteFailure(const std::string& text) {
  Reply r;
  r.out = text + kNl;
  r.status = 1;
  return r;
}

std::string V4Dest(const Json& route) { return Address(route.value("destination", "")); }

Reply RoutePrint(Machine& m) {
  const std::string rule = "===========================================================================";
  std::string o = rule + kNl + "Interface List" + kNl;
  for (auto& a : m.adapters()) {
    // The MAC is lowercased and its ':' or '-' separators become spaces.
    std::string mac = Lower(StrProp(a, "MACAddress"));
    std::replace(mac.begin(), mac.end(), ':', ' ');
    std::replace(mac.begin(), mac.end(), '-', ' ');
    std::string idx = std::to_string(IntProp(a, "InterfaceIndex"));
    std::string head = Pad(idx, 3, true) + "..." + mac + " ";
    // The head is padded with dots to 30 characters: interface 12 with a 17-character MAC gives a
    // 24-character head and 6 dots. A head of 30 or more characters gets one dot.
    o += head + std::string(head.size() < 30 ? 30 - head.size() : 1, '.') + StrProp(a, "Description") + kNl;
  }
  o += "  1...........................Software Loopback Interface 1" + std::string(kNl) + rule + kNl + kNl;
  // Persistent rows omit the interface column and use different widths. Active rows show the first
  // IPv4 address of the route's adapter, or blank when there is none.
  auto v4line = [&](const Json& r, bool persistent) {
    std::string dest = V4Dest(r), mask = MaskText(PrefixLength(r.value("destination", "")));
    std::string gw = OnLink(r.value("gateway", "")) ? "On-link" : r.value("gateway", "");
    std::string metric = std::to_string(r.value("metric", 0LL));
    if (persistent) return Pad(dest, 16, true) + Pad(mask, 17, true) + Pad(gw, 17, true) + Pad(metric, 8, true) + kNl;
    Json* a = m.ByInterfaceIndex(r.value("interface", 0LL));
    std::string iface;
    if (a)
      for (const auto& ip : ListProp(*a, "IPAddress"))
        if (IsIPv4(ip)) {
          iface = ip;
          break;
        }
    return Pad(dest, 20, true) + Pad(mask, 16, true) + Pad(gw, 17, true) + Pad(iface, 17, true) + Pad(metric, 7, true) + kNl;
  };
  auto v6line = [&](const Json& r) {
    std::string gw = OnLink(r.value("gateway", "")) ? "On-link" : r.value("gateway", "");
    return Pad(std::to_string(r.value("interface", 0LL)), 3, true) + Pad(std::to_string(r.value("metric", 0LL)), 7, true) + " " +
           Pad(r.value("destination", ""), 24) + " " + gw + kNl;
  };
  // Prints the IPv4 tables first, then IPv6, each with active routes followed by persistent ones.
  for (bool v6 : {false, true}) {
    o += std::string(v6 ? "IPv6" : "IPv4") + " Route Table" + kNl + rule + kNl + "Active Routes:" + kNl;
    o += v6 ? std::string(" If Metric Network Destination      Gateway") + kNl
            : std::string("Network Destination        Netmask          Gateway       Interface  Metric") + kNl;
    for (const auto& r : m.routes())
      if (IsV6Route(r) == v6) o += v6 ? v6line(r) : v4line(r, false);
    o += rule + kNl + "Persistent Routes:" + kNl;
    bool any = false;
    for (const auto& r : m.routes())
      if (IsV6Route(r) == v6 && r.value("persistent", true)) {
        // The column header is printed once, just before the first persistent route; with none,
        // only "None" appears.
        if (!any)
          o += v6 ? std::string(" If Metric Network Destination      Gateway") + kNl
                  : std::string("  Network Address          Netmask  Gateway Address  Metric") + kNl;
        any = true;
        o += v6 ? v6line(r) : v4line(r, true);
      }
    if (!any) o += std::string("  None") + kNl;
    o += rule + kNl + kNl;
  }
  Reply r;
  r.out = o;
  return r;
}

}  // namespace

// Switches can appear anywhere: -p marks an added route persistent, -f flushes, and -4 or -6 are
// ignored. The first other argument is the command and the rest are its operands.
Reply RunRoute(Machine& m, const std::vector<std::string>& args) {
  bool persistent = false, flush = false;
  std::string command;
  std::vector<std::string> rest;
  for (const auto& a : args) {
    std::string l = Lower(a);
    // A '-' or '/' followed by a digit is not taken as a switch, so such an argument falls through
    // as an operand.
    if (l == "-p" || l == "/p") persistent = true;
    else if (l == "-f" || l == "/f") flush = true;
    else if (l == "-4" || l == "-6") continue;
    else if (l.size() > 1 && (l[0] == '-' || l[0] == '/') && !std::isdigit(static_cast<unsigned char>(l[1])))
      return RouteFailure("route: bad argument " + a);
    else if (command.empty()) command = l;
    else rest.push_back(a);
  }
  // The flush keeps only on-link routes and marks the machine changed even when nothing was
  // removed. It happens before the command runs, so "route -f add ..." flushes and then adds.
  if (flush) {
    auto& routes = m.routes();
    Json kept = Json::array();
    for (auto& r : routes)
      if (OnLink(r.value("gateway", ""))) kept.push_back(r);
    routes = kept;
    m.MarkChanged();
  }
  // A bare "route -f" succeeds with an empty reply.
  if (command.empty() && flush) return {};
  if (command == "print") return RoutePrint(m);
  if (command != "add" && command != "delete" && command != "change")
    return RouteFailure("winguest: route command not understood by the simulated guest: " + command);

  std::string dest, mask, gw, metric, iface;
  bool have_metric = false, have_iface = false, have_mask = false;
  for (size_t i = 0; i < rest.size(); ++i) {
    std::string l = Lower(rest[i]);
    // Consumes the argument after a keyword. It sets have even when the value is missing, but the
    // caller then fails at once.
    auto next = [&](std::string& v, bool& have) {
      have = true;
      if (i + 1 < rest.size()) {
        v = rest[++i];
        return true;
      }
      return false;
    };
    // Keywords are matched in lower case. Other operands fill the destination and then the
    // gateway, and a third one is rejected.
    if (l == "mask") {
      if (!next(mask, have_mask)) return RouteFailure("route: bad argument MASK");
    } else if (l == "metric") {
      if (!next(metric, have_metric)) return RouteFailure("route: bad argument METRIC");
    } else if (l == "if") {
      if (!next(iface, have_iface)) return RouteFailure("route: bad argument IF");
    } else if (dest.empty()) dest = rest[i];
    else if (gw.empty()) gw = rest[i];
    else return RouteFailure("route: bad argument " + rest[i]);
  }
  if (dest.empty()) return RouteFailure("route: bad destination address");
  long long idx = -1;
  // The interface operand must be plain digits; it is not looked up by name.
  if (have_iface && (!IsDigits(iface) || !ParseInt(iface, idx))) return RouteFailure("route: bad argument " + iface);
  if (have_mask && !IsMask(mask)) return RouteFailure("route: bad mask " + mask);

  if (command == "delete") {
    bool wildcard = dest.find('*') != std::string::npos;
    Json kept = Json::array();
    size_t deleted = 0;
    for (auto& r : m.routes()) {
      std::string d = r.value("destination", "");
      bool match = wildcard ? util::MatchGlob(dest, Address(d))
                            : (IEquals(d, dest) || IEquals(Address(d), dest));
      if (match && have_mask) match = MaskText(PrefixLength(d)) == mask;
      if (match && !gw.empty()) match = IEquals(r.value("gateway", ""), gw);
      if (match && have_iface) match = r.value("interface", 0LL) == idx;
      if (match) ++deleted;
      else kept.push_back(r);
    }
    // A wildcard that matches nothing still reports OK, whereas an exact destination must match at
    // least one route.
    if (!deleted && !wildcard) return RouteFailure("The route deletion failed: Element not found.");
    if (deleted) {
      m.routes() = kept;
      m.MarkChanged();
    }
    Reply r;
    r.out = std::string(" OK!") + kNl;
    return r;
  }

  // add / change
  bool v6 = dest.find(':') != std::string::npos;
  if (!IsPrefix(dest, v6)) return RouteFailure("route: bad destination address " + dest);
  if (gw.empty() || !(v6 ? IsIPv6(gw) : IsIPv4(gw))) return RouteFailure("route: bad gateway address " + gw);
  // Without a metric operand the route gets metric 1; a given metric must lie between 1 and 9999.
  long long metric_value = 1;
  if (have_metric && (!IsDigits(metric) || !ParseInt(metric, metric_value) || metric_value < 1 || metric_value > 9999))
    return RouteFailure("route: bad metric value " + metric);
  std::string prefix = Address(dest) + "/" + std::to_string(have_mask ? MaskLength(mask) : PrefixLength(dest));
  if (have_iface && !m.ByInterfaceIndex(idx)) return RouteFailure("The route addition failed: Element not found.");
  // Once idx is set, later adapters do not replace it.
  if (!have_iface) {
    // The interface that reaches the gateway: the first with an address of its family.
    for (auto& a : m.adapters())
      for (const auto& ip : ListProp(a, "IPAddress"))
        if (v6 ? IsIPv6(ip) : IsIPv4(ip)) {
          if (idx < 0) idx = IntProp(a, "InterfaceIndex");
        }
    if (idx < 0) return RouteFailure("The route addition failed: Element not found.");
  }
  // The lookup key is the normalised prefix with gateway and interface; if several routes match,
  // the last one found is used.
  Json* existing = nullptr;
  for (auto& r : m.routes())
    if (IEquals(r.value("destination", ""), prefix) && IEquals(r.value("gateway", ""), gw) && r.value("interface", 0LL) == idx)
      existing = &r;
  // change needs an existing route and updates only its metric; add refuses a duplicate.
  if (command == "change") {
    if (!existing) return RouteFailure("The route change failed: Element not found.");
    (*existing)["metric"] = metric_value;
  } else {
    if (existing) return RouteFailure("The route addition failed: The object already exists.");
    // route add stores persistent only when -p was given, whereas netsh add route defaults to
    // persistent.
    m.routes().push_back(Json{{"destination", prefix}, {"gateway", gw}, {"metric", metric_value}, {"interface", idx}, {"persistent", persistent}});
  }
  m.MarkChanged();
  Reply r;
  r.out = std::string(" OK!") + kNl;
  return r;
}

}  // namespace winguest
