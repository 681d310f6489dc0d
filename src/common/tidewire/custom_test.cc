#include "common/tidewire/custom.h"

#include <gtest/gtest.h>

#include "tidewire/fake_backend.h"
#include "tidewire/fake_env.h"

namespace tidewire {
namespace {

using testing::FakeEnv;
using testing::RecordingBackend;

TEST(CustomAddresses, IsIPv4) {
  struct Case {
    const char* text;
    bool want;
  } cases[] = {{"10.0.0.1", true},   {" 10.0.0.1\t", true}, {"::ffff:10.0.0.1", true},
               {"fe80::1", false},   {"10.0.0.256", false}, {"", false},
               {"10.0.0.1/24", false}};
  for (const auto& c : cases) EXPECT_EQ(IsIPv4(c.text), c.want) << c.text;
  EXPECT_EQ(getOnlyIPv4Ips({"fe80::1", "10.0.0.6", "2001:db8::1", "10.0.0.5"}),
            (std::vector<std::string>{"10.0.0.6", "10.0.0.5"}));
}

TEST(CustomAddresses, Netmask) {
  EXPECT_EQ(ipv4Netmask({255, 255, 255, 0}).value, "255.255.255.0");
  EXPECT_EQ(ipv4Netmask({0, 0, 0, 0}).value, "0.0.0.0");
  auto bad = ipv4Netmask(std::vector<std::uint8_t>(16, 255));
  ASSERT_TRUE(bad.err);
  EXPECT_EQ(*bad.err,
            "Error: Failed to generate netmask string from CIDR: "
            "[[255 255 255 255 255 255 255 255 255 255 255 255 255 255 255 255]]");
}

TEST(CustomAddresses, ListsWithoutRepeats) {
  EXPECT_EQ(ExtendSliceWithoutDups({"10.0.0.2", "10.0.0.3"}, {"10.0.0.3", "10.0.0.4", "10.0.0.4", ""}),
            (std::vector<std::string>{"10.0.0.2", "10.0.0.3", "10.0.0.4", ""}));
  EXPECT_EQ(ConvertToSliceWithoutDups({"a", "b", "a"}), (std::vector<std::string>{"a", "b"}));
}

std::optional<customizevm::PrepConfig> Conf(const char* json) {
  auto d = customizevm::DecodePrepConfig(json);
  EXPECT_FALSE(d.error) << json;
  return d.value;
}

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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto got = validatePrepConfig(Conf(c.json));
    EXPECT_EQ(got.value_or(""), c.want);
  }
}

NIC Adapter(const char* index, const char* mac, bool configured = false) {
  NIC n = NewNIC({{"Index", index}, {"MACAddress", mac}, {"DHCPEnabled", "False"}});
  n.configured = configured;
  return n;
}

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
    const char* err;  // empty: succeeds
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
      {"two entries for one source address pass the count check; a cluster target counts but is not set",
       "00:50:56:ab:cd:ef",
       {Ip("10.1.1.5", "10.2.0.5", 24), Ip("10.1.1.5", "10.2.0.99", 24)},
       {"<enableStatic> 2 [10.2.0.5] [255.255.255.0]", "<setGateways> 2 [] []",
        "<setDNSServerSearchOrder> 2 []"},
       "",
       true},
      {"a source address without entry fails the count check",
       "00:50:56:ab:cd:ef",
       {Ip("10.1.1.5", "10.2.0.5", 24)},
       {},
       "Couldn't map all source VM IPs to customised IPs for nic: [00:50:56:ab:cd:ef]. May be missed to provide "
       "a source to target IP mapping or the source IP got changed.",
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
    if (std::string(c.err).empty()) {
      EXPECT_FALSE(err) << *err;
    } else if (std::string(c.err) == "\x01") {
      EXPECT_TRUE(err);  // the parser's own text
    } else {
      ASSERT_TRUE(err);
      EXPECT_EQ(*err, c.err);
    }
    EXPECT_EQ(testing::Journal(env), c.journal);
    EXPECT_EQ(mapping.count("LAN"), c.mapped ? 1u : 0u);
  }
}

}  // namespace
}  // namespace tidewire
