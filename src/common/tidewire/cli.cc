/*
 * Starts the tool and runs its command line. StartUp initialises the shared modules; RunTool then
 * defines the flags, parses them, logs the banner and runs the modes the flags ask for. The custom
 * static IP mode runs alone and returns. Otherwise dump, route dump, restore, route restore,
 * manufacturer and static IP printing run in that order, and the first failure ends the run with
 * its mode's exit code. Each mode step runs inside Guarded, so running out of memory becomes an
 * ordinary error, and fail logs it with a fallback to raw standard error.
 */
#include "common/tidewire/cli.h"

#include <cstdio>
#include <new>
#include <vector>

#include "common/tidewire/console.h"
#include "common/tidewire/custom.h"
#include "common/tidewire/dumps.h"
#include "common/tidewire/filters.h"
#include "common/tidewire/routes.h"
#include "common/errcode/errcode.h"
#include "common/version/version.h"
#include "marlog/marlog.h"
#include "mgmtserver/models/enum_lists.h"
#include "util/flags.h"

namespace tidewire {

namespace {
constexpr std::string_view kAppVersion = "1.1.0";
constexpr const char* kMissingClusterFile = "Missing cluster IP file path:[%s].";
constexpr const char* kMissingIpv6File = "Missing IPv6 static config file:[%s].";

// Runs one step of the tool. Running out of memory is one of its failures:
// a hostile dump of millions of records must end the run like any other
// broken file, not abort it. By the time the exception is caught, unwinding
// has freed what the step held.
template <typename Step>
Error Guarded(Step step) {
  try {
    return step();
  } catch (const std::bad_alloc&) {
    return Error("out of memory");
  }
}
}  // namespace

// The steps run in this order. Only errcode::Init can fail, and its failure stops start-up before
// models::Init.
Error StartUp(const char* argv0) {
  version::Init();
  util::flags::InitCommandLine(argv0);
  marlog::Init(argv0);
  if (Error err = errcode::Init()) return err;
  models::Init();
  return std::nullopt;
}

Error printManufacturer(Backend& backend) {
  auto recs = backend.QueryManufacturer();
  if (recs.err) return recs.err;
  // One log line per record; an empty result prints nothing and still succeeds.
  for (const auto& r : recs.value) Logln(Prop(r, "Manufacturer"));
  return std::nullopt;
}

Error printStaticIPs(Backend& backend) {
  auto recs = backend.QueryAdapters();
  if (recs.err) return recs.err;
  AdapterRecords statics = filterStaticIPs(recs.value, nullptr, backend.Forms());
  // Finding no static addresses is a failure whose text is the tool's own noStaticIPs message.
  if (statics.empty()) return std::string(backend.profile().noStaticIPs);
  for (const auto& r : statics) Logln(r.IPAddress());
  return std::nullopt;
}

int RunTool(int argc, char** argv, Backend& backend) {
  const Profile& profile = backend.profile();
  // The flags are added to the shared command line, and the returned pointers hold their values
  // only after Parse.
  auto& fs = util::flags::CommandLine();
  std::string* dump = fs.String("dump", "", "dump network config to file");
  std::string* restoreStatic = fs.String("restoreStatic", "", "restore static IPs from config file");
  std::string* dumpRoutes = fs.String("dumpRoutes", "", "dump static persistent routes to file");
  std::string* dumpStaticIpv6 = fs.String("dumpStaticIpv6", "", "dump static IPv6 network config to file");
  std::string* restoreStaticIpv6 =
      fs.String("restoreStaticIpv6", "", "restore static IPv6 network config from file");
  std::string* restoreRoutes = fs.String("restoreRoutes", "", "restore static persistent routes from file");
  std::string* sourceNICs = fs.String("sourceNICs", "", "Source NIC configuration file");
  std::string* excludeClusterIps = fs.String("excludeClusterIps", "", "exclude cluster IPs during IP retention");
  bool* manufacturer = fs.Bool("manufacturer", false, "print manufacturer of computer system");
  bool* staticIPs = fs.Bool("staticIPs", false, "print static IPs of computer system");
  std::string* customConfFile = fs.String(
      "customConfFile", "",
      "Path to the configuration file where the custom static IPs from user configuration is stored.");
  bool* isCustomStaticIP =
      fs.Bool("isCustomStaticIP", false, "Perform custom static IP configurations based on 'customConfFile'.");
  bool* version = fs.Bool("version", false, profile.versionHelp);
  int* maxRetries = fs.Int("maxRetriesToFetchEnabledNics", 10, "Maximum number of retries to fetch enabled NICs.");
  int* delay =
      fs.Int("delayToFetchEnabledNicsPerRetryInSec", 6, "Delay in seconds to fetch enabled NICs per retry.");

  std::vector<std::string> args;
  // argv[0] is the program name, not a flag, so it is left out.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  // The parser has written the complaint or the help text.
  if (util::Error err = fs.Parse(args)) return util::flags::ExitStatus(err);

  Options o;
  o.dump = *dump;
  o.restoreStatic = *restoreStatic;
  o.dumpRoutes = *dumpRoutes;
  o.dumpStaticIpv6 = *dumpStaticIpv6;
  o.restoreStaticIpv6 = *restoreStaticIpv6;
  o.restoreRoutes = *restoreRoutes;
  o.sourceNICs = *sourceNICs;
  o.excludeClusterIps = *excludeClusterIps;
  o.customConfFile = *customConfFile;
  o.manufacturer = *manufacturer;
  o.staticIPs = *staticIPs;
  o.isCustomStaticIP = *isCustomStaticIP;
  o.version = *version;
  o.maxRetriesToFetchEnabledNics = *maxRetries;
  o.delayToFetchEnabledNicsPerRetryInSec = *delay;

  console::SetPrefix(true);
  // printVersion: the banner alone goes without prefix when asked for.
  if (o.version) console::SetPrefix(false);
  // The banner is logged on every run; -version changes only its prefix and does not stop the
  // modes below.
  Logf(profile.bannerFormat, kAppVersion, std::string_view(version::GitVersion));
  console::SetPrefix(true);

  // Shared by the custom and restore modes, including the retry count and delay for finding
  // enabled adapters.
  const RestorePaths restorePaths{o.restoreStatic, o.excludeClusterIps, o.restoreStaticIpv6,
                                  o.maxRetriesToFetchEnabledNics, o.delayToFetchEnabledNicsPerRetryInSec};

  // A path the mode needs: its message and code when it is empty.
  auto missing = [](const std::string& value, const char* format, ExitCode code) -> std::optional<int> {
    if (!value.empty()) return std::nullopt;
    // The value is always empty at this point, so the message shows empty brackets, as in "Missing
    // custom config file:[]."
    Logf(format, value);
    return code;
  };
  // Error texts are laid out by this program, some over more than one line.
  auto fail = [](const Error& err, ExitCode code) {
    try {
      // console::Lines may allocate; if that throws, the handler below still reports the text.
      Logf("%s", console::Lines(*err));
    } catch (const std::bad_alloc&) {
      // Not even the record could be made: the text alone.
      std::fwrite(err->data(), 1, err->size(), stderr);
      std::fputc('\n', stderr);
      std::fflush(stderr);
    }
    return static_cast<int>(code);
  };

  // Custom mode requires four paths, checked in this order. The first empty one is reported and
  // ends the run, so the custom file must be named before the dump file is even checked.
  if (o.isCustomStaticIP) {
    if (auto code = missing(o.customConfFile, "Missing custom config file:[%s].", MissingConfFileFailure))
      return *code;
    if (auto code = missing(o.restoreStatic, "Missing dumped nic-info file:[%s].", MissingDumpFileFailure))
      return *code;
    if (auto code = missing(o.excludeClusterIps, kMissingClusterFile, MissingClusterIPsFileFailure)) return *code;
    // A missing IPv6 file gives the same exit code as a missing dump file.
    if (auto code = missing(o.restoreStaticIpv6, kMissingIpv6File, MissingDumpFileFailure)) return *code;
    if (Error err = Guarded([&] { return setCustomStaticNicConfig(backend, {o.customConfFile, restorePaths}); }))
      return fail(err, CustomStaticIPFailure);
    Logf("Successfully configured custom IPs.");
    return ExitSuccess;
  }

  if (!o.dump.empty()) {
    if (Error err = Guarded([&] { return dumpNicConfig(backend, o.dump); }))
      return fail(err, DumpingNicOrRoutesFailure);
    // The IPv6 dump runs only after the NIC dump succeeded, and it writes to the -dumpStaticIpv6
    // path.
    if (Error err = Guarded([&] { return dumpStaticIpv6Config(backend, o.dumpStaticIpv6); }))
      return fail(err, DumpingNicOrRoutesFailure);
  }
  if (!o.dumpRoutes.empty()) {
    if (Error err = Guarded([&] { return dumpPersistentRoutes(backend, o.dumpRoutes); }))
      return fail(err, DumpingNicOrRoutesFailure);
  }
  if (!o.restoreStatic.empty()) {
    // Restore also needs the cluster IP and IPv6 files. A missing one ends the run before anything
    // is restored, though any dumps above have already run.
    if (auto code = missing(o.excludeClusterIps, kMissingClusterFile, MissingClusterIPsFileFailure)) return *code;
    if (auto code = missing(o.restoreStaticIpv6, kMissingIpv6File, MissingDumpFileFailure)) return *code;
    if (Error err = Guarded([&] { return restoreStaticNicConfig(backend, restorePaths); }))
      return fail(err, RestoreStaticOrRoutesFailure);
  }
  // Routes are restored only when both files are named; with only one named, this step is skipped
  // without a message.
  if (!o.restoreRoutes.empty() && !o.sourceNICs.empty()) {
    if (Error err = Guarded([&] { return restoreStaticRoutes(backend, o.restoreRoutes, o.sourceNICs); }))
      return fail(err, RestoreStaticOrRoutesFailure);
  }
  if (o.manufacturer) {
    if (Error err = Guarded([&] { return printManufacturer(backend); })) return fail(err, PrintManufacturerFailure);
  }
  if (o.staticIPs) {
    if (Error err = Guarded([&] { return printStaticIPs(backend); })) return fail(err, PrintStaticIPFailure);
  }
  // Reached when every requested mode succeeded, or when none was requested.
  return ExitSuccess;
}

}  // namespace tidewire
