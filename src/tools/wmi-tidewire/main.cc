// wmi-tidewire: the tool's earlier form, asking and changing the machine
// through wmic.
#include <cstdio>

#include "common/tidewire/cli.h"
#include "tools/wmi-tidewire/wmic.h"

int main(int argc, char** argv) {
  const char* argv0 = argc > 0 ? argv[0] : "wmi-tidewire";

  tidewire::StartUp(argv0);

  static const tidewire::ToolSpec kSpec{
      "Provide the current version of this wmi-tidewire app.",
      "\nVersion Info\n------------\nAppVersion:[%s]\nGitVersion:[%s]",
      true,
      "No static IPs",
      {/*short_bf=*/false, /*escape_bad_bytes=*/true},
      {tidewire::ClusterFileRules::kWmiTidewire, tidewire::GhostRules::kWmiTidewire,
       "Not enough available enabled NICs found to configure static/dhcp IPs\n"},
  };
  tidewire::WmicBackend backend;
  tidewire::Operations ops(backend, kSpec);
  return tidewire::RunTool(argc, argv, kSpec, ops);
}
