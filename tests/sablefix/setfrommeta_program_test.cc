// Runs the real sablefix binary for set-from-meta: the ifcfg rewrite without
// the network-manager tool, ifcfg files and keyfiles through a fake tool,
// and every failure status these paths reach.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testutil/run.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testutil::RunResult;
using testutil::TempDir;
using Env = std::map<std::string, std::string>;
using Argv = std::vector<std::string>;

// Set-from-meta accepts keyfiles only under this directory and ends with status 50 otherwise. The
// keyfile fixture below bind-mounts a directory of its own over it in a private mount namespace.
const std::string kKeyfileDir = "/etc/NetworkManager/system-connections";
// The usage text names the binary exactly as it appears in argv, so this expects SABLEFIX_BIN,
// which every run here passes first. OtherTypesAreNoMetaType checks that stderr starts with it.
const std::string kUsageStart = std::string("Usage of ") + SABLEFIX_BIN + ":\n";

// ---- Prep-config documents

std::string IpJson(const std::string& src, const std::string& dst, int prefix, const std::string& gw = "",
                   const std::string& dns = "") {
  std::string j = R"({"SourceIpAddress": ")" + src + R"(", "TargetIpAddress": ")" + dst +
                  R"(", "PrefixLength": )" + std::to_string(prefix);
  // An empty gateway or DNS list leaves its key out entirely instead of writing "". The level-5
  // echo therefore shows these fields blank, and the DNS reset logs "<nil>".
  if (!gw.empty()) j += R"(, "Gateway": ")" + gw + "\"";
  if (!dns.empty()) j += R"(, "DnsIps": ")" + dns + "\"";
  return j + "}";
}

// Every NIC gets NetworkName "lan". The `i ? ", " : ""` puts a separator before every element
// except the first. An empty ips vector gives "IpsInfo": [], which the "matched NIC without IP
// entries" case needs.
std::string NicJson(const std::string& mac, const std::vector<std::string>& ips) {
  std::string j = R"({"Mac": ")" + mac + R"(", "NetworkName": "lan", "IpsInfo": [)";
  for (size_t i = 0; i < ips.size(); ++i) j += (i ? ", " : "") + ips[i];
  return j + "]}";
}

// NIC texts are inserted as they are, so passing "null" yields a null array element, as the "null
// NIC" failure case needs. The document always carries ConfigMode "custom", version "1" and a
// trailing newline.
std::string Prep(const std::vector<std::string>& nics) {
  std::string j = R"({"customized_nics_info": {"MetaInfo": {"ConfigMode": "custom"}, "NicsInfo": [)";
  for (size_t i = 0; i < nics.size(); ++i) j += (i ? ", " : "") + nics[i];
  return j + R"(]}, "version": "1"})" + "\n";
}

// Equals HWADDR in kStaticIfcfg. UsualPrep writes the same MAC with dashes, so a match does not
// depend on the separator style.
const std::string kMac = "52:54:00:12:34:56";

// The usual NIC: 10.0.0.5 becomes 192.168.1.10/24; a decoy NIC with
// another MAC comes first.
std::string UsualPrep() {
  return Prep({NicJson("52:54:00:00:00:99", {IpJson("10.0.0.5", "172.16.0.9", 16, "172.16.0.1", "9.9.9.9")}),
               NicJson("52-54-00-12-34-56", {IpJson("10.0.0.5", "192.168.1.10", 24, "192.168.1.1", "8.8.8.8,8.8.4.4")})});
}

// Holds a comment line, a quoted value, a single-quoted value with "$", and an unquoted "$"
// reference. Tool runs and failures must leave these bytes exactly as they are. The rewrite must
// sort the keys, drop the comment and keep the value texts.
const std::string kStaticIfcfg =
    "# eth0, written by the installer\n"
    "DEVICE=eth0\n"
    "NAME=\"System eth0\"\n"
    "HWADDR=52:54:00:12:34:56\n"
    "BOOTPROTO=static\n"
    "ONBOOT=yes\n"
    "IPADDR0=10.0.0.5\n"
    "PREFIX0=24\n"
    "DESCRIPTION='uplink $PORT'\n"
    "ETHTOOL_OPTS=\"-K $DEVICE tso off\"\n"
    "MTU=$MTU_JUMBO\n";

// ---- Running the program

// A directory holding `which` alone: the tool lookup runs, and finds no
// network-manager tool even where the machine has one.
class NoToolPath {
 public:
  // PATH lookups then run `which` and find no nmcli. That is why the fallback log shows "Got
  // error:[exit status 1]" even on a machine that has the real tool installed.
  NoToolPath() { fs::create_symlink("/usr/bin/which", dir_.path() + "/which"); }
  // Used as the whole PATH value in NoTool().
  const std::string& path() const { return dir_.path(); }

 private:
  TempDir dir_;
};

// Parses calls.log, which the fake tool writes in FAKE_NMCLI_DIR: one line per invocation,
// arguments separated by tabs. For example, "conn\tmod\teth0" becomes {"conn", "mod", "eth0"}, and
// an empty line becomes {""}.
std::vector<Argv> ReadCalls(const std::string& stateDir) {
  std::vector<Argv> calls;
  std::istringstream in(testutil::ReadFile(stateDir + "/calls.log"));
  for (std::string line; std::getline(in, line);) {
    Argv args;
    size_t start = 0;
    // Each tab ends one argument, and start moves just past it. The text after the last tab is the
    // final argument, which is why it is pushed after the loop. A trailing tab therefore yields an
    // empty last argument.
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
      args.push_back(line.substr(start, tab - start));
    args.push_back(line.substr(start));
    calls.push_back(args);
  }
  return calls;
}

// Sorted because directory iteration order is unspecified. Comparing two listings shows that a run
// created no stray files (temporaries, backups) and removed none.
std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir)) names.push_back(e.path().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Gives each test fresh directories: dir_ for input files, state_ as the fake tool's
// FAKE_NMCLI_DIR where calls.log accumulates, and a which-only PATH. calls.log grows across runs
// inside one test, so tests remove it between cases.
class SetFromMeta : public ::testing::Test {
 protected:
  // With the fake tool first on PATH.
  Env WithTool(Env extra = {}) const {
    // Overrides any PATH in extra, so callers use extra only for further variables such as
    // FAKE_NMCLI_VERSION. Only the fake tool's directory is put ahead of the system paths.
    extra["PATH"] = std::string(FAKE_NMCLI_DIR_PATH) + ":/usr/bin:/bin";
    extra["FAKE_NMCLI_DIR"] = state_.path();
    return extra;
  }
  // FAKE_NMCLI_DIR stays set, so if the fake tool were reached anyway its call would show up in
  // Calls().
  Env NoTool() const { return {{"PATH", noTool_.path()}, {"FAKE_NMCLI_DIR", state_.path()}}; }

  // args is taken by value, so prepending the binary leaves the caller's vector untouched. cwd is
  // passed on to testutil::Run, and UnreachableAliasFilesEndWith37 uses it to run with a relative
  // -in path.
  RunResult Run(Argv args, const Env& env, const std::string& cwd = "") const {
    args.insert(args.begin(), SABLEFIX_BIN);
    return testutil::Run(args, env, cwd);
  }
  // Reflects every run of this test since the last removal of calls.log, not only the latest run.
  std::vector<Argv> Calls() const { return ReadCalls(state_.path()); }

  // Holds input ifcfg files and prep.json. Tests that need a clean directory per case make their
  // own TempDir instead.
  TempDir dir_;
  // Shared by every WithTool run in one test. ToolFailuresEndWithTheirOwnStatus runs in parallel
  // and so uses separate state directories.
  TempDir state_;
  NoToolPath noTool_;
};

// ---- ifcfg rewrite without the tool

TEST_F(SetFromMeta, IfcfgWithoutToolIsRewrittenToGoldenBytes) {
  // No -out is given, so the file is rewritten in place.
  std::string file = dir_.Write("ifcfg-eth0", kStaticIfcfg);
  // A restrictive mode that the rewrite must keep; it is checked after the run.
  chmod(file.c_str(), 0600);
  std::string prep = dir_.Write("prep.json", UsualPrep());
  // A variable of that name in the environment must not leak into the file.
  Env env = NoTool();
  // The file holds MTU=$MTU_JUMBO. If the rewrite expanded shell variables, it would write 9000
  // here instead of the literal text.
  env["MTU_JUMBO"] = "9000";
  auto r = Run({"-type", "lnf_ifcfg", "-in", file, "-setFromMeta", prep}, env);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "Writing updated config to file: " + file + "\n");
  EXPECT_EQ(r.err, "");
  // Sorted capital keys; the keys not set keep their value text as it was,
  // so a shell reads them as before; "$" neither expanded nor dropped.
  EXPECT_EQ(testutil::ReadFile(file),
            "BOOTPROTO=none\n"
            "DESCRIPTION='uplink $PORT'\n"
            "DEVICE=eth0\n"
            "DNS1=8.8.8.8\n"
            "DNS2=8.8.4.4\n"
            "ETHTOOL_OPTS=\"-K $DEVICE tso off\"\n"
            "GATEWAY=192.168.1.1\n"
            "HWADDR=52:54:00:12:34:56\n"
            "IPADDR0=192.168.1.10\n"
            "MTU=$MTU_JUMBO\n"
            "NAME=\"System eth0\"\n"
            "ONBOOT=yes\n"
            "PEERDNS=no\n"
            "PREFIX0=24\n");
  // The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
  // bits, so a regular file left at 0600 compares equal.
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // NoTool keeps nmcli off PATH, so the fake tool never ran and logged nothing.
  EXPECT_THAT(Calls(), IsEmpty());

  // The rewritten file reads back with the values as written.
  for (auto [key, value] : std::vector<std::pair<std::string, std::string>>{
           {"DESCRIPTION", "uplink $PORT"}, {"ETHTOOL_OPTS", "-K $DEVICE tso off"}, {"NAME", "System eth0"}}) {
    // -rawout prints the value without its shell quoting. The file keeps NAME="System eth0", yet
    // the read gives System eth0, and "$" stays literal.
    auto get = Run({"-type", "lnf_ifcfg", "-in", file, "-get", key, "-rawout"}, env);
    EXPECT_EQ(get.out, value + "\n") << key;
  }
}

TEST_F(SetFromMeta, ConsoleLinesOfAFallbackRunAtLevelTwo) {
  std::string file = dir_.Write("ifcfg-eth0", kStaticIfcfg);
  std::string prep = dir_.Write("prep.json", UsualPrep());
  std::string out = dir_.path() + "/ifcfg-eth0.new";
  // Level 2 prints each step with a "2> " prefix. The log shows the search for further IPADDR keys
  // ending at index 2 with a gap of 2, because the file holds only IPADDR0.
  auto r = Run({"-debug", "2", "-type", "lnf_ifcfg", "-in", file, "-out", out, "-setFromMeta", prep, "OS_ID=rhel",
                "caf\xc3\xa9"},
               NoTool());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "2> Performing setFromMeta operation\n"
            "2> Reading LNF:[" + file + "], with content from meta:[" + prep +
                "] and args[[\"OS_ID=rhel\" \"caf\\u00e9\"]], and setting to LNF:[" + out + "]\n"
            "2> Found NicInfo:[true]\n"
            "2> nmcli cmd unavailble. Got error:[exit status 1]\n"
            "2> Replacing LNF-IP:[10.0.0.5] at index:[0]\n"
            "2> No more LNF-IP after index:[2] and missingIndexgap:[2], exiting the IP matching in the LNF.\n"
            "2> Resetting BOOTPROTO:[static]to[none]\n"
            "2> Completed setting nic info from meta to LNF ifcfg\n"
            "Writing updated config to file: " + out + "\n");
  // The input stays unchanged because the output went to the .new path.
  EXPECT_EQ(testutil::ReadFile(file), kStaticIfcfg);
}

// At level 5 the prep document is echoed with its keys sorted and two-space indentation. The
// chosen NIC is then printed with the program's own field names, such as DNSIps and
// SourceIPAddress.
TEST_F(SetFromMeta, LevelFiveEchoesThePrepConfigAndTheChosenNic) {
  std::string file = dir_.Write("ifcfg-eth0", kStaticIfcfg);
  std::string prep = dir_.Write("prep.json", Prep({NicJson(kMac, {IpJson("10.0.0.5", "192.168.1.10", 24)})}));
  auto r = Run({"-debug", "5", "-type", "lnf_ifcfg", "-in", file, "-setFromMeta", prep}, NoTool());
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.out, HasSubstr("5> OS_ID:[]\n"
                               "5> Content of meta file:[" + prep + "] ----v\n"
                               "5> {\n"
                               "  \"customized_nics_info\": {\n"
                               "    \"MetaInfo\": {\n"
                               "      \"ConfigMode\": \"custom\"\n"
                               "    },\n"
                               "    \"NicsInfo\": [\n"
                               "      {\n"
                               "        \"IpsInfo\": [\n"
                               "          {\n"
                               "            \"PrefixLength\": 24,\n"
                               "            \"SourceIpAddress\": \"10.0.0.5\",\n"
                               "            \"TargetIpAddress\": \"192.168.1.10\"\n"
                               "          }\n"
                               "        ],\n"
                               "        \"Mac\": \"52:54:00:12:34:56\",\n"
                               "        \"NetworkName\": \"lan\"\n"
                               "      }\n"
                               "    ]\n"
                               "  },\n"
                               "  \"version\": \"1\"\n"
                               "}\n"
                               "5> Content of meta file ----^\n"
                               "2> Found NicInfo:[true]\n"
                               "5> nic_info:[{IpsInfo:[{DNSIps: Gateway: PrefixLength:24 SourceIPAddress:10.0.0.5 "
                               "TargetIPAddress:192.168.1.10}] Mac:52:54:00:12:34:56 NetworkName:lan}]\n"));
  // The prep document has no DnsIps, so DNS1, which is absent from the file, is reset from <nil>
  // to empty.
  EXPECT_THAT(r.out, HasSubstr("5> Resetting DNS1:[<nil>]to[]\n"));
}

// BOOTPROTO=dhcp with no IPADDR keys means no source has to be found, and every meta address is
// added. The first becomes unindexed IPADDR/PREFIX and the second IPADDR0/PREFIX0. The expected
// text pins GATEWAY and DNS1 as empty and DNS2 as 8.8.8.8.
TEST_F(SetFromMeta, DhcpIfcfgWithoutToolGetsEveryAddressAdded) {
  std::string file = dir_.Write("ifcfg-eth0", "DEVICE=eth0\nBOOTPROTO=dhcp\nHWADDR=52:54:00:12:34:56\n");
  std::string prep = dir_.Write(
      "prep.json", Prep({NicJson(kMac, {IpJson("10.0.0.5", "192.168.1.10", 24, "", ""),
                                        IpJson("10.0.0.6", "192.168.1.11", 25, "192.168.1.1", "8.8.8.8")})}));
  auto r = Run({"-type", "lnf_ifcfg", "-in", file, "-setFromMeta", prep}, NoTool());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(testutil::ReadFile(file),
            "BOOTPROTO=none\nDEVICE=eth0\nDNS1=\nDNS2=8.8.8.8\nGATEWAY=\nHWADDR=52:54:00:12:34:56\n"
            "IPADDR=192.168.1.10\nIPADDR0=192.168.1.11\nPEERDNS=no\nPREFIX=24\nPREFIX0=25\n");
}

TEST_F(SetFromMeta, EmptyDnsItemsAreAppliedAsGiven) {
  struct Case {
    std::string dns;
    std::string dnsKeys;  // what the rewrite writes
  } cases[] = {
      {"8.8.8.8,,8.8.4.4", "DNS1=8.8.8.8\nDNS2=\nDNS3=8.8.4.4\n"},
      {"8.8.8.8,", "DNS1=8.8.8.8\nDNS2=\n"},
      {",8.8.4.4", "DNS1=\nDNS2=8.8.4.4\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dns);
    std::string prep =
        dir_.Write("prep.json", Prep({NicJson(kMac, {IpJson("10.0.0.5", "192.168.1.10", 24, "192.168.1.1", c.dns)})}));
    // Rewritten in every iteration because the previous run changed the file.
    std::string file = dir_.Write("ifcfg-eth0", "HWADDR=52:54:00:12:34:56\nBOOTPROTO=static\nIPADDR0=10.0.0.5\n");
    auto r = Run({"-type", "lnf_ifcfg", "-in", file, "-setFromMeta", prep}, NoTool());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(testutil::ReadFile(file), "BOOTPROTO=none\n" + c.dnsKeys +
                                            "GATEWAY=192.168.1.1\nHWADDR=52:54:00:12:34:56\nIPADDR0=192.168.1.10\n"
                                            "PEERDNS=no\nPREFIX0=24\n");

    file = dir_.Write("ifcfg-eth0", kStaticIfcfg);
    // Otherwise the earlier iterations' calls would push the count past 7.
    fs::remove(state_.path() + "/calls.log");
    r = Run({"-type", "lnf_ifcfg", "-in", file, "-setFromMeta", prep}, WithTool());
    EXPECT_EQ(r.status, 0) << r.out;
    const std::vector<Argv> calls = Calls();
    // ASSERT, so that calls[4] is only read when it exists. The order is the RUNNING probe,
    // --version, addresses, gateway, then dns at index 4.
    ASSERT_EQ(calls.size(), 7u);
    EXPECT_EQ(calls[4], (Argv{"conn", "mod", "eth0", "ipv4.dns", c.dns}));
  }
}

// Without the tool, alias (":1") and VLAN-style (".100") names are rewritten like a plain file.
// The unindexed IPADDR is replaced in place and stays unindexed.
TEST_F(SetFromMeta, AliasAndDottedIfcfgFilesWithoutToolAreRewrittenAsDotenv) {
  for (const std::string name : {"ifcfg-eth0:1", "ifcfg-eth0.100"}) {
    std::string file = dir_.Write(name, "DEVICE=eth0\nHWADDR=52:54:00:12:34:56\nBOOTPROTO=none\nIPADDR=10.0.0.5\n");
    std::string prep = dir_.Write("prep.json", UsualPrep());
    auto r = Run({"-type", "lnf_ifcfg", "-in", file, "-setFromMeta", prep}, NoTool());
    EXPECT_EQ(r.status, 0) << name << ": " << r.out;
    EXPECT_EQ(testutil::ReadFile(file),
              "BOOTPROTO=none\nDEVICE=eth0\nDNS1=8.8.8.8\nDNS2=8.8.4.4\nGATEWAY=192.168.1.1\n"
              "HWADDR=52:54:00:12:34:56\nIPADDR=192.168.1.10\nPEERDNS=no\nPREFIX=24\n")
        << name;
  }
}

// ---- ifcfg through the tool

TEST_F(SetFromMeta, IfcfgThroughToolRunsTheFiveChangesInOrder) {
  // The second source address stands only in the alias file.
  std::string file = dir_.Write("ifcfg-eth0", kStaticIfcfg);
  dir_.Write("ifcfg-eth0:1", "DEVICE=eth0:1\nIPADDR=10.0.0.6\n");
  std::string prep = dir_.Write(
      "prep.json", Prep({NicJson(kMac, {IpJson("10.0.0.5", "192.168.1.10", 24, "", "8.8.8.8,8.8.4.4"),
                                        IpJson("10.0.0.6", "192.168.1.11", 24, "192.168.1.1", "")})}));
  // For each reported tool version, the exact call sequence expected. ipv4.dns gets the entries'
  // DnsIps strings joined by commas, so the empty second one leaves a trailing comma.
  struct Case {
    std::string version;
    std::vector<Argv> calls;
  } cases[] = {
      {"1.42.4",
       {{"-t", "-f", "RUNNING", "general"},
        {"--version"},
        {"conn", "mod", "eth0", "ipv4.addresses", "192.168.1.10/24,192.168.1.11/24"},
        {"conn", "mod", "eth0", "ipv4.gateway", "192.168.1.1"},
        {"conn", "mod", "eth0", "ipv4.dns", "8.8.8.8,8.8.4.4,"},
        {"conn", "mod", "eth0", "ipv4.ignore-auto-dns", "true"},
        {"conn", "mod", "eth0", "ipv4.method", "manual"}}},
      // The old tool takes the gateway inside the first address entry.
      {"0.9.9.0",
       {{"-t", "-f", "RUNNING", "general"},
        {"--version"},
        {"conn", "mod", "eth0", "ipv4.addresses", "192.168.1.10/24 192.168.1.1,192.168.1.11/24"},
        {"conn", "mod", "eth0", "ipv4.dns", "8.8.8.8,8.8.4.4,"},
        {"conn", "mod", "eth0", "ipv4.ignore-auto-dns", "true"},
        {"conn", "mod", "eth0", "ipv4.method", "manual"}}},
  };
  // The old version makes no ipv4.gateway call. The gateway, taken from the second entry, follows
  // the first address after a space.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    fs::remove(state_.path() + "/calls.log");
    // FAKE_NMCLI_VERSION sets what the fake tool answers to --version.
    auto r = Run({"-type", "lnf_ifcfg", "-in", file, "-setFromMeta", prep}, WithTool({{"FAKE_NMCLI_VERSION", c.version}}));
    EXPECT_EQ(r.status, 0) << r.out;
    // A successful tool run prints nothing at the default level, unlike the rewrite path's
    // "Writing updated config" line.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Calls(), c.calls);
    // The tool path changes the connection only through nmcli and never writes the ifcfg file.
    EXPECT_EQ(testutil::ReadFile(file), kStaticIfcfg);
  }
}

TEST_F(SetFromMeta, ConsoleLinesOfAToolRunAtLevelTwo) {
  std::string file = dir_.Write("ifcfg-eth0", kStaticIfcfg);
  std::string alias = dir_.Write("ifcfg-eth0:1", "DEVICE=eth0:1\nIPADDR=10.0.0.6\n");
  std::string prep = dir_.Write(
      "prep.json", Prep({NicJson(kMac, {IpJson("10.0.0.5", "192.168.1.10", 24, "192.168.1.1", "8.8.8.8"),
                                        IpJson("10.0.0.6", "192.168.1.11", 24)})}));
  auto r = Run({"-debug", "2", "-type", "lnf_ifcfg", "-in", file, "-setFromMeta", prep}, WithTool());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "2> Performing setFromMeta operation\n"
            "2> Reading LNF:[" + file + "], with content from meta:[" + prep + "] and args[[]], and setting to LNF:[" +
                file + "]\n"
            "2> Found NicInfo:[true]\n"
            "2> Reading config files:[[" + file + " " + alias + "]].\n"
            "2> Setting custom IP using nmcli\n"
            "2> Executing - nmcli [conn mod eth0 ipv4.addresses 192.168.1.10/24,192.168.1.11/24]\n"
            "2> Executing - nmcli [conn mod eth0 ipv4.gateway 192.168.1.1]\n"
            "2> Executing - nmcli [conn mod eth0 ipv4.dns 8.8.8.8,]\n"
            "2> Executing - nmcli [conn mod eth0 ipv4.ignore-auto-dns true]\n"
            "2> Executing - nmcli [conn mod eth0 ipv4.method manual]\n"
            "2> Completed setting nic info from meta to LNF conf file\n");
  EXPECT_EQ(testutil::ReadFile(file), kStaticIfcfg);
}

TEST_F(SetFromMeta, AddressCheckIsOnTextAndSkippedForDhcp) {
  const std::string prep = Prep({NicJson(kMac, {IpJson("10.0.0.1", "192.168.1.10", 24, "192.168.1.1", "8.8.8.8")})});
  struct Case {
    std::string name;
    std::string file;
    int status;
  } cases[] = {
      {"source inside a longer address", "HWADDR=52:54:00:12:34:56\nBOOTPROTO=none\nIPADDR=10.0.0.12\n", 0},
      {"dhcp without the source", "HWADDR=52:54:00:12:34:56\nBOOTPROTO=dhcp\n", 0},
      {"DHCP in capitals", "HWADDR=52:54:00:12:34:56\nBOOTPROTO=DHCP\n", 0},
      {"static without the source", "HWADDR=52:54:00:12:34:56\nBOOTPROTO=static\nIPADDR=10.0.0.2\n", 36},
      {"no boot protocol, without the source", "HWADDR=52:54:00:12:34:56\nIPADDR=10.0.0.2\n", 36},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh directory per case, so one case's ifcfg file cannot be read as a sibling in the
    // next.
    TempDir dir;
    std::string file = dir.Write("ifcfg-eth0", c.file);
    std::string prepFile = dir.Write("prep.json", prep);
    fs::remove(state_.path() + "/calls.log");
    auto r = Run({"-type", "lnf_ifcfg", "-in", file, "-setFromMeta", prepFile}, WithTool());
    EXPECT_EQ(r.status, c.status) << r.out;
    // 0 on failure means the check runs before even the RUNNING probe. On success the full
    // sequence of 7 calls runs.
    EXPECT_EQ(Calls().size(), c.status == 0 ? 7u : 0u);
    EXPECT_EQ(testutil::ReadFile(file), c.file);
  }
}

// Only the file name decides whether a file is an alias, so ifcfg-eth0:1 is skipped here. The
// later ifcfg-eth0 in the same "net:old" directory is still processed.
TEST_F(SetFromMeta, AliasIfcfgWithToolIsLeftAlone) {
  // A ":" in a directory name makes no alias file.
  std::string file = dir_.Write("net:old/ifcfg-eth0:1", "DEVICE=eth0:1\nHWADDR=52:54:00:12:34:56\nIPADDR=10.0.0.5\n");
  std::string prep = dir_.Write("prep.json", UsualPrep());
  auto r = Run({"-debug", "2", "-type", "lnf_ifcfg", "-in", file, "-setFromMeta", prep}, WithTool());
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.out, HasSubstr("2> Exiting without processing the alias interface file:[" + file + "]\n"));
  EXPECT_THAT(Calls(), IsEmpty());
  EXPECT_EQ(testutil::ReadFile(file), "DEVICE=eth0:1\nHWADDR=52:54:00:12:34:56\nIPADDR=10.0.0.5\n");

  // A plain file in that same colon-named directory.
  std::string plain = dir_.Write("net:old/ifcfg-eth0", kStaticIfcfg);
  r = Run({"-type", "lnf_ifcfg", "-in", plain, "-setFromMeta", prep}, WithTool());
  EXPECT_EQ(r.status, 0) << r.out;
  // The skipped run logged no calls, so all 7 come from this run.
  EXPECT_EQ(Calls().size(), 7u);
}

TEST_F(SetFromMeta, PatternCharactersInTheFileNameFindOnlyItsOwnFiles) {
  // Unescaped, "ifcfg-e[t]h0*" would match ifcfg-eth0 and find 10.0.0.5 there.
  std::string file = dir_.Write("ifcfg-e[t]h0", "HWADDR=52:54:00:12:34:56\nBOOTPROTO=none\nIPADDR=10.0.0.4\n");
  // Holds the meta source that the bracket-named file lacks.
  dir_.Write("ifcfg-eth0", "IPADDR=10.0.0.5\n");
  std::string prep = dir_.Write("prep.json", UsualPrep());
  auto r = Run({"-type", "lnf_ifcfg", "-in", file, "-setFromMeta", prep}, WithTool());
  EXPECT_EQ(r.status, 36);
  EXPECT_EQ(r.out, "Could not find a matching IP address(10.0.0.5) from the meta in the config file:[" + file + "]\n");
  EXPECT_THAT(Calls(), IsEmpty());
}

// ---- Failures: status, message, nothing changed

struct FailureCase {
  // Shown by SCOPED_TRACE.
  std::string name;
  std::string file;     // the ifcfg file's content, written as ifcfg-eth0
  std::string prep;     // the prep-config's content
  Argv extra;           // more arguments
  // Chooses between WithTool and NoTool. Cases with the tool show that the check fails before any
  // nmcli call, probe included.
  bool withTool;
  int status;
  // FILE and PREP are replaced by the real paths through Fill before comparing.
  std::string out;      // with FILE and PREP for the paths
};

// Replaces every occurrence of each key, FILE first, then PREP. For example, "...file:[FILE]\n"
// gets the ifcfg path put in place of FILE.
std::string Fill(std::string text, const std::string& file, const std::string& prep) {
  for (auto [key, value] : {std::pair<std::string, std::string>{"FILE", file}, {"PREP", prep}}) {
    for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
  }
  return text;
}

TEST_F(SetFromMeta, FailuresEndWithTheirStatusAndChangeNothing) {
  // A valid matching NIC placed after a broken one. The rejection shows that every NIC is checked,
  // not only the one matched by MAC.
  const std::string good = NicJson(kMac, {IpJson("10.0.0.5", "192.168.1.10", 24, "192.168.1.1", "8.8.8.8")});
  // The shared start of every schema and value complaint. The part after it names the JSON path,
  // for example NicsInfo.0.IpsInfo.1.
  const std::string improper = "Improper content in the prep conf file:[PREP]: ";
  // Statuses as these cases pin them: 30 for get or set together with setFromMeta, 31 for a bad
  // MAC or bad prep content, 32 for no NIC with the file's MAC, 33 for a bad OS_ID argument, 36
  // for addresses that do not match. The prefix limit follows the target's family: 0-32 for IPv4
  // targets, 0-128 for IPv6 targets. The last DNS case shows that an empty item does not stop
  // checking of the items after it.
  const FailureCase cases[] = {
      {"get with setFromMeta", kStaticIfcfg, UsualPrep(), {"-get", "IPADDR0"}, false, 30,
       "For type=lnf_ifcfg, get/set operations along with setMetaFrom is not supported.\n"},
      {"set and version with setFromMeta", kStaticIfcfg, UsualPrep(), {"-set", "x", "-value", "1", "-version"}, false,
       30, "For type=lnf_ifcfg, get/set operations along with setMetaFrom is not supported.\n"},
      {"file without HWADDR", "BOOTPROTO=none\nIPADDR=10.0.0.5\n", UsualPrep(), {}, false, 31,
       "Invalid MAC address found in the network file:[FILE]\n"},
      {"meta MAC before the match", kStaticIfcfg, Prep({NicJson("52:54:00:12:34", {}), good}), {}, false, 31,
       "Invalid MAC address: [52:54:00:12:34] found in the meta file:[PREP]. Got error:[address 52:54:00:12:34: "
       "invalid MAC address]\n"},
      {"null document", kStaticIfcfg, "null", {}, true, 31, improper + "customized_nics_info is missing\n"},
      {"no section", kStaticIfcfg, "{\"version\": \"1\"}", {}, true, 31,
       improper + "customized_nics_info is missing\n"},
      {"null NIC", kStaticIfcfg, Prep({"null", good}), {}, true, 31, improper + "NicsInfo.0 is null\n"},
      {"NIC without Mac", kStaticIfcfg, Prep({R"({"IpsInfo": []})", good}), {}, true, 31,
       improper + "NicsInfo.0.Mac is missing\n"},
      {"matched NIC without IP entries", kStaticIfcfg, Prep({NicJson(kMac, {})}), {}, true, 31,
       improper + "NicsInfo.0.IpsInfo has no entries\n"},
      {"null IP entry", kStaticIfcfg, Prep({NicJson(kMac, {IpJson("10.0.0.5", "192.168.1.10", 24), "null"})}), {},
       true, 31, improper + "NicsInfo.0.IpsInfo.1 is null\n"},
      {"missing prefix", kStaticIfcfg,
       Prep({NicJson(kMac, {R"({"SourceIpAddress": "10.0.0.5", "TargetIpAddress": "192.168.1.10"})"})}), {}, false,
       31, improper + "NicsInfo.0.IpsInfo.0.PrefixLength is missing\n"},
      {"missing source", kStaticIfcfg,
       Prep({NicJson(kMac, {R"({"TargetIpAddress": "192.168.1.10", "PrefixLength": 24})"})}), {}, true, 31,
       improper + "NicsInfo.0.IpsInfo.0.SourceIpAddress is missing\n"},
      {"target is a command", kStaticIfcfg,
       Prep({NicJson(kMac, {IpJson("10.0.0.5", "192.168.1.10\\nONBOOT=no", 24)})}), {}, false, 31,
       improper + "NicsInfo.0.IpsInfo.0.TargetIpAddress:[192.168.1.10\\nONBOOT=no] is not an IP address\n"},
      {"target with a NUL", kStaticIfcfg,
       Prep({NicJson(kMac, {IpJson("10.0.0.5", "192.168.1.10\\u0000\\nONBOOT=no\\n", 24)})}), {}, false, 31,
       improper + "NicsInfo.0.IpsInfo.0.TargetIpAddress:[192.168.1.10\\x00\\nONBOOT=no\\n] is not an IP address\n"},
      {"target with a NUL through the tool", kStaticIfcfg,
       Prep({NicJson(kMac, {IpJson("10.0.0.5", "192.168.1.10\\u0000", 24)})}), {}, true, 31,
       improper + "NicsInfo.0.IpsInfo.0.TargetIpAddress:[192.168.1.10\\x00] is not an IP address\n"},
      {"gateway with a tab", kStaticIfcfg,
       Prep({NicJson(kMac, {IpJson("10.0.0.5", "192.168.1.10", 24, "192.168.1.1\\t")})}), {}, false, 31,
       improper + "NicsInfo.0.IpsInfo.0.Gateway:[192.168.1.1\\t] is not an IP address\n"},
      {"source with a line break", kStaticIfcfg,
       Prep({NicJson(kMac, {IpJson("10.0.0.5\\nX=1", "192.168.1.10", 24)})}), {}, false, 31,
       improper + "NicsInfo.0.IpsInfo.0.SourceIpAddress:[10.0.0.5\\nX=1] is not an IP address\n"},
      {"negative prefix", kStaticIfcfg, Prep({NicJson(kMac, {IpJson("10.0.0.5", "192.168.1.10", -1)})}), {},
       false, 31, improper + "NicsInfo.0.IpsInfo.0.PrefixLength:[-1] is not within 0-32\n"},
      {"prefix past 32", kStaticIfcfg, Prep({NicJson(kMac, {IpJson("10.0.0.5", "192.168.1.10", 999)})}), {},
       true, 31, improper + "NicsInfo.0.IpsInfo.0.PrefixLength:[999] is not within 0-32\n"},
      {"IPv6 prefix past 128", kStaticIfcfg, Prep({NicJson(kMac, {IpJson("10.0.0.5", "fd00::5", 129)})}), {},
       false, 31, improper + "NicsInfo.0.IpsInfo.0.PrefixLength:[129] is not within 0-128\n"},
      {"gateway is a command", kStaticIfcfg,
       Prep({NicJson(kMac, {IpJson("10.0.0.5", "192.168.1.10", 24, "$(reboot)")})}), {}, true, 31,
       improper + "NicsInfo.0.IpsInfo.0.Gateway:[$(reboot)] is not an IP address\n"},
      {"DNS part is no address", kStaticIfcfg,
       Prep({NicJson(kMac, {IpJson("10.0.0.5", "192.168.1.10", 24, "", "8.8.8.8,dns.example")})}), {}, false, 31,
       improper + "NicsInfo.0.IpsInfo.0.DnsIps:[dns.example] is not an IP address\n"},
      {"command after an empty DNS item", kStaticIfcfg,
       Prep({NicJson(kMac, {IpJson("10.0.0.5", "192.168.1.10", 24, "", "8.8.8.8,,$(reboot)")})}), {}, true, 31,
       improper + "NicsInfo.0.IpsInfo.0.DnsIps:[$(reboot)] is not an IP address\n"},
      {"no matching MAC", kStaticIfcfg, Prep({NicJson("52:54:00:00:00:01", {})}), {}, true, 32,
       "Could not find matching MAC address[52:54:00:12:34:56], avoiding any modification to 'FILE'\n"},
      {"OS_ID without value", kStaticIfcfg, UsualPrep(), {"OS_ID"}, false, 33,
       "Improper arguments given like [OS_ID]\n"},
      {"OS_ID with two =", kStaticIfcfg, UsualPrep(), {"OS_ID=a=b"}, false, 33,
       "Improper arguments given like [OS_ID=a=b]\n"},
      {"static address missing from meta", kStaticIfcfg + "IPADDR1=10.0.0.99\n", UsualPrep(), {}, false, 36,
       "Could not find a matching source IP address(10.0.0.99) in the meta file.\n"},
      {"dhcp address missing from meta", "HWADDR=52:54:00:12:34:56\nBOOTPROTO=dhcp\nIPADDR=10.0.0.99\n", UsualPrep(),
       {}, false, 36, "Could not find a matching source IP address(10.0.0.99) in the meta file.\n"},
      {"source missing from the files", kStaticIfcfg,
       Prep({NicJson(kMac, {IpJson("10.0.0.5", "192.168.1.10", 24), IpJson("10.0.0.7", "192.168.1.11", 24)})}), {},
       true, 36, "Could not find a matching IP address(10.0.0.7) from the meta in the config file:[FILE]\n"},
  };
  // Each case gets its own directory, so listings and files stay independent.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string file = dir.Write("ifcfg-eth0", c.file);
    std::string prep = dir.Write("prep.json", c.prep);
    // Taken after both input files are written, so the later listing must match exactly.
    auto before = Listing(dir.path());
    // A failure must make no call, so the log must stay absent or empty.
    fs::remove(state_.path() + "/calls.log");
    Argv args = {"-type", "lnf_ifcfg", "-in", file, "-setFromMeta", prep};
    // Extra arguments follow -setFromMeta, as the OS_ID cases need.
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    auto r = Run(args, c.withTool ? WithTool() : NoTool());
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, Fill(c.out, file, prep));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(testutil::ReadFile(file), c.file);
    // No temporary or partial file may be left behind.
    EXPECT_EQ(Listing(dir.path()), before);
    EXPECT_THAT(Calls(), IsEmpty());
  }
}

// Unreadable prep files end with 31. The message starts with a fixed prefix and embeds the
// reader's error text.
TEST_F(SetFromMeta, UnreadablePrepConfigEndsWith31AndLogsTheCause) {
  std::string file = dir_.Write("ifcfg-eth0", kStaticIfcfg);
  for (std::string content : {"", "{\"customized_nics_info\": "}) {
    std::string prep = dir_.Write("prep.json", content);
    auto r = Run({"-type", "lnf_ifcfg", "-in", file, "-setFromMeta", prep}, NoTool());
    EXPECT_EQ(r.status, 31);
    // rfind(s, 0) == 0 tests only whether the output starts with s.
    EXPECT_EQ(r.out.rfind("Could not properly read the prep conf file:[" + prep + "]. Got error:[", 0), 0u) << r.out;
    EXPECT_THAT(r.out, HasSubstr("Generating ZID's preparation config from given file failed. (error=0x602e)]\n"));
    // The reader also writes its own error record to stderr, so stderr is not empty here, unlike
    // the other failures.
    EXPECT_NE(r.err, "");  // the reader's own error record
    EXPECT_EQ(testutil::ReadFile(file), kStaticIfcfg);
  }
  // A nonexistent prep path also ends with 31.
  auto r = Run({"-type", "lnf_ifcfg", "-in", file, "-setFromMeta", dir_.path() + "/missing.json"}, NoTool());
  EXPECT_EQ(r.status, 31);
  // Neither a pipe without a writer nor an endless device is waited on or read.
  const std::string fifo = dir_.path() + "/prep.fifo";
  // Mode 0600, so the program could open it if it tried.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& prep : {fifo, std::string("/dev/zero")}) {
    r = Run({"-type", "lnf_ifcfg", "-in", file, "-setFromMeta", prep}, NoTool());
    EXPECT_EQ(r.status, 31) << prep;
    EXPECT_THAT(r.err, HasSubstr("read " + prep + ": not a regular file"));
    EXPECT_EQ(testutil::ReadFile(file), kStaticIfcfg);
  }
}

// Fills every IPADDR index from unindexed up to 254, then adds two meta entries that are not in
// the file and must be added at free indexes. The first takes 255; the second would need 256,
// which ends with 34 and leaves the file unwritten.
TEST_F(SetFromMeta, IndexPastTwoHundredFiftyFiveEndsWith34) {
  // Addresses at every index up to 254 leave room for one more at 255.
  std::string content = "HWADDR=52:54:00:12:34:56\nBOOTPROTO=static\n";
  std::vector<std::string> ips;
  // i = -1 gives the unindexed IPADDR, and i = 0 to 254 give IPADDR0 to IPADDR254: 256 keys in
  // all.
  for (int i = -1; i < 255; ++i) {
    std::string src = "10.0." + std::to_string((i + 1) / 256) + "." + std::to_string((i + 1) % 256);
    content += "IPADDR" + (i < 0 ? std::string() : std::to_string(i)) + "=" + src + "\n";
    // Target equals source, so these entries change nothing and only take up the indexes.
    ips.push_back(IpJson(src, src, 24));
  }
  ips.push_back(IpJson("10.1.0.1", "10.2.0.1", 24));
  ips.push_back(IpJson("10.1.0.2", "10.2.0.2", 24));
  std::string file = dir_.Write("ifcfg-eth0", content);
  std::string prep = dir_.Write("prep.json", Prep({NicJson(kMac, ips)}));
  auto r = Run({"-type", "lnf_ifcfg", "-in", file, "-setFromMeta", prep}, NoTool());
  EXPECT_EQ(r.status, 34);
  EXPECT_EQ(r.out, "Index:[256] is more than the allowed\n");
  EXPECT_EQ(testutil::ReadFile(file), content);
}

// Alias lookup happens only on the tool path. Both failures end with 37 before any nmcli call.
TEST_F(SetFromMeta, UnreachableAliasFilesEndWith37) {
  std::string prep = dir_.Write("prep.json", UsualPrep());
  // No directory part: the walk of the empty directory fails.
  dir_.Write("ifcfg-eth0", kStaticIfcfg);
  // With cwd set to dir_ and a bare file name, the directory part is empty, and walking it fails.
  auto r = Run({"-type", "lnf_ifcfg", "-in", "ifcfg-eth0", "-setFromMeta", prep}, WithTool(), dir_.path());
  EXPECT_EQ(r.status, 37);
  EXPECT_EQ(r.out, "Could not access the config file:[ifcfg-eth0] and its alias files.\n");

  // A sibling that cannot be read.
  std::string file = dir_.path() + "/ifcfg-eth0";
  // A dangling link named like an alias. It is found as a sibling but cannot be read, which gives
  // the second, shorter message.
  fs::create_symlink(dir_.path() + "/nowhere", dir_.path() + "/ifcfg-eth0:9");
  r = Run({"-type", "lnf_ifcfg", "-in", file, "-setFromMeta", prep}, WithTool());
  EXPECT_EQ(r.status, 37);
  EXPECT_EQ(r.out, "Could not access the config file:[" + file + "]\n");
  EXPECT_THAT(Calls(), IsEmpty());
  // Calls() was never cleared, so it covers both runs here.
  EXPECT_EQ(testutil::ReadFile(file), kStaticIfcfg);
}

// The type comes from the .toml extension. Set-from-meta is accepted only for the lnf types, and
// anything else ends with 12 and the usage text.
TEST_F(SetFromMeta, OtherTypesAreNoMetaType) {
  std::string toml = dir_.Write("a.toml", "x = 1\n");
  std::string prep = dir_.Write("prep.json", UsualPrep());
  auto r = Run({"-in", toml, "-setFromMeta", prep}, NoTool());
  EXPECT_EQ(r.status, 12);
  EXPECT_EQ(r.out, "Unsupported meta file type:[toml] provided\n");
  EXPECT_EQ(r.err.rfind(kUsageStart, 0), 0u);
  // get wins over set-from-meta for other types, without complaint.
  r = Run({"-in", toml, "-setFromMeta", prep, "-get", "x", "-rawout"}, NoTool());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "1\n");
}

// Status 50 covers a path outside the directory, a ".." path that starts with it textually, a
// directory that only shares its name as a prefix, a missing extension, and an empty path.
TEST_F(SetFromMeta, KeyfileOutsideItsDirectoryOrWithoutExtensionEndsWith50) {
  std::string prep = dir_.Write("prep.json", UsualPrep());
  std::string outside = dir_.Write("eth0.nmconnection", "[ethernet]\nmac-address=52:54:00:12:34:56\n");
  struct Case {
    std::string path;
    std::string out;
  } cases[] = {
      {outside, "Provided config file:[" + outside + "] needs to be an actual network key file located in [" +
                    kKeyfileDir + "].\n"},
      {kKeyfileDir + "/../../shadow.nmconnection", "Provided config file:[" + kKeyfileDir +
                                                         "/../../shadow.nmconnection] needs to be an actual network "
                                                         "key file located in [" + kKeyfileDir + "].\n"},
      {kKeyfileDir + ".d/eth0.nmconnection", "Provided config file:[" + kKeyfileDir +
                                                 ".d/eth0.nmconnection] needs to be an actual network key file "
                                                 "located in [" + kKeyfileDir + "].\n"},
      {kKeyfileDir + "/eth0", "Provided config file:[" + kKeyfileDir +
                                  "/eth0] needs to have proper extension [.nmconnection].\n"},
      {"", "Provided config file:[] needs to be an actual network key file located in [" + kKeyfileDir + "].\n"},
  };
  for (const auto& c : cases) {
    // Runs against the real paths without the mount namespace; the path checks end the run before
    // any tool call.
    auto r = Run({"-type", "lnf_keyfile", "-in", c.path, "-setFromMeta", prep}, WithTool());
    EXPECT_EQ(r.status, 50) << c.path;
    EXPECT_EQ(r.out, c.out);
  }
  EXPECT_THAT(Calls(), IsEmpty());
  // The check belongs to set-from-meta: a get reads the keyfile anywhere.
  auto r = Run({"-type", "lnf_keyfile", "-in", outside, "-get", "ethernet.mac-address", "-rawout"}, WithTool());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "52:54:00:12:34:56\n");
}

// ---- Failures of the tool, run side by side: each waits out its retries.

using Pending = std::future<RunResult>;

// Starts argv with env over the test's own environment on a thread of its own.
Pending Start(const Argv& argv, const Env& env) {
  // Captures argv and env by value, so the thread owns copies. std::launch::async forces a new
  // thread, so all cases wait out their retries at the same time rather than one after another.
  return std::async(std::launch::async, [argv, env] { return testutil::Run(argv, env); });
}

// Blocks until that run ends and rethrows anything testutil::Run threw. Each future can be
// finished once.
RunResult Finish(Pending& p) { return p.get(); }

// FAKE_NMCLI_FAIL names the failing argument and a count, and optionally an exit status. The
// expected output shows "4 of 4", and the third field appears as exit status 3. Each change is
// tried 4 times: failing addresses gives 4 modify calls, gateway 1+4=5, dns 6, ignore-auto-dns 7,
// method 8.
TEST_F(SetFromMeta, ToolFailuresEndWithTheirOwnStatus) {
  struct Case {
    std::string fail;  // FAKE_NMCLI_FAIL
    int status;
    std::string out;
    size_t modsRun;  // connection-modify calls made, the failing one's retries included
  } cases[] = {
      {"ipv4.addresses:4", 51,
       "Failed to update IPs:[[192.168.1.10/24]] for connection:[eth0]. Got error:[exit status 1], output:[Error: "
       "injected failure 4 of 4 for 'ipv4.addresses'.\n]\n",
       4},
      {"ipv4.gateway:4", 52,
       "Failed to update GW:[192.168.1.1] for connection:[eth0]. Got error:[exit status 1], output:[Error: injected "
       "failure 4 of 4 for 'ipv4.gateway'.\n]\n",
       5},
      {"ipv4.dns:4", 53,
       "Failed to update DNS:[8.8.8.8,8.8.4.4] for connection:[eth0]. Got error:[exit status 1], output:[Error: "
       "injected failure 4 of 4 for 'ipv4.dns'.\n]\n",
       6},
      {"ipv4.ignore-auto-dns:4:3", 55,
       "Failed to disable PEERDNS for connection:[eth0]. Got error:[exit status 3], output:[Error: injected failure "
       "4 of 4 for 'ipv4.ignore-auto-dns'.\n]\n",
       7},
      {"ipv4.method:4", 54,
       "Failed to change connection:[eth0] to static. Got error:[exit status 1], output:[Error: injected failure 4 "
       "of 4 for 'ipv4.method'.\n]\n",
       8},
      {"--version:3", 58, "Could not populate nmcli version.\n", 0},
  };
  // Separate directories per case because the runs overlap. A shared state directory would mix the
  // calls logs.
  std::vector<TempDir> dirs(std::size(cases));
  std::vector<TempDir> states(std::size(cases));
  std::vector<Pending> pending;
  std::vector<std::string> files;
  for (size_t i = 0; i < std::size(cases); ++i) {
    files.push_back(dirs[i].Write("ifcfg-eth0", kStaticIfcfg));
    std::string prep = dirs[i].Write("prep.json", UsualPrep());
    // Built by hand because WithTool() always points at the fixture's single state_.
    Env env = {{"PATH", std::string(FAKE_NMCLI_DIR_PATH) + ":/usr/bin:/bin"},
               {"FAKE_NMCLI_DIR", states[i].path()},
               {"FAKE_NMCLI_FAIL", cases[i].fail}};
    // All runs start before any is awaited, so the test takes roughly as long as its slowest case.
    pending.push_back(Start({SABLEFIX_BIN, "-type", "lnf_ifcfg", "-in", files[i], "-setFromMeta", prep}, env));
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.fail);
    auto r = Finish(pending[i]);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    auto calls = ReadCalls(states[i].path());
    size_t mods = 0;
    // Counts only "conn" calls, leaving out the RUNNING probe and --version.
    for (const auto& call : calls) mods += !call.empty() && call[0] == "conn";
    EXPECT_EQ(mods, c.modsRun);
    // The failing change is the last one tried: nothing runs after it.
    if (c.modsRun > 0) {
      // Index 3 of "conn mod <id> <property> <value>" is the property, compared with the failure
      // spec up to its first ':'.
      EXPECT_EQ(calls.back()[3], c.fail.substr(0, c.fail.find(':')));
    }
    // Failing tool calls never reach the ifcfg file.
    EXPECT_EQ(testutil::ReadFile(files[i]), kStaticIfcfg);
  }
}

// ---- Keyfiles: the real keyfile directory is covered, in a private mount
// namespace, by a directory of the test's own.

std::string MountProgram() {
  // Returns the first executable mount program found, or "" if there is none, which makes
  // KeyfileNamespaceWorks() false.
  for (const char* p : {"/usr/bin/mount", "/bin/mount"})
    if (access(p, X_OK) == 0) return p;
  return "";
}

Argv InKeyfileDir(const std::string& connDir, const Argv& argv) {
  // unshare gives the command its own mount namespace with private propagation, so the bind mount
  // stays invisible outside it. "sh" fills $0, the mount program, source and target become $1 to
  // $3, and "shift 3" leaves the wrapped argv as "$@". Exit 125 marks a failed mount. exec makes
  // the command's own status the result.
  Argv wrapped = {"/usr/bin/unshare", "--mount", "--propagation", "private", "--", "/bin/sh", "-c",
                  "m=$1 src=$2 dst=$3; shift 3; \"$m\" -n --bind \"$src\" \"$dst\" || exit 125; exec \"$@\"",
                  "sh", MountProgram(), connDir, kKeyfileDir};
  wrapped.insert(wrapped.end(), argv.begin(), argv.end());
  return wrapped;
}

// Whether this machine lets us cover the keyfile directory privately.
bool KeyfileNamespaceWorks() {
  // Computed once per process: root, a mount program, unshare and the real directory must all
  // exist. A probe file must then show through the bind.
  static const bool works = [] {
    if (getuid() != 0 || MountProgram().empty() || access("/usr/bin/unshare", X_OK) != 0 ||
        !fs::is_directory(kKeyfileDir))
      return false;
    TempDir probe;
    probe.Write("probe", "covered");
    // The probe file has no newline, so a working cover prints exactly "covered".
    auto r = testutil::Run(InKeyfileDir(probe.path(), {"/bin/cat", kKeyfileDir + "/probe"}));
    return r.status == 0 && r.out == "covered";
  }();
  return works;
}

class SetFromMetaKeyfile : public SetFromMeta {
 protected:
  void SetUp() override {
    // The snapshot is taken from outside the namespace, where the real contents remain visible.
    if (!KeyfileNamespaceWorks()) GTEST_SKIP() << "no private mount namespace over " << kKeyfileDir;
    realBefore_ = Listing(kKeyfileDir);
  }
  void TearDown() override {
    // gtest runs TearDown even after a skip in SetUp. The same cached check keeps an empty
    // snapshot from being compared.
    if (KeyfileNamespaceWorks()) {
      EXPECT_EQ(Listing(kKeyfileDir), realBefore_) << "the real directory changed";
    }
  }

  RunResult RunKeyfile(const std::string& name, const Argv& extra, const Env& env) {
    // -in names the real directory, but inside the namespace it resolves to conn_. dir_ is not
    // covered, so prep.json stays reachable.
    Argv argv = {SABLEFIX_BIN, "-type", "lnf_keyfile", "-in", kKeyfileDir + "/" + name, "-setFromMeta",
                 dir_.path() + "/prep.json"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return testutil::Run(InKeyfileDir(conn_.path(), argv), env);
  }

  // Bound over kKeyfileDir for each run.
  TempDir conn_;
  std::vector<std::string> realBefore_;
};

// The id contains a space, and the tool calls below get it as one argument.
const std::string kStaticKeyfile =
    "[connection]\nid=Wired 1\ntype=ethernet\n\n[ethernet]\nmac-address=52:54:00:12:34:56\n\n"
    "[ipv4]\nmethod=manual\naddress1=10.0.0.5/24,10.0.0.1\ndns=1.1.1.1;\n";

TEST_F(SetFromMetaKeyfile, StaticKeyfileThroughTool) {
  conn_.Write("Wired 1.nmconnection", kStaticKeyfile);
  dir_.Write("prep.json", UsualPrep());
  auto r = RunKeyfile("Wired 1.nmconnection", {}, WithTool());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(Calls(), (std::vector<Argv>{{"-t", "-f", "RUNNING", "general"},
                                         {"--version"},
                                         {"conn", "mod", "Wired 1", "ipv4.addresses", "192.168.1.10/24"},
                                         {"conn", "mod", "Wired 1", "ipv4.gateway", "192.168.1.1"},
                                         {"conn", "mod", "Wired 1", "ipv4.dns", "8.8.8.8,8.8.4.4"},
                                         {"conn", "mod", "Wired 1", "ipv4.ignore-auto-dns", "true"},
                                         {"conn", "mod", "Wired 1", "ipv4.method", "manual"}}));
  // The keyfile changes only through nmcli, so its bytes stay as written.
  EXPECT_EQ(conn_.Read("Wired 1.nmconnection"), kStaticKeyfile);
}

TEST_F(SetFromMetaKeyfile, DhcpKeyfileSkipsTheAddressCheck) {
  // The MAC address stands in the long section name only.
  const std::string content =
      "[connection]\nid=eth0\n\n[802-3-ethernet]\nmac-address=52-54-00-12-34-56\n\n[ipv4]\nmethod=auto\n";
  conn_.Write("eth0.nmconnection", content);
  dir_.Write("prep.json", UsualPrep());
  // The old tool version: six calls, with the gateway inside the address entry and no ipv4.gateway
  // call.
  auto r = RunKeyfile("eth0.nmconnection", {}, WithTool({{"FAKE_NMCLI_VERSION", "0.9.8"}}));
  EXPECT_EQ(r.status, 0) << r.out;
  auto calls = Calls();
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[2], (Argv{"conn", "mod", "eth0", "ipv4.addresses", "192.168.1.10/24 192.168.1.1"}));
  EXPECT_EQ(calls[5], (Argv{"conn", "mod", "eth0", "ipv4.method", "manual"}));
  EXPECT_EQ(conn_.Read("eth0.nmconnection"), content);
}

TEST_F(SetFromMetaKeyfile, KeyfileFailuresBeforeAnyChange) {
  struct Case {
    std::string name;
    std::string content;
    Env env;
    int status;
    std::string out;
  } cases[] = {
      {"source not in the keyfile", "[ethernet]\nmac-address=52:54:00:12:34:56\n[ipv4]\nmethod=manual\naddress1=10.0.0.6/24\n",
       WithTool(), 36,
       "Could not find a matching IP address(10.0.0.5) from the meta in the config file:[" + kKeyfileDir +
           "/k.nmconnection]\n"},
      {"no tool", kStaticKeyfile, NoTool(), 56, "nmcli cmd unavailable. Please install.\n"},
      {"no MAC", "[ipv4]\nmethod=auto\n", WithTool(), 31,
       "Invalid MAC address found in the network file:[" + kKeyfileDir + "/k.nmconnection]\n"},
      {"get with setFromMeta", kStaticKeyfile, WithTool(), 30, ""},
  };
  // Written once. Each case rewrites only k.nmconnection.
  dir_.Write("prep.json", UsualPrep());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(state_.path() + "/calls.log");
    conn_.Write("k.nmconnection", c.content);
    Argv extra;
    std::string out = c.out;
    // The status-30 case gets its -get argument and keyfile-specific message here rather than from
    // the table.
    if (c.status == 30) {
      extra = {"-get", "ipv4.method"};
      out = "For type=lnf_keyfile, get/set operations along with setMetaFrom is not supported.\n";
    }
    auto r = RunKeyfile("k.nmconnection", extra, c.env);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, out);
    // Every case fails before the first nmcli call, the RUNNING probe included.
    EXPECT_THAT(Calls(), IsEmpty());
    EXPECT_EQ(conn_.Read("k.nmconnection"), c.content);
  }
}

}  // namespace
