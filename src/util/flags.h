// Command-line option sets: single- or double-dash options, values after a
// blank or "=", typed values, usage listing. Parsing returns its failure;
// the program exits with ExitStatus of it (2 on a bad option, 0 for help).
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"

namespace util::flags {

// A value an option sets. Set returns the failure; empty on success.
class Value {
 public:
  virtual ~Value() = default;
  virtual Error Set(std::string_view text) = 0;
  virtual std::string String() const = 0;
  // A bool option takes a value only in the "-name=value" form.
  virtual bool IsBoolFlag() const { return false; }
  // The value's type as the usage listing names it ("" for bool).
  virtual std::string TypeName() const { return "value"; }
  // String() of the type's zero value: a default equal to it is not listed.
  virtual std::string ZeroText() const { return ""; }
};

struct Flag {
  std::string name;
  std::string usage;
  Value* value = nullptr;
  std::string def_value;  // String() of the value when registered
};

// What Parse returns for -h or -help.
inline constexpr const char* kHelpRequested = "flag: help requested";

// The exit status of a program whose Parse failed with err: 0 for a help
// request, 2 for a bad command line.
int ExitStatus(const Error& err);

class FlagSet {
 public:
  explicit FlagSet(std::string name);
  FlagSet(const FlagSet&) = delete;
  FlagSet& operator=(const FlagSet&) = delete;
  ~FlagSet();

  // Typed options; the returned pointers stay valid for the set's lifetime.
  bool* Bool(const std::string& name, bool def, const std::string& usage);
  std::string* String(const std::string& name, const std::string& def, const std::string& usage);
  int* Int(const std::string& name, int def, const std::string& usage);
  std::int64_t* Int64(const std::string& name, std::int64_t def, const std::string& usage);
  unsigned* Uint(const std::string& name, unsigned def, const std::string& usage);
  // An option of a caller-defined type; the set does not own the value.
  void Var(Value* value, const std::string& name, const std::string& usage);

  // Parses args (without the program name). On a bad command line it writes
  // the complaint and the usage to the error stream and returns the
  // complaint; -h and -help write the usage and return kHelpRequested.
  Error Parse(const std::vector<std::string>& args);
  bool Parsed() const { return parsed_; }
  const std::vector<std::string>& Args() const { return args_; }
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  const Flag* Lookup(std::string_view name) const;
  // Sets an option as if given on the command line.
  Error Set(std::string_view name, std::string_view value);

  // "  -name type\n    \thelp (default ...)" per option, sorted by name.
  void PrintDefaults(std::ostream& out) const;
  // The usage routine; the default writes "Usage of NAME:" and PrintDefaults.
  std::function<void()> usage;

  void SetOutput(std::ostream* out) { out_ = out; }
  std::ostream& Output() const;

 private:
  Error ParseOne(bool& seen);
  Error Fail(const std::string& complaint);
  void DefaultUsage() const;

  std::string name_;
  bool parsed_ = false;
  std::map<std::string, Flag, std::less<>> formal_;
  std::vector<std::unique_ptr<Value>> owned_;
  std::vector<std::string> args_;
  std::ostream* out_ = nullptr;
};

// The process-wide option set, named after the program; the logger
// registers its options here, the Windows tools parse it.
FlagSet& CommandLine();
// Renames the process-wide set once the program name is known.
void InitCommandLine(const std::string& program_name);

}  // namespace util::flags
