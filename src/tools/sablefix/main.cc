// sablefix: prints its version, gets or sets one typed key of a
// configuration file, or applies a NIC's customised IP configuration.
#include <cstdio>
#include <cstdlib>
#include <iostream>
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
#include "platform/startup.h"
#include "util/flags.h"
#include "tools/sablefix/editor.h"

namespace {

// How the run ends: the message (when there is one) and a line end on
// standard output, the usage listing on standard error for the statuses of
// a request the editor does not take (12 to 29); returns the exit status.
int Finish(const sablefix::Outcome& outcome) {
  const std::string& msg = outcome.err.text();
  if (!msg.empty()) {
    std::string line = msg + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
  }
  auto* flags = sablefix::Flag;
  if (outcome.code >= 12 && outcome.code <= 29 && flags) {
    if (flags->usage) {
      flags->usage();
    } else {
      std::cerr << "Usage of " << flags->Name() << ":\n";
      flags->PrintDefaults(std::cerr);
    }
    std::cerr.flush();
  }
  return outcome.code;
}

}  // namespace

int main(int argc, char** argv) {
  platform::InitProcess();
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  const char* argv0 = argc > 0 ? argv[0] : "sablefix";

  // Start-up, each package after those it depends on. In every program: the
  // logger (on the process-wide option set), the version record, the error
  // registry, the REST enumeration lists.
  util::flags::InitCommandLine(argv0);
  marlog::Init(argv0);
  version::Init();
  if (util::Error err = errcode::Init()) {
    std::fprintf(stderr, "%s\n", err->c_str());
    std::abort();
  }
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
  sablefix::Flag = new util::flags::FlagSet(argv0);
  std::vector<std::string> positional;
  auto parsed = sablefix::ParseCommandLine(argc, argv, positional);
  // The parser has written the complaint or the help text.
  if (parsed.err) return util::flags::ExitStatus(parsed.err);

  sablefix::InitGlobalVars(parsed.value, positional);
  auto& state = *sablefix::VPlus;
  sablefix::Outcome outcome;
  try {
    outcome = state.ValidateAndUpdate();
    if (!outcome) {
      switch (state.op()) {
        case sablefix::vOpVersion: outcome = state.doVersion(); break;
        case sablefix::vOpGet: outcome = state.doGet(); break;
        case sablefix::vOpSet: outcome = state.doSet(); break;
        case sablefix::vOpSetFromMeta: outcome = state.doSetFromMeta(); break;
        default: break;
      }
    }
  } catch (const std::bad_alloc&) {
    // The store's read and write report their own; what is left is work
    // on what was read.
    outcome = {sablefix::ExitFailConfigRead, "Fatal error reading config file: out of memory"};
  }
  return Finish(outcome);
}
