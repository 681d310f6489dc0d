#include "common/tidewire/records.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/file.h"
#include "testutil/run.h"

namespace tidewire {
namespace {

using util::json::StringStyle;

const StringStyle kPowerShellStyle{true, false};
const StringStyle kWmicStyle{false, false};

TEST(DumpWriter, Layout) {
  Records recs = {
      {{"Name", "LAN & WAN"}, {"IPAddress", "10.0.0.5 fe80::1"}, {"DHCPEnabled", "False"}},
      {},
      {{"b", ""}, {"B", "x"}, {"_", "y"}, {"a", "z"}},
  };
  EXPECT_EQ(EncodeRecords(recs, kPowerShellStyle),
            "[\n"
            "    {\n"
            "        \"DHCPEnabled\": \"False\",\n"
            "        \"IPAddress\": \"10.0.0.5 fe80::1\",\n"
            "        \"Name\": \"LAN \\u0026 WAN\"\n"
            "    },\n"
            "    {},\n"
            "    {\n"
            "        \"B\": \"x\",\n"
            "        \"_\": \"y\",\n"
            "        \"a\": \"z\",\n"
            "        \"b\": \"\"\n"
            "    }\n"
            "]\n");
  EXPECT_EQ(EncodeRecords({}, kPowerShellStyle), "[]\n");
  EXPECT_EQ(EncodeRecords({{}}, kWmicStyle), "[\n    {}\n]\n");
}

TEST(DumpWriter, Escaping) {
  struct Case {
    std::string value, powershell, wmic;
  } cases[] = {
      {"<a>&", "\\u003ca\\u003e\\u0026", "\\u003ca\\u003e\\u0026"},
      {"\b\f", "\\b\\f", "\\u0008\\u000c"},
      {"\t\n\r", "\\t\\n\\r", "\\t\\n\\r"},
      {"\"\\", "\\\"\\\\", "\\\"\\\\"},
      {std::string("\x01\x1f\x7f", 3), "\\u0001\\u001f\x7f", "\\u0001\\u001f\x7f"},
      {"\xe2\x80\xa8\xe2\x80\xa9", "\\u2028\\u2029", "\\u2028\\u2029"},
      {"caf\xc3\xa9", "caf\xc3\xa9", "caf\xc3\xa9"},
      // Every byte outside valid UTF-8 on its own; a cut sequence too.
      {"a\xff\xe2\x82", "a\\ufffd\\ufffd\\ufffd", "a\\ufffd\\ufffd\\ufffd"},
      {"\xed\xa0\x80", "\\ufffd\\ufffd\\ufffd", "\\ufffd\\ufffd\\ufffd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.powershell);
    auto wrap = [](const std::string& v) { return "[\n    {\n        \"k\": \"" + v + "\"\n    }\n]\n"; };
    EXPECT_EQ(EncodeRecords({{{"k", c.value}}}, kPowerShellStyle), wrap(c.powershell));
    EXPECT_EQ(EncodeRecords({{{"k", c.value}}}, kWmicStyle), wrap(c.wmic));
  }
}

TEST(DumpWriter, ReadsBackWhatItWrote) {
  Records recs = {{{"IPAddress", "10.0.0.5"}, {"Name", "a \"b\" <c> \b\x01 \xe2\x80\xa8"}}, {}};
  for (auto style : {kPowerShellStyle, kWmicStyle}) {
    auto back = DecodeRecords(EncodeRecords(recs, style));
    ASSERT_FALSE(back.err) << *back.err;
    EXPECT_EQ(back.value, recs);
  }
}

TEST(DumpReader, BytesThatAreNotUTF8ReadAsReplacementCharacters) {
  struct Case {
    const char* name;
    std::string bytes;
    Records want;
  } cases[] = {
      {"one bad byte in a value", "[{\"Name\": \"LAN\xff\", \"Index\": \"1\"}]",
       {{{"Name", "LAN\xef\xbf\xbd"}, {"Index", "1"}}}},
      {"each byte of a cut sequence and of a surrogate", "[{\"k\xe2\x82\": \"\xed\xa0\x80\"}]",
       {{{"k\xef\xbf\xbd\xef\xbf\xbd", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"}}}},
      {"well-formed text stays", "[{\"Name\": \"\xe2\x80\xa8 \xf0\x9f\x98\x80\"}]",
       {{{"Name", "\xe2\x80\xa8 \xf0\x9f\x98\x80"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = DecodeRecords(c.bytes);
    ASSERT_FALSE(got.err) << *got.err;
    EXPECT_EQ(got.value, c.want);
  }
}

// A surrogate escape that is half of no pair reads as U+FFFD, as a bad byte
// does: one such escape must not cost the whole restore.
TEST(DumpReader, LoneSurrogateEscapesReadAsReplacementCharacters) {
  struct Case {
    const char* name;
    std::string bytes;
    Records want;
  } cases[] = {
      {"a high one in a value", R"([{"DNSDomain": "corp\ud800.example"}])", {{{"DNSDomain", "corp\xef\xbf\xbd.example"}}}},
      {"a low one, in a key", R"([{"k\udc00": "v"}])", {{{"k\xef\xbf\xbd", "v"}}}},
      {"two high ones", R"([{"k": "\uD800\uDBFF"}])", {{{"k", "\xef\xbf\xbd\xef\xbf\xbd"}}}},
      {"a high one before a plain escape", R"([{"k": "\ud800\u0041"}])", {{{"k", "\xef\xbf\xbd" "A"}}}},
      {"a pair stays one character", R"([{"k": "\ud83d\ude00"}])", {{{"k", "\xf0\x9f\x98\x80"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = DecodeRecords(c.bytes);
    ASSERT_FALSE(got.err) << *got.err;
    EXPECT_EQ(got.value, c.want);
  }
}

// The first value is read and what follows it is not; its faults are told in
// the program's own words, a syntax error before a value of the wrong kind.
TEST(DumpReader, FirstValueAndItsFaults) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string err;  // empty: read, as one record {"a": "1"} unless null
  } cases[] = {
      {"text after the value", "[{\"a\": \"1\"}] x", ""},
      {"a NUL and junk after the value", std::string("[{\"a\": \"1\"}]\0junk", 17), ""},
      {"a second value", "[{\"a\": \"1\"}][", ""},
      {"null in place of a record", "[null, {\"a\": \"1\"}]", ""},
      {"empty", "", "decode records: syntax error at offset 0: unexpected end of input, expected a value"},
      {"byte-order mark", "\xef\xbb\xbf[]", "decode records: syntax error at offset 0: unexpected byte 0xef, expected a value"},
      {"cut off", "[{\"a\": \"1\"}", "decode records: syntax error at offset 11: unexpected end of input, expected ',' or ']'"},
      {"trailing comma", "[{\"a\": \"1\",}]",
       "decode records: syntax error at offset 11: unexpected character '}', expected a string key"},
      {"a number as a text", "[{\"a\": 1}]", "decode records: cannot read a JSON number as the text of key \"a\""},
      {"an object as the list", "{}", "decode records: cannot read a JSON object as a list of records"},
      {"a flag as a record", "[true]", "decode records: cannot read a JSON boolean as a record"},
      {"a syntax error after a wrong kind", "[{\"a\": 1}, {\"b\": x}]",
       "decode records: syntax error at offset 17: unexpected character 'x', expected a value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = DecodeRecords(c.bytes);
    if (c.err.empty()) {
      ASSERT_FALSE(got.err) << *got.err;
      EXPECT_EQ(got.value.back(), (Record{{"a", "1"}}));
    } else {
      ASSERT_TRUE(got.err);
      EXPECT_EQ(*got.err, c.err);
      EXPECT_TRUE(got.value.empty());
    }
  }
}

TEST(DumpWriter, ReplacesTheFileAndLeavesItWritable) {
  testutil::TempDir dir;
  const std::string path = dir.path() + "/nics.json";
  ASSERT_FALSE(WriteRecordsFile(path, {{{"a", "1"}}}, kPowerShellStyle));
  ASSERT_FALSE(WriteRecordsFile(path, {}, kPowerShellStyle));  // a second dump to the same path
  EXPECT_EQ(testutil::ReadFile(path), "[]\n");
  platform::FileStatus st;
  ASSERT_FALSE(platform::Lstat(path, st));
  if (st.mode != 0) {
    EXPECT_NE(st.mode & 0200, 0u);
  }

  Error err = WriteRecordsFile(dir.path() + "/missing/nics.json", {}, kPowerShellStyle);
  ASSERT_TRUE(err);
  EXPECT_NE(err->find("missing"), std::string::npos) << *err;
  EXPECT_TRUE(WriteRecordsFile("", {}, kPowerShellStyle));
}

// What a restore reads from an adapter record: a property it lacks is the
// empty text, a connection name that is there (even empty) is a name, and
// the record itself stays whole for the dump and the printouts.
TEST(TypedRecords, AdapterRecord) {
  const Record wmic = {{"Index", "7"}, {"IPEnabled", "TRUE"}, {"IPAddress", "{\"10.0.0.5\"}"},
                       {"IPConnectionMetric", "25"}, {"Name", ""}, {"ServiceName", "e1i65x64"}};
  const AdapterRecord a = DecodeAdapter(wmic);
  EXPECT_EQ(a.Index(), "7");
  EXPECT_EQ(a.IPAddress(), "{\"10.0.0.5\"}");
  EXPECT_EQ(a.IPConnectionMetric(), "25");
  EXPECT_EQ(a.DHCPEnabled(), "");
  EXPECT_EQ(a.Name(), "");
  EXPECT_EQ(a.record(), wmic);
  EXPECT_EQ(DecodeAdapter({{"Index", "7"}}).Name(), std::nullopt);

  // A copy is whole without the record it was made from.
  auto copy = std::make_unique<AdapterRecord>(a);
  AdapterRecord assigned;
  assigned = *copy;
  copy.reset();
  EXPECT_EQ(assigned.record(), wmic);
  EXPECT_EQ(assigned.IPAddress(), "{\"10.0.0.5\"}");
}

// A dump of millions of empty records (null or {}) must cost a pointer a
// record, a pointer a key for the IPv6 and route dumps: nothing is held for
// a record without properties, and the dumps are read straight into their
// typed lists. What is read is still the whole record: the NIC dump is
// written back byte for byte, unknown properties included.
TEST(TypedRecords, EmptyRecordsHoldNothing) {
  EXPECT_EQ(sizeof(AdapterRecord), sizeof(void*));
  EXPECT_EQ(sizeof(Ipv6Record), 4 * sizeof(void*));
  EXPECT_EQ(sizeof(RouteRecord), 6 * sizeof(void*));

  testutil::TempDir dir;
  const std::string path = dir.Write("dump.json", R"([null, {}, {"Index": "7", "Vendor": "x", "Name": ""}])");
  auto nics = ReadNicDump(path);
  ASSERT_FALSE(nics.err) << *nics.err;
  ASSERT_EQ(nics.value.size(), 3u);
  const AdapterRecord none;
  for (int i : {0, 1}) {
    SCOPED_TRACE(i);
    // The one shared empty record, not one of its own.
    EXPECT_EQ(&nics.value[i].record(), &none.record());
    EXPECT_TRUE(nics.value[i].record().empty());
    EXPECT_EQ(nics.value[i].Name(), std::nullopt);
    EXPECT_EQ(nics.value[i].Index(), "");
  }
  EXPECT_EQ(nics.value[2].Index(), "7");
  EXPECT_EQ(nics.value[2].Name(), "");

  Records back;
  for (const auto& r : nics.value) back.push_back(r.record());
  const std::string written = EncodeRecords(back, kWmicStyle);
  EXPECT_EQ(written,
            "[\n    {},\n    {},\n    {\n"
            "        \"Index\": \"7\",\n"
            "        \"Name\": \"\",\n"
            "        \"Vendor\": \"x\"\n"
            "    }\n]\n");
  back.clear();
  for (const auto& r : ReadNicDump(dir.Write("again.json", written)).value) back.push_back(r.record());
  EXPECT_EQ(EncodeRecords(back, kWmicStyle), written);

  auto v6 = ReadIpv6Dump(path);
  ASSERT_FALSE(v6.err) << *v6.err;
  ASSERT_EQ(v6.value.size(), 3u);
  for (const auto& r : v6.value) EXPECT_EQ(r, Ipv6Record{});
  auto routes = ReadRouteDump(path);
  ASSERT_FALSE(routes.err) << *routes.err;
  ASSERT_EQ(routes.value.size(), 3u);
  for (const auto& r : routes.value) EXPECT_EQ(r, RouteRecord{});
}

// IPv6 and route records keep which of their keys they had: a null value
// reads as an empty text that is there, a key the file lacks stays absent.
TEST(TypedRecords, DumpRecordsKeepWhichKeysTheyHad) {
  auto read = DecodeRecords(R"([{"network":"10.0.0.0/8","gateway":null,"interfaceindex":"12","Extra":"x"}])");
  ASSERT_FALSE(read.err) << *read.err;
  const RouteRecord route = DecodeRoute(read.value[0]);
  EXPECT_EQ(route.gateway, "");
  EXPECT_EQ(route.metric, std::nullopt);
  EXPECT_EQ(EncodeRoute(route), (Record{{"network", "10.0.0.0/8"}, {"gateway", ""}, {"interfaceindex", "12"}}));

  const Record ipv6 = {{"InterfaceIndex", "12"}, {"DNS", ""}};
  EXPECT_EQ(DecodeIpv6(ipv6).IPv6address, std::nullopt);
  EXPECT_EQ(EncodeIpv6(DecodeIpv6(ipv6)), ipv6);
  // An interface that no adapter record has is written without keys.
  EXPECT_EQ(EncodeIpv6({}), Record{});
}

}  // namespace
}  // namespace tidewire
