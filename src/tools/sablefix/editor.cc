/*
 * Holds the editor's process-wide state and the operations it runs on one configuration file.
 * ParseCommandLine reads options from the global Flag set, and InitGlobalVars builds a fresh
 * EditorState in VPlus. ValidateAndUpdate must then pick the operation, map the config type and
 * read the input, in that order. Each do* method works on the store; doSet converts the value with
 * ConvertSetValue and ends in updateConfigFile, which writes the store back. Each step returns an
 * Outcome, and a non-empty one stops the run.
 */
#include "tools/sablefix/editor.h"

#include <cstdio>
#include <map>

#include "platform/env.h"
#include "util/textconv.h"
#include "util/timeconv.h"
#include "tools/sablefix/confstore/text.h"

namespace sablefix {

// Null until InitGlobalVars runs; each call to it replaces the object.
EditorState* VPlus = nullptr;

std::string String(EditorOperation op) {
  switch (op) {
    case vOpNotSet: return "Not Set";
    case vOpVersion: return "Version";
    case vOpGet: return "Get";
    case vOpSet: return "Set";
    case vOpSetFromMeta: return "SetFromMeta";
  }
  return "Not Set";
}

// Flag must already point to a FlagSet: the options are registered on it here and read through the
// returned pointers only after Parse has filled them. On a parse failure the options keep their
// defaults and positional is left unwritten.
util::Result<EditorOptions> ParseCommandLine(int argc, char** argv, std::vector<std::string>& positional) {
  util::Result<EditorOptions> r;
  EditorOptions& o = r.value;
  auto& f = *Flag;
  auto* rawout = f.Bool("rawout", false, "Print raw values when using -get");
  auto* version = f.Bool("version", false, "Current version of the app");
  auto* in = f.String("in", "", "Config file input");
  auto* out = f.String("out", "", "Config file output");
  auto* setFromMeta = f.String(
      "setFromMeta", "", Sprintf("Meta file for setting into config file. Supported for type=%s", kTypeLnfIfcfg));
  auto* set = f.String("set", "", "Config parameter to be set");
  auto* value = f.String("value", "", "Config value to be set");
  auto* vtype = f.String("vtype", "string",
                         "Type of the config value to be set. (string | bool | int | int32 | int64 | float64 | time | duration)");
  auto* get = f.String("get", "", "Config parameter to be retrieved");
  auto* type = f.String("type", "toml",
                        Sprintf("Config type. (toml | %s | %s | yaml | json | ini | env )", kTypeLnfIfcfg, kTypeLnfKeyfile));
  auto* debug = f.Uint("debug", 0, "Print debug logs based on given level, >=0");

  // Skips the program name; with argc of zero the range is empty instead of starting past argv.
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if ((r.err = f.Parse(args))) return r;
  positional = f.Args();

  o.rawPrint = *rawout;
  o.version = *version;
  o.inFile = *in;
  o.outFile = *out;
  o.setValue = *value;
  o.valueType = *vtype;
  o.configType = *type;
  o.setFromMeta = *setFromMeta;
  o.setParam = *set;
  o.getParam = *get;
  o.debug = *debug;
  return r;
}

// With no -out the output path is the input path, so a set rewrites the file it read. Because op_
// goes back to vOpNotSet, ValidateAndUpdate must run before any operation is dispatched.
void EditorState::Update(const EditorOptions& opts, const std::vector<std::string>& args) {
  opts_ = opts;
  if (opts_.outFile.empty()) opts_.outFile = opts_.inFile;
  args_ = args;
  op_ = vOpNotSet;
}

void InitGlobalVars(const EditorOptions& opts, const std::vector<std::string>& args) {
  delete VPlus;
  VPlus = new EditorState;
  VPlus->Update(opts, args);
  DebugLevel = opts.debug;
}

Outcome EditorState::ValidateAndUpdate() {
  // The order matters: the file step reads op_ to skip the file for version and lock it for
  // writes, and it reads with the store type that the type step set.
  if (Outcome o = validateAndPopulateOperation()) return o;
  if (Outcome o = validateAndPopulateConfigType()) return o;
  return validateAndPopulateConfigFile();
}

Outcome EditorState::validateAndPopulateOperation() {
  // The first option given wins, so -get a -set b only gets a, and -version overrides everything.
  if (opts_.version)
    op_ = vOpVersion;
  else if (!opts_.getParam.empty())
    op_ = vOpGet;
  else if (!opts_.setParam.empty())
    op_ = vOpSet;
  else if (!opts_.setFromMeta.empty())
    op_ = vOpSetFromMeta;
  else
    return {ExitUnspportedMeta, "Unsupported operation"};

  // An empty -value is refused, so -set cannot store an empty string; -vtype defaults to string
  // and is empty only when given as empty.
  if (op_ == vOpSet && (opts_.setValue.empty() || opts_.valueType.empty()))
    return {ExitSetAndValueNeeded, "Need both -set and -value."};
  return {};
}

Outcome EditorState::setConfigType() {
  // `type` value -> editor type, store type.
  static const std::map<std::string, std::pair<std::string, std::string>> kTypes = {
      {"toml", {"toml", "toml"}},
      {"yaml", {"yaml", "yaml"}},
      {"json", {"json", "json"}},
      {"ini", {"ini", "ini"}},
      {"env", {"env", "env"}},
      {kTypeLnfIfcfg, {kTypeLnfIfcfg, "env"}},
      {kTypeLnfKeyfile, {kTypeLnfKeyfile, "ini"}},
  };
  auto it = kTypes.find(opts_.configType);
  if (it == kTypes.end())
    return {ExitUnsupportedConfigType, "Unsupported config type:[" + opts_.configType + "] provided."};
  // configType_ keeps the editor type, which picks the lnf checks and the write path; vConfigType_
  // is the format the store parses, so lnf_ifcfg reads as env and lnf_keyfile as ini.
  configType_ = it->second.first;
  vConfigType_ = it->second.second;
  store_.SetConfigType(vConfigType_);
  // Network files keep "$" literally: they are sourced by shell scripts and
  // must round-trip unchanged.
  if (configType_ == kTypeLnfIfcfg) {
    // A fresh ReadOptions replaces the earlier one. The file step later adds must_round_trip on
    // top of it, so this step has to run first.
    confstore::ReadOptions read;
    read.expand_references = false;
    store_.SetReadOptions(read);
  }
  return {};
}

Outcome EditorState::validateAndPopulateConfigType() {
  if (Outcome o = setConfigType()) return o;
  // These checks run for every operation on the lnf types, version and get included.
  if (configType_ == kTypeLnfIfcfg || configType_ == kTypeLnfKeyfile) return validateLnfOps();
  return {};
}

Outcome EditorState::validateAndPopulateConfigFile() {
  // Only version skips the file, so only version runs without -in.
  if (isOpAvoidConfigFile()) return {};
  if (opts_.inFile.empty()) return {ExitNoInput, "No config file provided."};
  store_.SetConfigFile(opts_.inFile);
  if (op_ == vOpSet || op_ == vOpSetFromMeta) {
    // The lock is kept in inputLock_, so it lasts as long as this state and covers the write-back.
    if (auto err = platform::CurrentEnv().LockFile(opts_.inFile, inputLock_))
      return {ExitFailConfigRead, "Fatal error reading config file: " + confstore::text::EscapeControl(*err)};
    // These write the file back: text that reads only with U+FFFD in place
    // of the user's bytes would be changed without a word.
    confstore::ReadOptions read = store_.GetReadOptions();
    // Starting from the current options keeps the expand_references setting that the ifcfg type
    // made.
    read.must_round_trip = true;
    store_.SetReadOptions(read);
  }
  if (auto err = store_.ReadInConfig())
    return {ExitFailConfigRead, "Fatal error reading config file: " + confstore::text::EscapeControl(*err)};
  return {};
}

Outcome EditorState::doVersion() {
  printVersion();
  return {};
}

Outcome EditorState::doGet() {
  logb("Performing get operation");
  // An absent key prints <nil>. With -rawout only the value text is printed; otherwise -get a.b
  // holding 5 prints "a.b = 5".
  auto value = store_.Get(opts_.getParam);
  std::string text = value ? confstore::FormatValue(*value) : "<nil>";
  std::string line = opts_.rawPrint ? text : opts_.getParam + " = " + text;
  line += "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  return {};
}

// value is assigned only when the conversion succeeds; on a refusal it keeps what it held.
Outcome ConvertSetValue(const std::string& text, const std::string& vtype, confstore::Value& value) {
  using confstore::Value;
  // Takes a converted value, or refuses the text with the converter's reason.
  auto take = [&](const auto& v, auto converted) -> Outcome {
    if (!v.ok()) {
      return {ExitInvalidOptions,
              "Invalid value:[" + text + "] for vtype:[" + vtype + "]. Got error:[" + *v.err + "]"};
    }
    value = Value(converted);
    return {};
  };
  if (vtype == "bool") {
    auto v = util::ToBool(text);
    return take(v, v.value);
  }
  if (vtype == "int" || vtype == "int32") {
    auto v = util::ToInt32(text);
    // int and int32 both go through ToInt32 and so accept the same range; every integer vtype is
    // stored as int64.
    return take(v, static_cast<std::int64_t>(v.value));
  }
  if (vtype == "int64") {
    auto v = util::ToInt64(text);
    return take(v, static_cast<std::int64_t>(v.value));
  }
  if (vtype == "float64") {
    auto v = util::ToFloat64(text);
    return take(v, v.value);
  }
  if (vtype == "time") {
    auto v = util::ToTime(text);
    return take(v, v.value);
  }
  if (vtype == "duration") {
    auto v = util::ToDuration(text);
    return take(v, v.value);
  }
  // "string" and any other vtype keep the text.
  value = Value(text);
  return {};
}

Outcome EditorState::doSet() {
  logb("Performing set operation");
  confstore::Value value;
  if (Outcome o = ConvertSetValue(opts_.setValue, opts_.valueType, value)) return o;
  if (auto err = store_.Set(opts_.setParam, std::move(value)))
    return {ExitFailConfigWrite, "Fatal error writing config file: " + *err};
  return updateConfigFile();
}

Outcome EditorState::updateConfigFile() {
  // The line is written and flushed before the write, so it comes before anything the write
  // prints.
  std::string line = "Writing updated config to file: " + opts_.outFile + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  confstore::Error err;
  std::string format;
  platform::WriteReport report;
  if (configType_ == kTypeLnfIfcfg && store_.OutputFormat(opts_.outFile, format)) {
    // ifcfg names may hold a dot (ifcfg-eth0.100, a VLAN); what follows it
    // names no file format, so the file keeps its own.
    err = store_.WriteConfigAs(opts_.outFile, store_.ConfigType(), &report);
  } else {
    err = store_.WriteConfigAs(opts_.outFile, &report);
  }
  if (err) return {ExitFailConfigWrite, "Fatal error writing config file: " + *err};
  // The reason is logged only when the write reports that it rewrote the file in place.
  if (report.in_place) logb("Rewrote " + opts_.outFile + " in place: " + report.why);
  return {};
}

}  // namespace sablefix
