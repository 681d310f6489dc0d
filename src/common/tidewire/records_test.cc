#include "common/tidewire/records.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tidewire
