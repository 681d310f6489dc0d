// Runs the real sablefix binary and checks its streams, files and status.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "testutil/run.h"
#include "tools/sablefix/confstore/crafted_keys.h"

namespace {

using testutil::RunResult;
using testutil::TempDir;

// Puts the program's path first, so cases list only options. The empty braces add no environment
// variables.
RunResult Sablefix(std::vector<std::string> args, const std::string& cwd = "") {
  args.insert(args.begin(), SABLEFIX_BIN);
  return testutil::Run(args, {}, cwd);
}

// The usage text on stderr names the program by the path it was started with, so usage checks
// compare against this prefix.
const std::string kUsageStart = std::string("Usage of ") + SABLEFIX_BIN + ":\n";

// Each failure has its own status. 12 means no operation, 11 no -in, and 13 a -set without -value
// or with an empty -vtype. 16 means an unknown -type, matched case-sensitively, so TOML is
// refused. 2 means the input could not be read and 1 that the output could not be written.
// Messages go to stdout, and usage, when shown, to stderr.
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
      {{"-type", "TOML", "-get", "x", "-in", toml}, 16, "Unsupported config type:[TOML] provided.\n", true},
      // The type step runs before the version is printed.
      {{"-type", "xml", "-version"}, 16, "Unsupported config type:[xml] provided.\n", true},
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
    // Only the start of the usage text is compared here. Its lines are checked in the usage test
    // below.
    if (c.usage) {
      EXPECT_EQ(r.err.rfind(kUsageStart, 0), 0u) << r.err;
    } else {
      EXPECT_EQ(r.err, "");
    }
  }
  // No case may change the input, including the case whose write to a.bak failed.
  EXPECT_EQ(dir.Read("a.toml"), "x = 1\n");
}

// -version is answered before any operation, so the missing file is never opened. The version line
// and a 40-hex-digit revision are matched by pattern, not by exact text.
TEST(SablefixCli, VersionWinsAndReadsNoFile) {
  auto r = Sablefix({"-version", "-get", "x", "-in", "/nonexistent/file.toml"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(std::regex_match(r.out, std::regex("\nVersion Info\n------------\nAppVersion:\\[2\\.0\\.0\\]\n"
                                                 "GitVersion:\\[[0-9a-f]{40}\\]\n")))
      << r.out;
  EXPECT_EQ(r.err, "");
}

// Complaints from the option parser give status 2 and nothing on stdout. On stderr the complaint
// comes first, followed by the usage text. -help prints the usage and exits 0.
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

// Each option appears as two spaces, the name and the type of its value. A second line follows
// with four spaces and a tab before the help, and the default in parentheses where one is set.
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

// Debug lines go to stdout, prefixed with their level. The get operation's line has level 2, so
// levels 0 and 1 print only the result, and every level from 2 up prints it too.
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

// Option parsing stops at the first positional argument, so -get x after OS_ID=rhel is never seen
// and the run has no operation.
TEST(SablefixCli, PositionalArgumentEndsOptionParsing) {
  TempDir dir;
  std::string toml = dir.Write("a.toml", "x = 1\n");
  auto r = Sablefix({"-in", toml, "OS_ID=rhel", "-get", "x"});
  EXPECT_EQ(r.status, 12);
  EXPECT_EQ(r.out, "Unsupported operation\n");
}

// Without -rawout, -get prints the key as it was written, then " = " and the value. Lookup ignores
// case, so ipaddr finds IPADDR. A missing key prints <nil> with status 0. The same ifcfg file also
// reads as dotenv.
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

// -type defaults to toml whatever the file's extension, so JSON text fails as TOML with status 2.
TEST(SablefixCli, JsonNamedFileReadAsDefaultTomlFails) {
  TempDir dir;
  std::string json = dir.Write("a.json", "{\"x\": 1}\n");
  auto r = Sablefix({"-in", json, "-get", "x"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out.rfind("Fatal error reading config file: While parsing config: ", 0), 0u) << r.out;
}

// A value that does not convert to its -vtype gives status 10 before anything is written. The
// message names the value in brackets and the type. 2147483648 is one past the int32 maximum, and
// 12.5 is not an int.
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

// An -out that is left out or given empty writes back to -in. The int conversion accepts 12.0, a
// whole number, and stores 12.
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

namespace {

// One input of each writable format, each with a top-level title and a port nested under server.
struct FormatFixture {
  std::string type;
  std::string name;
  std::string content;
};

const FormatFixture kFormats[] = {
    {"toml", "c.toml", "title = \"demo\"\n[server]\nport = 8080\n"},
    {"yaml", "c.yaml", "title: demo\nserver:\n    port: 8080\n"},
    {"json", "c.json", "{\"title\": \"demo\", \"server\": {\"port\": 8080}}"},
    {"ini", "c.ini", "title=demo\n[server]\nport=8080\n"},
    {"env", "c.env", "TITLE=demo\nSERVER_PORT=8080\n"},
};

// The key of the nested port in each format (dotenv has no nesting).
std::string PortKey(const std::string& type) { return type == "env" ? "SERVER_PORT" : "server.port"; }

// INI keys outside any section read back under the section "default".
std::string TopKey(const std::string& type, const std::string& key) {
  return type == "ini" ? "default." + key : key;
}

// Each set runs as its own process on the same file, so every run must keep the keys that earlier
// runs wrote, as well as title and port. The values show the conversions: T reads as true, 0x10 as
// 16 and 90s as 1m30s. 9007199254740993, one past 2^53, stays exact as an int64, where a double
// could not hold it.
TEST(SablefixFormats, TypedSetReadsBackAndKeepsOtherKeys) {
  struct Set {
    std::string key, value, vtype, want;
  } sets[] = {
      {"name", "web 1", "string", "web 1"},
      {"enabled", "T", "bool", "true"},
      {"workers", "0x10", "int", "16"},
      {"big", "9007199254740993", "int64", "9007199254740993"},
      {"ratio", "2.5", "float64", "2.5"},
      {"timeout", "90s", "duration", "1m30s"},
  };
  for (const auto& f : kFormats) {
    TempDir dir;
    std::string path = dir.Write(f.name, f.content);
    for (const auto& s : sets) {
      auto r = Sablefix({"-type", f.type, "-in", path, "-set", s.key, "-value", s.value, "-vtype", s.vtype});
      ASSERT_EQ(r.status, 0) << f.type << " " << s.key << ": " << r.out;
    }
    for (const auto& s : sets) {
      auto r = Sablefix({"-type", f.type, "-in", path, "-get", TopKey(f.type, s.key), "-rawout"});
      EXPECT_EQ(r.status, 0);
      // JSON has no duration type: it carries the nanoseconds, which read
      // back as a number, a float.
      std::string want = f.type == "json" && s.vtype == "duration" ? "9e+10" : s.want;
      // 9e+10 is 90 s in nanoseconds, 90000000000, in the float form.
      EXPECT_EQ(r.out, want + "\n") << f.type << " " << s.key;
    }
    EXPECT_EQ(Sablefix({"-type", f.type, "-in", path, "-get", TopKey(f.type, "title"), "-rawout"}).out, "demo\n")
        << f.type;
    EXPECT_EQ(Sablefix({"-type", f.type, "-in", path, "-get", PortKey(f.type), "-rawout"}).out, "8080\n")
        << f.type;
  }
}

// The key is given in small letters and still replaces IPADDR0. The write drops the comment and
// the quotes and sorts the keys.
TEST(SablefixFormats, KeysAreCaseInsensitiveAndDotenvWritesCapitalsSorted) {
  TempDir dir;
  std::string env = dir.Write("ifcfg-eth0", "# comment\nDEVICE=\"eth0\"\nBOOTPROTO=static\nIPADDR0=10.0.0.5\n");
  auto r = Sablefix({"-type", "lnf_ifcfg", "-in", env, "-set", "ipaddr0", "-value", "10.0.0.6"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(dir.Read("ifcfg-eth0"), "BOOTPROTO=static\nDEVICE=eth0\nIPADDR0=10.0.0.6\n");
}

// The output format follows the -out extension (.yml gives YAML), and otherwise the input's type.
// With the default toml type, a.b becomes the table [a]. The last run shows the reader still
// follows -type: the YAML file is refused as JSON with status 2, a read error.
TEST(SablefixFormats, OutputFormatFollowsTheOutputExtension) {
  TempDir dir;
  std::string toml = dir.Write("c.toml", "");
  auto r = Sablefix({"-in", toml, "-set", "a.b", "-value", "1", "-vtype", "int", "-out", dir.path() + "/c.yml"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(dir.Read("c.yml"), "a:\n    b: 1\n");
  r = Sablefix({"-in", toml, "-set", "a.b", "-value", "1", "-vtype", "int"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(dir.Read("c.toml"), "[a]\nb = 1\n");
  r = Sablefix({"-type", "json", "-in", dir.path() + "/c.yml", "-set", "x", "-value", "<&>", "-out",
                dir.path() + "/out.json"});
  ASSERT_EQ(r.status, 2) << r.out;  // YAML is not JSON: the type decides the reader
}

// NaN has no JSON form, so the write fails with status 1. Its message is the second stdout line,
// right after the "Writing updated config" line, and the file keeps every byte.
TEST(SablefixFormats, FailedWriteLeavesTheFileByteIdentical) {
  TempDir dir;
  const std::string original = "{\n  \"a\": 1\n}";
  std::string json = dir.Write("c.json", original);
  auto r = Sablefix({"-type", "json", "-in", json, "-set", "x", "-value", "NaN", "-vtype", "float64"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.find("Fatal error writing config file: "), r.out.find('\n') + 1) << r.out;
  EXPECT_EQ(dir.Read("c.json"), original);
}

// The key DB matches db regardless of case. Tables print as map[...] with keys in sorted order,
// and lists print as [1 2], with spaces between values.
TEST(SablefixFormats, GetShowsTablesAndListsInTheirTextForm) {
  TempDir dir;
  std::string yaml = dir.Write("c.yaml", "db:\n  host: h\n  ports: [1, 2]\n  ssl: true\n");
  auto r = Sablefix({"-type", "yaml", "-in", yaml, "-get", "DB"});
  EXPECT_EQ(r.out, "DB = map[host:h ports:[1 2] ssl:true]\n");
}

}  // namespace

namespace {

// n dot-separated parts: Parts(3) is "k.k.k", 2n-1 characters long.
std::string Parts(int n) {
  std::string out = "k";
  for (int i = 1; i < n; ++i) out += ".k";
  return out;
}

// Each case ends with a set status and a one-line message. Tables nested 15000 or 50000 deep are
// refused while parsing. A FIFO or /dev/zero is refused as not a regular file instead of being
// read. A 600-part key is refused at writing, since only 512 parts can be read back, and the
// message quotes its first 40 characters. Control bytes in a bad dotenv line are shown as \x
// escapes.
TEST(SablefixHostile, InputsThatCrashedOrHungEndWithAClearError) {
  TempDir dir;
  const std::string fifo = dir.path() + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string toml = dir.Write("deep.toml", Parts(15000) + " = 1\n");
  const std::string ini = dir.Write("deep.ini", "[" + Parts(50000) + "]\nk=v\n");
  const std::string plain = dir.Write("plain.toml", "a = 1\n");
  const std::string escape = dir.Write("term.env", "A=1\n\033[2J\033]0;owned\007\n");
  const std::string read_error = "Fatal error reading config file: ";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
  } cases[] = {
      {{"-in", toml, "-get", "k"}, 2, read_error + "While parsing config: nesting too deep\n"},
      {{"-type", "ini", "-in", ini, "-set", "x", "-value", "1"}, 2,
       read_error + "While parsing config: nesting too deep\n"},
      {{"-in", fifo, "-get", "a"}, 2, read_error + "read " + fifo + ": not a regular file\n"},
      {{"-in", fifo, "-set", "a", "-value", "1"}, 2, read_error + "read " + fifo + ": not a regular file\n"},
      {{"-in", "/dev/zero", "-get", "a"}, 2, read_error + "read /dev/zero: not a regular file\n"},
      {{"-in", plain, "-out", fifo, "-set", "a", "-value", "1"}, 1,
       "Writing updated config to file: " + fifo + "\nFatal error writing config file: open " + fifo +
           ": not a regular file\n"},
      {{"-in", plain, "-set", Parts(600), "-value", "1"}, 1,
       "Fatal error writing config file: key \"k.k.k.k.k.k.k.k.k.k.k.k.k.k.k.k.k.k.k.k.\"... has 600 parts; "
       "at most 512 can be read back\n"},
      {{"-type", "env", "-in", escape, "-get", "a"}, 2,
       read_error + "While parsing config: line `\\x1b[2J\\x1b]0;owned\\x07` doesn't match format\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out.substr(0, 120));
    auto r = Sablefix(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
  }
  // The failed writes, to the FIFO and of the 600-part key, leave plain.toml as it was.
  EXPECT_EQ(dir.Read("plain.toml"), "a = 1\n");
  // A key of many parts is looked up in linear time, not half a minute.
  auto r = Sablefix({"-in", plain, "-get", Parts(60000), "-rawout"});
  EXPECT_EQ(r.out, "<nil>\n");
}

// Two processes set different keys of one file at the same time. Both keys must be in the result
// in every round, so neither write may drop the other's change. Fifteen rounds give the runs more
// chances to overlap.
TEST(SablefixHostile, ConcurrentSetsOfDifferentKeysKeepBoth) {
  TempDir dir;
  for (int round = 0; round < 15; ++round) {
    std::string file = dir.Write("ifcfg-eth0", "DEVICE=eth0\n");
    auto set = [&](const std::string& key) {
      return Sablefix({"-type", "lnf_ifcfg", "-in", file, "-set", key, "-value", "yes"}).status;
    };
    auto first = std::async(std::launch::async, set, "ONBOOT");
    auto second = std::async(std::launch::async, set, "NM_CONTROLLED");
    ASSERT_EQ(first.get(), 0);
    ASSERT_EQ(second.get(), 0);
    ASSERT_EQ(dir.Read("ifcfg-eth0"), "DEVICE=eth0\nNM_CONTROLLED=yes\nONBOOT=yes\n") << "round " << round;
  }
  // No lock file or temporary file beside the target.
  std::size_t entries = 0;
  // Only the ifcfg file may be left in the directory.
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1u);
}

// With a second hard link the file is rewritten in place, so other-name sees the new text too.
// Putting a new file at the path would leave other-name holding the old text. At debug level 2 the
// program reports the link count.
TEST(SablefixHostile, HardLinkedFileIsWrittenInPlaceAndSaysSo) {
  TempDir dir;
  std::string file = dir.Write("ifcfg-eth0", "DEVICE=eth0\n");
  std::string other = dir.path() + "/other-name";
  ASSERT_EQ(::link(file.c_str(), other.c_str()), 0);
  auto r = Sablefix({"-type", "lnf_ifcfg", "-in", file, "-set", "ONBOOT", "-value", "yes", "-debug", "2"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("2> Rewrote " + file + " in place: it has 2 hard links\n"), std::string::npos) << r.out;
  EXPECT_EQ(testutil::ReadFile(other), "DEVICE=eth0\nONBOOT=yes\n");
}

// Keys chosen to collide in the index of a table being read: -get shows
// every key with its value, and -set writes every one back beside the one
// it set.
TEST(SablefixHostile, KeysChosenToCollideReadAndWriteWhole) {
  const std::vector<std::string> keys = sablefix::confstore::KeysCollidingUnder({0}, 8, 3000);
  std::map<std::string, std::string> values;
  std::string json = "{\"t\": {";
  for (std::size_t i = 0; i < keys.size(); ++i) {
    values[keys[i]] = "v" + std::to_string(i);
    json += "\"" + keys[i] + "\": \"v" + std::to_string(i) + "\",";
  }
  // The last comma becomes the brace that closes t, and the outer object is closed next.
  json.back() = '}';
  json += "}";
  TempDir dir;
  const std::string in = dir.Write("c.json", json);
  // std::map iterates in sorted key order, the order -get prints a table in. Each key:value is
  // followed by a space, and the last space becomes ].
  std::string shown = "map[";
  for (const auto& [key, value] : values) shown += key + ":" + value + " ";
  shown.back() = ']';
  auto r = Sablefix({"-type", "json", "-in", in, "-get", "t", "-rawout"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, shown + "\n");

  // The middle key is set to x. Every other key must be written back with its own value.
  const std::string& set = keys[keys.size() / 2];
  values[set] = "x";
  std::string written = "{\n  \"t\": {\n";
  for (const auto& [key, value] : values) written += "    \"" + key + "\": \"" + value + "\",\n";
  // Removes the comma after the last entry, which sits just before the final newline. The expected
  // file has keys in sorted order and two spaces of indent per level.
  written.erase(written.size() - 2, 1);
  written += "  }\n}";
  const std::string out = dir.path() + "/out.json";
  r = Sablefix({"-type", "json", "-in", in, "-set", "t." + set, "-value", "x", "-out", out});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(dir.Read("out.json"), written);
}

// Names a reader keeps in maps of its own, or in a table's index, chosen
// to share one bucket of a standard unordered map, or chained to move an
// index from one hash to the next with a secret a file can know: -get still
// finds what each name stands for.
TEST(SablefixHostile, NamesChosenToCollideReadWhole) {
  // A named list of keys from the helper. Every file below is built from the same list.
  struct Pool {
    const char* name;
    std::vector<std::string> keys;
  };
  const Pool pools[] = {
      {"sharing a standard bucket", sablefix::confstore::KeysSharingAStandardBucket(3000)},
      {"chained", sablefix::confstore::KeysChainedUnder({}, 128, 5000)},
  };
  // Only ASCII small letters are raised, and every other byte is kept.
  auto upper = [](std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return s;
  };
  TempDir dir;
  for (const Pool& pool : pools) {
    SCOPED_TRACE(pool.name);
    const std::vector<std::string>& keys = pool.keys;
    const std::size_t mid = keys.size() / 2;
    const std::string& k = keys[mid];
    // Each format gets a file built from one list. The dotenv file has capital names, then small
    // names, then x<key> references. The TOML files have a child table before its parent, and a
    // parent before its child. The YAML file has anchors and a list of aliases, and the JSON file
    // is a flat object. Every lookup targets the middle key.
    std::string env, parents, capitals, yaml, refs = "refs:\n", listed = "[", json = "{";
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const std::string& key = keys[i];
      const std::string n = std::to_string(i);
      env += upper(key) + "=a" + n + "\n";
      parents += "[" + key + ".x]\nv = \"p" + n + "\"\n";
      capitals += "[" + upper(key) + "]\nv = \"c" + n + "\"\n";
      yaml += key + ": &" + key + " y" + n + "\n";
      refs += "- *" + key + "\n";
      listed += "y" + n + " ";
      json += "\"" + key + "\": \"j" + n + "\",";
    }
    // The last space becomes the closing bracket, giving the list form that -get prints, such as
    // [y0 y1 y2].
    listed.back() = ']';
    json.back() = '}';
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const std::string& key = keys[i];
      const std::string n = std::to_string(i);
      // A small-letter key hides the capitals' value from later references.
      env += key + "=b" + n + "\n";
      parents += "[" + key + "]\nw = 1\n";
      capitals += "[" + upper(key) + ".y]\nw = 1\n";
    }
    // -get of x<key> is expected to give a<mid>, the value first written under the capital name.
    for (const std::string& key : keys) env += "x" + key + "=${" + upper(key) + "}\n";
    struct Case {
      const char* file;
      const char* type;
      std::string text;
      std::string get;
      std::string shown;
    };
    const Case cases[] = {
        {"c.env", "env", env, "x" + k, "a" + std::to_string(mid)},
        {"parents.toml", "toml", parents, k + ".x.v", "p" + std::to_string(mid)},
        {"capitals.toml", "toml", capitals, k + ".v", "c" + std::to_string(mid)},
        {"c.yaml", "yaml", yaml + refs, "refs", listed},
        {"c.json", "json", json, k, "j" + std::to_string(mid)},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.file);
      const std::string in = dir.Write(c.file, c.text);
      auto r = Sablefix({"-type", c.type, "-in", in, "-get", c.get, "-rawout"});
      EXPECT_EQ(r.status, 0) << r.out;
      EXPECT_EQ(r.out, c.shown + "\n");
    }
  }
}

// A process file-size limit the new content does not fit: the write fails
// with the system's reason and status 1 in every way of writing, instead of
// the process dying by SIGXFSZ half-way.
TEST(SablefixHostile, FileSizeLimitFailsTheWriteInEveryWriteMode) {
  const std::string original = "k000 = \"a\"\nk001 = 1\n";
  // 8000 bytes does not fit under the 4096-byte limit set below, in any of the three ways of
  // writing.
  const std::string big(8000, 'z');
  struct Case {
    const char* name;
    bool out;         // -out to a new file beside the input
    bool hard_link;   // the input has a second name: rewritten in place
  } cases[] = {
      {"replaced through a temporary file", false, false},
      {"a new file named by -out", true, false},
      {"rewritten in place for its hard link", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string in = dir.Write("a.toml", original);
    const std::string other = dir.path() + "/other-name";
    if (c.hard_link) {
      ASSERT_EQ(::link(in.c_str(), other.c_str()), 0);
    }
    // Without -out, the input itself is the file written, and the messages name it.
    const std::string written = c.out ? dir.path() + "/n.toml" : in;
    std::vector<std::string> args = {SABLEFIX_BIN, "-set", "k000", "-value", big, "-in", in};
    if (c.out) args.insert(args.end(), {"-out", written});
    // The command runs under a 4096-byte file-size limit. The program must report the write error
    // itself and exit with status 1.
    auto r = testutil::Run(testutil::UnderFileSizeLimit(4096, args));
    EXPECT_EQ(r.status, 1) << "-1: killed by a signal";
    EXPECT_EQ(r.out, "Writing updated config to file: " + written +
                         "\nFatal error writing config file: write " + written + ": file too large\n");
    EXPECT_EQ(r.err, "");
    // Every failing mode leaves the input as it was, and leaves the text under the hard link's
    // other name too.
    EXPECT_EQ(dir.Read("a.toml"), original);
    if (c.hard_link) {
      EXPECT_EQ(testutil::ReadFile(other), original);
    }
    // Nothing new beside the input: no temporary, no partial -out file.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
    // With the hard link, a.toml and other-name remain; otherwise only a.toml does.
    EXPECT_EQ(entries, c.hard_link ? 2u : 1u);
  }
}

}  // namespace

namespace {

// Only the key being set is rewritten. Every other line keeps its exact quoting, escapes and shell
// expansions, and the comment line is dropped. ONBOOT goes in sorted position, between LITERAL and
// SPACED.
TEST(SablefixFidelity, KeysNotSetKeepTheirValueTextForAShell) {
  TempDir dir;
  // Each line as a shell reads it; only ONBOOT is set.
  const std::string before =
      "A=\"a\\nb\"\n"
      "BACKQUOTE=\"`hostname`\"\n"
      "BRACED=\"${DEVICE}.100\"\n"
      "COMMAND=\"$(cat /etc/hostname)\"\n"
      "ETHTOOL_OPTS=\"-K $DEVICE tso off\"\n"
      "HOME_DIR=~/x\n"
      "LITERAL='$1 \"q\"'\n";
  const std::string after =
      "SPACED=\"two words\"\n"
      "UNQUOTED=$DEVICE\n";
  std::string file = dir.Write("ifcfg-eth0", "# comment\n" + before + after);
  auto r = Sablefix({"-type", "lnf_ifcfg", "-in", file, "-set", "ONBOOT", "-value", "yes"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(dir.Read("ifcfg-eth0"), before + "ONBOOT=yes\n" + after);

  // A set value that needs quoting gets the safe kind.
  r = Sablefix({"-type", "lnf_ifcfg", "-in", file, "-set", "ONBOOT", "-value", "$(reboot) `x`"});
  ASSERT_EQ(r.status, 0) << r.out;
  // A value holding $( and backquotes is written in double quotes, with each $ and ` escaped by a
  // backslash. A shell sourcing the file then reads the text literally and runs no command.
  EXPECT_EQ(dir.Read("ifcfg-eth0"), before + "ONBOOT=\"\\$(reboot) \\`x\\`\"\n" + after);
}

// $SECRET_X in another key stays as written, even though that variable is set in the program's
// environment. Only the quoting is normalised, so HOST loses its quotes, and the keys are sorted.
TEST(SablefixFidelity, DotenvSetWritesNoEnvironmentIntoOtherKeys) {
  TempDir dir;
  std::string file = dir.Write("app.env", "PASSWORD=pa$SECRET_X\nHOST=\"db\"\n");
  auto r = testutil::Run({SABLEFIX_BIN, "-type", "env", "-in", file, "-set", "PORT", "-value", "5432"},
                         {{"SECRET_X", "hunter2"}});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(dir.Read("app.env"), "HOST=db\nPASSWORD=pa$SECRET_X\nPORT=5432\n");
}

// Integers beyond 64 bits, and 18446744073709551615 (2^64-1), keep their digits when they are
// written back untouched. JSON output uses a two-space indent and sorted keys. In YAML, a -set
// without -vtype stores a string, which gives x: "1".
TEST(SablefixFidelity, NumbersNotTouchedKeepTheirDigits) {
  TempDir dir;
  std::string json = dir.Write("c.json",
                               "{\"max\": 18446744073709551615, \"huge\": 123456789012345678901234567890, "
                               "\"neg\": -123456789012345678901234567890, \"f\": 0.1}");
  auto r = Sablefix({"-type", "json", "-in", json, "-set", "x", "-value", "1", "-vtype", "int"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(dir.Read("c.json"),
            "{\n  \"f\": 0.1,\n  \"huge\": 123456789012345678901234567890,\n  \"max\": 18446744073709551615,\n"
            "  \"neg\": -123456789012345678901234567890,\n  \"x\": 1\n}");
  EXPECT_EQ(Sablefix({"-type", "json", "-in", json, "-get", "max", "-rawout"}).out, "18446744073709551615\n");

  std::string yaml = dir.Write("c.yaml", "max: 18446744073709551615\nhuge: 123456789012345678901234567890\n");
  r = Sablefix({"-type", "yaml", "-in", yaml, "-set", "x", "-value", "1"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(dir.Read("c.yaml"), "huge: 123456789012345678901234567890\nmax: 18446744073709551615\nx: \"1\"\n");
  EXPECT_EQ(Sablefix({"-type", "yaml", "-in", yaml, "-get", "huge", "-rawout"}).out,
            "123456789012345678901234567890\n");
}

// A JSON number is a 64-bit float: -get shows it in the general form, as it
// does a float of any file. An integer that a float cannot hold exactly keeps
// its digits.
TEST(SablefixFidelity, JsonNumbersPrintAsFloats) {
  TempDir dir;
  std::string json = dir.Write("n.json",
                               R"({"a": 1000000, "b": 1234567, "c": 8080, "d": 1e21, "e": 123456, "f": 0.00001,
                                   "g": 0.0001, "h": 9007199254740992, "i": 9007199254740993, "j": -0,
                                   "k": 100000000000000000000, "l": 18446744073709551615, "m": [1000000, 2]})");
  const std::pair<const char*, const char*> cases[] = {
      {"a", "1e+06"},
      {"b", "1.234567e+06"},
      {"c", "8080"},
      {"d", "1e+21"},
      {"e", "123456"},
      {"f", "1e-05"},
      {"g", "0.0001"},
      {"h", "9.007199254740992e+15"},
      {"i", "9007199254740993"},
      {"j", "-0"},
      {"k", "1e+20"},
      {"l", "18446744073709551615"},
      {"m", "[1e+06 2]"},
  };
  for (const auto& [key, want] : cases) {
    EXPECT_EQ(Sablefix({"-type", "json", "-in", json, "-get", key}).out, std::string(key) + " = " + want + "\n");
  }
  EXPECT_EQ(Sablefix({"-type", "json", "-in", json, "-get", "a", "-rawout"}).out, "1e+06\n");
}

// Written to another format, a JSON number stays the float it was read as,
// in that format's float form; an integer that a float cannot hold exactly
// stays an integer. Written back as JSON, the numbers read as before.
TEST(SablefixFidelity, JsonNumbersWrittenElsewhereAreFloats) {
  TempDir dir;
  std::string json = dir.Write("n.json", R"({"port": 8080, "count": 1000000, "big": 9007199254740993, "half": 0.5,
                                             "huge": 1e21, "tiny": 1e-7})");
  const std::pair<const char*, const char*> outputs[] = {
      {"n.toml", "big = 9007199254740993\ncount = 1000000.0\nhalf = 0.5\nhuge = 1e+21\nport = 8080.0\ntiny = 1e-07\n"},
      {"n.yaml", "big: 9007199254740993\ncount: 1000000.0\nhalf: 0.5\nhuge: 1e+21\nport: 8080.0\ntiny: 1e-07\n"},
      {"n.env", "BIG=9007199254740993\nCOUNT=1e+06\nHALF=0.5\nHUGE=1e+21\nPORT=8080\nTINY=1e-07\n"},
      {"n.json",
       "{\n  \"big\": 9007199254740993,\n  \"count\": 1000000,\n  \"half\": 0.5,\n  \"huge\": 1e+21,\n"
       "  \"port\": 8080,\n  \"tiny\": 1e-7\n}"},
  };
  for (const auto& [name, want] : outputs) {
    SCOPED_TRACE(name);
    auto r = Sablefix({"-type", "json", "-in", json, "-set", "half", "-value", "0.5", "-vtype", "float64", "-out",
                       dir.path() + "/" + name});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(dir.Read(name), want);
  }
}

// An integer that a float holds exactly is still written back with its own
// digits, not the float's shortest form (2^60 as 1152921504606847000); -get
// and the other formats show it as the float it is, as before.
TEST(SablefixFidelity, JsonIntegersNotSetKeepTheirDigits) {
  TempDir dir;
  std::string json = dir.Write("n.json",
                               R"({"p60": 1152921504606846976, "p62": 4611686018427387904, "p63": 9223372036854775808,
                                   "p64": 18446744073709551616, "e22": 10000000000000000000000,
                                   "neg": -9223372036854775808, "port": 8080, "f": 0.1, "x": 1e22})");
  auto r = Sablefix({"-type", "json", "-in", json, "-set", "b", "-value", "1"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(dir.Read("n.json"),
            "{\n  \"b\": \"1\",\n  \"e22\": 10000000000000000000000,\n  \"f\": 0.1,\n"
            "  \"neg\": -9223372036854775808,\n  \"p60\": 1152921504606846976,\n  \"p62\": 4611686018427387904,\n"
            "  \"p63\": 9223372036854775808,\n  \"p64\": 18446744073709551616,\n  \"port\": 8080,\n  \"x\": 1e+22\n}");
  EXPECT_EQ(Sablefix({"-type", "json", "-in", json, "-get", "p60"}).out, "p60 = 1.152921504606847e+18\n");
  r = Sablefix({"-type", "json", "-in", json, "-set", "b", "-value", "1", "-out", dir.path() + "/n.toml"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(dir.Read("n.toml"),
            "b = \"1\"\ne22 = 1e+22\nf = 0.1\nneg = -9223372036854776000.0\np60 = 1152921504606847000.0\n"
            "p62 = 4611686018427388000.0\np63 = 9223372036854776000.0\np64 = 18446744073709552000.0\n"
            "port = 8080.0\nx = 1e+22\n");
}


// Text that reads only with U+FFFD in place of what the file holds (bytes
// that are not UTF-8, a lone surrogate escape): -get reads it so, as the
// appliance does; -set refuses the file rather than change those bytes.
TEST(SablefixJson, ReplacedTextReadsForGetAndStopsSet) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string content;
    std::size_t offset;  // of the first replaced byte or escape
    std::string a;       // -get a
  } cases[] = {
      {"a byte that is not UTF-8", "{\"a\": \"caf\xe9\", \"b\": 1}", 10, "caf\xef\xbf\xbd"},
      {"a lone surrogate escape", R"({"a": "x\ud800y", "b": 1})", 8, "x\xef\xbf\xbdy"},
      {"a lone low surrogate escape in a key", R"({"k\udc00": "v", "b": 1, "a": ""})", 3, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string json = dir.Write("c.json", c.content);
    auto r = Sablefix({"-type", "json", "-in", json, "-get", "b"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "b = 1\n");
    EXPECT_EQ(Sablefix({"-type", "json", "-in", json, "-get", "a", "-rawout"}).out, c.a + "\n");
    r = Sablefix({"-type", "json", "-in", json, "-set", "b", "-value", "2"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "Fatal error reading config file: While parsing config: text at offset " +
                         std::to_string(c.offset) +
                         " is not valid UTF-8 or is a lone surrogate escape; writing the file back would replace "
                         "it with U+FFFD\n");
    EXPECT_EQ(dir.Read("c.json"), c.content);
  }
  // Escapes of whole characters are no replacement, U+FFFD's own included.
  std::string json = dir.Write("ok.json", R"({"a": "\ud83d\ude00\ufffd"})");
  auto r = Sablefix({"-type", "json", "-in", json, "-set", "b", "-value", "2"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(dir.Read("ok.json"), "{\n  \"a\": \"\xf0\x9f\x98\x80\xef\xbf\xbd\",\n  \"b\": \"2\"\n}");
}

// One JSON value with nothing but white space around it: a byte-order mark
// before it or anything after it (a NUL byte included) is a syntax error,
// for -get and -set alike, and the file stays as it is.
TEST(SablefixJson, OnlyWhiteSpaceAroundTheValue) {
  TempDir dir;
  const std::string read_error = "Fatal error reading config file: While parsing config: ";
  struct Case {
    const char* name;
    std::string content;
    std::string error;
  } cases[] = {
      {"byte-order mark", "\xef\xbb\xbf{\"a\": 1}", "syntax error at offset 0: unexpected byte 0xef, expected a value"},
      {"NUL and junk after the value", std::string("{\"a\": 1}\0junk", 13),
       "syntax error at offset 8: unexpected byte 0x00 after top-level value"},
      {"text after the value", "{\"a\": 1} x", "syntax error at offset 9: unexpected character 'x' after top-level value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string json = dir.Write("c.json", c.content);
    for (const std::vector<std::string>& op :
         {std::vector<std::string>{"-get", "a"}, std::vector<std::string>{"-set", "b", "-value", "2"}}) {
      std::vector<std::string> args = {"-type", "json", "-in", json};
      args.insert(args.end(), op.begin(), op.end());
      auto r = Sablefix(args);
      EXPECT_EQ(r.status, 2) << op[0];
      EXPECT_EQ(r.out, read_error + c.error + "\n") << op[0];
      EXPECT_EQ(dir.Read("c.json"), c.content) << op[0];
    }
  }
}

// A YAML file of several documents is read as its first document, so -get finds a but not b. -set
// refuses it at writing with status 1, since keeping only the first document would lose b. A
// single document is written back without its --- and ... markers.
TEST(SablefixFidelity, SetRefusesAYamlFileOfSeveralDocuments) {
  TempDir dir;
  const std::string original = "a: 1\n---\nb: 2\n";
  std::string yaml = dir.Write("c.yaml", original);
  auto r = Sablefix({"-type", "yaml", "-in", yaml, "-set", "a", "-value", "3"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Writing updated config to file: " + yaml +
                       "\nFatal error writing config file: the file holds more than one YAML document; writing "
                       "it would keep only the first\n");
  EXPECT_EQ(dir.Read("c.yaml"), original);
  EXPECT_EQ(Sablefix({"-type", "yaml", "-in", yaml, "-get", "a", "-rawout"}).out, "1\n");
  EXPECT_EQ(Sablefix({"-type", "yaml", "-in", yaml, "-get", "b", "-rawout"}).out, "<nil>\n");
  // One document, with or without its end marker, is written as before.
  for (const std::string& one : {std::string("a: 1\n"), std::string("---\na: 1\n...\n")}) {
    yaml = dir.Write("one.yaml", one);
    r = Sablefix({"-type", "yaml", "-in", yaml, "-set", "a", "-value", "3", "-vtype", "int"});
    EXPECT_EQ(r.status, 0) << one;
    EXPECT_EQ(dir.Read("one.yaml"), "a: 3\n") << one;
  }
}

// TOML floats print by the same general-form rule, with 2.0 as 2. A float64 set writes 1e+06 into
// dotenv but 1e-7 into JSON, with no leading zero in the exponent.
TEST(SablefixFidelity, FloatsPrintInTheGeneralForm) {
  TempDir dir;
  std::string toml = dir.Write("f.toml",
                               "a = 999999.5\nb = 1234567.0\nc = 1000000.0\nd = 1.5e10\ne = 123456789.0\n"
                               "f = 0.0001\ng = 0.00001\nh = 2.0\n");
  const std::pair<const char*, const char*> cases[] = {
      {"a", "999999.5"}, {"b", "1.234567e+06"}, {"c", "1e+06"}, {"d", "1.5e+10"},
      {"e", "1.23456789e+08"}, {"f", "0.0001"}, {"g", "1e-05"}, {"h", "2"},
  };
  for (const auto& [key, want] : cases) {
    EXPECT_EQ(Sablefix({"-in", toml, "-get", key}).out, std::string(key) + " = " + want + "\n");
  }
  std::string env = dir.Write("f.env", "");
  auto r = Sablefix({"-type", "env", "-in", env, "-set", "K", "-value", "1000000", "-vtype", "float64"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(dir.Read("f.env"), "K=1e+06\n");
  std::string json = dir.Write("f.json", "{}");
  r = Sablefix({"-type", "json", "-in", json, "-set", "k", "-value", "1e-7", "-vtype", "float64"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(dir.Read("f.json"), "{\n  \"k\": 1e-7\n}");
}

}  // namespace
