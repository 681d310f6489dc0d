/*
 * Exercises the custom static-IP restore from its small address helpers up to whole runs. The
 * helper tests call the functions directly. The prep-config tests decode JSON and check that
 * validatePrepConfig reports the first fault as a dotted path such as
 * "NicsInfo.0.IpsInfo.1.PrefixLength". The per-NIC and whole-run tests drive a RecordingBackend
 * over a FakeEnv and compare its journal of calls on the machine, so an expected journal of only
 * "<query>" shows that a failure was caught before anything changed.
 */
#include "common/tidewire/custom.h"

#include <gtest/gtest.h>

#include "common/tidewire/records.h"
#include "testutil/run.h"
#include "tidewire/fake_backend.h"
#include "tidewire/fake_env.h"

namespace tidewire {
namespace {

using testing::FakeEnv;
using testing::RecordingBackend;
using testing::Reply;

TEST(CustomAddresses, IsIPv4) {
  struct Case {
    const char* text;
    bool want;
  } cases[] = {{"10.0.0.1", true},   {" 10.0.0.1\t", true}, {"::ffff:10.0.0.1", true},
               {"fe80::1", false},   {"10.0.0.256", false}, {"", false},
               {"10.0.0.1/24", false}};
  // The streamed text names the failing case, since the table gives no other label.
  for (const auto& c : cases) EXPECT_EQ(IsIPv4(c.text), c.want) << c.text;
  EXPECT_EQ(getOnlyIPv4Ips({"fe80::1", "10.0.0.6", "2001:db8::1", "10.0.0.5"}),
            (std::vector<std::string>{"10.0.0.6", "10.0.0.5"}));
}

// Only a four-byte mask gives a dotted quad. A sixteen-byte mask, as an IPv6 prefix yields, fails,
// and the message lists every byte inside double brackets.
TEST(CustomAddresses, Netmask) {
  EXPECT_EQ(ipv4Netmask({255, 255, 255, 0}).value, "255.255.255.0");
  EXPECT_EQ(ipv4Netmask({0, 0, 0, 0}).value, "0.0.0.0");
  auto bad = ipv4Netmask(std::vector<std::uint8_t>(16, 255));
  ASSERT_TRUE(bad.err);
  EXPECT_EQ(*bad.err,
            "Error: Failed to generate netmask string from CIDR: "
            "[[255 255 255 255 255 255 255 255 255 255 255 255 255 255 255 255]]");
}

// Extending keeps the existing items first and appends each new item once, in first-seen order.
// The empty string is treated as an ordinary item and kept. Conversion keeps the first occurrence
// of each repeat.
TEST(CustomAddresses, ListsWithoutRepeats) {
  EXPECT_EQ(ExtendSliceWithoutDups({"10.0.0.2", "10.0.0.3"}, {"10.0.0.3", "10.0.0.4", "10.0.0.4", ""}),
            (std::vector<std::string>{"10.0.0.2", "10.0.0.3", "10.0.0.4", ""}));
  EXPECT_EQ(ConvertToSliceWithoutDups({"a", "b", "a"}), (std::vector<std::string>{"a", "b"}));
}

// A decode error fails the test but the value is still returned, so the whole-document cases check
// what validation makes of whatever the decoder yields, including the literal null.
std::optional<customizevm::PrepConfig> Conf(const char* json) {
  auto d = customizevm::DecodePrepConfig(json);
  EXPECT_FALSE(d.error) << json;
  return d.value;
}

// An empty or absent NicsInfo passes, but a missing or null customized_nics_info fails. A
// hyphenated upper-case MAC and a PrefixLength of 0 are accepted. The DnsIps text is split on
// commas with no trimming, so a trailing comma gives an empty item at index 1. Control characters
// in a rejected value are written escaped, as \n, \r\n and \x1b.
TEST(CustomPrepConfig, CheckedWhole) {
  struct Case {
    const char* json;
    const char* want;  // empty: passes
  } cases[] = {
      {R"({"customized_nics_info":{"NicsInfo":[]}})", ""},
      {R"({"customized_nics_info":{}})", ""},
      {R"({"customized_nics_info":{"NicsInfo":[{"Mac":"00-50-56-AB-CD-EF","IpsInfo":[
          {"SourceIpAddress":"10.0.0.5","TargetIpAddress":"10.1.0.5","PrefixLength":0,"Gateway":"10.1.0.1",
           "DnsIps":"10.1.0.53,10.1.0.54"}]}]}})",
       ""},
      {"null", "customized_nics_info in body is required"},
      {"{}", "customized_nics_info in body is required"},
      {R"({"customized_nics_info":null})", "customized_nics_info in body is required"},
      {R"({"customized_nics_info":{"NicsInfo":[{"Mac":"00:50:56:ab:cd:ef","IpsInfo":[]},null]}})",
       "NicsInfo.1 in body is required"},
      {R"({"customized_nics_info":{"NicsInfo":[{"IpsInfo":[]}]}})", "NicsInfo.0.Mac in body is required"},
      {R"({"customized_nics_info":{"NicsInfo":[{"Mac":"00-50-56-AB-CD","IpsInfo":[]}]}})",
       "NicsInfo.0.Mac in body should be a MAC address, got [00-50-56-AB-CD]"},
      {R"({"customized_nics_info":{"NicsInfo":[{"Mac":"00:50:56:ab:cd:ef"}]}})", "NicsInfo.0.IpsInfo in body is required"},
      {R"({"customized_nics_info":{"NicsInfo":[{"Mac":"00:50:56:ab:cd:ef","IpsInfo":[null]}]}})",
       "NicsInfo.0.IpsInfo.0 in body is required"},
      {R"({"customized_nics_info":{"NicsInfo":[{"Mac":"00:50:56:ab:cd:ef","IpsInfo":[
          {"SourceIpAddress":"10.0.0.5","TargetIpAddress":"10.1.0.5","PrefixLength":24},
          {"SourceIpAddress":"10.0.0.6","TargetIpAddress":"10.1.0.6"}]}]}})",
       "NicsInfo.0.IpsInfo.1.PrefixLength in body is required"},
      {R"({"customized_nics_info":{"NicsInfo":[{"Mac":"00:50:56:ab:cd:ef","IpsInfo":[{"TargetIpAddress":"10.1.0.5","PrefixLength":24}]}]}})",
       "NicsInfo.0.IpsInfo.0.SourceIpAddress in body is required"},
      {R"({"customized_nics_info":{"NicsInfo":[{"Mac":"00:50:56:ab:cd:ef","IpsInfo":[{"SourceIpAddress":"10.0.0.5","PrefixLength":24}]}]}})",
       "NicsInfo.0.IpsInfo.0.TargetIpAddress in body is required"},
      {R"({"customized_nics_info":{"NicsInfo":[{"Mac":"00:50:56:ab:cd:ef","IpsInfo":[{"SourceIpAddress":"a","TargetIpAddress":"10.1.0.5","PrefixLength":33}]}]}})",
       "NicsInfo.0.IpsInfo.0.PrefixLength in body should be less than or equal to 32"},
      {R"({"customized_nics_info":{"NicsInfo":[{"Mac":"00:50:56:ab:cd:ef","IpsInfo":[{"SourceIpAddress":"a","TargetIpAddress":"10.1.0.5","PrefixLength":-1}]}]}})",
       "NicsInfo.0.IpsInfo.0.PrefixLength in body should be greater than or equal to 0"},
      {R"({"customized_nics_info":{"NicsInfo":[{"Mac":"00:50:56:ab:cd:ef","IpsInfo":[{"SourceIpAddress":"a","TargetIpAddress":"10.1.0.5; x","PrefixLength":24}]}]}})",
       "NicsInfo.0.IpsInfo.0.TargetIpAddress in body should be an IP address literal, got [10.1.0.5; x]"},
      {R"({"customized_nics_info":{"NicsInfo":[{"Mac":"00:50:56:ab:cd:ef","IpsInfo":[{"SourceIpAddress":"a","TargetIpAddress":"10.1.0.5","PrefixLength":24,"Gateway":"gw'"}]}]}})",
       "NicsInfo.0.IpsInfo.0.Gateway in body should be an IP address literal, got [gw']"},
      {R"({"customized_nics_info":{"NicsInfo":[{"Mac":"00:50:56:ab:cd:ef","IpsInfo":[{"SourceIpAddress":"a","TargetIpAddress":"10.1.0.5","PrefixLength":24,"DnsIps":"10.1.0.53, 10.1.0.54"}]}]}})",
       "NicsInfo.0.IpsInfo.0.DnsIps.1 in body should be an IP address literal, got [ 10.1.0.54] (a blank after a "
       "comma stays part of the next item)"},
      {R"({"customized_nics_info":{"NicsInfo":[{"Mac":"00:50:56:ab:cd:ef","IpsInfo":[{"SourceIpAddress":"a","TargetIpAddress":"10.1.0.5","PrefixLength":24,"DnsIps":"10.1.0.53,"}]}]}})",
       "NicsInfo.0.IpsInfo.0.DnsIps.1 in body should be an IP address literal, got []"},
      // A value cannot write a log line of its own nor drive the terminal.
      {R"({"customized_nics_info":{"NicsInfo":[{"Mac":"00:50:56:ab:cd:ef","IpsInfo":[{"SourceIpAddress":"a","TargetIpAddress":"10.1.0.5","PrefixLength":24,"Gateway":"x\n2026/01/01 00:00:00 cli.cc:144: Successfully configured custom IPs.\u001b[2K"}]}]}})",
       "NicsInfo.0.IpsInfo.0.Gateway in body should be an IP address literal, got [x\\n2026/01/01 00:00:00 cli.cc:144: "
       "Successfully configured custom IPs.\\x1b[2K]"},
      {R"({"customized_nics_info":{"NicsInfo":[{"Mac":"00-50-56-AB-CD\r\nEF","IpsInfo":[]}]}})",
       "NicsInfo.0.Mac in body should be a MAC address, got [00-50-56-AB-CD\\r\\nEF]"},
      // Prefix lengths follow the target's family: an IPv6 target passes here
      // up to 128 and fails later in the mask, as any IPv6 target does.
      {R"({"customized_nics_info":{"NicsInfo":[{"Mac":"00:50:56:ab:cd:ef","IpsInfo":[{"SourceIpAddress":"a","TargetIpAddress":"2001:db8::10","PrefixLength":64}]}]}})",
       ""},
      {R"({"customized_nics_info":{"NicsInfo":[{"Mac":"00:50:56:ab:cd:ef","IpsInfo":[{"SourceIpAddress":"a","TargetIpAddress":"2001:db8::10","PrefixLength":129}]}]}})",
       "NicsInfo.0.IpsInfo.0.PrefixLength in body should be less than or equal to 128"},
      // The source address is compared as text only, but holds no control character.
      {R"({"customized_nics_info":{"NicsInfo":[{"Mac":"00:50:56:ab:cd:ef","IpsInfo":[{"SourceIpAddress":"10.0.0.5\nX=1","TargetIpAddress":"10.1.0.5","PrefixLength":24}]}]}})",
       "NicsInfo.0.IpsInfo.0.SourceIpAddress in body should hold no control character, got [10.0.0.5\\nX=1]"},
  };
  // SCOPED_TRACE attaches the JSON to every failure in this iteration, because one loop checks
  // many documents.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto got = validatePrepConfig(Conf(c.json));
    // An empty Error means the document passed, so value_or("") lets passing cases compare against
    // the empty want.
    EXPECT_EQ(got.value_or(""), c.want);
  }
}

// With several faults the first one met is reported: per NIC its Mac, then
// its IP entries one by one, each with all its rules before the next entry.
TEST(CustomPrepConfig, FirstFaultMetIsReported) {
  // Each case isolates one ordering rule. The Mac is checked before any IP entry. The target is
  // checked before the prefix range, because the upper limit is 32 or 128 depending on the
  // target's family. A missing PrefixLength is reported before a missing SourceIpAddress.
  struct Case {
    const char* name;
    const char* nics;
    const char* want;
  } cases[] = {
      {"a missing Mac before a missing prefix length",
       R"({"IpsInfo":[{"SourceIpAddress":"a","TargetIpAddress":"10.1.0.5"}]})", "NicsInfo.0.Mac in body is required"},
      {"an unparsable Mac before a missing prefix length",
       R"({"Mac":"00:50","IpsInfo":[{"SourceIpAddress":"a","TargetIpAddress":"10.1.0.5"}]})",
       "NicsInfo.0.Mac in body should be a MAC address, got [00:50]"},
      {"a bad target before a prefix length past 32",
       R"({"Mac":"00:50:56:ab:cd:ef","IpsInfo":[{"SourceIpAddress":"a","TargetIpAddress":"x","PrefixLength":33}]})",
       "NicsInfo.0.IpsInfo.0.TargetIpAddress in body should be an IP address literal, got [x]"},
      {"the first entry's bad target before the second entry's missing prefix length",
       R"({"Mac":"00:50:56:ab:cd:ef","IpsInfo":[{"SourceIpAddress":"a","TargetIpAddress":"x","PrefixLength":24},
          {"SourceIpAddress":"b","TargetIpAddress":"10.1.0.6"}]})",
       "NicsInfo.0.IpsInfo.0.TargetIpAddress in body should be an IP address literal, got [x]"},
      {"a missing prefix length before a missing source",
       R"({"Mac":"00:50:56:ab:cd:ef","IpsInfo":[{"TargetIpAddress":"10.1.0.5"}]})",
       "NicsInfo.0.IpsInfo.0.PrefixLength in body is required"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the NIC fragment varies, so it is wrapped here into a complete prep-config document.
    const std::string json = std::string(R"({"customized_nics_info":{"NicsInfo":[)") + c.nics + "]}}";
    EXPECT_EQ(validatePrepConfig(Conf(json.c_str())).value_or(""), c.want);
  }
}

// Builds the error expected when the source addresses of a MAC do not map one to one onto entries.
// The MAC appears in canonical lower-case colon form, so the run cases pass "00:50:56:aa:bb:01"
// even when the prep config spelled it "00-50-56-AA-BB-01".
std::string Unmapped(const std::string& mac) {
  return "Couldn't map all source VM IPs to customised IPs for nic: [" + mac +
         "]. May be missed to provide a source to target IP mapping or the source IP got changed.";
}

// Builds an adapter with DHCP off from a decoded record. The configured flag is set directly so a
// case can mark an adapter as already taken by an earlier NIC.
NIC Adapter(const char* index, const char* mac, bool configured = false) {
  NIC n = NewNIC(DecodeAdapter({{"Index", index}, {"MACAddress", mac}, {"DHCPEnabled", "False"}}));
  n.configured = configured;
  return n;
}

// Gateway and DNS default to empty text, which the cases expect to produce empty gateway and DNS
// lists.
models::VMCustomizedIPInfo Ip(const char* src, const char* target, int prefix, const char* gw = "",
                              const char* dns = "") {
  return {.DNSIps = dns, .Gateway = gw, .PrefixLength = prefix, .SourceIPAddress = src, .TargetIPAddress = target};
}

TEST(CustomNic, OntoItsAdapter) {
  const MacToIPs sources = {{"00:50:56:ab:cd:ef", {"10.1.1.5", "10.1.1.6"}}, {"00:50:56:ab:cd:01", {}}};
  const MacToName names = {{"00:50:56:ab:cd:ef", "LAN"}};
  struct Case {
    const char* name;
    const char* mac;
    std::vector<std::optional<models::VMCustomizedIPInfo>> ips;
    std::vector<std::string> journal;
    std::string err;  // empty: succeeds
    bool mapped;
  } cases[] = {
      {"targets in source order, gateway once with 256, DNS merged, cluster target left out",
       "00-50-56-AB-CD-EF",
       {Ip("10.1.1.6", "10.2.0.6", 16, "10.2.0.1", "10.0.0.3,10.0.0.4"),
        Ip("10.1.1.5", "10.2.0.5", 24, "10.2.0.1", "10.0.0.2,10.0.0.3"), Ip("10.9.9.9", "10.2.0.99", 24)},
       {"<enableStatic> 2 [10.2.0.5 10.2.0.6] [255.255.255.0 255.255.0.0]", "<setGateways> 2 [10.2.0.1] [256]",
        "<setDNSServerSearchOrder> 2 [10.0.0.2 10.0.0.3 10.0.0.4]"},
       "",
       true},
      {"a cluster target counts for the check but is not set",
       "00:50:56:ab:cd:ef",
       {Ip("10.1.1.5", "10.2.0.5", 24), Ip("10.1.1.6", "10.2.0.99", 24)},
       {"<enableStatic> 2 [10.2.0.5] [255.255.255.0]", "<setGateways> 2 [] []",
        "<setDNSServerSearchOrder> 2 []"},
       "",
       true},
      {"one source address named twice and another not at all fails although the counts are equal",
       "00:50:56:ab:cd:ef",
       {Ip("10.1.1.5", "10.2.0.5", 24), Ip("10.1.1.5", "10.2.0.7", 24)},
       {},
       Unmapped("00:50:56:ab:cd:ef"),
       false},
      {"a source address without entry fails the count check",
       "00:50:56:ab:cd:ef",
       {Ip("10.1.1.5", "10.2.0.5", 24)},
       {},
       Unmapped("00:50:56:ab:cd:ef"),
       false},
      {"an IPv6 target fails in the mask",
       "00:50:56:ab:cd:ef",
       {Ip("10.1.1.5", "2001:db8::5", 64), Ip("10.1.1.6", "10.2.0.6", 24)},
       {},
       "Error: Failed to generate netmask string from CIDR: [[255 255 255 255 255 255 255 255 0 0 0 0 0 0 0 0]]",
       false},
      {"no source record for the MAC: empty lists, no name mapping",
       "00:50:56:ab:cd:01",
       {},
       {"<enableStatic> 3 [] []", "<setGateways> 3 [] []", "<setDNSServerSearchOrder> 3 []"},
       "",
       false},
      {"no unconfigured adapter with the MAC",
       "00:50:56:ab:cd:09",
       {},
       {},
       "No NIC found with MAC address [00:50:56:ab:cd:09] for IPs [[]]\n",
       false},
      {"a MAC that does not parse", "00:50:56", {}, {}, "\x01", false},
  };
  // Each case builds a fresh environment, adapters and mapping, because applying a plan marks an
  // adapter configured and adds to the mapping.
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEnv env;
    RecordingBackend b(env, kPowerShellForms);
    std::vector<NIC> adapters = {Adapter("1", "00:50:56:AB:CD:EF", true), Adapter("2", "00:50:56:AB:CD:EF"),
                                 Adapter("3", "00-50-56-ab-cd-01")};
    models::VMCustomizedNicInfo nic;
    nic.Mac = c.mac;
    nic.IpsInfo = c.ips;
    NICNameMapping mapping;
    Error err = configureSubnetFromPrepConf(b, adapters, nic, sources, names, mapping, {"10.2.0.99"});
    if (c.err.empty()) {
      EXPECT_FALSE(err) << *err;
    } else if (c.err == "\x01") {
      EXPECT_TRUE(err);  // the parser's own text
    } else {
      ASSERT_TRUE(err);
      EXPECT_EQ(*err, c.err);
    }
    // An empty expected journal means the plan failed and applySubnetFromPrepConf never ran.
    EXPECT_EQ(testing::Journal(env), c.journal);
    // The mapping is keyed by the source connection name, and only the ef MAC has one ("LAN"). A
    // run that reaches application for cd:01 therefore maps nothing.
    EXPECT_EQ(mapping.count("LAN"), c.mapped ? 1u : 0u);
  }
}

// The repeated character gives each source record a distinct SettingID, and the registry keys in
// the journal are built from it.
std::string Guid(char c) { return "{" + std::string(8, c) + "-2222-3333-4444-555555555555}"; }

// InterfaceIndex is the record index prefixed with "1" for sources and "2" for targets, so source
// 1 and target 5 get the distinct values 11 and 25. Each source carries two subnet masks.
Record Source(const char* index, const char* mac, const char* ips, const char* dhcp, const char* name, char guid) {
  return {{"Index", index},  {"InterfaceIndex", std::string("1") + index},
          {"MACAddress", mac}, {"IPAddress", ips},
          {"IPSubnet", "255.255.255.0 255.255.255.0"}, {"IPEnabled", "True"},
          {"DHCPEnabled", dhcp}, {"Name", name},
          {"SettingID", Guid(guid)}};
}
// Target adapters start with DHCP on and no addresses. The restore finds them only by MAC address.
Record Target(const char* index, const char* mac, const char* name) {
  return {{"Index", index}, {"InterfaceIndex", std::string("2") + index}, {"MACAddress", mac},
          {"IPEnabled", "True"}, {"DHCPEnabled", "True"}, {"Name", name}};
}

// Static LAN (MAC 01), static Backup (MAC 02), DHCP Dyn (MAC 03).
Record Lan() { return Source("1", "00:50:56:AA:BB:01", "10.0.0.5 10.0.0.6", "False", "LAN", '1'); }
Record Backup() { return Source("2", "00:50:56:AA:BB:02", "10.1.0.5", "False", "Backup", '2'); }
Record Dyn() { return Source("3", "00:50:56:AA:BB:03", "10.2.0.5", "True", "Dyn", '3'); }
// T5 shares LAN's MAC, T6 shares Dyn's, and T7 has a MAC that no source record holds.
Record T5() { return Target("5", "00:50:56:AA:BB:01", "Ethernet 5"); }
Record T6() { return Target("6", "00:50:56:AA:BB:03", "Ethernet 6"); }
Record T7() { return Target("7", "00:50:56:AA:BB:99", "Ethernet 7"); }

// LAN's customised NIC; its second entry may be replaced.
std::string LanNic(const std::string& mac = "00-50-56-AA-BB-01",
                   const std::string& second = R"({"SourceIpAddress":"10.0.0.6","TargetIpAddress":"192.168.1.6",)"
                                               R"("PrefixLength":24})") {
  // The default MAC is hyphenated upper case, so the run must canonicalise it before matching the
  // dump and the adapters. The second entry can be swapped to inject a fault.
  return R"({"Mac":")" + mac + R"(","IpsInfo":[{"SourceIpAddress":"10.0.0.5","TargetIpAddress":"192.168.1.5",)"
         R"("PrefixLength":24,"Gateway":"192.168.1.1"},)" + second + "]}";
}
// This customises the DHCP source Dyn, so its adapter receives a static address even though its
// source used DHCP.
const char* kDynNic = R"({"Mac":"00:50:56:aa:bb:03","IpsInfo":[
    {"SourceIpAddress":"10.2.0.5","TargetIpAddress":"192.168.7.7","PrefixLength":24}]})";

// The NIC fragments are joined with commas into one prep-config document.
std::string Prep(std::initializer_list<std::string> nics) {
  std::string list;
  for (const auto& n : nics) list += (list.empty() ? "" : ",") + n;
  return R"({"customized_nics_info":{"NicsInfo":[)" + list + "]}}";
}

// The run's journal of calls on the machine, and its result.
std::vector<std::string> RunCustom(const Records& sources, const Records& targets, const std::string& prep,
                                   Error& err) {
  // The temporary directory holds the prep, dump, cluster and IPv6 files for the run only.
  testutil::TempDir dir;
  FakeEnv env;
  // Any command without a scripted reply gets an empty one, so the run never stalls on an
  // unexpected call.
  env.fallback = [](const std::vector<std::string>&) { return Reply{}; };
  RecordingBackend b(env, kPowerShellForms);
  // These records are what the backend's "<query>" returns as the machine's adapters.
  b.adapters = targets;
  // The dump path is only named here and is written on the next line. The cluster and IPv6 files
  // hold empty JSON lists, so no target counts as a cluster address.
  CustomPaths paths{dir.Write("prep.json", prep),
                    {dir.path() + "/nics.json", dir.Write("cluster.json", "[]"), dir.Write("v6.json", "[]")}};
  // The source records are written as the NIC dump before the run, because
  // setCustomStaticNicConfig reads them from that path.
  EXPECT_FALSE(WriteRecordsFile(paths.restore.dumpFilePath, sources, {}));
  err = setCustomStaticNicConfig(b, paths);
  return testing::Journal(env);
}

// LAN is customised onto T5 and Dyn onto T6, while T7 matches no source. LAN's adapter is first
// renamed LAN_bak, then both custom configurations are applied. The final names are set last, Dyn
// before LAN.
TEST(CustomRun, DhcpSourceKeepsItsCustomisedAdapter) {
  Error err;
  auto journal = RunCustom({Lan(), Dyn()}, {T5(), T7(), T6()}, Prep({LanNic(), kDynNic}), err);
  EXPECT_FALSE(err) << *err;
  EXPECT_EQ(journal,
            (std::vector<std::string>{
                "<query>",
                "<deleteRegistryEntry> HKLM\\System\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\" +
                    Guid('1') + " IPAddress",
                "<deleteNameRegistryEntry> " + Guid('1'), "<setDNSDomain> 5 ", "<setDNSSuffixSearchOrder> 5 []",
                "<setNICName> 5 LAN_bak",
                "<enableStatic> 5 [192.168.1.5 192.168.1.6] [255.255.255.0 255.255.255.0]",
                "<setGateways> 5 [192.168.1.1] [256]", "<setDNSServerSearchOrder> 5 []",
                "<enableStatic> 6 [192.168.7.7] [255.255.255.0]", "<setGateways> 6 [] []",
                "<setDNSServerSearchOrder> 6 []",
                // Dyn's adapter is gone: its name key goes, and the free adapter 7 keeps its name.
                "<deleteNameRegistryEntry> " + Guid('3'), "<setNICName> 6 Dyn", "<setNICName> 5 LAN"}));
}

// This is how the run wraps a per-NIC failure from configureSubnetFromPrepConf.
std::string NicFails(const std::string& err) {
  return "Could not apply custom IP configuration. Got error:[" + err + "].";
}

// Every case expects a journal of only "<query>", so each fault shown must be found while
// planning, before any adapter or registry entry is touched.
TEST(CustomRun, ForetoldFailuresChangeNothing) {
  // A /24 prefix on an IPv6 target yields a sixteen-byte mask, which ipv4Netmask rejects.
  const std::string kIPv6Mask = "Error: Failed to generate netmask string from CIDR: "
                                "[[255 255 255 0 0 0 0 0 0 0 0 0 0 0 0 0]]";
  struct Case {
    const char* name;
    std::string prep;
    std::string err;
    // Defaults are used unless a case overrides them: the sources are LAN and Dyn, and the targets
    // are their two adapters.
    Records sources = {Lan(), Dyn()};
    Records targets = {T5(), T6()};
  } cases[] = {
      {"a target address in IPv6 form",
       Prep({LanNic("00-50-56-AA-BB-01",
                   R"({"SourceIpAddress":"10.0.0.6","TargetIpAddress":"2001:db8::10","PrefixLength":24})")}),
       NicFails(kIPv6Mask)},
      {"a target address in IPv6 form with a prefix length past 32",
       Prep({LanNic("00-50-56-AA-BB-01",
                   R"({"SourceIpAddress":"10.0.0.6","TargetIpAddress":"2001:db8::10","PrefixLength":64})")}),
       NicFails("Error: Failed to generate netmask string from CIDR: "
                "[[255 255 255 255 255 255 255 255 0 0 0 0 0 0 0 0]]")},
      {"an IPv4-mapped target address",
       Prep({LanNic(), R"({"Mac":"00-50-56-AA-BB-03","IpsInfo":[
           {"SourceIpAddress":"10.2.0.5","TargetIpAddress":"::ffff:192.168.50.10","PrefixLength":24}]})"}),
       NicFails(kIPv6Mask)},
      {"the same MAC twice in other spellings",
       Prep({LanNic(), LanNic("00:50:56:aa:bb:01")}),
       NicFails("No NIC found with MAC address [00:50:56:aa:bb:01] for IPs [[192.168.1.5 192.168.1.6]]\n")},
      {"a customised MAC that no adapter has",
       Prep({LanNic(), R"({"Mac":"00:50:56:AA:BB:42","IpsInfo":[]})"}),
       NicFails("No NIC found with MAC address [00:50:56:aa:bb:42] for IPs [[]]\n")},
      {"a source address that the dump does not hold",
       Prep({LanNic("00-50-56-AA-BB-01",
                   R"({"SourceIpAddress":"10.0.0.7","TargetIpAddress":"192.168.1.7","PrefixLength":24})")}),
       NicFails(Unmapped("00:50:56:aa:bb:01"))},
      {"one source address named twice",
       Prep({LanNic("00-50-56-AA-BB-01",
                   R"({"SourceIpAddress":"10.0.0.5","TargetIpAddress":"192.168.1.6","PrefixLength":24})")}),
       NicFails(Unmapped("00:50:56:aa:bb:01"))},
      {"a left-over static record and fewer adapters than source records",
       Prep({LanNic()}),
       "Not enough available enabled NICs found to configure static/dhcp IPs - unassignedCnt:[1], sourceCnt:[3], "
       "enabledCnt:[2]\n",
       {Lan(), Backup(), Dyn()}},
      {"no adapter left for the fallback once the customised NICs took theirs",
       Prep({LanNic(), R"({"Mac":"00:50:56:AA:BB:99","IpsInfo":[]})"}),
       "No NIC found for IPs [10.1.0.5]\n",
       {Lan(), Backup()},
       {T5(), T7()}},
  };
  // Fault-specific reasons: an IPv4-mapped target still fails in the mask even though IsIPv4
  // accepts it. A MAC repeated in another spelling fails because the first plan already took T5.
  // Backup, which has no customised entry, falls back to the dump, which needs more enabled
  // adapters than exist or a free one that the customised NICs did not claim.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Error err;
    // Only the adapter query may appear, which shows that nothing was changed before the failure.
    EXPECT_EQ(RunCustom(c.sources, c.targets, c.prep, err), std::vector<std::string>{"<query>"});
    EXPECT_EQ(err, c.err);
  }
}

}  // namespace
}  // namespace tidewire
