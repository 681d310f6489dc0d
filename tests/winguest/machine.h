// The simulated Windows guest: the machine it keeps in its state file and
// the commands that read and change it. Each command takes its arguments
// (without the program name) and gives back the bytes it would print and its
// exit status; the machine records whether it changed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace winguest {

using Json = nlohmann::ordered_json;

struct Reply {
  std::string out;
  std::string err;
  int status = 0;
  // How this answer is written when the command chose it ("utf-8",
  // "utf-16le"); empty: the machine's "output_encoding".
  std::string encoding;
};

// The state file's content. Adapters hold Win32_NetworkAdapterConfiguration
// properties under their CIM names plus a few keys of the simulator's own
// (kOwnKeys); the rest of the machine sits in top-level sections.
class Machine {
 public:
  explicit Machine(Json state) : state_(std::move(state)) {}

  Json& state() { return state_; }
  Json& adapters() { return Section("adapters", Json::array()); }
  Json& routes() { return Section("routes", Json::array()); }
  Json& registry() { return Section("registry", Json::object()); }
  std::string Manufacturer() const;
  std::string HostName() const;

  // Adapter lookups; nullptr when there is none.
  Json* ByIndex(long long index);
  Json* ByInterfaceIndex(long long interface_index);
  Json* ByConnectionName(std::string_view name);  // case-insensitive, as Windows compares names

  void MarkChanged() { changed_ = true; }
  // Puts back an earlier state (a refused command keeps no change).
  void Restore(Json state, bool changed) {
    state_ = std::move(state);
    changed_ = changed;
  }
  bool changed() const { return changed_; }

 private:
  Json& Section(const char* name, Json empty);

  Json state_;
  bool changed_ = false;
};

// Keys of an adapter entry that are not CIM configuration properties.
extern const std::vector<std::string> kOwnKeys;
bool IsOwnKey(std::string_view key);

// Case-insensitive property access on an adapter entry (CIM names are
// case-insensitive); nullptr when absent.
const Json* Prop(const Json& adapter, std::string_view name);
// The CIM spelling of a property held by the adapter, or name when absent.
std::string PropName(const Json& adapter, std::string_view name);
// Sets a property, keeping the entry's spelling of its name.
void SetProp(Json& adapter, std::string_view name, Json value);
long long IntProp(const Json& adapter, std::string_view name, long long fallback = -1);
std::string StrProp(const Json& adapter, std::string_view name);
std::vector<std::string> ListProp(const Json& adapter, std::string_view name);

// Text helpers shared by the commands.
std::string Lower(std::string_view s);
std::string Upper(std::string_view s);
bool IEquals(std::string_view a, std::string_view b);
bool IStartsWith(std::string_view s, std::string_view prefix);
std::string Trim(std::string_view s);
bool IsDigits(std::string_view s);
bool ParseInt(std::string_view s, long long& out);  // optional sign and decimal digits only
bool IsIPv4(std::string_view s);
bool IsIPv6(std::string_view s);
// A dotted mask with contiguous ones.
bool IsMask(std::string_view s);
// Address with an optional "/length" suffix fitting its family.
bool IsPrefix(std::string_view s, bool ipv6);
bool IsLinkLocalV6(std::string_view s);

// The commands, by program name (lower case, ".exe" stripped). `name` is
// the program name as called (powershell.exe and powershell differ only there).
Reply RunPowerShell(Machine& m, const std::vector<std::string>& args);
Reply RunWmic(Machine& m, const std::vector<std::string>& args);
Reply RunNetsh(Machine& m, const std::vector<std::string>& args);
Reply RunReg(Machine& m, const std::vector<std::string>& args);
Reply RunRoute(Machine& m, const std::vector<std::string>& args);

// The Win32_NetworkAdapterConfiguration methods, shared by PowerShell and
// wmic. Arguments by parameter name, already of their CIM types (arrays of
// strings, arrays of numbers, booleans, strings). Returns the method's
// ReturnValue; an unknown method or parameter gives `error`.
int InvokeConfigMethod(Machine& m, Json* adapter, std::string_view method, const Json& args,
                       std::string& error);
// The parameter names of a method in declaration order; empty for an unknown one.
std::vector<std::string> MethodParams(std::string_view method);
// "string", "string[]", "uint16[]", "bool" for a parameter.
std::string ParamType(std::string_view method, std::string_view param);
bool IsStaticMethod(std::string_view method);

// Whether two registry key paths name the same key (case, HKLM spelled out or not).
bool SameRegistryKey(std::string_view a, std::string_view b);

// Renames the adapter's connection, keeping the registry's copy of the name
// in step. Gives an error text when another adapter has the name.
std::string RenameConnection(Machine& m, Json& adapter, const std::string& new_name);

}  // namespace winguest
