// wmic with the aliases nicconfig, nic and computersystem: list-format
// queries, method calls and the connection-name update.
#include <algorithm>
#include <regex>

#include "winguest/machine.h"

namespace winguest {
namespace {

// All list output, call results and set messages end their lines with this; error text and the "No
// Instance(s) Available." message use a plain "\r\n" instead.
constexpr const char* kNl = "\r\r\n";  // what wmic's doubled text-mode conversion makes of a line end

// Every failure path in RunWmic returns through here, so a caller sees status 1 and the
// description after an "ERROR:" line in err, with out left empty.
Reply WmicError(const std::string& description) {
  Reply r;
  r.err = std::string("ERROR:\r\nDescription = ") + description + "\r\n";
  r.status = 1;
  return r;
}

// Renders a property the way wmic prints it: null becomes empty, booleans become TRUE or FALSE and
// strings stay unquoted. In arrays, strings are quoted and other values dumped, so ["a",3] gives
// {"a",3}. Numbers and objects fall through to dump().
std::string WmicText(const Json& v) {
  if (v.is_null()) return "";
  if (v.is_boolean()) return v.get<bool>() ? "TRUE" : "FALSE";
  if (v.is_string()) return v.get<std::string>();
  if (v.is_array()) {
    std::string r = "{";
    for (size_t i = 0; i < v.size(); ++i) r += (i ? "," : "") + (v[i].is_string() ? "\"" + v[i].get<std::string>() + "\"" : v[i].dump());
    return r + "}";
  }
  return v.dump();
}

// One instance of an alias as a property map.
struct Instance {
  // For nicconfig, a copy of every adapter key that IsOwnKey rejects; for nic, a fixed set of
  // properties built from the adapter.
  Json props;
  long long index = -1;  // adapter Index, -1 for computersystem
};

// Yields one Instance per entry of m.adapters(), in that order, or a single instance for
// computersystem; RunWmic filters the result by index afterwards.
std::vector<Instance> Instances(Machine& m, const std::string& alias) {
  std::vector<Instance> r;
  if (alias == "computersystem") {
    r.push_back({Json{{"Manufacturer", m.Manufacturer()}, {"Name", m.HostName()}}, -1});
    return r;
  }
  for (auto& a : m.adapters()) {
    Instance inst;
    // This index is what a where clause matches against and what later calls pass to ByIndex.
    inst.index = IntProp(a, "Index");
    if (alias == "nicconfig") {
      inst.props = Json::object();
      for (auto it = a.begin(); it != a.end(); ++it)
        if (!IsOwnKey(it.key())) inst.props[it.key()] = it.value();
    } else {
      // An empty NetConnectionID and a missing MACAddress both become null, which WmicText prints
      // as empty. DeviceID is the index as text, so Index 7 gives "7", and Name repeats
      // Description.
      std::string name = StrProp(a, "NetConnectionID");
      inst.props = Json{{"Description", StrProp(a, "Description")},
                        {"DeviceID", std::to_string(inst.index)},
                        {"GUID", StrProp(a, "SettingID")},
                        {"Index", inst.index},
                        {"InterfaceIndex", IntProp(a, "InterfaceIndex")},
                        {"MACAddress", Prop(a, "MACAddress") ? *Prop(a, "MACAddress") : Json(nullptr)},
                        {"Name", StrProp(a, "Description")},
                        {"NetConnectionID", name.empty() ? Json(nullptr) : Json(name)}};
    }
    r.push_back(std::move(inst));
  }
  return r;
}

// The only where clause the tools write: index=N.
bool ParseWhere(const std::string& clause, long long& index) {
  // The backreference \1 makes the closing quote match the opening one, and at most 9 digits fit
  // comfortably in long long. "(Index='12')" yields 12; "index=1 or index=2" is rejected.
  static const std::regex re(R"(^\s*\(?\s*index\s*=\s*(['"]?)(\d{1,9})\1\s*\)?\s*$)", std::regex::icase);
  std::smatch mt;
  if (!std::regex_match(clause, mt, re)) return false;
  return ParseInt(mt[2].str(), index);
}

// Splits at commas outside quotes and parentheses.
bool SplitTop(const std::string& s, std::vector<std::string>& parts) {
  // Quote characters stay in the parts for Scalar to strip. Inside quotes a backslash copies the
  // next character, so \" does not end the quote. 'a,(b,c),"d,e"' gives a | (b,c) | "d,e", and
  // empty input gives one empty part.
  int depth = 0;
  bool quoted = false;
  std::string cur;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (quoted) {
      cur += c;
      if (c == '\\' && i + 1 < s.size()) cur += s[++i];
      else if (c == '"') quoted = false;
      continue;
    }
    if (c == '"') quoted = true;
    if (c == '(') ++depth;
    // A closing parenthesis without a matching opening one fails at once rather than at the end.
    if (c == ')' && --depth < 0) return false;
    if (c == ',' && depth == 0) {
      parts.push_back(cur);
      cur.clear();
      continue;
    }
    cur += c;
  }
  if (quoted || depth != 0) return false;
  parts.push_back(cur);
  return true;
}

// A scalar: "quoted" with \" and \\ escapes, or bare text without quotes,
// parentheses or commas.
bool Scalar(std::string s, std::string& out) {
  s = Trim(s);
  if (!s.empty() && s[0] == '"') {
    out.clear();
    for (size_t i = 1; i < s.size(); ++i) {
      if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == '"' || s[i + 1] == '\\')) {
        out += s[++i];
        continue;
      }
      if (s[i] == '"') return i == s.size() - 1;
      out += s[i];
    }
    // Reached when the opening quote is never closed.
    return false;
  }
  if (s.find_first_of("\"(),") != std::string::npos) return false;
  out = s;
  return true;
}

// A bare value has is_list false and exactly one item; a parenthesised list may hold zero or more.
struct Param {
  bool is_list = false;
  std::vector<std::string> items;
};

bool ParseParams(const std::string& text, std::vector<Param>& params) {
  if (Trim(text).empty()) return true;
  std::vector<std::string> parts;
  if (!SplitTop(text, parts)) return false;
  for (auto& part : parts) {
    std::string p = Trim(part);
    Param param;
    if (!p.empty() && p[0] == '(') {
      if (p.back() != ')') return false;
      param.is_list = true;
      // "()" leaves an empty inner string and so an empty list.
      std::string inner = p.substr(1, p.size() - 2);
      if (!Trim(inner).empty()) {
        std::vector<std::string> items;
        if (!SplitTop(inner, items)) return false;
        for (auto& it : items) {
          std::string v;
          if (!Scalar(it, v)) return false;
          param.items.push_back(v);
        }
      }
    } else {
      std::string v;
      if (!Scalar(p, v)) return false;
      param.items.push_back(v);
    }
    params.push_back(std::move(param));
  }
  return true;
}

// Each instance becomes a block opened by two line ends, holding name=value rows sorted
// case-insensitively. A requested name that is missing prints with an empty value. Rows whose name
// and value are both equal are merged, so "get Name,Name" prints Name once.
std::string ListOutput(const std::vector<Instance>& instances, const std::vector<std::string>& wanted) {
  std::string o;
  for (const auto& inst : instances) {
    std::vector<std::pair<std::string, std::string>> rows;
    if (wanted.empty()) {
      for (auto it = inst.props.begin(); it != inst.props.end(); ++it) rows.emplace_back(it.key(), WmicText(it.value()));
    } else {
      for (const auto& w : wanted) {
        const Json* v = Prop(inst.props, w);
        rows.emplace_back(PropName(inst.props, w), v ? WmicText(*v) : "");
      }
    }
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return Lower(a.first) < Lower(b.first); });
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    o += std::string(kNl) + kNl;
    for (const auto& [k, v] : rows) o += k + "=" + v + kNl;
  }
  // Trailer of four line ends after the last block; with no instances, only this is emitted.
  o += std::string(kNl) + kNl + kNl + kNl;
  return o;
}

}  // namespace

// Expects args in the order alias, optional "where ..." words, verb, then verb arguments. The
// alias and verb are compared case-insensitively.
Reply RunWmic(Machine& m, const std::vector<std::string>& args) {
  if (args.empty()) return WmicError("winguest: interactive wmic is not supported by the simulated guest");
  std::string alias = Lower(args[0]);
  if (alias != "nicconfig" && alias != "nic" && alias != "computersystem")
    return WmicError("Alias not found or not supported by the simulated guest: " + args[0]);
  size_t i = 1;
  std::string where;
  bool has_where = false;
  auto is_verb = [](const std::string& a) {
    std::string l = Lower(a);
    return l == "get" || l == "call" || l == "set" || l == "list";
  };
  if (i < args.size() && Lower(args[i]) == "where") {
    has_where = true;
    // The where words are joined with single spaces up to the first verb word, so "where index = 3
    // get" yields "index = 3". "list" ends the clause even though no list verb is run.
    for (++i; i < args.size() && !is_verb(args[i]); ++i) where += (where.empty() ? "" : " ") + args[i];
  }
  long long index = -1;
  // Computersystem takes no where clause at all.
  if (has_where && (alias == "computersystem" || !ParseWhere(where, index))) return WmicError("Invalid query");
  if (i >= args.size()) return WmicError("winguest: wmic without a verb is not supported by the simulated guest");
  std::string verb = Lower(args[i++]);

  // A where clause that matches no adapter leaves this empty; each verb reports that case itself.
  std::vector<Instance> instances = Instances(m, alias);
  if (has_where)
    instances.erase(std::remove_if(instances.begin(), instances.end(), [&](const Instance& x) { return x.index != index; }),
                    instances.end());

  if (verb == "get") {
    std::vector<std::string> wanted;
    bool list_format = false;
    // Arguments after get are either /format:list or /value switches, or comma-separated names
    // that may span several arguments: "Name,Index" "MACAddress" yields three names.
    for (; i < args.size(); ++i) {
      std::string l = Lower(args[i]);
      if (l == "/format:list" || l == "/value") {
        list_format = true;
        continue;
      }
      if (!l.empty() && l[0] == '/') return WmicError("winguest: wmic switch not supported by the simulated guest: " + args[i]);
      std::vector<std::string> names;
      size_t start = 0;
      for (;;) {
        size_t c = args[i].find(',', start);
        std::string n = Trim(args[i].substr(start, c - start));
        if (!n.empty()) wanted.push_back(n);
        if (c == std::string::npos) break;
        start = c + 1;
      }
    }
    if (!list_format) return WmicError("winguest: wmic get without /format:list is not supported by the simulated guest");
    // Names are checked only after all arguments are read, so an unsupported switch is reported
    // before a bad name.
    for (const auto& w : wanted)
      for (char c : w)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return WmicError("Invalid GET Expression.");
    // Reported in err, with status left unchanged.
    if (instances.empty()) {
      Reply r;
      r.err = "No Instance(s) Available.\r\n";
      return r;
    }
    Reply r;
    r.out = ListOutput(instances, wanted);
    return r;
  }

  if (verb == "call") {
    // MethodParams supplies the parameter names. Only EnableDHCP is accepted with none, and method
    // takes the canonical spelling from the list below.
    if (alias != "nicconfig" || i >= args.size()) return WmicError("Invalid method Parameter(s)");
    std::string method_arg = args[i++];
    std::vector<std::string> names = MethodParams(method_arg);
    if (names.empty() && !IEquals(method_arg, "EnableDHCP")) return WmicError("Invalid method Parameter(s)");
    std::string method;
    for (const char* known : {"EnableStatic", "SetGateways", "SetDNSServerSearchOrder", "SetDNSDomain",
                                     "SetDynamicDNSRegistration", "SetDNSSuffixSearchOrder", "EnableDHCP"})
      if (IEquals(known, method_arg)) method = known;
    std::string text;
    for (; i < args.size(); ++i) text += (text.empty() ? "" : " ") + args[i];
    std::vector<Param> params;
    // More values than parameters fails. Fewer is allowed and leaves the remaining parameters out
    // of cim_args.
    if (!ParseParams(text, params) || params.size() > names.size()) return WmicError("Invalid method Parameter(s)");
    // wmic hands positional values to the parameters in alphabetical order of their names.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
    Json cim_args = Json::object();
    for (size_t k = 0; k < params.size(); ++k) {
      // String and bool parameters need exactly one bare value; bool accepts TRUE, FALSE, 1 or 0
      // in any case. In uint16[], every item must be digits up to 65535, so (1,65536) fails. Any
      // other type stores the items as a string array, so a bare value becomes a one-item array.
      std::string type = ParamType(method, names[k]);
      const Param& p = params[k];
      if (type == "string") {
        if (p.is_list || p.items.size() != 1) return WmicError("Invalid method Parameter(s)");
        cim_args[names[k]] = p.items[0];
      } else if (type == "bool") {
        if (p.is_list || p.items.size() != 1) return WmicError("Invalid method Parameter(s)");
        std::string v = Upper(p.items[0]);
        if (v == "TRUE" || v == "1") cim_args[names[k]] = true;
        else if (v == "FALSE" || v == "0") cim_args[names[k]] = false;
        else return WmicError("Invalid method Parameter(s)");
      } else if (type == "uint16[]") {
        Json list = Json::array();
        for (const auto& it : p.items) {
          long long n;
          if (!IsDigits(it) || !ParseInt(it, n) || n > 65535) return WmicError("Invalid method Parameter(s)");
          list.push_back(n);
        }
        cim_args[names[k]] = list;
      } else {
        cim_args[names[k]] = p.items;
      }
    }
    Reply r;
    // Appends one "Executing ... ReturnValue" block per target; any non-negative return value,
    // including nonzero ones, is printed as a successful execution.
    auto result = [&](const std::string& target, int rv) {
      r.out += "Executing (" + target + ")->" + method + "()" + kNl + "Method execution successful." + kNl + "Out Parameters:" + kNl +
               "instance of __PARAMETERS" + kNl + "{" + kNl + "\tReturnValue = " + std::to_string(rv) + ";" + kNl + "};" + kNl + kNl;
    };
    std::string error;
    // A static method without where runs once against the class with a null adapter. With where,
    // even a static method runs once per matching adapter.
    if (IsStaticMethod(method) && !has_where) {
      int rv = InvokeConfigMethod(m, nullptr, method, cim_args, error);
      // A negative return value means failure with text in error; the error reply discards the
      // blocks already printed.
      if (rv < 0) return WmicError(error);
      result("Win32_NetworkAdapterConfiguration", rv);
      return r;
    }
    if (instances.empty()) {
      r.err = "No Instance(s) Available.\r\n";
      return r;
    }
    for (const auto& inst : instances) {
      int rv = InvokeConfigMethod(m, m.ByIndex(inst.index), method, cim_args, error);
      if (rv < 0) return WmicError(error);
      result("\\\\" + m.HostName() + "\\ROOT\\CIMV2:Win32_NetworkAdapterConfiguration.Index=" + std::to_string(inst.index), rv);
    }
    return r;
  }

  if (verb == "set") {
    if (alias != "nic") return WmicError("winguest: wmic set is supported for the nic alias only");
    std::string text;
    for (; i < args.size(); ++i) text += (text.empty() ? "" : " ") + args[i];
    size_t eq = text.find('=');
    if (eq == std::string::npos) return WmicError("Invalid SET Expression.");
    std::string prop = Trim(text.substr(0, eq)), value;
    if (!IEquals(prop, "NetConnectionID")) return WmicError("winguest: wmic set of " + prop + " is not supported by the simulated guest");
    if (!Scalar(text.substr(eq + 1), value)) return WmicError("Invalid SET Expression.");
    if (instances.empty()) {
      Reply r;
      r.err = "No Instance(s) Available.\r\n";
      return r;
    }
    Reply r;
    // The Updating line is printed before each rename, so when a rename fails, the error reply
    // still carries the output gathered so far.
    for (const auto& inst : instances) {
      Json* a = m.ByIndex(inst.index);
      r.out += "Updating property(s) of '\\\\" + m.HostName() + "\\ROOT\\CIMV2:Win32_NetworkAdapter.DeviceID=\"" +
               std::to_string(inst.index) + "\"'" + kNl;
      std::string error = RenameConnection(m, *a, value);
      if (!error.empty()) {
        Reply e = WmicError(error);
        e.out = r.out;
        return e;
      }
      r.out += std::string("Property(s) update successful.") + kNl;
    }
    return r;
  }
  // The message carries the lowercased verb, not the argument as typed.
  return WmicError("winguest: wmic verb not supported by the simulated guest: " + verb);
}

}  // namespace winguest
