// tidewire: dumps a Windows guest's network configuration and puts it back
// onto the adapters of the migrated guest, through PowerShell.
#include <cstdio>
#include <cstdlib>

#include "common/tidewire/cli.h"
#include "platform/startup.h"
#include "tools/tidewire/powershell.h"

int main(int argc, char** argv) {
  platform::InitProcess();
  const char* argv0 = argc > 0 ? argv[0] : "tidewire";

  if (tidewire::Error err = tidewire::StartUp(argv0)) {
    std::fprintf(stderr, "%s\n", err->c_str());
    std::abort();
  }

  tidewire::PowerShellBackend backend;
  return tidewire::RunTool(argc, argv, backend);
}
