// Runs the host builds of tidewire and wmi-tidewire through the exit paths
// that need no child process.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "testutil/run.h"

namespace {

using testutil::RunResult;

// Pairs a tool's binary path with a regular expression for its version banner. The banner is
// matched whole with regex_match, so it holds escaped brackets and dots, and the two tools'
// banners differ only by a two-space indent. Tests add kPrefix in front of it when the banner goes
// out as a log record.
struct Tool {
  const char* bin;
  const char* banner;  // without prefix
};
// Index 0 is tidewire and index 1 is wmi-tidewire. Later tests pick each tool's own expectations
// by these indexes, so the order matters.
const Tool kTools[] = {
    {TIDEWIRE_BIN, "\n  Version Info\n  ------------\n  AppVersion:\\[1\\.1\\.0\\]\n  GitVersion:\\[[0-9a-f]{40}\\]\n"},
    {WMI_TIDEWIRE_BIN, "\nVersion Info\n------------\nAppVersion:\\[1\\.1\\.0\\]\nGitVersion:\\[[0-9a-f]{40}\\]\n"},
};

// Regex for a log record's prefix: date and time as digits, a lowercase source name ending in .cc,
// its line number, then ": ". Each message check puts it in front so that the message must start a
// record of its own.
const std::string kPrefix = "[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [a-z_]+\\.cc:[0-9]+: ";

// Takes args by value so the binary can be put in front as argv[0]. An empty PATH means any
// attempt to start a helper program fails rather than reaching the host's commands.
RunResult RunTool(const Tool& t, std::vector<std::string> args) {
  args.insert(args.begin(), t.bin);
  // No child may run: an empty search path finds nothing.
  return testutil::Run(args, {{"PATH", ""}});
}

// With no arguments, the banner must go out as a prefixed log record and be the whole of stderr,
// with exit status 0 and nothing on stdout.
TEST(TidewireCli, BannerWithAndWithoutPrefix) {
  for (const auto& t : kTools) {
    SCOPED_TRACE(t.bin);
    auto r = RunTool(t, {});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(std::regex_match(r.err, std::regex(kPrefix + t.banner))) << r.err;

    // With -version alone, stderr is exactly the bare banner, so nothing else is logged after it.
    r = RunTool(t, {"-version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(std::regex_match(r.err, std::regex(t.banner))) << r.err;

    // The version changes only the banner: the run goes on, prefixed again.
    r = RunTool(t, {"-version", "-restoreStatic", "nics.json"});
    // Status 8 and this message match the "-restoreStatic d" case in ExitCodesOfTheSteps, so
    // -version does not alter the later steps.
    EXPECT_EQ(r.status, 8);
    EXPECT_TRUE(std::regex_match(
        r.err, std::regex(std::string(t.banner) + kPrefix + "Missing cluster IP file path:\\[\\]\\.\n")))
        << r.err;
  }
}

// Each case gives the arguments, the expected exit status and the expected final log message.
// Together the cases show the order in which inputs are checked: the custom config (5), then the
// NIC dump (6), the cluster file (8), the IPv6 file (6 again), then reading the files (7 in custom
// mode, 2 otherwise). Status 6 therefore does not tell which of two files was missing; the message
// does.
TEST(TidewireCli, ExitCodesOfTheSteps) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string last;  // the last record's message
    // When true, the case runs only against wmi-tidewire.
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
       ""},  // the reader's failure names its own source position; the scenarios check the text
      {{"-restoreStatic", "d"}, 8, "Missing cluster IP file path:[]."},
      {{"-restoreStatic", "d", "-excludeClusterIps", "e"}, 6, "Missing IPv6 static config file:[]."},
      {{"-restoreStatic", "d", "-excludeClusterIps", "e", "-restoreStaticIpv6", "f"},
       2,
       "open d: no such file or directory"},
      {{"-restoreRoutes", "r", "-sourceNICs", "s"}, 2, "open r: no such file or directory"},
      // Without sourceNICs the route restore is skipped; the report runs and
      // cannot start wmic on an empty search path (tidewire would wait
      // between its query attempts).
      {{"-restoreRoutes", "r", "-manufacturer", "-staticIPs"}, 3, "", true},
      {{"-staticIPs"}, 4, "", true},
      {{"-dumpStaticIpv6", "x"}, 0, ""},
  };
  for (const auto& t : kTools) {
    for (const auto& c : cases) {
      // Converting to std::string makes this compare the paths' text rather than two pointers.
      if (c.wmiOnly && t.bin != std::string(WMI_TIDEWIRE_BIN)) continue;
      // The trace names the binary, the first argument and the expected status, so a failure
      // points to one case.
      SCOPED_TRACE(std::string(t.bin) + " " + c.args[0] + " -> " + std::to_string(c.status));
      auto r = RunTool(t, c.args);
      EXPECT_EQ(r.status, c.status) << r.err;
      EXPECT_EQ(r.out, "");
      // An empty expected message skips the text check and leaves only the status and stdout
      // checks.
      if (!c.last.empty()) {
        // regex_replace puts a backslash before each '[', ']' and '.' ($& is the matched
        // character), so "file:[]." becomes "file:\[\]\.". Only these three are escaped, which
        // covers the messages in the table. The trailing "\n$" makes the message the last record,
        // while regex_search lets earlier records precede it.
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
  // The directory holds a powershell script that exits 0 with no output, so every query returns
  // zero instances. Only tidewire is run against it.
  testutil::TempDir dir;
  std::string ps = dir.Write("powershell", "#!/bin/sh\nexit 0\n");
  // Without the execute bit, the script would not be runnable from the search path, so the test
  // stops here if chmod fails.
  ASSERT_EQ(chmod(ps.c_str(), 0755), 0);
  auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), TIDEWIRE_BIN);
    return testutil::Run(args, {{"PATH", dir.path()}});
  };
  // Finding no adapters is not a failure on its own: the report exits 0 and its last record gives
  // the count 0.
  auto r = run({"-manufacturer"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::regex_search(r.err, std::regex(kPrefix + "Retrieved 0 network adapter configurations\n$"))) << r.err;
  // Asking for static IPs when there are none gives status 4, the same status as the "-staticIPs"
  // case of ExitCodesOfTheSteps.
  r = run({"-manufacturer", "-staticIPs"});
  EXPECT_EQ(r.status, 4) << r.err;
  EXPECT_TRUE(std::regex_search(r.err, std::regex(kPrefix + "no static IPs\n$"))) << r.err;
  EXPECT_EQ(r.out, "");
}

// A search path whose commands all succeed without output: a machine
// without adapters, IPv6 addresses or persistent routes.
class QuietMachine {
 public:
  // Installs every command either tool might start as a script that succeeds silently. This covers
  // both powershell spellings so the lookup succeeds under either one.
  QuietMachine() {
    for (const char* cmd : {"powershell", "powershell.exe", "wmic", "netsh", "reg", "route"}) {
      std::string p = bin_.Write(cmd, "#!/bin/sh\nexit 0\n");
      EXPECT_EQ(chmod(p.c_str(), 0755), 0);
    }
  }
  // Same as RunTool, but PATH is this machine's script directory instead of empty.
  RunResult Run(const Tool& t, std::vector<std::string> args) {
    args.insert(args.begin(), t.bin);
    return testutil::Run(args, {{"PATH", bin_.path()}});
  }
  // The same under a file-size limit of `bytes`.
  RunResult RunLimited(const Tool& t, std::uint64_t bytes, std::vector<std::string> args) {
    args.insert(args.begin(), t.bin);
    // testutil::UnderFileSizeLimit rewrites the argument list to run the tool under the limit, and
    // the environment stays the same as in Run.
    return testutil::Run(testutil::UnderFileSizeLimit(bytes, args), {{"PATH", bin_.path()}});
  }
  // Gives a path inside files_, kept apart from the scripts in bin_, so a test can check that
  // nothing was left in files_.
  std::string File(const std::string& name) const { return files_.path() + "/" + name; }
  const testutil::TempDir& files() const { return files_; }

 private:
  // bin_ holds the fake commands and files_ holds inputs and dumps. Each QuietMachine gets fresh
  // directories, so cases do not share files.
  testutil::TempDir bin_, files_;
};

TEST(TidewireCli, DumpsOfAQuietMachine) {
  for (const auto& t : kTools) {
    SCOPED_TRACE(t.bin);
    QuietMachine m;
    // All three dump options in one run. On a silent machine each dump is an empty JSON array.
    const std::vector<std::string> all = {"-dump", m.File("n.json"), "-dumpStaticIpv6", m.File("v6.json"),
                                          "-dumpRoutes", m.File("r.json")};
    // Twice: a dump replaces the file an earlier one wrote.
    for (int run = 0; run < 2; ++run) {
      auto r = m.Run(t, all);
      EXPECT_EQ(r.status, 0) << r.err;
      // If the second run appended instead of replacing, the file would read "[]\n[]\n".
      for (const char* f : {"n.json", "v6.json", "r.json"}) EXPECT_EQ(m.files().Read(f), "[]\n") << f;
    }
    // The NIC dump is written; the IPv6 dump has no path.
    auto r = m.Run(t, {"-dump", m.File("only.json")});
    // Status 1 even though the NIC dump file is written, because -dumpStaticIpv6 was not given.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(m.files().Read("only.json"), "[]\n");
    // A dump that cannot be written ends the run before the restore.
    r = m.Run(t, {"-dump", m.File("missing/n.json"), "-restoreStatic", m.File("n.json"), "-excludeClusterIps", "c",
                  "-restoreStaticIpv6", m.File("v6.json")});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("missing/n.json"), std::string::npos) << r.err;
    // The error names the unwritable path, and the text "Dump filepath" must not show up anywhere
    // on stderr.
    EXPECT_EQ(r.err.find("Dump filepath"), std::string::npos) << r.err;
  }
}

// A dump past the process's file-size limit is a failed dump (status 1,
// the system's reason logged), not death by SIGXFSZ.
TEST(TidewireCli, DumpPastTheFileSizeLimitFailsCleanly) {
  for (const auto& t : kTools) {
    SCOPED_TRACE(t.bin);
    QuietMachine m;
    const std::string dump = m.File("n.json");
    // "[]\n" does not fit in two bytes.
    auto r = m.RunLimited(t, 2, {"-dump", dump, "-dumpStaticIpv6", m.File("v6.json")});
    EXPECT_EQ(r.status, 1) << "-1: killed by a signal\n" << r.err;
    // The last record quotes the system's reason, "file too large", after the path it was writing.
    EXPECT_TRUE(std::regex_search(r.err, std::regex(kPrefix + "write " + dump + ": file too large\n$"))) << r.err;
    EXPECT_EQ(r.out, "");
    // No partial dump may remain. The directory check also shows that no other file, such as the
    // IPv6 dump, was left behind.
    EXPECT_FALSE(std::filesystem::exists(dump));
    EXPECT_TRUE(std::filesystem::is_empty(m.files().path()));
  }
}

TEST(TidewireCli, RestoresOnAQuietMachine) {
  // The two dumps are in each tool's own dump format: tidewire writes "True" and plain addresses,
  // while wmi-tidewire writes "TRUE" and a braced, quoted list. The expected failures differ only
  // in the first letter's case.
  struct Case {
    const Tool& tool;
    const char* dump;
    const char* failure;
  } cases[] = {
      {kTools[0],
       R"([{"IPEnabled": "True", "DHCPEnabled": "False", "IPAddress": "10.0.0.5", "IPSubnet": "255.0.0.0",
            "MACAddress": "00:50:56:AA:BB:01", "Index": "1", "InterfaceIndex": "12", "Name": "LAN",
            "SettingID": "{11111111-2222-3333-4444-555555555555}"}])",
       "not enough available enabled NICs found to configure static/dhcp IPs\n$"},
      {kTools[1],
       R"([{"IPEnabled": "TRUE", "DHCPEnabled": "FALSE", "IPAddress": "{\"10.0.0.5\"}",
            "IPSubnet": "{\"255.0.0.0\"}", "MACAddress": "00:50:56:AA:BB:01", "Index": "1",
            "InterfaceIndex": "12", "Name": "LAN", "SettingID": "{11111111-2222-3333-4444-555555555555}"}])",
       "Not enough available enabled NICs found to configure static/dhcp IPs\n$"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool.bin);
    QuietMachine m;
    // none.json is never written: a missing cluster file does not stop the restore from reaching
    // the NIC check.
    std::string nics = m.files().Write("nics.json", c.dump);
    std::string v6 = m.files().Write("v6.json", "[]");
    std::string routes = m.files().Write("routes.json", "[]");
    // One static source adapter, none here after one look: too few.
    auto r = m.Run(c.tool, {"-restoreStatic", nics, "-excludeClusterIps", m.File("none.json"), "-restoreStaticIpv6",
                            v6, "-maxRetriesToFetchEnabledNics", "1"});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_TRUE(std::regex_search(r.err, std::regex(kPrefix + c.failure))) << r.err;
    EXPECT_EQ(r.out, "");
    // An empty route dump needs no source NIC file.
    r = m.Run(c.tool, {"-restoreRoutes", routes, "-sourceNICs", m.File("absent.json")});
    // The route dump names no routes, so the missing source NIC file is never read.
    EXPECT_EQ(r.status, 0) << r.err;
  }
}

// A failure that quotes what a file held is logged as one record: a line
// feed in the quoted text does not start a line that reads as a record.
TEST(TidewireCli, FailuresQuotingAFileStayOneRecord) {
  // This text could appear only if a decoded line feed reached stderr unescaped, followed by a
  // record's prefix.
  const std::string forged = "\n2026/01/01 00:00:00 cli.cc:111:";
  // As a JSON text: a line feed, then a record's prefix and message.
  const std::string value = "x\\n2026/01/01 00:00:00 cli.cc:111: Successfully configured custom IPs.";
  // A custom config that maps one MAC's source IP to a target IP, used only by the custom-mode
  // case.
  const std::string prep = R"({"customized_nics_info": {"NicsInfo": [{"Mac": "00-50-56-AA-BB-01",
      "IpsInfo": [{"SourceIpAddress": "10.0.0.5", "TargetIpAddress": "10.1.0.5", "PrefixLength": 24}]}]}})";
  // Names ending in .json are rewritten into paths inside the machine's files directory before
  // each run.
  const std::vector<std::string> restore = {"-restoreStatic", "nics.json", "-excludeClusterIps", "cluster.json",
                                            "-restoreStaticIpv6", "v6.json"};
  std::vector<std::string> custom = {"-isCustomStaticIP", "-customConfFile", "prep.json"};
  custom.insert(custom.end(), restore.begin(), restore.end());
  // args refers to restore or custom. Both live for the whole test, so the reference stays valid
  // while the loop runs.
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    const std::vector<std::string>& args;
    int status;
  } cases[] = {
      {"a key of the NIC dump", {{"nics.json", "[{\"" + value + "\": 5}]"}, {"v6.json", "[]"}}, restore, 2},
      {"a key of the IPv6 dump", {{"nics.json", "[]"}, {"v6.json", "[{\"" + value + "\": 5}]"}}, restore, 2},
      {"a key of the cluster file",
       {{"nics.json", "[]"}, {"v6.json", "[]"}, {"cluster.json", "{\"" + value + "\": 5}"}},
       restore,
       2},
      // tidewire reads the MAC text as a blank-separated list: only
      // wmi-tidewire's list form keeps the line feed in the first item.
      {"the MAC address of a source record in custom mode",
       {{"nics.json", "[{\"IPEnabled\": \"TRUE\", \"IPAddress\": \"10.0.0.5\", \"MACAddress\": \"" + value + "\"}]"},
        {"v6.json", "[]"},
        {"prep.json", prep}},
       custom,
       7},
  };
  for (const auto& t : kTools) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(t.bin) + ": " + c.what);
      QuietMachine m;
      // Only the files a case lists are written; in most cases cluster.json does not exist.
      for (const auto& [name, content] : c.files) m.files().Write(name, content);
      std::vector<std::string> args;
      // ends_with is C++20. Plain option names and other values pass through unchanged.
      for (const auto& a : c.args) args.push_back(a.ends_with(".json") ? m.File(a) : a);
      auto r = m.Run(t, args);
      EXPECT_EQ(r.status, c.status) << r.err;
      // The line feed with a forged prefix after it must not appear raw on stderr.
      EXPECT_EQ(r.err.find(forged), std::string::npos) << r.err;
      // The same text must appear with its line feed shown as a backslash and 'n'.
      EXPECT_NE(r.err.find("x\\n2026/01/01 00:00:00 cli.cc:111:"), std::string::npos) << r.err;  // shown escaped
    }
  }
}

// A source machine of one adapter, scripted: both tools' queries, the
// IPv6 listings and the route listings, with Windows line ends.
constexpr const char* kNetshScript = R"(#!/bin/sh
case "$*" in
"interface ipv6 show addresses")
  printf '\r\nInterface 12: Ethernet0\r\n\r\nAddr Type  DAD State   Valid Life Pref. Life Address\r\n'
  printf -- '---------  ----------- ---------- ---------- ------------------------\r\n'
  printf 'Manual     Preferred     infinite   infinite 2001:db8::5\r\n'
  printf 'Other      Preferred     infinite   infinite fe80::1%%12\r\n\r\n' ;;
"interface ipv6 show dns 12")
  printf '    Statically Configured DNS Servers:    2001:db8::53\r\n' ;;
"interface ipv4 show route store=persistent")
  printf '\r\nPublish  Type      Met  Prefix                    Idx  Gateway/Interface Name\r\n'
  printf -- '-------  --------  ---  ------------------------  ---  ------------------------\r\n'
  printf 'No       Manual    1    0.0.0.0/0                  12  10.0.0.1\r\n'
  printf 'No       Manual    5    10.20.0.0/16               12  10.0.0.254\r\n' ;;
"interface ipv6 show route store=persistent")
  printf '\r\nPublish  Type      Met  Prefix                    Idx  Gateway/Interface Name\r\n'
  printf -- '-------  --------  ---  ------------------------  ---  ------------------------\r\n' ;;
*) exit 1 ;;
esac
)";
// "for last; do :; done" leaves the final argument in $last, so only the command text is matched,
// whatever options come before it. The "<corp>" domain and the "&" in the adapter name test the
// JSON escapes in tidewire's dump. A blank line ends the record.
constexpr const char* kPowerShellScript = R"(#!/bin/sh
for last; do :; done
case "$last" in
"Get-CimInstance Win32_NetworkAdapterConfiguration"*)
  printf 'Index=1\r\nIPEnabled=True\r\nDHCPEnabled=False\r\nIPAddress=10.0.0.5 2001:db8::5\r\n'
  printf 'MACAddress=00:50:56:AA:BB:01\r\nInterfaceIndex=12\r\nDNSDomain=<corp>\r\n\r\n' ;;
"(Get-NetAdapter -InterfaceIndex 12).Name") printf 'LAN & WAN\r\n' ;;
*) exit 1 ;;
esac
)";
// Matches the whole argument string. Lines end in "\r\r\n", and blank lines come before and after
// each record.
constexpr const char* kWmicScript = R"(#!/bin/sh
case "$*" in
"nicconfig get /format:list")
  printf '\r\r\n\r\r\nIndex=1\r\r\nIPEnabled=TRUE\r\r\nIPAddress={"10.0.0.5","2001:db8::5"}\r\r\n'
  printf 'MACAddress=00:50:56:AA:BB:01\r\r\nInterfaceIndex=12\r\r\nDNSDomain=\r\r\n\r\r\n' ;;
"nic where index=1 get netconnectionid /format:list") printf '\r\r\nNetConnectionID=LAN & WAN\r\r\n\r\r\n' ;;
*) exit 1 ;;
esac
)";

TEST(TidewireCli, DumpsOfAScriptedMachine) {
  // Both tools must write this same IPv6 dump. Only the Manual address 2001:db8::5 appears and the
  // "Other" link-local address does not. DNS comes from the "show dns 12" answer. Keys are sorted
  // and indented four spaces.
  const std::string v6 =
      "[\n    {\n"
      "        \"DNS\": \"2001:db8::53\",\n"
      "        \"IPv6address\": \"2001:db8::5\",\n"
      "        \"InterfaceIndex\": \"12\",\n"
      "        \"MACAddress\": \"00:50:56:AA:BB:01\"\n"
      "    }\n]\n";
  auto routes = [](const std::string& ip) {
    return "[\n    {\n"
           "        \"gateway\": \"10.0.0.254\",\n"
           "        \"interfaceindex\": \"12\",\n"
           "        \"ipaddress\": \"" + ip + "\",\n"
           "        \"macaddress\": \"00:50:56:AA:BB:01\",\n"
           "        \"metric\": \"5\",\n"
           "        \"network\": \"10.20.0.0/16\"\n"
           "    }\n]\n";
  };
  struct Case {
    const Tool& tool;
    std::string nics, routes;
  } cases[] = {
      {kTools[0],
       "[\n    {\n"
       "        \"DHCPEnabled\": \"False\",\n"
       "        \"DNSDomain\": \"\\u003ccorp\\u003e\",\n"
       "        \"IPAddress\": \"10.0.0.5 2001:db8::5\",\n"
       "        \"IPEnabled\": \"True\",\n"
       "        \"Index\": \"1\",\n"
       "        \"InterfaceIndex\": \"12\",\n"
       "        \"MACAddress\": \"00:50:56:AA:BB:01\",\n"
       "        \"Name\": \"LAN \\u0026 WAN\"\n"
       "    }\n]\n",
       routes("10.0.0.5 2001:db8::5")},
      {kTools[1],
       "[\n    {\n"
       "        \"DNSDomain\": \"\",\n"
       "        \"IPAddress\": \"{\\\"10.0.0.5\\\",\\\"2001:db8::5\\\"}\",\n"
       "        \"IPEnabled\": \"TRUE\",\n"
       "        \"Index\": \"1\",\n"
       "        \"InterfaceIndex\": \"12\",\n"
       "        \"MACAddress\": \"00:50:56:AA:BB:01\",\n"
       "        \"Name\": \"LAN \\u0026 WAN\"\n"
       "    }\n]\n",
       routes("{\\\"10.0.0.5\\\",\\\"2001:db8::5\\\"}")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool.bin);
    testutil::TempDir bin, files;
    // Both tools get all three scripts, and netsh answers for both. reg and route are absent,
    // which the dumps must not need.
    for (auto [name, text] : {std::pair{"netsh", kNetshScript}, {"powershell", kPowerShellScript}, {"wmic", kWmicScript}}) {
      std::string p = bin.Write(name, text);
      ASSERT_EQ(chmod(p.c_str(), 0755), 0);
    }
    auto r = testutil::Run({c.tool.bin, "-dump", files.path() + "/nics.json", "-dumpStaticIpv6",
                            files.path() + "/v6.json", "-dumpRoutes", files.path() + "/routes.json"},
                           {{"PATH", bin.path()}});
    // ASSERT ends the case here, so it does not go on to read dump files that a failed run may not
    // have written.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(files.Read("nics.json"), c.nics);
    EXPECT_EQ(files.Read("v6.json"), v6);
    EXPECT_EQ(files.Read("routes.json"), c.routes);
  }
}

TEST(TidewireCli, OptionParser) {
  for (const auto& t : kTools) {
    SCOPED_TRACE(t.bin);
    // "many" is not a number. Parsing fails with status 2 and a message naming the option.
    auto r = RunTool(t, {"-maxRetriesToFetchEnabledNics", "many"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("-maxRetriesToFetchEnabledNics"), std::string::npos) << r.err;
    r = RunTool(t, {"-nosuchoption"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("flag provided but not defined: -nosuchoption"), std::string::npos) << r.err;
    // The logger's options live on the same set.
    r = RunTool(t, {"-log_dir", "/nonexistent", "-v=2", "--stderrthreshold=WARNING", "-alsologtostderr"});
    EXPECT_EQ(r.status, 0) << r.err;
    // "-vmodule a" has no "=level" part. It is rejected with the same status 2 as other bad option
    // values.
    r = RunTool(t, {"-vmodule", "a"});
    EXPECT_EQ(r.status, 2);
    // Parsing stops at the first argument that is no option.
    r = RunTool(t, {"positional", "-nosuchoption"});
    EXPECT_EQ(r.status, 0) << r.err;
    // -h exits 0 and writes usage to stderr, listing the tool's options and the logger's.
    r = RunTool(t, {"-h"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("-delayToFetchEnabledNicsPerRetryInSec"), std::string::npos);
    EXPECT_NE(r.err.find("-log_backtrace_at"), std::string::npos);
  }
  // Only wmi-tidewire's help is checked for the -version option's description.
  auto r = RunTool(kTools[1], {"-h"});
  EXPECT_NE(r.err.find("Provide the current version of this wmi-tidewire app."), std::string::npos);
}

}  // namespace
