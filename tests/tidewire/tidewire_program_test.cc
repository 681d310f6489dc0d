// Runs the host builds of tidewire and wmi-tidewire through the exit paths
// that need no child process.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <string>
#include <vector>

#include "testutil/run.h"

namespace {

using testutil::RunResult;

struct Tool {
  const char* bin;
  const char* banner;  // without prefix
};
const Tool kTools[] = {
    {TIDEWIRE_BIN, "\n  Version Info\n  ------------\n  AppVersion:\\[1\\.1\\.0\\]\n  GitVersion:\\[[0-9a-f]{40}\\]\n"},
    {WMI_TIDEWIRE_BIN, "\nVersion Info\n------------\nAppVersion:\\[1\\.1\\.0\\]\nGitVersion:\\[[0-9a-f]{40}\\]\n"},
};

const std::string kPrefix = "[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [a-z_]+\\.cc:[0-9]+: ";

RunResult RunTool(const Tool& t, std::vector<std::string> args) {
  args.insert(args.begin(), t.bin);
  // No child may run: an empty search path finds nothing.
  return testutil::Run(args, {{"PATH", ""}});
}

TEST(TidewireCli, BannerWithAndWithoutPrefix) {
  for (const auto& t : kTools) {
    SCOPED_TRACE(t.bin);
    auto r = RunTool(t, {});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(std::regex_match(r.err, std::regex(kPrefix + t.banner))) << r.err;

    r = RunTool(t, {"-version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(std::regex_match(r.err, std::regex(t.banner))) << r.err;

    // The version changes only the banner: the run goes on, prefixed again.
    r = RunTool(t, {"-version", "-dump", "nics.json"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(std::regex_match(r.err, std::regex(std::string(t.banner) + kPrefix + "dumpNicConfig: not built yet\n")))
        << r.err;
  }
}

TEST(TidewireCli, ExitCodesOfTheSteps) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string last;  // the last record's message
    bool wmiOnly = false;
  } cases[] = {
      {{"-isCustomStaticIP"}, 5, "Missing custom config file:[]."},
      {{"-isCustomStaticIP", "-customConfFile", "c.json"}, 6, "Missing dumped nic-info file:[]."},
      {{"-isCustomStaticIP", "-customConfFile", "c", "-restoreStatic", "d"}, 8, "Missing cluster IP file path:[]."},
      {{"-isCustomStaticIP", "-customConfFile", "c", "-restoreStatic", "d", "-excludeClusterIps", "e"},
       6,
       "Missing IPv6 static config file:[]."},
      {{"-isCustomStaticIP", "-customConfFile", "c", "-restoreStatic", "d", "-excludeClusterIps", "e",
        "-restoreStaticIpv6", "f", "-dump", "x"},
       7,
       "setCustomStaticNicConfig: not built yet"},
      {{"-restoreStatic", "d"}, 8, "Missing cluster IP file path:[]."},
      {{"-restoreStatic", "d", "-excludeClusterIps", "e"}, 6, "Missing IPv6 static config file:[]."},
      {{"-restoreStatic", "d", "-excludeClusterIps", "e", "-restoreStaticIpv6", "f"},
       2,
       "restoreStaticNicConfig: not built yet"},
      {{"-dump", "x", "-restoreStatic", "d"}, 1, "dumpNicConfig: not built yet"},
      {{"-dumpRoutes", "x"}, 1, "dumpPersistentRoutes: not built yet"},
      {{"-restoreRoutes", "r", "-sourceNICs", "s"}, 2, "restoreStaticRoutes: not built yet"},
      // Without sourceNICs the route restore is skipped; the report runs and
      // cannot start wmic on an empty search path (tidewire would wait
      // between its query attempts).
      {{"-restoreRoutes", "r", "-manufacturer", "-staticIPs"}, 3, "", true},
      {{"-staticIPs"}, 4, "", true},
      {{"-dumpStaticIpv6", "x"}, 0, ""},
  };
  for (const auto& t : kTools) {
    for (const auto& c : cases) {
      if (c.wmiOnly && t.bin != std::string(WMI_TIDEWIRE_BIN)) continue;
      SCOPED_TRACE(std::string(t.bin) + " " + c.args[0] + " -> " + std::to_string(c.status));
      auto r = RunTool(t, c.args);
      EXPECT_EQ(r.status, c.status) << r.err;
      EXPECT_EQ(r.out, "");
      if (!c.last.empty()) {
        EXPECT_TRUE(std::regex_search(r.err, std::regex(kPrefix + std::regex_replace(c.last, std::regex(R"([\[\].])"),
                                                                                     R"(\$&)") +
                                                        "\n$")))
            << r.err;
      }
    }
  }
}

// A search path whose powershell answers every query with no instances.
TEST(TidewireCli, ReportsOfAMachineWithoutAdapters) {
  testutil::TempDir dir;
  std::string ps = dir.Write("powershell", "#!/bin/sh\nexit 0\n");
  ASSERT_EQ(chmod(ps.c_str(), 0755), 0);
  auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), TIDEWIRE_BIN);
    return testutil::Run(args, {{"PATH", dir.path()}});
  };
  auto r = run({"-manufacturer"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::regex_search(r.err, std::regex(kPrefix + "Retrieved 0 network adapter configurations\n$"))) << r.err;
  r = run({"-manufacturer", "-staticIPs"});
  EXPECT_EQ(r.status, 4) << r.err;
  EXPECT_TRUE(std::regex_search(r.err, std::regex(kPrefix + "no static IPs\n$"))) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST(TidewireCli, OptionParser) {
  for (const auto& t : kTools) {
    SCOPED_TRACE(t.bin);
    auto r = RunTool(t, {"-maxRetriesToFetchEnabledNics", "many"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("-maxRetriesToFetchEnabledNics"), std::string::npos) << r.err;
    r = RunTool(t, {"-nosuchoption"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("flag provided but not defined: -nosuchoption"), std::string::npos) << r.err;
    // The logger's options live on the same set.
    r = RunTool(t, {"-log_dir", "/nonexistent", "-v=2", "--stderrthreshold=WARNING", "-alsologtostderr"});
    EXPECT_EQ(r.status, 0) << r.err;
    r = RunTool(t, {"-vmodule", "a"});
    EXPECT_EQ(r.status, 2);
    // Parsing stops at the first argument that is no option.
    r = RunTool(t, {"positional", "-nosuchoption"});
    EXPECT_EQ(r.status, 0) << r.err;
    r = RunTool(t, {"-h"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("-delayToFetchEnabledNicsPerRetryInSec"), std::string::npos);
    EXPECT_NE(r.err.find("-log_backtrace_at"), std::string::npos);
  }
  auto r = RunTool(kTools[1], {"-h"});
  EXPECT_NE(r.err.find("Provide the current version of this wmi-tidewire app."), std::string::npos);
}

}  // namespace
