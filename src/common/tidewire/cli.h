// The Windows tools' command line: options, version banner, the order in
// which the requested operations run, and the exit code of each step.
#pragma once

#include <string>

#include "common/tidewire/backend.h"
#include "common/tidewire/nic.h"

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

struct Options {
  std::string dump, restoreStatic, dumpRoutes, dumpStaticIpv6, restoreStaticIpv6, restoreRoutes, sourceNICs,
      excludeClusterIps, customConfFile;
  bool manufacturer = false, staticIPs = false, isCustomStaticIP = false, version = false;
  int maxRetriesToFetchEnabledNics = 10;
  int delayToFetchEnabledNicsPerRetryInSec = 6;
};

// The reports: each record's "Manufacturer", and the "IPAddress" of each
// static adapter (the profile's failure text when there is none).
Error printManufacturer(Backend& backend);
Error printStaticIPs(Backend& backend);

// Registers the options on the process-wide option set, parses args (a bad
// command line returns 2, a help request 0), logs the banner and runs the
// operations of the tool whose back-end and profile backend is. Returns the
// exit code.
int RunTool(int argc, char** argv, Backend& backend);

// Start-up of both programs, in dependency order: version record, logger,
// error registry, the REST enumeration lists. A failure is broken built-in
// data; main reports it and ends.
Error StartUp(const char* argv0);

}  // namespace tidewire
