// reg: query, add and delete over the registry section of the state.
// Keys are compared case-insensitively with the root in either spelling.
#include "winguest/machine.h"

namespace winguest {
namespace {

constexpr const char* kNl = "\r\n";
constexpr const char* kDone = "The operation completed successfully.\r\n";
constexpr const char* kMissing = "ERROR: The system was unable to find the specified registry key or value.\r\n";

// Pairs each short root name with its long spelling; Canonical turns either spelling into the
// first, and LongForm turns it into the second.
const std::vector<std::pair<std::string, std::string>>& Roots() {
  static const std::vector<std::pair<std::string, std::string>> roots = {
      {"HKLM", "HKEY_LOCAL_MACHINE"}, {"HKCU", "HKEY_CURRENT_USER"}, {"HKCR", "HKEY_CLASSES_ROOT"},
      {"HKU", "HKEY_USERS"}, {"HKCC", "HKEY_CURRENT_CONFIG"}};
  return roots;
}

// Upper-case, short root, no trailing backslash; empty for an invalid key.
std::string Canonical(std::string key) {
  while (!key.empty() && key.back() == '\\') key.pop_back();
  // With no backslash, find gives npos and the whole key is the root, so "HKCU" alone is a valid
  // key with an empty rest.
  std::string root = key.substr(0, key.find('\\'));
  std::string rest = key.size() > root.size() ? key.substr(root.size()) : "";
  // Example: "hkey_local_machine\Software\" loses its trailing backslash and splits into root
  // "hkey_local_machine" and rest "\Software", giving Upper("HKLM\Software"); an unknown root such
  // as "HKXX" gives "".
  for (const auto& [s, l] : Roots())
    if (IEquals(root, s) || IEquals(root, l)) return Upper(s + rest);
  return "";
}

// Swaps a recognised root for its long name and keeps the spelling of the rest, so a stored
// "hklm\Software" prints as "HKEY_LOCAL_MACHINE\Software"; a key with an unrecognised root comes
// back unchanged.
std::string LongForm(const std::string& key) {
  std::string root = key.substr(0, key.find('\\'));
  for (const auto& [s, l] : Roots())
    if (IEquals(root, s) || IEquals(root, l)) return l + key.substr(root.size());
  return key;
}

// Linear scan that canonicalises every stored name, so stored spellings need not be canonical. It
// returns the first match, or null, and writes that match's stored spelling to stored_name. The
// pointer points into the registry object.
Json* FindKey(Machine& m, const std::string& canonical, std::string* stored_name = nullptr) {
  for (auto it = m.registry().begin(); it != m.registry().end(); ++it)
    if (Canonical(it.key()) == canonical) {
      if (stored_name) *stored_name = it.key();
      return &it.value();
    }
  return nullptr;
}

// Failure reply: the text goes to the error stream and the status is 1.
Reply Error(const std::string& text) {
  Reply r;
  r.err = text;
  r.status = 1;
  return r;
}

// The JSON kind picks the type name: arrays are REG_MULTI_SZ, any number is REG_DWORD and anything
// else is REG_SZ.
std::string TypeOf(const Json& v) {
  if (v.is_array()) return "REG_MULTI_SZ";
  if (v.is_number()) return "REG_DWORD";
  return "REG_SZ";
}

// Array items are joined with the two characters backslash and zero, and non-text items appear as
// JSON. Integers print in hex, so 26 gives "0x1a". Text prints as it is, and other kinds print as
// empty.
std::string DataOf(const Json& v) {
  if (v.is_array()) {
    std::string r;
    for (size_t i = 0; i < v.size(); ++i) r += (i ? "\\0" : "") + (v[i].is_string() ? v[i].get<std::string>() : v[i].dump());
    return r;
  }
  if (v.is_number_integer()) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%llx", v.get<unsigned long long>());
    return buf;
  }
  return v.is_string() ? v.get<std::string>() : "";
}

}  // namespace

// The non-empty check makes two invalid keys unequal, although both canonicalise to "".
bool SameRegistryKey(std::string_view a, std::string_view b) {
  std::string ca = Canonical(std::string(a));
  return !ca.empty() && ca == Canonical(std::string(b));
}

// Parses the REG command line, looks up the key, then branches on the operation. Successful
// changes call MarkChanged. A confirmation prompt answers with status 1 and leaves the state as it
// was.
Reply RunReg(Machine& m, const std::vector<std::string>& args) {
  if (args.size() < 2) return Error("ERROR: Invalid syntax.\r\nType \"REG /?\" for usage.\r\n");
  std::string op = Upper(args[0]);
  std::string key = Canonical(args[1]);
  if (key.empty()) return Error("ERROR: Invalid key name.\r\nType \"REG " + op + " /?\" for usage.\r\n");
  std::string value_name, type = "REG_SZ", data, sep = "\\0";
  bool has_v = false, has_ve = false, has_va = false, force = false, has_data = false, has_type = false, recurse = false;
  // Switches match case-insensitively; the value after /V, /D or /S is taken verbatim, and only
  // the type is upper-cased. A switch not allowed for the operation is a syntax error. /S means
  // recursion for QUERY but the MULTI_SZ separator for ADD.
  for (size_t i = 2; i < args.size(); ++i) {
    std::string a = Upper(args[i]);
    // Consumes the following argument as the switch's value; false when the switch is the last
    // argument.
    auto next = [&](std::string& v) {
      if (i + 1 >= args.size()) return false;
      v = args[++i];
      return true;
    };
    if (a == "/V") {
      has_v = true;
      if (!next(value_name)) return Error("ERROR: Invalid syntax.\r\n");
    } else if (a == "/VE") has_ve = true;
    else if (a == "/VA" && op == "DELETE") has_va = true;
    else if (a == "/F" && op != "QUERY") force = true;
    else if (a == "/S" && op == "QUERY") recurse = true;
    else if (a == "/T" && op == "ADD") {
      has_type = true;
      if (!next(type)) return Error("ERROR: Invalid syntax.\r\n");
      type = Upper(type);
    } else if (a == "/D" && op == "ADD") {
      has_data = true;
      if (!next(data)) return Error("ERROR: Invalid syntax.\r\n");
    } else if (a == "/S" && op == "ADD") {
      if (!next(sep)) return Error("ERROR: Invalid syntax.\r\n");
    } else {
      return Error("ERROR: Invalid syntax.\r\nType \"REG " + op + " /?\" for usage.\r\n");
    }
  }
  (void)has_type;
  std::string stored;
  Json* k = FindKey(m, key, &stored);

  if (op == "QUERY") {
    if (!k) return Error(kMissing);
    Reply r;
    r.out = std::string(kNl) + LongForm(stored) + kNl;
    // Without /V every value is listed and the key's existence is enough; with /V at least one
    // value name must match case-insensitively.
    bool found = !has_v;
    for (auto it = k->begin(); it != k->end(); ++it) {
      if (has_v && !IEquals(it.key(), value_name)) continue;
      found = true;
      // The empty value name is the key's default value.
      r.out += "    " + (it.key().empty() ? std::string("(Default)") : it.key()) + "    " + TypeOf(it.value()) + "    " +
               DataOf(it.value()) + kNl;
    }
    if (!found) return Error(kMissing);
    r.out += kNl;
    // Subkeys are listed only when no value was asked for. By default only direct children appear:
    // under HKLM\A that is HKLM\A\B but not HKLM\A\B\C unless /S is given. HKLM\AB never appears,
    // since the prefix includes the backslash.
    if (!has_v) {
      for (auto it = m.registry().begin(); it != m.registry().end(); ++it) {
        std::string c = Canonical(it.key());
        if (c.size() > key.size() + 1 && c.compare(0, key.size() + 1, key + "\\") == 0 &&
            (recurse || c.find('\\', key.size() + 1) == std::string::npos))
          r.out += LongForm(it.key()) + kNl;
      }
    }
    return r;
  }

  if (op == "DELETE") {
    // Without /F the prompt is the whole answer, given even for a missing key, and nothing is
    // deleted.
    if (!force) {
      Reply r;
      r.out = has_v ? "Delete the registry value " + value_name + " (Yes/No)? " : "Permanently delete the registry key " + args[1] + " (Yes/No)? ";
      r.status = 1;
      return r;
    }
    if (!k) return Error(kMissing);
    if (has_v || has_ve) {
      std::string name = has_ve ? "" : value_name;
      // Returns right after erase, since the loop iterator cannot be advanced after it.
      for (auto it = k->begin(); it != k->end(); ++it)
        if (IEquals(it.key(), name)) {
          k->erase(it);
          m.MarkChanged();
          Reply r;
          r.out = kDone;
          return r;
        }
      return Error(kMissing);
    }
    // /VA empties the key's values but keeps the key itself and its subkeys, which are separate
    // registry entries.
    if (has_va) {
      *k = Json::object();
    } else {
      // The key with all its subkeys.
      Json kept = Json::object();
      // Rebuilds the registry without the key and every name below it, keeping all other entries
      // in their order.
      for (auto it = m.registry().begin(); it != m.registry().end(); ++it) {
        std::string c = Canonical(it.key());
        if (c != key && c.compare(0, key.size() + 1, key + "\\") != 0) kept[it.key()] = it.value();
      }
      m.registry() = kept;
    }
    m.MarkChanged();
    Reply r;
    r.out = kDone;
    return r;
  }

  if (op == "ADD") {
    // A new key is stored under the spelling given on the command line, and k is then taken again
    // from the registry.
    if (!k) {
      m.registry()[args[1]] = Json::object();
      k = &m.registry()[args[1]];
    }
    // Without /V or /VE, ADD only makes sure the key exists.
    if (has_v || has_ve) {
      std::string name = has_ve ? "" : value_name;
      Json value;
      if (type == "REG_SZ" || type == "REG_EXPAND_SZ") value = data;
      else if (type == "REG_MULTI_SZ") {
        value = Json::array();
        // Splits /D on the separator. "a\0b" with the default separator gives ["a","b"], and a
        // trailing separator adds an empty item. Absent or empty data gives an empty array.
        size_t start = 0;
        while (has_data && !data.empty()) {
          size_t at = data.find(sep, start);
          value.push_back(data.substr(start, at - start));
          if (at == std::string::npos) break;
          start = at + sep.size();
        }
      } else if (type == "REG_DWORD") {
        // Without /D the value is 0; ParseInt decides which texts count as numbers.
        long long n = 0;
        if (has_data && !ParseInt(data, n)) return Error("ERROR: Invalid syntax.\r\n");
        value = n;
      } else {
        return Error("ERROR: Invalid syntax.\r\n");
      }
      std::string existing;
      // A case-insensitive match keeps the stored name's spelling when it is overwritten.
      for (auto it = k->begin(); it != k->end(); ++it)
        if (IEquals(it.key(), name)) existing = it.key();
      if (!existing.empty() && !force) {
        Reply r;
        r.out = "Value " + name + " exists, overwrite(Yes/No)? ";
        r.status = 1;
        return r;
      }
      (*k)[existing.empty() ? name : existing] = value;
    }
    m.MarkChanged();
    Reply r;
    r.out = kDone;
    return r;
  }
  return Error("ERROR: Invalid syntax.\r\nType \"REG /?\" for usage.\r\n");
}

}  // namespace winguest
