/*
 * Tests string escaping, JSONWriter's compact and indented output, and the key sets and order that
 * the model records' ToJSON writes. Each escape case gives an input and the full quoted literal
 * expected.
 */
#include "mgmtserver/models/json_writer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "mgmtserver/models/vm_customized_nics.h"

namespace models {
namespace {

// A raw input and the exact JSON literal AppendJSONString should append for it.
struct EscapeCase {
  const char* name;
  std::string in;
  std::string want;
};

void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }

class EscapeTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeTest, WritesStringLiteral) {
  std::string out;
  AppendJSONString(out, GetParam().in);
  EXPECT_EQ(out, GetParam().want);
}

// Only bytes below 0x20 are escaped as control characters, so DEL stays raw. "a\xff" "b" is split
// so that the b is not read as part of the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Strings, EscapeTest,
    testing::Values(
        EscapeCase{"Plain", "10.1.0.5", R"("10.1.0.5")"},
        EscapeCase{"QuoteAndBackslash", "a\"b\\c", R"("a\"b\\c")"},
        EscapeCase{"ShortEscapes", "\n\r\t\b\f", R"("\n\r\t\b\f")"},
        EscapeCase{"OtherControls", std::string("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
        EscapeCase{"DeleteKept", "\x7f", "\"\x7f\""},
        EscapeCase{"HTMLCharacters", "<a&b>", R"("\u003ca\u0026b\u003e")"},
        EscapeCase{"LineAndParagraphSeparators", "\u2028\u2029", R"("\u2028\u2029")"},
        EscapeCase{"ValidMultiByteKept", "\u00e9\u20ac\U0001F600", "\"\u00e9\u20ac\U0001F600\""},
        EscapeCase{"InvalidByte", "a\xff" "b", R"("a\ufffdb")"},
        EscapeCase{"TruncatedSequenceOnePerByte", "\xe2\x82", R"("\ufffd\ufffd")"},
        EscapeCase{"EncodedSurrogate", "\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},
        EscapeCase{"Overlong", "\xc0\xaf", R"("\ufffd\ufffd")"}),
    [](const auto& test_case) { return test_case.param.name; });

// Writes {"a":[],"b":{},"c":[null,{"d":true}],"e":-7}.
void WriteSample(JSONWriter& w) {
  w.BeginObject();
  w.Key("a");
  w.BeginArray();
  w.EndArray();
  w.Key("b");
  w.BeginObject();
  w.EndObject();
  w.Key("c");
  w.BeginArray();
  w.Null();
  w.BeginObject();
  w.Key("d");
  w.Bool(true);
  w.EndObject();
  w.EndArray();
  w.Key("e");
  w.Int(-7);
  w.EndObject();
}

TEST(JSONWriterTest, CompactHasNoWhiteSpace) {
  JSONWriter w;
  WriteSample(w);
  EXPECT_EQ(w.Text(), R"({"a":[],"b":{},"c":[null,{"d":true}],"e":-7})");
}

// With indent 2, "d" sits at depth 3 and gets 6 blanks. Each closing bracket returns to its
// container's depth, and the empty a and b stay on one line.
TEST(JSONWriterTest, IndentedKeepsEmptyContainersOnOneLine) {
  JSONWriter w(2);
  WriteSample(w);
  EXPECT_EQ(w.Text(),
            "{\n"
            "  \"a\": [],\n"
            "  \"b\": {},\n"
            "  \"c\": [\n"
            "    null,\n"
            "    {\n"
            "      \"d\": true\n"
            "    }\n"
            "  ],\n"
            "  \"e\": -7\n"
            "}");
}

// Some keys are written as null when absent and others are left out, so an empty record shows only
// the first kind, still in field order.
TEST(ModelWriterTest, EmptyRecordsWriteOnlyTheAlwaysKeys) {
  EXPECT_EQ(ToJSON(VMCustomizedIPInfo{}),
            R"({"PrefixLength":null,"SourceIpAddress":null,"TargetIpAddress":null})");
  EXPECT_EQ(ToJSON(VMCustomizedNicsMetaInfo{}), R"({"ConfigMode":null})");
  EXPECT_EQ(ToJSON(VMCustomizedNicInfo{}), R"({"IpsInfo":null,"Mac":null,"NetworkName":null})");
  EXPECT_EQ(ToJSON(VMCustomizedNicsInfo{}), R"({"MetaInfo":null,"NicsInfo":null})");
}

TEST(ModelWriterTest, FilledRecordsWriteEveryKeyInFieldOrder) {
  VMCustomizedIPInfo ip{"8.8.8.8,1.1.1.1", "10.1.0.1", 24, "192.168.0.5", "10.1.0.5"};
  EXPECT_EQ(ToJSON(ip),
            R"({"DnsIps":"8.8.8.8,1.1.1.1","Gateway":"10.1.0.1","PrefixLength":24,)"
            R"("SourceIpAddress":"192.168.0.5","TargetIpAddress":"10.1.0.5"})");

  VMCustomizedNicsMetaInfo meta{true, NicConfigMode("custom"), true, "42a1-<x>"};
  EXPECT_EQ(ToJSON(meta),
            R"({"AssignIpViaAPI":true,"ConfigMode":"custom","IsConfigured":true,)"
            R"("VmUuid":"42a1-\u003cx\u003e"})");

  // Present but empty texts and lists are values, not absences.
  VMCustomizedNicInfo nic{std::vector<std::optional<VMCustomizedIPInfo>>{}, "", ""};
  EXPECT_EQ(ToJSON(nic), R"({"IpsInfo":[],"Mac":"","NetworkName":""})");
}

}  // namespace
}  // namespace models
