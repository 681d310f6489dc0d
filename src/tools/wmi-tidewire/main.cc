// wmi-tidewire: the tool's earlier form, asking and changing the machine
// through wmic.
#include <cstdio>

#include "common/tidewire/cli.h"
#include "tools/wmi-tidewire/wmic.h"

int main(int argc, char** argv) {
  const char* argv0 = argc > 0 ? argv[0] : "wmi-tidewire";

  tidewire::StartUp(argv0);

  tidewire::WmicBackend backend;
  return tidewire::RunTool(argc, argv, backend);
}
