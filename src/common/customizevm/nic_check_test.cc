/*
 * Tests the NIC checks through real prep-config documents. OneNic wraps an IpsInfo list in a
 * one-NIC document with a valid Mac; CheckFirstNic decodes it and runs the MAC check and then the
 * IP check, as the programs do; Shown flattens any fault into one comparable line. The rule table
 * runs every case under both settings for empty DNS items, to show that setting touches nothing
 * else. A second table covers the lists on which the two settings differ.
 */
#include "common/customizevm/nic_check.h"

#include <gtest/gtest.h>

#include <string>

namespace customizevm {
namespace {

using Kind = NicFault::Kind;

// A fault as one line: kind, field, [value], item, prefix/max, detail.
std::string Shown(const std::optional<NicFault>& f) {
  // An empty string stands for no fault, so a passing case expects "".
  if (!f) return "";
  // Indexed by the Kind's value, so these labels must stay in the enum's declaration order.
  static const char* kKinds[] = {"missing", "null", "not a MAC", "not an address", "control", "prefix"};
  // The value sits in brackets so that an empty or blank value, such as an empty DNS item, still
  // shows as "[]" or "[ ]".
  std::string s = std::string(kKinds[static_cast<int>(f->kind)]) + " " + f->field + " [" + f->value + "]";
  // item is 0 or more only for DNS items, so other faults carry no item text.
  if (f->item >= 0) s += " item " + std::to_string(f->item);
  // A prefix of 33 on an IPv4 target renders as "33/32".
  if (f->kind == Kind::kPrefixOutOfRange) s += " " + std::to_string(f->prefix) + "/" + std::to_string(f->maxPrefix);
  if (!f->detail.empty()) s += " (" + f->detail + ")";
  return s;
}

std::optional<PrepConfig> Doc(const char* json) {
  auto d = DecodePrepConfig(json);
  // EXPECT_FALSE records a failure without stopping the test, so a test document that does not
  // decode is reported together with its text.
  EXPECT_FALSE(d.error) << json;
  return d.value;
}

// The first NIC of a document, checked as every program does: its MAC, then
// its IP entries.
std::string CheckFirstNic(const std::string& json, EmptyDnsItems emptyDnsItems = EmptyDnsItems::kRefused) {
  auto doc = Doc(json.c_str());
  // Assumes the document has the section, a NicsInfo list and at least one entry; every document
  // built by OneNic has all three.
  const auto& nic = doc->CustomizedNicsInfo->NicsInfo->front();
  // A MAC fault returns here, as in the programs, so the IP rules run only for a NIC whose Mac
  // parses.
  if (auto f = CheckNicMac(nic, "NicsInfo.0")) return Shown(f);
  return Shown(CheckNicIPs(*nic, "NicsInfo.0", emptyDnsItems));
}

// A document of one NIC with a good Mac and the given IpsInfo list.
std::string OneNic(const std::string& entries) {
  // entries is spliced in as raw JSON, so "null" gives a NIC whose IpsInfo is absent and "[]"
  // gives an empty list.
  return R"({"customized_nics_info":{"NicsInfo":[{"Mac":"00:50:56:ab:cd:ef","IpsInfo":)" + entries + "}]}}";
}

TEST(NicCheck, Section) {
  // A null document, an empty one and an explicit null section all count as missing. An empty
  // section object passes, because its absent NicsInfo list counts as empty.
  EXPECT_EQ(Shown(CheckNicsSection(std::nullopt)), "missing customized_nics_info []");
  EXPECT_EQ(Shown(CheckNicsSection(Doc("{}"))), "missing customized_nics_info []");
  EXPECT_EQ(Shown(CheckNicsSection(Doc(R"({"customized_nics_info":null})"))), "missing customized_nics_info []");
  EXPECT_EQ(Shown(CheckNicsSection(Doc(R"({"customized_nics_info":{}})"))), "");
}

// Only Mac is set, so these NICs serve the MAC check alone.
models::VMCustomizedNicInfo WithMac(const char* mac) {
  models::VMCustomizedNicInfo nic;
  nic.Mac = mac;
  return nic;
}

TEST(NicCheck, MacParsesAndGoesToTheCaller) {
  netaddr::HardwareAddr mac;
  // Hyphens and capitals parse, and the MAC comes back in its colon-separated, lower-case form.
  EXPECT_FALSE(CheckNicMac(WithMac("00-50-56-AB-CD-EF"), "NicsInfo.0", &mac));
  EXPECT_EQ(netaddr::MacString(mac), "00:50:56:ab:cd:ef");
  // A null entry is reported at the position the caller passed, here "NicsInfo.2".
  EXPECT_EQ(Shown(CheckNicMac(std::nullopt, "NicsInfo.2")), "null NicsInfo.2 []");
  EXPECT_EQ(Shown(CheckNicMac(models::VMCustomizedNicInfo{}, "NicsInfo.2")), "missing NicsInfo.2.Mac []");
  // Five octets do not parse; the parser's own text comes through as detail, in parentheses.
  EXPECT_EQ(Shown(CheckNicMac(WithMac("00-50-56-AB-CD"), "NicsInfo.2")),
            "not a MAC NicsInfo.2.Mac [00-50-56-AB-CD] (address 00-50-56-AB-CD: invalid MAC address)");
}

TEST(NicCheck, Rules) {
  struct Case {
    const char* name;
    const char* entries;  // the IpsInfo list of a NIC with a good Mac
    std::string want;     // Shown() of the fault; empty: passes
  } cases[] = {
      {"all fields", R"([{"SourceIpAddress":"10.0.0.5","TargetIpAddress":"10.1.0.5","PrefixLength":24,
         "Gateway":"10.1.0.1","DnsIps":"10.1.0.53,2001:db8::53"}])", ""},
      {"empty list", "[]", ""},
      {"no list", "null", "missing NicsInfo.0.IpsInfo []"},
      {"no gateway, no DNS", R"([{"SourceIpAddress":"x","TargetIpAddress":"10.1.0.5","PrefixLength":0}])", ""},
      {"null entry after a good one",
       R"([{"SourceIpAddress":"10.0.0.5","TargetIpAddress":"10.1.0.5","PrefixLength":24},null])",
       "null NicsInfo.0.IpsInfo.1 []"},
      // Presence: PrefixLength, SourceIpAddress, TargetIpAddress, in that order.
      {"nothing present", "[{}]", "missing NicsInfo.0.IpsInfo.0.PrefixLength []"},
      {"no source, no target", R"([{"PrefixLength":24}])", "missing NicsInfo.0.IpsInfo.0.SourceIpAddress []"},
      {"no target", R"([{"PrefixLength":24,"SourceIpAddress":"10.0.0.5"}])",
       "missing NicsInfo.0.IpsInfo.0.TargetIpAddress []"},
      // Address literals: the whole text, nothing around it.
      {"target empty", R"([{"SourceIpAddress":"a","TargetIpAddress":"","PrefixLength":24}])",
       "not an address NicsInfo.0.IpsInfo.0.TargetIpAddress []"},
      {"target with a command", R"([{"SourceIpAddress":"a","TargetIpAddress":"10.1.0.5; x","PrefixLength":24}])",
       "not an address NicsInfo.0.IpsInfo.0.TargetIpAddress [10.1.0.5; x]"},
      {"target with a NUL", R"([{"SourceIpAddress":"a","TargetIpAddress":"10.1.0.5\u0000","PrefixLength":24}])",
       std::string("not an address NicsInfo.0.IpsInfo.0.TargetIpAddress [10.1.0.5") + '\0' + "]"},
      {"gateway with a blank", R"([{"SourceIpAddress":"a","TargetIpAddress":"10.1.0.5","PrefixLength":24,
         "Gateway":"10.1.0.1 "}])", "not an address NicsInfo.0.IpsInfo.0.Gateway [10.1.0.1 ]"},
      // DNS items: split at every comma; blanks and empty items stay items.
      {"DNS blank after a comma", R"([{"SourceIpAddress":"a","TargetIpAddress":"10.1.0.5","PrefixLength":24,
         "DnsIps":"10.1.0.53, 10.1.0.54"}])", "not an address NicsInfo.0.IpsInfo.0.DnsIps [ 10.1.0.54] item 1"},
      // The source address need not be an address, but holds no control character.
      {"source a name", R"([{"SourceIpAddress":"lan one","TargetIpAddress":"10.1.0.5","PrefixLength":24}])", ""},
      {"source with a line feed", R"([{"SourceIpAddress":"10.0.0.5\nX=1","TargetIpAddress":"10.1.0.5",
         "PrefixLength":24}])", "control NicsInfo.0.IpsInfo.0.SourceIpAddress [10.0.0.5\nX=1]"},
      {"source with DEL", R"([{"SourceIpAddress":"10.0.0.5\u007f","TargetIpAddress":"10.1.0.5",
         "PrefixLength":24}])", "control NicsInfo.0.IpsInfo.0.SourceIpAddress [10.0.0.5\x7f]"},
      // Prefix lengths by the target's family.
      {"IPv4 32", R"([{"SourceIpAddress":"a","TargetIpAddress":"10.1.0.5","PrefixLength":32}])", ""},
      {"IPv4 33", R"([{"SourceIpAddress":"a","TargetIpAddress":"10.1.0.5","PrefixLength":33}])",
       "prefix NicsInfo.0.IpsInfo.0.PrefixLength [33] 33/32"},
      {"IPv4 -1", R"([{"SourceIpAddress":"a","TargetIpAddress":"10.1.0.5","PrefixLength":-1}])",
       "prefix NicsInfo.0.IpsInfo.0.PrefixLength [-1] -1/32"},
      {"IPv6 64", R"([{"SourceIpAddress":"a","TargetIpAddress":"2001:db8::10","PrefixLength":64}])", ""},
      {"IPv6 128", R"([{"SourceIpAddress":"a","TargetIpAddress":"2001:db8::10","PrefixLength":128}])", ""},
      {"IPv6 129", R"([{"SourceIpAddress":"a","TargetIpAddress":"2001:db8::10","PrefixLength":129}])",
       "prefix NicsInfo.0.IpsInfo.0.PrefixLength [129] 129/128"},
      {"IPv4-mapped IPv6 64", R"([{"SourceIpAddress":"a","TargetIpAddress":"::ffff:10.1.0.5","PrefixLength":64}])",
       ""},
      // Values: target, gateway, DNS, source, prefix; the first entry's fault first.
      {"bad target and prefix", R"([{"SourceIpAddress":"a","TargetIpAddress":"x","PrefixLength":99}])",
       "not an address NicsInfo.0.IpsInfo.0.TargetIpAddress [x]"},
      {"bad prefix and DNS", R"([{"SourceIpAddress":"a","TargetIpAddress":"10.1.0.5","PrefixLength":99,
         "DnsIps":"x"}])", "not an address NicsInfo.0.IpsInfo.0.DnsIps [x] item 0"},
      {"bad source and gateway", R"([{"SourceIpAddress":"a\n","TargetIpAddress":"10.1.0.5","PrefixLength":24,
         "Gateway":"x"}])", "not an address NicsInfo.0.IpsInfo.0.Gateway [x]"},
      {"bad value before a missing one",
       R"([{"SourceIpAddress":"a","TargetIpAddress":"x","PrefixLength":24},{"SourceIpAddress":"b"}])",
       "not an address NicsInfo.0.IpsInfo.0.TargetIpAddress [x]"},
  };
  // None of these lists has an empty DNS item, so each case must give the same line under
  // kAccepted as under kRefused.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Runs under kRefused, the default of CheckFirstNic.
    EXPECT_EQ(CheckFirstNic(OneNic(c.entries)), c.want);
    // The rule for empty DNS items changes nothing else.
    EXPECT_EQ(CheckFirstNic(OneNic(c.entries), EmptyDnsItems::kAccepted), c.want);
  }
}

TEST(NicCheck, EmptyDnsItemsAsTheCallerChooses) {
  // Where the two settings part ways: an empty item passes only under kAccepted, while every
  // non-empty item is checked the same way under both.
  struct Case {
    const char* dns;
    std::string refused;   // Shown() under kRefused; empty: passes
    std::string accepted;  // the same under kAccepted
  } cases[] = {
      {"10.1.0.53,,10.1.0.54", "not an address NicsInfo.0.IpsInfo.0.DnsIps [] item 1", ""},
      {"10.1.0.53,", "not an address NicsInfo.0.IpsInfo.0.DnsIps [] item 1", ""},
      {",10.1.0.53", "not an address NicsInfo.0.IpsInfo.0.DnsIps [] item 0", ""},
      {",", "not an address NicsInfo.0.IpsInfo.0.DnsIps [] item 0", ""},
      // Every other item is still an address, whatever stands around it.
      {"10.1.0.53,,$(reboot)", "not an address NicsInfo.0.IpsInfo.0.DnsIps [] item 1",
       "not an address NicsInfo.0.IpsInfo.0.DnsIps [$(reboot)] item 2"},
      {"10.1.0.53,, ", "not an address NicsInfo.0.IpsInfo.0.DnsIps [] item 1",
       "not an address NicsInfo.0.IpsInfo.0.DnsIps [ ] item 2"},
      {"10.1.0.53,2001:db8::53", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dns);
    // The DNS text goes into the JSON without escaping; none of the cases' texts needs any.
    const std::string doc = OneNic(std::string(R"([{"SourceIpAddress":"a","TargetIpAddress":"10.1.0.5",)") +
                                   R"("PrefixLength":24,"DnsIps":")" + c.dns + R"("}])");
    EXPECT_EQ(CheckFirstNic(doc, EmptyDnsItems::kRefused), c.refused);
    // Under kAccepted the empty item is skipped and the next item is checked, so the same list
    // fails at item 2 on "$(reboot)". A lone blank is not empty, so it fails too.
    EXPECT_EQ(CheckFirstNic(doc, EmptyDnsItems::kAccepted), c.accepted);
  }
}

}  // namespace
}  // namespace customizevm
