// sablefix: prints its version, gets or sets one typed key of a
// configuration file, or applies a NIC's customised IP configuration.
#include <cstdio>
#include <cstdlib>
#include <new>

#include "common/config/global_config.h"
#include "common/errcode/errcode.h"
#include "common/set/set.h"
#include "common/types/generated/protoschema.h"
#include "common/updater/updater.h"
#include "common/utils/utils.h"
#include "common/version/version.h"
#include "marlog/marlog.h"
#include "mgmtserver/models/enum_lists.h"
#include "util/flags.h"
#include "tools/sablefix/editor.h"

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  const char* argv0 = argc > 0 ? argv[0] : "sablefix";

  // Start-up, each package after those it depends on. In every program: the
  // logger (on the process-wide option set), the version record, the error
  // registry, the REST enumeration lists.
  util::flags::InitCommandLine(argv0);
  marlog::Init(argv0);
  version::Init();
  errcode::Init();
  models::Init();
  // This program only: the configuration record (after the version record,
  // for the snapshot-name prefix), the updater paths, the key, the set items.
  config::Init();
  updater::Init();
  utils::Init();
  if (!set::Init()) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(set::kUniqueRandomFailure.size()),
                 set::kUniqueRandomFailure.data());
    return 2;
  }

  // The service message schema; it needs none of the steps above. A schema
  // the runtime refuses is broken built-in data.
  if (util::Error err = protoschema::Init()) {
    std::fprintf(stderr, "sablefix: cannot register the message schema: %s\n", err->c_str());
    std::abort();
  }

  // The editor's own option set; the process-wide set (and with it the
  // logger's options) is never parsed here.
  sablefix::Flag = new util::flags::FlagSet(argv0, util::flags::ErrorHandling::kExit);
  std::vector<std::string> positional;
  auto opts = sablefix::ParseCommandLine(argc, argv, positional);

  sablefix::InitGlobalVars(opts, positional);
  auto& state = *sablefix::VPlus;
  try {
    state.ValidateAndUpdate();
    switch (state.op()) {
      case sablefix::vOpVersion: state.doVersion();
      case sablefix::vOpGet: state.doGet();
      case sablefix::vOpSet: state.doSet();
      case sablefix::vOpSetFromMeta: state.doSetFromMeta();
      default: break;
    }
  } catch (const std::bad_alloc&) {
    // The store's read and write report their own; what is left is work
    // on what was read.
    sablefix::exitWithMsg("Fatal error reading config file: out of memory", sablefix::ExitFailConfigRead);
  }
  return 0;
}
