// The editor's console: leveled debug lines, the exit statuses and how an
// operation ends.
#pragma once

#include <string>
#include <vector>

#include "util/error.h"
#include "util/flags.h"
#include "util/strformat.h"

namespace sablefix {

// Process exit statuses; the caller of the program relies on every value.
enum EditorExitCode : int {
  ExitSuccess = 0,
  ExitFailConfigWrite = 1,
  ExitFailConfigRead = 2,
  ExitInvalidOptions = 10,
  ExitNoInput = 11,
  ExitUnspportedMeta = 12,
  ExitSetAndValueNeeded = 13,
  ExitOpNotSupported = 14,
  ExitMultipleOps = 15,
  ExitUnsupportedConfigType = 16,
  ExitLnfOpsNotSupported = 30,
  ExitLnfImproperMetaContent = 31,
  ExitLnfFailedToUpdate = 32,
  ExitLnfInvalidArgument = 33,
  ExitLnfIndexOverFlow = 34,
  ExitUnsupportedLnfConfigType = 35,
  ExitOutdatedSourceIPInfo = 36,
  ExitConfigFileAccessFailed = 37,
  ExitLnfKeyFileValidationFailed = 50,
  ExitLnfNmcliFailedToUpdateIp = 51,
  ExitLnfNmcliFailedToUpdateGw = 52,
  ExitLnfNmcliFailedToUpdateDns = 53,
  ExitLnfNmcliFailedToUpdateMode = 54,
  ExitLnfNmcliFailedToUpdatePeerDns = 55,
  ExitLnfNmcliUnavailable = 56,
  ExitLnfNmNotRunning = 57,
  ExitLnfNmcliPopulateVersionFailed = 58,
};

// Console log levels: no line is written at levels 1, 3 or 4.
inline constexpr unsigned LogLevelNoLog = 0;
inline constexpr unsigned LogLevelBasic = 2;
inline constexpr unsigned LogLevelVerbose = 5;

// The `debug` option's value.
extern unsigned DebugLevel;
// The program's own option set; created in main before the options are registered.
extern util::flags::FlagSet* Flag;

// Writes "%d> %s\n" to standard output when lvl is at most DebugLevel.
void _log(unsigned lvl, const std::string& msg);
void logb(const std::string& msg);
void logv(const std::string& msg);

// How an operation ends: success, or a failure's exit status and the
// message the program prints for it. Callers pass a failure up as it is;
// only main prints the message and ends the process with the status.
struct [[nodiscard]] Outcome {
  EditorExitCode code = ExitSuccess;
  util::Error err;  // the message; empty on success

  // True on failure, as util::Error is.
  explicit operator bool() const { return code != ExitSuccess; }
};

// The value of the first argument beginning with v, split at "=" (empty
// when there is none); fails with 33 on an argument with no "=" or two.
Outcome getVarValueFromArgs(const std::vector<std::string>& args, const std::string& v, std::string& value);
Outcome getOsIdFromArgs(const std::vector<std::string>& args, std::string& value);

void printVersion();

using util::Join;
using util::Sprintf;

}  // namespace sablefix
