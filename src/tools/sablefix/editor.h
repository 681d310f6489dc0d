// The editor's state and its operations over one configuration file.
//
// Names of the set-from-meta code carry three abbreviations:
//   Lnf  the Linux network file that set-from-meta changes: an ifcfg file or
//        a NetworkManager keyfile (the types lnf_ifcfg and lnf_keyfile);
//   Ic   an ifcfg file of the network-scripts (`_LnfIc`);
//   Kf   a NetworkManager keyfile (`_LnfKf`).
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/file.h"
#include "tools/sablefix/confstore/store.h"
#include "tools/sablefix/console.h"

namespace sablefix {

struct EditorOptions {
  bool rawPrint = false;
  bool version = false;
  std::string inFile;
  std::string outFile;
  std::string setValue;
  std::string valueType;
  std::string configType;
  std::string setFromMeta;
  std::string setParam;
  std::string getParam;
  unsigned debug = 0;
};

enum EditorOperation : int {
  vOpNotSet = 0,
  vOpVersion = 1,
  vOpGet = 2,
  vOpSet = 3,
  vOpSetFromMeta = 4,
};
std::string String(EditorOperation op);

// Editor type, store type, for each accepted `type` value.
inline constexpr const char* kTypeLnfIfcfg = "lnf_ifcfg";
inline constexpr const char* kTypeLnfKeyfile = "lnf_keyfile";
// Where NetworkManager keyfiles must live for set-from-meta.
inline constexpr const char* kKeyfileDir = "/etc/NetworkManager/system-connections";

class EditorState {
 public:
  void Update(const EditorOptions& opts, const std::vector<std::string>& args);

  // Chooses the operation, maps the type and reads the input file; stops at
  // the first fault.
  Outcome ValidateAndUpdate();

  // The operations; each returns how the run ends.
  Outcome doVersion();
  Outcome doGet();
  Outcome doSet();
  Outcome doSetFromMeta();
  // Writes all settings to the output path.
  Outcome updateConfigFile();

  // The content of the input file, with the values set over it.
  confstore::Store& store() { return store_; }
  const confstore::Store& store() const { return store_; }

  const EditorOptions& opts() const { return opts_; }
  const std::vector<std::string>& args() const { return args_; }
  EditorOperation op() const { return op_; }
  const std::string& configType() const { return configType_; }
  const std::string& vConfigType() const { return vConfigType_; }
  // The keyfile directory of the keyfile requirements; tests point it at a
  // directory of their own.
  const std::string& keyfileDir() const { return keyfileDir_; }
  void SetKeyfileDir(std::string dir) { keyfileDir_ = std::move(dir); }

 private:
  Outcome validateAndPopulateOperation();
  Outcome validateAndPopulateConfigType();
  Outcome validateAndPopulateConfigFile();
  Outcome setConfigType();
  bool isOpAvoidConfigFile() const { return op_ == vOpVersion; }

  // Set-from-meta checks run in the type step.
  Outcome validateLnfOps();

  confstore::Store store_;
  EditorOptions opts_;
  std::vector<std::string> args_;
  EditorOperation op_ = vOpNotSet;
  std::string configType_;
  std::string vConfigType_;
  std::string keyfileDir_ = kKeyfileDir;
  // Held from the read of the input to the write-back of an operation that
  // writes, so concurrent runs on one file do not lose each other's updates.
  std::unique_ptr<platform::FileLock> inputLock_;
};

// The one editor state of the process.
extern EditorState* VPlus;

void InitGlobalVars(const EditorOptions& opts, const std::vector<std::string>& args);

// Registers the options on Flag, parses argv and returns the options, or
// the parser's failure (a bad command line or a help request).
util::Result<EditorOptions> ParseCommandLine(int argc, char** argv, std::vector<std::string>& positional);

// Converts a set value to its vtype; refuses (status 10) a text that does
// not convert.
Outcome ConvertSetValue(const std::string& text, const std::string& vtype, confstore::Value& value);

}  // namespace sablefix
