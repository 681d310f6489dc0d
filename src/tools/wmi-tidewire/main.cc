// wmi-tidewire: the tool's earlier form, asking and changing the machine
// through wmic.
#include <cstdio>

#include "common/errcode/errcode.h"
#include "common/tidewire/cli.h"
#include "common/version/version.h"
#include "marlog/marlog.h"
#include "mgmtserver/models/enum_lists.h"
#include "platform/flags.h"
#include "tools/wmi-tidewire/wmic.h"

int main(int argc, char** argv) {
  const char* argv0 = argc > 0 ? argv[0] : "wmi-tidewire";

  // Start-up in dependency order: version record, logger, error registry,
  // the REST enumeration lists.
  version::Init();
  platform::flags::InitCommandLine(argv0);
  marlog::Init(argv0);
  errcode::Init();
  models::Init();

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
