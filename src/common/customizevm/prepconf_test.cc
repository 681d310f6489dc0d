/*
 * Tests the prep-config decoder, writer and file reader. Table rows feed documents to
 * DecodePrepConfig and compare the compact JSON of the result and the error kind, grouped by
 * shapes, duplicate keys, nulls, type mismatches and syntax errors. Writer tests pin the exact
 * indented and compact text of a full and a partial record, and check that both read back equal.
 * ReaderTest writes files into a fresh temporary directory and captures standard error around
 * GetPrepConfFromFile. It then checks the one logged line, the error record's fields and that the
 * record was created inside the reader.
 */
#include "common/customizevm/prepconf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <ostream>
#include <string>

#include "common/errcode/catalogue.h"
#include "platform/testing.h"

namespace customizevm {
namespace {

using Kind = util::ErrorKind;

// The decoded record as compact JSON ("null" when absent): one text shows
// every field, and absent apart from present-but-empty.
std::string Shown(const std::optional<PrepConfig>& conf) { return models::ToJSON(conf); }

// This is what an empty object decodes to, and also what every top-level non-object mismatch
// expects: a present record with each field at its default.
const std::string kNoNics = R"({"customized_nics_info":null,"version":""})";

// One table row; the name also becomes the gtest name through PrintTo and the last argument of
// each INSTANTIATE_TEST_SUITE_P.
struct DocCase {
  const char* name;
  std::string doc;
  std::string want;                // Shown() of the result
  std::optional<Kind> wantError;  // none: success
};

// Printing only the name keeps gtest's parameter output short instead of dumping the whole
// document.
void PrintTo(const DocCase& c, std::ostream* os) { *os << c.name; }

class DecodeTest : public testing::TestWithParam<DocCase> {};

TEST_P(DecodeTest, Decodes) {
  const DocCase& c = GetParam();
  const auto got = DecodePrepConfig(c.doc);
  // The value is compared even when an error is expected, since a mismatch keeps what matched and
  // a syntax error must leave "null".
  EXPECT_EQ(Shown(got.value), c.want);
  if (c.wantError) {
    // ASSERT stops the test here so kind() is never asked of an empty error.
    ASSERT_TRUE(got.error.has_value());
    EXPECT_EQ(got.error.kind(), *c.wantError) << got.error;
  } else {
    EXPECT_FALSE(got.error.has_value()) << got.error;
  }
}

// Well-formed documents. A top-level null gives no record while {} gives a default one. Keys match
// in any case and unknown keys are skipped at any depth. Prefix lengths such as -1 and 99 are
// taken as they are, and each invalid UTF-8 byte becomes one U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Shapes, DecodeTest,
    testing::Values(
        DocCase{"NullDocument", " null\n", "null", std::nullopt},
        DocCase{"EmptyObject", "{}", kNoNics, std::nullopt},
        DocCase{"EmptyNicsInfo", R"({"customized_nics_info":{}})",
                R"({"customized_nics_info":{"MetaInfo":null,"NicsInfo":null},"version":""})",
                std::nullopt},
        DocCase{"EmptyList", R"({"customized_nics_info":{"NicsInfo":[]}})",
                R"({"customized_nics_info":{"MetaInfo":null,"NicsInfo":[]},"version":""})",
                std::nullopt},
        DocCase{"ListOfNull", R"({"customized_nics_info":{"NicsInfo":[null]}})",
                R"({"customized_nics_info":{"MetaInfo":null,"NicsInfo":[null]},"version":""})",
                std::nullopt},
        DocCase{"KeysInOtherCaseAndExtraKeys",
                R"({"CUSTOMIZED_NICS_INFO":{"nicsinfo":[{"mac":"00:50:56:aa:bb:cc","x":{"y":[1]},)"
                R"("ipsinfo":[{"sourceipaddress":"1.1.1.1","prefixlength":24,"z":null}]}],"w":true},)"
                R"("Version":"2","extra":[{}]})",
                R"({"customized_nics_info":{"MetaInfo":null,"NicsInfo":[{"IpsInfo":[{"PrefixLength":24,)"
                R"("SourceIpAddress":"1.1.1.1","TargetIpAddress":null}],"Mac":"00:50:56:aa:bb:cc",)"
                R"("NetworkName":null}]},"version":"2"})",
                std::nullopt},
        DocCase{"AnyModeAndAnyPrefixLength",
                R"({"customized_nics_info":{"MetaInfo":{"ConfigMode":"static"},"NicsInfo":[{"IpsInfo":)"
                R"([{"PrefixLength":-1},{"PrefixLength":99}]}]}})",
                R"({"customized_nics_info":{"MetaInfo":{"ConfigMode":"static"},"NicsInfo":[{"IpsInfo":)"
                R"([{"PrefixLength":-1,"SourceIpAddress":null,"TargetIpAddress":null},{"PrefixLength":99,)"
                R"("SourceIpAddress":null,"TargetIpAddress":null}],"Mac":null,"NetworkName":null}]},)"
                R"("version":""})",
                std::nullopt},
        DocCase{"InvalidUTF8BecomesReplacement", "{\"version\":\"a\xff\xfe" "b\"}",
                "{\"customized_nics_info\":null,\"version\":\"a\uFFFD\uFFFDb\"}", std::nullopt}),
    [](const auto& test_case) { return test_case.param.name; });

// A repeated key decodes again into the same target. In ShorterListSecond the later one-entry list
// sets the length, and its entry is decoded over the first earlier entry, so Mac becomes c while
// NetworkName n survives.
INSTANTIATE_TEST_SUITE_P(
    DuplicateKeys, DecodeTest,
    testing::Values(
        // The second object is decoded over the first, keeping what only the first named.
        DocCase{"ObjectTwice",
                R"({"customized_nics_info":{"MetaInfo":{"ConfigMode":"dhcp","VmUuid":"a"},)"
                R"("MetaInfo":{"VmUuid":"b","IsConfigured":true}}})",
                R"({"customized_nics_info":{"MetaInfo":{"ConfigMode":"dhcp","IsConfigured":true,)"
                R"("VmUuid":"b"},"NicsInfo":null},"version":""})",
                std::nullopt},
        DocCase{"TextTwiceInTwoCases", R"({"version":"1","VERSION":"2"})",
                R"({"customized_nics_info":null,"version":"2"})", std::nullopt},
        // The later list sets the length; entries are decoded over their namesakes.
        DocCase{"ShorterListSecond",
                R"({"customized_nics_info":{"NicsInfo":[{"Mac":"a","NetworkName":"n"},{"Mac":"b"}],)"
                R"("nicsinfo":[{"Mac":"c"}]}})",
                R"({"customized_nics_info":{"MetaInfo":null,"NicsInfo":[{"IpsInfo":null,"Mac":"c",)"
                R"("NetworkName":"n"}]},"version":""})",
                std::nullopt},
        DocCase{"LongerListSecond",
                R"({"customized_nics_info":{"NicsInfo":[{"Mac":"a"}],"NicsInfo":[null,{"Mac":"b"}]}})",
                R"({"customized_nics_info":{"MetaInfo":null,"NicsInfo":[null,{"IpsInfo":null,"Mac":"b",)"
                R"("NetworkName":null}]},"version":""})",
                std::nullopt},
        DocCase{"EmptyListSecond",
                R"({"customized_nics_info":{"NicsInfo":[{"Mac":"a"}],"NicsInfo":[]}})",
                R"({"customized_nics_info":{"MetaInfo":null,"NicsInfo":[]},"version":""})",
                std::nullopt}),
    [](const auto& test_case) { return test_case.param.name; });

// In OverEarlierValues, IsConfigured stays true and version stays v after later nulls. ConfigMode
// becomes null and the NicsInfo list is emptied to null.
INSTANTIATE_TEST_SUITE_P(
    Nulls, DecodeTest,
    testing::Values(
        // null empties optional values and lists, and leaves texts and flags as they were.
        DocCase{"EveryField",
                R"({"customized_nics_info":{"MetaInfo":{"AssignIpViaAPI":null,"ConfigMode":null,)"
                R"("IsConfigured":null,"VmUuid":null},"NicsInfo":[{"IpsInfo":[{"DnsIps":null,"Gateway":null,)"
                R"("PrefixLength":null,"SourceIpAddress":null,"TargetIpAddress":null}],"Mac":null,)"
                R"("NetworkName":null}]},"version":null})",
                R"({"customized_nics_info":{"MetaInfo":{"ConfigMode":null},"NicsInfo":[{"IpsInfo":)"
                R"([{"PrefixLength":null,"SourceIpAddress":null,"TargetIpAddress":null}],"Mac":null,)"
                R"("NetworkName":null}]},"version":""})",
                std::nullopt},
        DocCase{"OverEarlierValues",
                R"({"customized_nics_info":{"MetaInfo":{"IsConfigured":true,"ConfigMode":"dhcp",)"
                R"("IsConfigured":null,"ConfigMode":null},"NicsInfo":[{"Mac":"m","Mac":null,)"
                R"("IpsInfo":[{"Gateway":"g","Gateway":null}]}],"NicsInfo":null},"version":"v","version":null})",
                R"({"customized_nics_info":{"MetaInfo":{"ConfigMode":null,"IsConfigured":true},)"
                R"("NicsInfo":null},"version":"v"})",
                std::nullopt},
        DocCase{"ReferencesOverEarlierValues",
                R"({"customized_nics_info":{"MetaInfo":{},"MetaInfo":null},"customized_nics_info":null})",
                kNoNics, std::nullopt}),
    [](const auto& test_case) { return test_case.param.name; });

// A mismatch still makes an optional target present: an earlier value is kept (24 survives the
// text "24"), otherwise the default stays (24.0 gives 0, a number for Mac gives ""). A list given
// an object stays absent, and records or entries given scalars become default records.
INSTANTIATE_TEST_SUITE_P(
    TypeMismatches, DecodeTest,
    testing::Values(
        // Decoding goes on: values after the offending one are still read.
        DocCase{"PrefixLengthFraction",
                R"({"customized_nics_info":{"NicsInfo":[{"IpsInfo":[{"PrefixLength":24.0,)"
                R"("TargetIpAddress":"10.1.0.5"}],"Mac":"m"}]},"version":"3"})",
                R"({"customized_nics_info":{"MetaInfo":null,"NicsInfo":[{"IpsInfo":[{"PrefixLength":0,)"
                R"("SourceIpAddress":null,"TargetIpAddress":"10.1.0.5"}],"Mac":"m","NetworkName":null}]},)"
                R"("version":"3"})",
                Kind::kTypeMismatch},
        DocCase{"PrefixLengthTextKeepsEarlierValue",
                R"({"customized_nics_info":{"NicsInfo":[{"IpsInfo":[{"PrefixLength":24,"PrefixLength":"24"}]}]}})",
                R"({"customized_nics_info":{"MetaInfo":null,"NicsInfo":[{"IpsInfo":[{"PrefixLength":24,)"
                R"("SourceIpAddress":null,"TargetIpAddress":null}],"Mac":null,"NetworkName":null}]},)"
                R"("version":""})",
                Kind::kTypeMismatch},
        DocCase{"TopLevelArray", R"([{"version":"1"}])", kNoNics,
                Kind::kTypeMismatch},
        DocCase{"TopLevelString", R"("x")", kNoNics, Kind::kTypeMismatch},
        DocCase{"TopLevelNumber", "1", kNoNics, Kind::kTypeMismatch},
        DocCase{"TopLevelFlag", "true", kNoNics, Kind::kTypeMismatch},
        DocCase{"RecordGivenNumber", R"({"customized_nics_info":5,"version":"v"})",
                R"({"customized_nics_info":{"MetaInfo":null,"NicsInfo":null},"version":"v"})",
                Kind::kTypeMismatch},
        DocCase{"ListGivenObjectStaysAbsent", R"({"customized_nics_info":{"NicsInfo":{"Mac":"m"}}})",
                R"({"customized_nics_info":{"MetaInfo":null,"NicsInfo":null},"version":""})",
                Kind::kTypeMismatch},
        DocCase{"EntryGivenText", R"({"customized_nics_info":{"NicsInfo":["m"]}})",
                R"({"customized_nics_info":{"MetaInfo":null,"NicsInfo":[{"IpsInfo":null,"Mac":null,)"
                R"("NetworkName":null}]},"version":""})",
                Kind::kTypeMismatch},
        DocCase{"ScalarsGivenOtherTypes",
                R"({"customized_nics_info":{"MetaInfo":{"IsConfigured":"yes","ConfigMode":1,"VmUuid":[]},)"
                R"("NicsInfo":[{"Mac":5,"NetworkName":{}}]},"version":2})",
                R"({"customized_nics_info":{"MetaInfo":{"ConfigMode":""},"NicsInfo":[{"IpsInfo":null,)"
                R"("Mac":"","NetworkName":""}]},"version":""})",
                Kind::kTypeMismatch}),
    [](const auto& test_case) { return test_case.param.name; });

// Any syntax error leaves no record at all, even after a type mismatch was already met. A
// byte-order mark, empty input and a second top-level value all count as syntax errors.
INSTANTIATE_TEST_SUITE_P(
    SyntaxErrors, DecodeTest,
    testing::Values(DocCase{"Empty", "", "null", Kind::kSyntax},
                    DocCase{"ByteOrderMark", "\xef\xbb\xbf{}", "null", Kind::kSyntax},
                    DocCase{"TextAfterValue", "{} {}", "null", Kind::kSyntax},
                    DocCase{"Truncated", R"({"version":"1")", "null", Kind::kSyntax},
                    DocCase{"AfterAMismatch", R"({"version":1,})", "null", Kind::kSyntax}),
    [](const auto& test_case) { return test_case.param.name; });

// GetCidrIp only joins text, so negative prefixes and a non-address are written as given.
TEST(GetCidrIpTest, JoinsAddressAndPrefix) {
  EXPECT_EQ(GetCidrIp("10.1.0.5", 24), "10.1.0.5/24");
  EXPECT_EQ(GetCidrIp("10.1.0.5", -1), "10.1.0.5/-1");
  EXPECT_EQ(GetCidrIp("fe80::1", 64), "fe80::1/64");
  // -2147483647 - 1 spells the int32 minimum, because the literal 2147483648 alone does not fit in
  // int.
  EXPECT_EQ(GetCidrIp("not an address", -2147483647 - 1), "not an address/-2147483648");
}

// Every field is set, with one NIC holding one IP entry. The writer tests use it, and
// SuccessLogsNothing uses it as file content.
PrepConfig FullRecord() {
  models::VMCustomizedIPInfo ip{"8.8.8.8,8.8.4.4", "10.1.0.1", 24, "192.168.1.10", "10.1.0.5"};
  models::VMCustomizedNicInfo nic{std::vector<std::optional<models::VMCustomizedIPInfo>>{ip},
                                  "00:50:56:aa:bb:cc", "VM Network"};
  models::VMCustomizedNicsMetaInfo meta{true, models::NicConfigMode("custom"), true,
                                        "4211c5a8-0f0e-4d4e-8e5c-3c1a0e5b7a11"};
  return PrepConfig{models::VMCustomizedNicsInfo{
                        meta, std::vector<std::optional<models::VMCustomizedNicInfo>>{nic}},
                    "1.0"};
}

// Lists with absent entries, records missing every optional part.
PrepConfig PartialRecord() {
  // This NIC has an absent IP entry and a default one, and neither Mac nor NetworkName.
  models::VMCustomizedNicInfo nic{
      std::vector<std::optional<models::VMCustomizedIPInfo>>{std::nullopt,
                                                             models::VMCustomizedIPInfo{}},
      std::nullopt, std::nullopt};
  // Three NIC entries: absent, partly filled and default, under an absent MetaInfo and an empty
  // version.
  return PrepConfig{
      models::VMCustomizedNicsInfo{
          std::nullopt, std::vector<std::optional<models::VMCustomizedNicInfo>>{
                            std::nullopt, nic, models::VMCustomizedNicInfo{}}},
      ""};
}

TEST(WriteTest, FullRecordIndented) {
  // The exact text pins the key order, the two-space nesting per level and the absence of a
  // trailing newline.
  EXPECT_EQ(models::ToJSON(FullRecord(), 2),
            R"({
  "customized_nics_info": {
    "MetaInfo": {
      "AssignIpViaAPI": true,
      "ConfigMode": "custom",
      "IsConfigured": true,
      "VmUuid": "4211c5a8-0f0e-4d4e-8e5c-3c1a0e5b7a11"
    },
    "NicsInfo": [
      {
        "IpsInfo": [
          {
            "DnsIps": "8.8.8.8,8.8.4.4",
            "Gateway": "10.1.0.1",
            "PrefixLength": 24,
            "SourceIpAddress": "192.168.1.10",
            "TargetIpAddress": "10.1.0.5"
          }
        ],
        "Mac": "00:50:56:aa:bb:cc",
        "NetworkName": "VM Network"
      }
    ]
  },
  "version": "1.0"
})");
}

TEST(WriteTest, FullRecordCompact) {
  EXPECT_EQ(models::ToJSON(FullRecord()),
            R"({"customized_nics_info":{"MetaInfo":{"AssignIpViaAPI":true,"ConfigMode":"custom",)"
            R"("IsConfigured":true,"VmUuid":"4211c5a8-0f0e-4d4e-8e5c-3c1a0e5b7a11"},"NicsInfo":)"
            R"([{"IpsInfo":[{"DnsIps":"8.8.8.8,8.8.4.4","Gateway":"10.1.0.1","PrefixLength":24,)"
            R"("SourceIpAddress":"192.168.1.10","TargetIpAddress":"10.1.0.5"}],)"
            R"("Mac":"00:50:56:aa:bb:cc","NetworkName":"VM Network"}]},"version":"1.0"})");
}

TEST(WriteTest, AbsentPartsIndented) {
  // Absent optionals print as null, yet the default IP entry shows no DnsIps or Gateway, so those
  // two keys are written only when set.
  EXPECT_EQ(models::ToJSON(PartialRecord(), 2),
            R"({
  "customized_nics_info": {
    "MetaInfo": null,
    "NicsInfo": [
      null,
      {
        "IpsInfo": [
          null,
          {
            "PrefixLength": null,
            "SourceIpAddress": null,
            "TargetIpAddress": null
          }
        ],
        "Mac": null,
        "NetworkName": null
      },
      {
        "IpsInfo": null,
        "Mac": null,
        "NetworkName": null
      }
    ]
  },
  "version": ""
})");
  // A default record still writes both top-level keys: null NIC info and the empty version.
  EXPECT_EQ(models::ToJSON(PrepConfig{}, 2),
            "{\n  \"customized_nics_info\": null,\n  \"version\": \"\"\n}");
}

TEST(WriteTest, AbsentPartsCompact) {
  EXPECT_EQ(models::ToJSON(PartialRecord()),
            R"({"customized_nics_info":{"MetaInfo":null,"NicsInfo":[null,{"IpsInfo":[null,)"
            R"({"PrefixLength":null,"SourceIpAddress":null,"TargetIpAddress":null}],"Mac":null,)"
            R"("NetworkName":null},{"IpsInfo":null,"Mac":null,"NetworkName":null}]},"version":""})");
}

TEST(WriteTest, WrittenRecordsReadBackEqual) {
  // Each record must decode back equal and without error in both layouts, the same property the
  // fuzz target checks on arbitrary input.
  for (const PrepConfig& conf : {FullRecord(), PartialRecord(), PrepConfig{}}) {
    for (int indent : {0, 2}) {
      const auto got = DecodePrepConfig(models::ToJSON(conf, indent));
      EXPECT_FALSE(got.error.has_value());
      EXPECT_EQ(got.value, conf);
    }
  }
}

// Files in a fresh temporary directory.
class ReaderTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::fixtures::MakeTempDir("prepconf_test.");
    // A failed ASSERT in SetUp ends the test before any file is written into an empty path.
    ASSERT_NE(dir_, "");
  }
  // remove_all also deletes every file the test wrote inside the directory.
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& content) {
    const std::string path = dir_ + "/" + name;
    // Binary mode writes the bytes unchanged, so a byte-order mark and NUL-free raw bytes reach
    // the reader as given. The temporary stream is flushed and closed at the end of the statement,
    // before the path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  // Runs the reader, keeping what it wrote to standard error.
  PrepConfResult Read(const std::string& path) {
    // Capture must start before the call so the reader's log line lands in logged_, not on the
    // console.
    testing::internal::CaptureStderr();
    PrepConfResult result = GetPrepConfFromFile(path);
    logged_ = testing::internal::GetCapturedStderr();
    return result;
  }

  // The line of the reader's source that created the error, checked to be a
  // call of the constructor in the reader itself. The file is named as in the
  // source tree, whichever folder the build ran in.
  static int CreationLine(const errcode::ErrorCode& ec) {
    // The location is the file:line recorded from the source_location passed at creation. A
    // different prefix fails the test because the record was then made outside the reader.
    const std::string location = ec.GetLocation();
    const std::string prefix = "src/common/customizevm/prepconf.cc:";
    EXPECT_EQ(location.substr(0, prefix.size()), prefix);
    const int line = std::stoi(location.substr(prefix.size()));
    // The reader's source is reopened under the tree root the build defines, to read the recorded
    // line.
    const std::string source = std::string(GUESTTOOLS_SOURCE_ROOT) + "/" + prefix.substr(0, prefix.size() - 1);
    std::ifstream in(source);
    std::string text;
    // Reads up to the recorded line. If the file is shorter or missing, text keeps the last line
    // read or stays empty, and the check below fails.
    for (int i = 0; i < line && std::getline(in, text); ++i) {
    }
    EXPECT_NE(text.find("NewGeneratePrepConfFromFileFailedError"), std::string::npos)
        << location << ": " << text;
    return line;
  }

  // One error record, from the reader's source, whose text is `message`.
  void ExpectLoggedOnce(const std::string& message) {
    // Exactly one newline means exactly one log record, with no continuation lines.
    EXPECT_EQ(std::count(logged_.begin(), logged_.end(), '\n'), 1) << logged_;
    // Severity E and four date digits, then a time with microseconds, a seven-character padded
    // number, and prepconf.cc with its line. This proves the record is at error level and comes
    // from the reader's file.
    const std::regex header(R"(E\d{4} \d\d:\d\d:\d\d\.\d{6} [ 0-9]{7} prepconf\.cc:\d+\] )");
    EXPECT_TRUE(std::regex_search(logged_, header))
        << logged_;
    // The message must close the output exactly, right after the header's closing bracket.
    const std::string tail = "] " + message + "\n";
    EXPECT_TRUE(logged_.size() >= tail.size() &&
                logged_.compare(logged_.size() - tail.size(), tail.size(), tail) == 0)
        << logged_;
  }

  std::string dir_;
  std::string logged_;
};

TEST_F(ReaderTest, MissingFile) {
  // The path is used and reported exactly as given.
  const std::string path = dir_ + "//./missing.json";
  const PrepConfResult r = Read(path);
  EXPECT_FALSE(r.prepConf.has_value());
  ASSERT_NE(r.ec, nullptr);
  // The logged cause keeps the path unnormalised, with its doubled slash and dot.
  ExpectLoggedOnce("open " + path + ": no such file or directory");
  const int line = CreationLine(*r.ec);
  // Error() puts the FilePath and Location fields in brackets before the catalogue text and its
  // code.
  EXPECT_EQ(r.ec->Error(), "[FilePath=\"" + path + "\", Location=\"" + r.ec->GetLocation() +
                               "\"] Generating ZID's preparation config from given file failed. "
                               "(error=0x602e)");
  EXPECT_EQ(r.ec->GetCode(), 0x602eu);
  EXPECT_EQ(r.ec->GetTypeName(), "GeneratePrepConfFromFileFailedError");

  // A decode failure is created at another place of the reader.
  const PrepConfResult decodeFailure = Read(Write("empty.json", ""));
  ASSERT_NE(decodeFailure.ec, nullptr);
  // Different creation lines show that read and decode failures come from two separate calls in
  // the reader.
  EXPECT_NE(CreationLine(*decodeFailure.ec), line);
}

// Opening a directory succeeds and only the read fails, so the logged cause starts with read, not
// open.
TEST_F(ReaderTest, DirectoryIsAReadError) {
  const PrepConfResult r = Read(dir_);
  EXPECT_FALSE(r.prepConf.has_value());
  ASSERT_NE(r.ec, nullptr);
  ExpectLoggedOnce("read " + dir_ + ": is a directory");
}

TEST_F(ReaderTest, PathWithNulOpensNothing) {
  // The part before the NUL names a readable, valid file; it must not be read.
  const std::string valid = Write("conf.json", "{}");
  // std::string carries the embedded NUL. The whole path must be refused with invalid argument
  // rather than being cut at the NUL.
  const std::string path = valid + std::string(1, '\0') + "x";
  const PrepConfResult r = Read(path);
  EXPECT_FALSE(r.prepConf.has_value());
  ASSERT_NE(r.ec, nullptr);
  ExpectLoggedOnce("open " + path + ": invalid argument");
  // A reference dynamic_cast throws on another type, so this also checks the concrete class; the
  // FilePath field keeps the NUL and the tail.
  const auto& err = dynamic_cast<const errcode::GeneratePrepConfFromFileFailedError&>(*r.ec);
  EXPECT_EQ(err.KVMap.at("FilePath"), path);
}

// The byte-order mark is rejected at offset 0, and the decoder's own text is what gets logged.
TEST_F(ReaderTest, SyntaxErrorLogsTheDecoderText) {
  const std::string path = Write("bom.json", "\xef\xbb\xbf{}");
  const PrepConfResult r = Read(path);
  EXPECT_FALSE(r.prepConf.has_value());
  ASSERT_NE(r.ec, nullptr);
  ExpectLoggedOnce("syntax error at offset 0: unexpected byte 0xef, expected a value");
  EXPECT_NE(r.ec->Error().find("[FilePath=\"" + path + "\", Location=\""), std::string::npos);
}

// 2147483648 is one past the int32 maximum. Counting from 0, the colon after "PrefixLength" is at
// 64, so the number starts at offset 65, the value the logged text reports.
TEST_F(ReaderTest, TypeMismatchReturnsWhatMatched) {
  const PrepConfResult r = Read(Write(
      "mismatch.json",
      R"({"customized_nics_info":{"NicsInfo":[{"IpsInfo":[{"PrefixLength":2147483648}],"Mac":"m"}]}})"));
  ASSERT_TRUE(r.prepConf.has_value());
  // Mac comes after the mismatched member yet is still decoded, so the record returned holds it.
  EXPECT_EQ(r.prepConf->CustomizedNicsInfo->NicsInfo->at(0)->Mac, "m");
  ASSERT_NE(r.ec, nullptr);
  ExpectLoggedOnce(
      "type mismatch at offset 65: customized_nics_info.NicsInfo[0].IpsInfo[0].PrefixLength "
      "expects an integer in the signed 32-bit range, got the number 2147483648");
}

// Success writes nothing to standard error. A null document is also a success, with no record, so
// only ec tells it apart from a failure.
TEST_F(ReaderTest, SuccessLogsNothing) {
  const PrepConfResult r = Read(Write("ok.json", models::ToJSON(FullRecord(), 2)));
  EXPECT_EQ(r.ec, nullptr);
  EXPECT_EQ(r.prepConf, FullRecord());
  EXPECT_EQ(logged_, "");

  const PrepConfResult null = Read(Write("null.json", "null\n"));
  EXPECT_EQ(null.ec, nullptr);
  EXPECT_FALSE(null.prepConf.has_value());
  EXPECT_EQ(logged_, "");
}

}  // namespace
}  // namespace customizevm
