// tidewire: dumps a Windows guest's network configuration and puts it back
// onto the adapters of the migrated guest, through PowerShell.
#include <cstdio>

#include "common/errcode/errcode.h"
#include "common/tidewire/cli.h"
#include "common/version/version.h"
#include "marlog/marlog.h"
#include "mgmtserver/models/enum_lists.h"
#include "platform/flags.h"
#include "tools/tidewire/powershell.h"

int main(int argc, char** argv) {
  const char* argv0 = argc > 0 ? argv[0] : "tidewire";

  // Start-up in dependency order: version record, logger, error registry,
  // the REST enumeration lists.
  version::Init();
  platform::flags::InitCommandLine(argv0);
  marlog::Init(argv0);
  errcode::Init();
  models::Init();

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
