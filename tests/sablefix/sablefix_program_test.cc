// Runs the real sablefix binary and checks its streams, files and status.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <string>
#include <vector>

#include "testutil/run.h"

namespace {

using testutil::RunResult;
using testutil::TempDir;

RunResult Sablefix(std::vector<std::string> args, const std::string& cwd = "") {
  args.insert(args.begin(), SABLEFIX_BIN);
  return testutil::Run(args, {}, cwd);
}

const std::string kUsageStart = std::string("Usage of ") + SABLEFIX_BIN + ":\n";

TEST(SablefixCli, ExitCodesAndMessages) {
  TempDir dir;
  std::string toml = dir.Write("a.toml", "x = 1\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    bool usage;
  } cases[] = {
      {{}, 12, "Unsupported operation\n", true},
      {{"-in", toml}, 12, "Unsupported operation\n", true},
      {{"-get", "x"}, 11, "No config file provided.\n", false},
      {{"-set", "x", "-in", toml}, 13, "Need both -set and -value.\n", true},
      {{"-set", "x", "-value", "1", "-vtype", "", "-in", toml}, 13, "Need both -set and -value.\n", true},
      {{"-type", "TOML", "-get", "x", "-in", toml}, 16, "Unsupported config type:[TOML] provided.\n", false},
      // The type step runs before the version is printed.
      {{"-type", "xml", "-version"}, 16, "Unsupported config type:[xml] provided.\n", false},
      {{"-get", "x", "-in", dir.path() + "/missing.toml"},
       2,
       "Fatal error reading config file: open " + dir.path() + "/missing.toml: no such file or directory\n",
       false},
      {{"-set", "x", "-value", "2", "-in", toml, "-out", dir.path() + "/a.bak"},
       1,
       "Writing updated config to file: " + dir.path() + "/a.bak\n"
       "Fatal error writing config file: Unsupported Config Type \"bak\"\n",
       false},
  };
  for (const auto& c : cases) {
    auto r = Sablefix(c.args);
    SCOPED_TRACE(c.out);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    if (c.usage) {
      EXPECT_EQ(r.err.rfind(kUsageStart, 0), 0u) << r.err;
    } else {
      EXPECT_EQ(r.err, "");
    }
  }
  EXPECT_EQ(dir.Read("a.toml"), "x = 1\n");
}

TEST(SablefixCli, VersionWinsAndReadsNoFile) {
  auto r = Sablefix({"-version", "-get", "x", "-in", "/nonexistent/file.toml"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(std::regex_match(r.out, std::regex("\nVersion Info\n------------\nAppVersion:\\[2\\.0\\.0\\]\n"
                                                 "GitVersion:\\[[0-9a-f]{40}\\]\n")))
      << r.out;
  EXPECT_EQ(r.err, "");
}

TEST(SablefixCli, OptionParserComplaintsEndWithStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string complaint;
  } cases[] = {
      // The logger's options live on a set this program never parses.
      {{"-logtostderr"}, "flag provided but not defined: -logtostderr"},
      {{"-v=2"}, "flag provided but not defined: -v"},
      {{"-debug", "x"}, "invalid value \"x\" for flag -debug: parse error"},
      {{"-rawout=yes"}, "invalid boolean value \"yes\" for -rawout: parse error"},
      {{"-in"}, "flag needs an argument: -in"},
  };
  for (const auto& c : cases) {
    auto r = Sablefix(c.args);
    EXPECT_EQ(r.status, 2) << c.complaint;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind(c.complaint + "\n" + kUsageStart, 0), 0u) << r.err;
  }
  auto help = Sablefix({"-help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err.rfind(kUsageStart, 0), 0u);
}

TEST(SablefixCli, UsageListsEveryOptionWithHelpAndDefaults) {
  auto r = Sablefix({});
  for (const char* line :
       {"  -debug uint\n    \tPrint debug logs based on given level, >=0\n",
        "  -in string\n    \tConfig file input\n", "  -out string\n    \tConfig file output\n",
        "  -rawout\n    \tPrint raw values when using -get\n",
        "  -setFromMeta string\n    \tMeta file for setting into config file. Supported for type=lnf_ifcfg\n",
        "  -type string\n    \tConfig type. (toml | lnf_ifcfg | lnf_keyfile | yaml | json | ini | env ) "
        "(default \"toml\")\n",
        "  -vtype string\n    \tType of the config value to be set. (string | bool | int | int32 | int64 | "
        "float64 | time | duration) (default \"string\")\n",
        "  -version\n    \tCurrent version of the app\n"}) {
    EXPECT_NE(r.err.find(line), std::string::npos) << line;
  }
}

TEST(SablefixCli, DebugLevelsGateTheConsoleLines) {
  TempDir dir;
  std::string toml = dir.Write("a.toml", "x = 1\n");
  for (auto [level, want] : std::vector<std::pair<std::string, std::string>>{
           {"0", "x = 1\n"}, {"1", "x = 1\n"}, {"2", "2> Performing get operation\nx = 1\n"},
           {"5", "2> Performing get operation\nx = 1\n"}}) {
    auto r = Sablefix({"-debug", level, "-get", "x", "-in", toml});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, want) << "debug " << level;
  }
}

TEST(SablefixCli, PositionalArgumentEndsOptionParsing) {
  TempDir dir;
  std::string toml = dir.Write("a.toml", "x = 1\n");
  auto r = Sablefix({"-in", toml, "OS_ID=rhel", "-get", "x"});
  EXPECT_EQ(r.status, 12);
  EXPECT_EQ(r.out, "Unsupported operation\n");
}

TEST(SablefixCli, GetPrintsKeyOrRawValueAndNilForMissing) {
  TempDir dir;
  std::string ifcfg = dir.Write("ifcfg-eth0", "DEVICE=eth0\nIPADDR=10.0.0.5\n");
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"-type", "lnf_ifcfg", "-in", ifcfg, "-get", "IPADDR"}, "IPADDR = 10.0.0.5\n"},
      {{"-type", "lnf_ifcfg", "-in", ifcfg, "-get", "ipaddr", "-rawout"}, "10.0.0.5\n"},
      {{"-type", "env", "-in", ifcfg, "-get", "GATEWAY"}, "GATEWAY = <nil>\n"},
      {{"-type", "env", "-in", ifcfg, "-get", "GATEWAY", "-rawout"}, "<nil>\n"},
  };
  for (const auto& c : cases) {
    auto r = Sablefix(c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out);
  }
}

TEST(SablefixCli, JsonNamedFileReadAsDefaultTomlFails) {
  TempDir dir;
  std::string json = dir.Write("a.json", "{\"x\": 1}\n");
  auto r = Sablefix({"-in", json, "-get", "x"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out.rfind("Fatal error reading config file: While parsing config: ", 0), 0u) << r.out;
}

TEST(SablefixCli, SetRefusesValueThatDoesNotConvertAndLeavesFileUntouched) {
  TempDir dir;
  const std::string original = "# keep me\nx = 1\n";
  std::string toml = dir.Write("a.toml", original);
  for (auto [value, vtype] : std::vector<std::pair<std::string, std::string>>{
           {"abc", "int"}, {"12.5", "int"}, {"2147483648", "int32"}, {"maybe", "bool"},
           {"1x", "float64"}, {"soon", "time"}, {"5 parsecs", "duration"}}) {
    auto r = Sablefix({"-in", toml, "-set", "x", "-value", value, "-vtype", vtype});
    EXPECT_EQ(r.status, 10) << value << " as " << vtype;
    EXPECT_NE(r.out.find("[" + value + "]"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(vtype), std::string::npos) << r.out;
    EXPECT_EQ(dir.Read("a.toml"), original);
  }
}

TEST(SablefixCli, SetWritesBackToInputWhenOutIsOmittedOrEmpty) {
  TempDir dir;
  std::string toml = dir.Write("a.toml", "x = 1\n");
  for (const std::vector<std::string>& extra : {std::vector<std::string>{}, {"-out", ""}}) {
    std::vector<std::string> args = {"-in", toml, "-set", "x", "-value", "12.0", "-vtype", "int"};
    args.insert(args.end(), extra.begin(), extra.end());
    auto r = Sablefix(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Writing updated config to file: " + toml + "\n");
    EXPECT_EQ(Sablefix({"-in", toml, "-get", "x", "-rawout"}).out, "12\n");
  }
}

}  // namespace
