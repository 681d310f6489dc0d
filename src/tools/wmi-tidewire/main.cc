// wmi-tidewire: the tool's earlier form, asking and changing the machine
// through wmic.
#include <cstdio>
#include <cstdlib>

#include "common/tidewire/cli.h"
#include "platform/startup.h"
#include "tools/wmi-tidewire/wmic.h"

int main(int argc, char** argv) {
  platform::InitProcess();
  const char* argv0 = argc > 0 ? argv[0] : "wmi-tidewire";

  if (tidewire::Error err = tidewire::StartUp(argv0)) {
    std::fprintf(stderr, "%s\n", err->c_str());
    std::abort();
  }

  tidewire::WmicBackend backend;
  return tidewire::RunTool(argc, argv, backend);
}
