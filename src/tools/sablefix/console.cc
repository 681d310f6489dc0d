/*
 * Writes leveled debug lines and the version banner to standard output, and reads "NAME=value"
 * settings out of the argument list. _log is the single sink, and logb and logv fix its level.
 * getOsIdFromArgs narrows getVarValueFromArgs to one name.
 */
#include "tools/sablefix/console.h"

#include <cstdio>

#include "common/version/version.h"

namespace sablefix {

// At 0, logb (2) and logv (5) lines are dropped; a line prints only when its level is at most this
// value.
unsigned DebugLevel = 0;
util::flags::FlagSet* Flag = nullptr;

namespace {
constexpr const char* kAppVersion = "2.0.0";

// Flushing after every write keeps lines in order even when stdout is a pipe.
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

// Matches by prefix, so "OS_ID_X=1" also answers "OS_ID". The first match decides. "OS_ID=a=b"
// fails with ExitLnfInvalidArgument, and no match leaves value empty with success.
Outcome getVarValueFromArgs(const std::vector<std::string>& args, const std::string& v, std::string& value) {
  value.clear();
  for (const auto& arg : args) {
    if (arg.compare(0, v.size(), v) != 0) continue;
    auto eq = arg.find('=');
    if (eq == std::string::npos || arg.find('=', eq + 1) != std::string::npos)
      return {ExitLnfInvalidArgument, "Improper arguments given like [" + arg + "]"};
    value = arg.substr(eq + 1);
    return {};
  }
  return {};
}

Outcome getOsIdFromArgs(const std::vector<std::string>& args, std::string& value) {
  return getVarValueFromArgs(args, "OS_ID", value);
}

void printVersion() {
  Out(Sprintf("\nVersion Info\n------------\nAppVersion:[%s]\nGitVersion:[%s]\n", kAppVersion,
              version::GitVersion));
}

}  // namespace sablefix
