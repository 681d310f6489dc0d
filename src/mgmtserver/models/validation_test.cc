/*
 * Checks the validation rules of the NIC customisation records and their binary marshalling.
 * Leaves reduces a result to its single failures in order, so the cases compare flat lists of
 * name, code and message. Further tests check the composite text that Error builds and how
 * UnmarshalBinary treats a record that already holds content.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mgmtserver/models/enum_lists.h"
#include "mgmtserver/models/vm_customized_nics.h"

namespace {

using models::NicConfigMode;
using models::ValidationFailure;
using models::VMCustomizedIPInfo;
using models::VMCustomizedNicInfo;
using models::VMCustomizedNicsInfo;
using models::VMCustomizedNicsMetaInfo;

// Passed to every Validate; the records consult no formats.
const models::Formats kFormats;

class ModelRules : public ::testing::Test {
 protected:
  void SetUp() override { models::Init(); }
};

// The smallest valid address: the checked fields are filled, and DnsIps and Gateway are left
// absent.
VMCustomizedIPInfo ValidIP() {
  VMCustomizedIPInfo ip;
  ip.PrefixLength = 24;
  ip.SourceIPAddress = "10.0.0.5";
  ip.TargetIPAddress = "10.1.0.5";
  return ip;
}

using IPList = std::vector<std::optional<VMCustomizedIPInfo>>;

// A valid NIC with one valid address entry.
VMCustomizedNicInfo ValidNic() {
  VMCustomizedNicInfo nic;
  nic.IpsInfo = IPList{ValidIP()};
  nic.Mac = "00:50:56:aa:bb:cc";
  nic.NetworkName = "net";
  return nic;
}

// The single failures of a result, flattened, as (name, code, message).
struct Leaf {
  std::string name;
  int code;
  std::string message;
  bool operator==(const Leaf&) const = default;
};
void Flatten(const ValidationFailure& f, std::vector<Leaf>& out) {
  if (f.composite) {
    for (const auto& c : f.Children) Flatten(c, out);
  } else {
    out.push_back({f.Name, f.Code, f.Message});
  }
}
// A failing top-level result must be a composite with code 422. An empty list means the record
// passed.
template <class T>
std::vector<Leaf> Leaves(const T& record) {
  std::vector<Leaf> out;
  if (auto f = record.Validate(kFormats)) {
    EXPECT_TRUE(f->composite);
    EXPECT_EQ(f->Code, 422);
    Flatten(*f, out);
  }
  return out;
}

TEST_F(ModelRules, IPInfo) {
  // Prefix lengths 0 and 32 pass, while 33 and -1 fail with the max and min codes. Empty strings
  // count as present. Each absent field gives one required failure, in field order.
  struct Case {
    const char* what;
    VMCustomizedIPInfo ip;
    std::vector<Leaf> failures;
  } cases[] = {
      {"valid", ValidIP(), {}},
      {"prefix 0", [] { auto ip = ValidIP(); ip.PrefixLength = 0; return ip; }(), {}},
      {"prefix 32", [] { auto ip = ValidIP(); ip.PrefixLength = 32; return ip; }(), {}},
      {"empty texts are present", [] { auto ip = ValidIP(); ip.SourceIPAddress = ""; ip.TargetIPAddress = ""; return ip; }(), {}},
      {"prefix 33",
       [] { auto ip = ValidIP(); ip.PrefixLength = 33; return ip; }(),
       {{"PrefixLength", 608, "PrefixLength in body should be less than or equal to 32"}}},
      {"prefix -1",
       [] { auto ip = ValidIP(); ip.PrefixLength = -1; return ip; }(),
       {{"PrefixLength", 609, "PrefixLength in body should be greater than or equal to 0"}}},
      {"nothing",
       VMCustomizedIPInfo{},
       {{"PrefixLength", 602, "PrefixLength in body is required"},
        {"SourceIpAddress", 602, "SourceIpAddress in body is required"},
        {"TargetIpAddress", 602, "TargetIpAddress in body is required"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Leaves(c.ip), c.failures);
  }
}

TEST_F(ModelRules, NicInfo) {
  VMCustomizedIPInfo noPrefix = ValidIP();
  noPrefix.PrefixLength.reset();
  VMCustomizedIPInfo noTarget = ValidIP();
  noTarget.TargetIPAddress.reset();
  // An absent list entry is skipped. Of the failing entries only the first is reported, here index
  // 1 and not index 3, and the list position joins the path as a dotted number.
  struct Case {
    const char* what;
    VMCustomizedNicInfo nic;
    std::vector<Leaf> failures;
  } cases[] = {
      {"valid", ValidNic(), {}},
      {"empty address list", [] { auto n = ValidNic(); n.IpsInfo->clear(); return n; }(), {}},
      {"only an absent entry", [] { auto n = ValidNic(); n.IpsInfo.emplace(1); return n; }(), {}},
      {"first failing entry only",
       [&] {
         auto n = ValidNic();
         n.IpsInfo = IPList{ValidIP(), noPrefix, std::nullopt, noTarget};
         return n;
       }(),
       {{"IpsInfo.1.PrefixLength", 602, "IpsInfo.1.PrefixLength in body is required"}}},
      {"nothing",
       VMCustomizedNicInfo{},
       {{"IpsInfo", 602, "IpsInfo in body is required"},
        {"Mac", 602, "Mac in body is required"},
        {"NetworkName", 602, "NetworkName in body is required"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Leaves(c.nic), c.failures);
  }
}

// The mode must match exactly, case included. An empty text is a value and fails the enumeration,
// while an absent mode is a required failure.
TEST_F(ModelRules, MetaInfoModeIsCaseSensitive) {
  for (const char* ok : {"retain", "dhcp", "custom"}) {
    VMCustomizedNicsMetaInfo meta;
    meta.ConfigMode = NicConfigMode(ok);
    EXPECT_EQ(Leaves(meta), std::vector<Leaf>{}) << ok;
  }
  for (const char* bad : {"Custom", "DHCP", "static", ""}) {
    VMCustomizedNicsMetaInfo meta;
    meta.ConfigMode = NicConfigMode(bad);
    EXPECT_EQ(Leaves(meta),
              (std::vector<Leaf>{{"ConfigMode", 606, "ConfigMode in body should be one of [retain dhcp custom]"}}))
        << bad;
  }
  EXPECT_EQ(Leaves(VMCustomizedNicsMetaInfo{}),
            (std::vector<Leaf>{{"ConfigMode", 602, "ConfigMode in body is required"}}));
}

TEST_F(ModelRules, NicsInfo) {
  VMCustomizedNicsInfo info;
  // An empty record fails only on MetaInfo. NicsInfo may be absent, empty or hold only absent
  // entries, as the next checks show.
  EXPECT_EQ(info.Validate(kFormats)->Error(), "validation failure list:\nMetaInfo in body is required");

  info.MetaInfo.emplace();
  info.MetaInfo->ConfigMode = NicConfigMode("dhcp");
  EXPECT_FALSE(info.Validate(kFormats));
  info.NicsInfo.emplace();
  EXPECT_FALSE(info.Validate(kFormats));
  info.NicsInfo->push_back(std::nullopt);
  EXPECT_FALSE(info.Validate(kFormats));

  // The nesting shows in the text: one list per record level.
  info.MetaInfo->ConfigMode = NicConfigMode("static");
  VMCustomizedNicInfo nic = ValidNic();
  nic.NetworkName.reset();
  VMCustomizedIPInfo ip = ValidIP();
  ip.PrefixLength.reset();
  ip.TargetIPAddress.reset();
  nic.IpsInfo->push_back(ip);
  info.NicsInfo = std::vector<std::optional<VMCustomizedNicInfo>>{nic, ValidNic()};
  auto failure = info.Validate(kFormats);
  ASSERT_TRUE(failure);
  // Error adds no indentation: each nested composite adds a heading line, and the leaves keep the
  // order in which they were found.
  EXPECT_EQ(failure->Error(),
            "validation failure list:\n"
            "validation failure list:\n"
            "MetaInfo.ConfigMode in body should be one of [retain dhcp custom]\n"
            "validation failure list:\n"
            "validation failure list:\n"
            "NicsInfo.0.IpsInfo.1.PrefixLength in body is required\n"
            "NicsInfo.0.IpsInfo.1.TargetIpAddress in body is required\n"
            "NicsInfo.0.NetworkName in body is required");
  EXPECT_EQ(Leaves(info), (std::vector<Leaf>{
                              {"MetaInfo.ConfigMode", 606, "MetaInfo.ConfigMode in body should be one of [retain dhcp custom]"},
                              {"NicsInfo.0.IpsInfo.1.PrefixLength", 602, "NicsInfo.0.IpsInfo.1.PrefixLength in body is required"},
                              {"NicsInfo.0.IpsInfo.1.TargetIpAddress", 602,
                               "NicsInfo.0.IpsInfo.1.TargetIpAddress in body is required"},
                              {"NicsInfo.0.NetworkName", 602, "NicsInfo.0.NetworkName in body is required"},
                          }));
  // The test expects ContextValidate to report nothing for this record, even though Validate
  // fails.
  EXPECT_FALSE(info.ContextValidate(models::Context{}, kFormats));
}

TEST(ModelSerialisation, MarshalBinary) {
  EXPECT_EQ(VMCustomizedIPInfo{}.MarshalBinary(), R"({"PrefixLength":null,"SourceIpAddress":null,"TargetIpAddress":null})");
  EXPECT_EQ(VMCustomizedNicsMetaInfo{}.MarshalBinary(), R"({"ConfigMode":null})");
  // A null record marshals to an empty text.
  EXPECT_EQ(models::MarshalBinary<VMCustomizedNicInfo>(nullptr), "");
  VMCustomizedNicInfo nic;
  nic.Mac = "<a&b>";
  nic.IpsInfo.emplace();
  // Marshalling escapes as AppendJSONString does and writes an empty list as [].
  EXPECT_EQ(models::MarshalBinary(&nic), R"({"IpsInfo":[],"Mac":"\u003ca\u0026b\u003e","NetworkName":null})");
}

TEST(ModelSerialisation, UnmarshalBinary) {
  VMCustomizedIPInfo filled;
  filled.DNSIps = "1.1.1.1";
  filled.PrefixLength = 8;
  filled.SourceIPAddress = "a";

  // after is the record expected once UnmarshalBinary returns, whether it succeeded or failed.
  struct Case {
    const char* what;
    std::string bytes;
    bool fails;
    VMCustomizedIPInfo after;
  } cases[] = {
      {"{} replaces every field", "{}", false, VMCustomizedIPInfo{}},
      {"null empties", "null", false, VMCustomizedIPInfo{}},
      {"NUL bytes at both ends stripped", std::string("\0\0{\"gateway\":\"g\"}\0", 18), false,
       [] { VMCustomizedIPInfo r; r.Gateway = "g"; return r; }()},
      {"empty is a syntax error", "", true, filled},
      {"NUL bytes only", std::string("\0\0", 2), true, filled},
      {"a type mismatch keeps the old content", R"({"PrefixLength":"24","Gateway":"g"})", true, filled},
  };
  // Each case starts from filled, so the test shows whether content is replaced or kept. Success
  // replaces the whole record. Any error, whether a syntax error or a type mismatch, leaves the
  // record as it was, whereas DecodeJSON keeps the values that matched.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VMCustomizedIPInfo r = filled;
    auto error = r.UnmarshalBinary(c.bytes);
    EXPECT_EQ(error.has_value(), c.fails);
    EXPECT_EQ(r, c.after);
  }
}

}  // namespace
