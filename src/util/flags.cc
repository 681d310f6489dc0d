/*
 * Parses command-line flags. Each flag binds a Value that turns text into a typed variable, and
 * FlagSet keeps the flags by name in formal_. The typed registrars wrap the variable in an Owned
 * held by owned_, so the pointer they return lives as long as the set. Parse consumes flags from
 * the front of the arguments until it meets a non-flag or "--". Each failure prints its complaint
 * and the usage through Output() and comes back as an Error; ExitStatus then maps a help request
 * to 0. CommandLine is one process-wide set, created on first use.
 */
#include "util/flags.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "util/textconv.h"

namespace util::flags {
namespace {

// Numeric and boolean values report these two texts, whatever the number
// parser said, so the complaint stays short and stable.
constexpr const char* kParseError = "parse error";
constexpr const char* kRangeError = "value out of range";

// Collapses the number parser's errors to the two short texts. For example, "99999999999" for an
// int is a range error and gives "value out of range", while "abc" gives "parse error".
Error NumError(const Error& err) {
  return err.Is(ErrorKind::kRange) ? kRangeError : kParseError;
}

class BoolValue final : public Value {
 public:
  explicit BoolValue(bool* p) : p_(p) {}
  Error Set(std::string_view text) override {
    // ParseBool decides which spellings count; on failure the variable keeps its old value.
    auto v = ParseBool(text);
    if (!v) return kParseError;
    *p_ = *v;
    return std::nullopt;
  }
  std::string String() const override { return *p_ ? "true" : "false"; }
  bool IsBoolFlag() const override { return true; }
  // An empty type name keeps PrintDefaults from writing a type word after a bool flag.
  std::string TypeName() const override { return ""; }
  std::string ZeroText() const override { return "false"; }

 private:
  bool* p_;
};

class StringValue final : public Value {
 public:
  explicit StringValue(std::string* p) : p_(p) {}
  Error Set(std::string_view text) override {
    *p_ = std::string(text);
    return std::nullopt;
  }
  std::string String() const override { return *p_; }
  std::string TypeName() const override { return "string"; }

 private:
  std::string* p_;
};

template <typename T, bool kSigned, int kBits>
class NumberValue final : public Value {
 public:
  explicit NumberValue(T* p) : p_(p) {}
  // kBits matches T's width at every registration (32 for int and unsigned, 64 for int64_t). A
  // value the parser accepted within kBits therefore fits T at the cast.
  Error Set(std::string_view text) override {
    if constexpr (kSigned) {
      auto r = ParseInt(text, 0, kBits);
      if (!r.ok()) return NumError(r.err);
      *p_ = static_cast<T>(r.value);
    } else {
      auto r = ParseUint(text, 0, kBits);
      if (!r.ok()) return NumError(r.err);
      *p_ = static_cast<T>(r.value);
    }
    return std::nullopt;
  }
  std::string String() const override { return std::to_string(*p_); }
  std::string TypeName() const override { return kSigned ? "int" : "uint"; }
  std::string ZeroText() const override { return "0"; }

 private:
  T* p_;
};

// Stores the value in the Value object itself, so the pointer handed out
// stays valid as long as the set.
template <typename T, typename V>
struct Owned final : Value {
  // v is declared before inner, so it is constructed first, and inner keeps a pointer into this
  // same object. The object stays at one address because owned_ holds it through a unique_ptr.
  explicit Owned(T def) : v(def), inner(&v) {}
  Error Set(std::string_view text) override { return inner.Set(text); }
  std::string String() const override { return inner.String(); }
  bool IsBoolFlag() const override { return inner.IsBoolFlag(); }
  std::string TypeName() const override { return inner.TypeName(); }
  std::string ZeroText() const override { return inner.ZeroText(); }
  T v;
  V inner;
};


}  // namespace

// Gives 0 only for the help request and 2 for any other Error passed in.
int ExitStatus(const Error& err) { return err == kHelpRequested ? 0 : 2; }

FlagSet::FlagSet(std::string name) : name_(std::move(name)) {}

FlagSet::~FlagSet() = default;

// Uses out_ when it is set, else standard error.
std::ostream& FlagSet::Output() const { return out_ ? *out_ : std::cerr; }

void FlagSet::Var(Value* value, const std::string& name, const std::string& usage_text) {
  if (formal_.count(name)) {
    Output() << name_ << " flag redefined: " << name << "\n";
    std::abort();  // a programming error, found at start-up
  }
  // def_value records the variable's text at registration time. PrintDefaults later compares it
  // with ZeroText to decide whether to show a default.
  formal_.emplace(name, Flag{name, usage_text, value, value->String()});
}

template <typename T, typename V>
static T* Register(FlagSet& set, std::vector<std::unique_ptr<Value>>& owned, const std::string& name,
                   T def, const std::string& usage_text) {
  auto v = std::make_unique<Owned<T, V>>(def);
  T* p = &v->v;
  // Var keeps the raw pointer; owned then takes ownership, so the Value lives exactly as long as
  // the set.
  set.Var(v.get(), name, usage_text);
  owned.push_back(std::move(v));
  return p;
}

bool* FlagSet::Bool(const std::string& name, bool def, const std::string& u) {
  return Register<bool, BoolValue>(*this, owned_, name, def, u);
}
std::string* FlagSet::String(const std::string& name, const std::string& def, const std::string& u) {
  return Register<std::string, StringValue>(*this, owned_, name, def, u);
}
int* FlagSet::Int(const std::string& name, int def, const std::string& u) {
  return Register<int, NumberValue<int, true, 32>>(*this, owned_, name, def, u);
}
std::int64_t* FlagSet::Int64(const std::string& name, std::int64_t def, const std::string& u) {
  return Register<std::int64_t, NumberValue<std::int64_t, true, 64>>(*this, owned_, name, def, u);
}
unsigned* FlagSet::Uint(const std::string& name, unsigned def, const std::string& u) {
  return Register<unsigned, NumberValue<unsigned, false, 32>>(*this, owned_, name, def, u);
}

const Flag* FlagSet::Lookup(std::string_view name) const {
  auto it = formal_.find(name);
  return it == formal_.end() ? nullptr : &it->second;
}

Error FlagSet::Set(std::string_view name, std::string_view value) {
  auto it = formal_.find(name);
  // Unlike Parse, this reports an unknown name without printing the usage.
  if (it == formal_.end()) return "no such flag -" + std::string(name);
  return it->second.value->Set(value);
}

void FlagSet::PrintDefaults(std::ostream& out) const {
  for (const auto& [name, f] : formal_) {
    std::string line = "  -" + name;
    std::string type = f.value->TypeName();
    if (!type.empty()) line += " " + type;
    // Short bool names share the line with their help text.
    line += line.size() <= 4 ? "\t" : "\n    \t";
    // Each line of a multi-line help text is indented like the first.
    for (char c : f.usage) line += c == '\n' ? std::string("\n    \t") : std::string(1, c);
    // A default is shown only when it differs from the type's zero text. String defaults are
    // quoted.
    if (f.def_value != f.value->ZeroText()) {
      if (type == "string")
        line += " (default " + Quote(f.def_value) + ")";
      else
        line += " (default " + f.def_value + ")";
    }
    out << line << "\n";
  }
}

void FlagSet::DefaultUsage() const {
  if (name_.empty())
    Output() << "Usage:\n";
  else
    Output() << "Usage of " << name_ << ":\n";
  PrintDefaults(Output());
}

// Prints the complaint, then the custom usage or the default one, and returns the complaint as the
// error.
Error FlagSet::Fail(const std::string& complaint) {
  Output() << complaint << "\n";
  if (usage)
    usage();
  else
    DefaultUsage();
  return complaint;
}

// Repeats ParseOne until it consumes nothing. args_ then holds the arguments left after the flags.
Error FlagSet::Parse(const std::vector<std::string>& args) {
  parsed_ = true;
  args_ = args;
  for (;;) {
    bool seen = false;
    if (Error err = ParseOne(seen)) return err;
    if (!seen) return std::nullopt;
  }
}

Error FlagSet::ParseOne(bool& seen) {
  seen = false;
  if (args_.empty()) return std::nullopt;
  const std::string s = args_.front();
  // A lone "-" or a word without a leading dash ends the flags and stays in args_.
  if (s.size() < 2 || s[0] != '-') return std::nullopt;
  size_t minuses = 1;
  if (s[1] == '-') {
    minuses = 2;
    if (s.size() == 2) {  // "--" ends the options
      args_.erase(args_.begin());
      return std::nullopt;
    }
  }
  std::string name = s.substr(minuses);
  // Rejects "---x", "-=x" and "--=x".
  if (name.empty() || name[0] == '-' || name[0] == '=') return Fail("bad flag syntax: " + s);
  args_.erase(args_.begin());

  bool has_value = false;
  std::string value;
  // "-n=5" splits into name n and value 5. "-n=" gives an empty value that still counts as given.
  if (auto eq = name.find('='); eq != std::string::npos) {
    value = name.substr(eq + 1);
    has_value = true;
    name.resize(eq);
  }
  auto it = formal_.find(name);
  if (it == formal_.end()) {
    // help and h act only when no flag of that name is defined. They print the usage without a
    // complaint.
    if (name == "help" || name == "h") {
      if (usage)
        usage();
      else
        DefaultUsage();
      return std::string(kHelpRequested);
    }
    return Fail("flag provided but not defined: -" + name);
  }
  Flag& f = it->second;
  // A bool flag never takes the next argument: "-v false" sets v to true and leaves "false" as a
  // positional argument, while "-v=false" sets it to false.
  if (f.value->IsBoolFlag()) {
    if (has_value) {
      if (auto e = f.value->Set(value))
        return Fail("invalid boolean value " + Quote(value) + " for -" + name + ": " + *e);
    } else if (auto e = f.value->Set("true")) {
      return Fail("invalid boolean flag " + name + ": " + *e);
    }
  } else {
    // Any other flag takes the next argument even when it starts with a dash, as in "-n -5".
    if (!has_value && !args_.empty()) {
      has_value = true;
      value = args_.front();
      args_.erase(args_.begin());
    }
    if (!has_value) return Fail("flag needs an argument: -" + name);
    if (auto e = f.value->Set(value))
      return Fail("invalid value " + Quote(value) + " for flag -" + name + ": " + *e);
  }
  seen = true;
  return std::nullopt;
}

namespace {
FlagSet* g_command_line = nullptr;
}

FlagSet& CommandLine() {
  // Never destroyed: the logger's flush thread reads option values at exit.
  if (!g_command_line) g_command_line = new FlagSet("");
  return *g_command_line;
}

// The name set here becomes the header of the default usage.
void InitCommandLine(const std::string& program_name) { CommandLine().SetName(program_name); }

}  // namespace util::flags
