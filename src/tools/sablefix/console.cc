#include "tools/sablefix/console.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "common/version/version.h"

namespace sablefix {

unsigned DebugLevel = 0;
util::flags::FlagSet* Flag = nullptr;

namespace {
constexpr const char* kAppVersion = "2.0.0";

void Out(const std::string& s) {
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fflush(stdout);
}
}  // namespace

void _log(unsigned lvl, const std::string& msg) {
  if (lvl <= DebugLevel) Out(std::to_string(lvl) + "> " + msg + "\n");
}

void logb(const std::string& msg) { _log(LogLevelBasic, msg); }
void logv(const std::string& msg) { _log(LogLevelVerbose, msg); }

void exitWithMsg(const std::string& msg, EditorExitCode exitCode) {
  if (!msg.empty()) Out(msg + "\n");
  if (exitCode >= 12 && exitCode <= 29 && Flag) {
    if (Flag->usage) {
      Flag->usage();
    } else {
      std::cerr << "Usage of " << Flag->Name() << ":\n";
      Flag->PrintDefaults(std::cerr);
    }
    std::cerr.flush();
  }
  std::exit(exitCode);
}

void exitAsSuccess() { std::exit(ExitSuccess); }

std::string getVarValueFromArgs(const std::vector<std::string>& args, const std::string& v) {
  for (const auto& arg : args) {
    if (arg.compare(0, v.size(), v) != 0) continue;
    auto eq = arg.find('=');
    if (eq == std::string::npos || arg.find('=', eq + 1) != std::string::npos)
      exitWithMsg("Improper arguments given like [" + arg + "]", ExitLnfInvalidArgument);
    return arg.substr(eq + 1);
  }
  return "";
}

std::string getOsIdFromArgs(const std::vector<std::string>& args) {
  return getVarValueFromArgs(args, "OS_ID");
}

void printVersion() {
  Out(Sprintf("\nVersion Info\n------------\nAppVersion:[%s]\nGitVersion:[%s]\n", kAppVersion,
              version::GitVersion));
}

}  // namespace sablefix
