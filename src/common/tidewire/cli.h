// The Windows tools' command line: options, version banner, the order in
// which the requested operations run, and the exit code of each step.
#pragma once

#include <string>

#include "common/tidewire/backend.h"
#include "common/tidewire/nic.h"
#include "common/tidewire/restore.h"
#include "util/json_text.h"

namespace tidewire {

enum ExitCode : int {
  ExitSuccess = 0,
  DumpingNicOrRoutesFailure = 1,
  RestoreStaticOrRoutesFailure = 2,
  PrintManufacturerFailure = 3,
  PrintStaticIPFailure = 4,
  MissingConfFileFailure = 5,
  MissingDumpFileFailure = 6,
  CustomStaticIPFailure = 7,
  MissingClusterIPsFileFailure = 8,
};

// What differs between the two programs' command lines.
struct ToolSpec {
  const char* versionHelp;    // help text of -version
  const char* bannerFormat;   // two %s: application version, commit
  bool customModeRetries;     // custom mode waits for enabled adapters too
  const char* noStaticIPs;    // the static-IP report's failure text
  util::json::StringStyle dumpStrings;  // how the dump files escape \b and \f
  RestoreRules restore;
};

struct Options {
  std::string dump, restoreStatic, dumpRoutes, dumpStaticIpv6, restoreStaticIpv6, restoreRoutes, sourceNICs,
      excludeClusterIps, customConfFile;
  bool manufacturer = false, staticIPs = false, isCustomStaticIP = false, version = false;
  int maxRetriesToFetchEnabledNics = 10;
  int delayToFetchEnabledNicsPerRetryInSec = 6;
};

// The operations the command line runs. Those whose layers are not built
// yet fail with "<name>: not built yet", which ends the run with the exit
// code of their step.
class Operations {
 public:
  Operations(Backend& backend, const ToolSpec& spec) : backend_(backend), spec_(spec) {}
  virtual ~Operations() = default;

  virtual Error setCustomStaticNicConfig(const Options& o);
  virtual Error dumpNicConfig(const std::string& path);
  virtual Error dumpStaticIpv6Config(const std::string& path);
  virtual Error dumpPersistentRoutes(const std::string& path);
  virtual Error restoreStaticNicConfig(const Options& o);
  virtual Error restoreStaticRoutes(const std::string& routesPath, const std::string& sourceNICPath);
  virtual Error printManufacturer();
  virtual Error printStaticIPs();

 protected:
  Backend& backend_;
  const ToolSpec& spec_;
};

// The text of an operation not built yet.
std::string NotBuilt(const char* operation);

// Registers the options on the process-wide option set, parses args (a bad
// command line returns 2, a help request 0), logs the banner and runs the
// operations. Returns the exit code.
int RunTool(int argc, char** argv, const ToolSpec& spec, Operations& ops);

// Start-up of both programs, in dependency order: version record, logger,
// error registry, the REST enumeration lists.
void StartUp(const char* argv0);

}  // namespace tidewire
