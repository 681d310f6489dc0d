// tidewire: dumps a Windows guest's network configuration and puts it back
// onto the adapters of the migrated guest, through PowerShell.
#include <cstdio>

#include "common/tidewire/cli.h"
#include "tools/tidewire/powershell.h"

int main(int argc, char** argv) {
  const char* argv0 = argc > 0 ? argv[0] : "tidewire";

  tidewire::StartUp(argv0);

  static const tidewire::ToolSpec kSpec{
      "Provide the current version of this tidewire app.",
      "\n  Version Info\n  ------------\n  AppVersion:[%s]\n  GitVersion:[%s]",
      false,
      "no static IPs",
      {/*short_bf=*/true, /*escape_bad_bytes=*/true},
      {tidewire::ClusterFileRules::kTidewire, tidewire::GhostRules::kTidewire,
       "not enough available enabled NICs found to configure static/dhcp IPs"},
  };
  tidewire::PowerShellBackend backend;
  tidewire::Operations ops(backend, kSpec);
  return tidewire::RunTool(argc, argv, kSpec, ops);
}
