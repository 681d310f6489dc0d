/*
 * Tests the configuration record by rendering every field to JSON text through the field table, so
 * whole records compare field by field and a test can name only the fields that differ from the
 * defaults. Defaults() builds the record from a path that does not exist, leaving the built-in
 * values alone. Decoded() overlays a JSON text on those defaults with decodeOverride, and
 * Changed() compares the result with a fresh default record. The tests pin the 99 defaults in
 * order, then the override rules case by case, reading the file, the override path, and start-up
 * through Init.
 */
#include "common/config/global_config.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "testutil/run.h"

namespace {

using config::globalConfig;

// The record's fields as JSON texts, in order, for comparing whole records.
std::vector<std::pair<std::string, std::string>> Render(const globalConfig& cfg) {
  // One pair per table row, in table order, so two renders line up index by index; Changed relies
  // on that to compare the same field at each position.
  std::vector<std::pair<std::string, std::string>> out;
  for (const config::FieldInfo& f : config::kGlobalConfigFields) {
    // std::visit picks the member pointer of the field's own kind, so v has that field's C++ type
    // and the branch below is chosen at compile time.
    std::visit(
        [&](auto member) {
          const auto& v = cfg.*member;
          nlohmann::json j;
          // A duration is rendered as its count of nanoseconds, the unit the override file uses:
          // the 60-second default renders as 60000000000.
          if constexpr (std::is_same_v<std::remove_cvref_t<decltype(v)>, std::chrono::nanoseconds>) {
            j = static_cast<std::int64_t>(v.count());
          } else {
            // Strings render quoted, doubles with a decimal point (55.0 rather than 55), and
            // integers and bools bare, as nlohmann's dump spells them; the expected texts below
            // depend on that spelling.
            j = v;
          }
          // The key is the field's table name, which is also the JSON key the override file uses.
          out.emplace_back(std::string(f.name), j.dump());
        },
        f.member);
  }
  return out;
}

// A path that does not exist leaves the record at its built-in defaults, so an override file on
// the machine running the tests cannot change the baseline.
globalConfig Defaults() { return config::newGlobalConfigFromFile("/nonexistent/conf/global.json"); }

// The fields whose values differ from the defaults, by name.
std::map<std::string, std::string> Changed(const globalConfig& cfg) {
  // The defaults are rebuilt on each call, and both renders come from the same table, so index i
  // names the same field in each.
  const auto defaults = Render(Defaults());
  const auto values = Render(cfg);
  std::map<std::string, std::string> out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Only differing fields are kept, keyed by name. A field set to its default value counts as
    // unchanged: {"SshPort": 22} yields an empty map, because 22 is already the default.
    if (values[i] != defaults[i]) out.insert(values[i]);
  }
  return out;
}

globalConfig Decoded(const std::string& json) {
  // Starting from the defaults makes Changed report exactly the fields the text overrode.
  globalConfig cfg = Defaults();
  // When the first JSON value is malformed, decodeOverride leaves cfg as it was, so those cases
  // expect an empty map.
  config::decodeOverride(json, cfg);
  return cfg;
}

TEST(GlobalConfig, EveryFieldHasItsDefaultInOrder) {
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"DiskReaderServiceAddr", R"("disk-reader:8092")"},
      {"DiskReader7ServiceAddr", R"("disk-reader-vddk7:8092")"},
      {"DiskReaderControlAddr", R"("disk-reader:8093")"},
      {"DiskReaderDataAddr", R"("disk-reader:8094")"},
      {"DiskWriterServiceAddr", R"("disk-writer:3000")"},
      {"DiskReaderDebugAddr", R"("disk-reader:8099")"},
      {"DiskWriterControlAddr", R"("disk-writer:3001")"},
      {"DiskWriterDataAddr", R"("disk-writer:3002")"},
      {"DiskWriterDebugAddr", R"("disk-writer:3020")"},
      {"SrcAgentAddr", R"("src-agent:8085")"},
      {"SrcAgentDebugAddr", R"("src-agent:8095")"},
      {"TgtAgentAddr", R"("tgt-agent:8086")"},
      {"TgtAgentDebugAddr", R"("tgt-agent:8096")"},
      {"EventManagerAddr", R"("event-manager:8087")"},
      {"EventManagerDebugAddr", R"("event-manager:8097")"},
      {"FilesAgentAddr", R"("files-agent:8088")"},
      {"FilesAgentDebugAddr", R"("files-agent:8098")"},
      {"MgmtServerDebugAddress", R"("mgmt-server:5001")"},
      {"ConversionAgentAddr", R"("conversion-agent:8081")"},
      {"ConversionAgentDebugAddr", R"("conversion-agent:8091")"},
      {"NwAgentAddress", R"("nw-agent:8101")"},
      {"NwAgentDebugAddress", R"("nw-agent:8102")"},
      {"LocalDiskReaderServiceAddr", R"("localhost:8092")"},
      {"LocalDiskReaderControlAddr", R"("localhost:8093")"},
      {"LocalDiskReaderDataAddr", R"("localhost:8094")"},
      {"LocalDiskWriterServiceAddr", R"("localhost:3000")"},
      {"LocalDiskReaderDebugAddr", R"("localhost:8099")"},
      {"LocalDiskWriterControlAddr", R"("localhost:3001")"},
      {"LocalDiskWriterDataAddr", R"("localhost:3002")"},
      {"LocalDiskWriterDebugAddr", R"("localhost:3020")"},
      {"LocalSrcAgentAddr", R"("localhost:8085")"},
      {"LocalSrcAgentDebugAddr", R"("localhost:8095")"},
      {"LocalTgtAgentAddr", R"("localhost:8086")"},
      {"LocalTgtAgentDebugAddr", R"("localhost:8096")"},
      {"LocalEventManagerAddr", R"("localhost:8087")"},
      {"LocalEventManagerDebugAddr", R"("localhost:8097")"},
      {"LocalFilesAgentAddr", R"("localhost:8088")"},
      {"LocalFilesAgentDebugAddr", R"("localhost:8098")"},
      {"LocalMgmtServerDebugAddress", R"("localhost:5001")"},
      {"LocalConversionAgentAddr", R"("localhost:8081")"},
      {"LocalConversionAgentDebugAddr", R"("localhost:8091")"},
      {"LocalNwAgentAddress", R"("localhost:8101")"},
      {"LocalNwAgentDebugAddress", R"("localhost:8102")"},
      {"DiskReaderServiceListenAddr", R"("0.0.0.0:8092")"},
      {"DiskReaderControlListenAddr", R"("0.0.0.0:8093")"},
      {"DiskReaderDataListenAddr", R"("0.0.0.0:8094")"},
      {"DiskWriterServiceListenAddr", R"("0.0.0.0:3000")"},
      {"DiskWriterControlListenAddr", R"("0.0.0.0:3001")"},
      {"DiskWriterDataListenAddr", R"("0.0.0.0:3002")"},
      {"SrcAgentListenAddr", R"("0.0.0.0:8085")"},
      {"TgtAgentListenAddr", R"("0.0.0.0:8086")"},
      {"EventManagerListenAddr", R"("0.0.0.0:8087")"},
      {"FilesAgentListenAddr", R"("0.0.0.0:8088")"},
      {"NwAgentListenAddress", R"("0.0.0.0:8101")"},
      {"DiskReaderDebugListenAddr", R"("0.0.0.0:8099")"},
      {"DiskWriterDebugListenAddr", R"("0.0.0.0:3020")"},
      {"SrcAgentDebugListenAddr", R"("0.0.0.0:8095")"},
      {"TgtAgentDebugListenAddr", R"("0.0.0.0:8096")"},
      {"EventManagerDebugListenAddr", R"("0.0.0.0:8097")"},
      {"FilesAgentDebugListenAddr", R"("0.0.0.0:8098")"},
      {"ConversionAgentListenAddr", R"("0.0.0.0:8081")"},
      {"ConversionAgentDebugListenAddr", R"("0.0.0.0:8091")"},
      {"MgmtServerDebugListenAddress", R"("0.0.0.0:5001")"},
      {"NwAgentDebugListenAddress", R"("0.0.0.0:8102")"},
      {"AppRoot", R"("/opt/pellix-vm")"},
      {"TargetMountPoint", R"("/opt/pellix-vm/datamover/")"},
      {"UpgradeServerPort", R"(8090)"},
      {"DefaultVCPort", R"(443)"},
      {"DiskReaderServicePort", R"(8092)"},
      {"DiskReaderControlPort", R"(8093)"},
      {"DiskReaderDataPort", R"(8094)"},
      {"DiskWriterServicePort", R"(3000)"},
      {"DiskWriterControlPort", R"(3001)"},
      {"DiskWriterDataPort", R"(3002)"},
      {"HyperVAgentAddr", R"("localhost:8087")"},
      {"CPUUsageUpdateDuration", R"("30s")"},
      {"CPUCompressionLevelStepdownTheshold", R"(55.0)"},
      {"CPUCompressionLevelStepdownStepSize", R"(5.0)"},
      {"VirtIODriversVersion", R"("1.2.5.2")"},
      {"MaxTeskInventoryTasks", R"(10)"},
      {"TinyContextTimeoutMins", R"(60000000000)"},
      {"ShortContextTimeoutMins", R"(180000000000)"},
      {"LongContextTimeoutMins", R"(600000000000)"},
      {"LongerContextTimeoutMins", R"(1800000000000)"},
      {"LargeContextTimeoutMins", R"(3600000000000)"},
      {"SkarnelMemoryInMb", R"(8192)"},
      {"SshPort", R"(22)"},
      {"MaxVCClientErrors", R"(2)"},
      {"VCClientRetryDuration", R"(3000000000)"},
      {"VCSessionKeepAliveRequestDuration", R"(60000000000)"},
      {"MinNginxTlsVersion", R"("1.2")"},
      {"MinAzureTlsVersion", R"("1.2")"},
      {"RebootVmTimeoutSecs", R"(300)"},
      {"RateLimitInvalidCount", R"(5)"},
      {"DefaultConnectionTimeoutSec", R"(30)"},
      {"ShortConnectionTimeoutSec", R"(1)"},
      {"DefaultRequestTimeoutSec", R"(120)"},
      {"DefaultIdleConnTimeoutSec", R"(90)"},
      {"RetainDiskOrderQeltraSource", R"(false)"},
  };
  // Compared pair by pair, so a renamed field, a moved field or a changed default fails with its
  // index in the message.
  const auto actual = Render(Defaults());
  // The expected list is first checked against 99, the header's field count, so a field added to
  // the record without a row here fails plainly rather than as a shifted comparison.
  ASSERT_EQ(expected.size(), 99u);
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(actual[i], expected[i]) << "field " << i;
  // Integers have the native width, the connection time-outs 32 bits.
  EXPECT_EQ(sizeof(Defaults().SshPort), sizeof(void*));
  // DefaultConnectionTimeoutSec is of the INT32 kind: four bytes whatever the target's pointer
  // width, unlike SshPort just above.
  EXPECT_EQ(sizeof(Defaults().DefaultConnectionTimeoutSec), 4u);
  // Compared as a duration rather than as a count: 60000000000 ns is 60 seconds.
  EXPECT_EQ(Defaults().TinyContextTimeoutMins, std::chrono::seconds(60));
}

TEST(GlobalConfig, OverrideRules) {
  // Each case decodes one text over fresh defaults and lists the fields expected to differ
  // afterwards, rendered as Render spells them.
  struct Case {
    const char* what;
    std::string json;
    // Field name to rendered JSON text for each field expected to differ from the defaults; an
    // empty map means the text left the record unchanged.
    std::map<std::string, std::string> changed;
  } cases[] = {
      {"one key", R"({"SshPort": 2222})", {{"SshPort", "2222"}}},
      {"key without regard to case", R"({"sshport": 2222})", {{"SshPort", "2222"}}},
      {"key in capitals", R"({"SSHPORT": 2222})", {{"SshPort", "2222"}}},
      {"long s folds onto s", "{\"\xC5\xBFshPort\": 7}", {{"SshPort", "7"}}},
      {"unknown keys passed over", R"({"NoSuchField": 1, "Ssh_Port": 3, "AppRoot": "/srv"})",
       {{"AppRoot", R"("/srv")"}}},
      {"the later of two keys wins", R"({"SshPort": 1, "sshport": 2})", {{"SshPort", "2"}}},
      {"every kind",
       R"({"MinNginxTlsVersion": "1.3", "DefaultVCPort": -1, "CPUCompressionLevelStepdownStepSize": 2.5,
          "ShortContextTimeoutMins": 1000, "RebootVmTimeoutSecs": 0, "ShortConnectionTimeoutSec": -2147483648,
          "RetainDiskOrderQeltraSource": true})",
       {{"MinNginxTlsVersion", R"("1.3")"},
        {"DefaultVCPort", "-1"},
        {"CPUCompressionLevelStepdownStepSize", "2.5"},
        {"ShortContextTimeoutMins", "1000"},
        {"RebootVmTimeoutSecs", "0"},
        {"ShortConnectionTimeoutSec", "-2147483648"},
        {"RetainDiskOrderQeltraSource", "true"}}},
      {"an integer literal fills a floating-point field", R"({"CPUCompressionLevelStepdownTheshold": 60})",
       {{"CPUCompressionLevelStepdownTheshold", "60.0"}}},
      {"wrong types leave their fields alone, the rest still apply",
       R"({"SshPort": "2222", "AppRoot": 5, "RetainDiskOrderQeltraSource": 1, "MaxVCClientErrors": 2.5,
          "DefaultConnectionTimeoutSec": 2147483648, "TinyContextTimeoutMins": 1e9,
          "VCClientRetryDuration": "3s", "HyperVAgentAddr": {"a": 1}, "MinAzureTlsVersion": ["1.3"],
          "CPUUsageUpdateDuration": true, "SkarnelMemoryInMb": 99999999999999999999,
          "VirtIODriversVersion": "2.0"})",
       {{"VirtIODriversVersion", R"("2.0")"}}},
      {"a number beyond a double leaves its field alone, the rest still apply",
       R"({"CPUCompressionLevelStepdownStepSize": 1e400, "CPUCompressionLevelStepdownTheshold": -1e400, "SshPort": 7})",
       {{"SshPort", "7"}}},
      {"null changes nothing", R"({"SshPort": null, "AppRoot": null})", {}},
      {"nested objects are not fields", R"({"conf": {"SshPort": 1}, "SshPort": 2})", {{"SshPort", "2"}}},
      {"a syntax error leaves every default", R"({"SshPort": 2222,})", {}},
      {"a cut-off file leaves every default", R"({"SshPort": 2222, "AppRoot": "/sr)", {}},
      // A stream decoder reads the first value and stops there.
      {"text after the value", R"({"SshPort": 2222} xyz)", {{"SshPort", "2222"}}},
      {"a second object", R"({"SshPort": 2222} {"SshPort": 1})", {{"SshPort", "2222"}}},
      {"a closing brace too many", R"({"SshPort": 2222}})", {{"SshPort", "2222"}}},
      {"a second object without a blank", R"({"SshPort": 2222}{"AppRoot": "/x"})", {{"SshPort", "2222"}}},
      {"a byte-order mark is a syntax error", "\xEF\xBB\xBF{\"SshPort\": 2222}", {}},
      // Lone surrogate escapes read as U+FFFD, in values and in keys.
      {"a lone high surrogate", R"({"AppRoot": "\ud800"})", {{"AppRoot", "\"\xEF\xBF\xBD\""}}},
      {"a lone low surrogate", R"({"AppRoot": "a\udc00b"})", {{"AppRoot", "\"a\xEF\xBF\xBD" "b\""}}},
      {"a high surrogate before a plain escape", R"({"AppRoot": "\ud800\u0041"})",
       {{"AppRoot", "\"\xEF\xBF\xBD" "A\""}}},
      {"two high surrogates", R"({"AppRoot": "\uD800\uDBFF"})", {{"AppRoot", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""}}},
      {"a pair stays one character", R"({"AppRoot": "\ud83d\ude00"})", {{"AppRoot", "\"\xF0\x9F\x98\x80\""}}},
      {"an escaped backslash is no escape", R"({"AppRoot": "\\ud800"})", {{"AppRoot", R"("\\ud800")"}}},
      {"a lone surrogate in an unknown key", R"({"X\udc00": 1, "SshPort": 2222})", {{"SshPort", "2222"}}},
      // The appliance's reader refuses nesting deeper than 10,000 levels.
      {"nesting of 10,000 levels", R"({"SshPort": 2222, "x": )" + std::string(9999, '[') + std::string(9999, ']') + "}",
       {{"SshPort", "2222"}}},
      {"nesting of 10,001 levels", R"({"SshPort": 2222, "x": )" + std::string(10000, '[') + std::string(10000, ']') + "}",
       {}},
      {"an empty file", "", {}},
      {"a top-level array", R"([{"SshPort": 2222}])", {}},
      {"a top-level number", "22", {}},
      {"bad UTF-8 inside a string becomes U+FFFD", "{\"AppRoot\": \"/a\xFF\"}", {{"AppRoot", "\"/a\xEF\xBF\xBD\""}}},
  };
  // Each case starts from fresh defaults through Decoded, so no case depends on another.
  for (const auto& c : cases) {
    // SCOPED_TRACE adds the case's description to any failure reported inside this loop body.
    SCOPED_TRACE(c.what);
    // For example, {"SshPort": 2222,} fails at the trailing comma, the decoded copy is dropped,
    // and Changed is empty. In the wrong-types case only VirtIODriversVersion changes, because
    // every other value there fails its field's type or range.
    EXPECT_EQ(Changed(Decoded(c.json)), c.changed);
  }
}

// Reads a real file from a temporary folder first, then three paths that must all give the
// defaults.
TEST(GlobalConfig, OverrideFileIsReadWhenItOpens) {
  testutil::TempDir dir;
  const std::string file = dir.Write("global.json", R"({"SshPort": 2222, "AppRoot": "/elsewhere"})");
  // AppRoot from the file changes only the record's field; the file itself was found through the
  // path passed in.
  EXPECT_EQ(Changed(config::newGlobalConfigFromFile(file)),
            (std::map<std::string, std::string>{{"SshPort", "2222"}, {"AppRoot", R"("/elsewhere")"}}));
  // Missing, a folder, malformed: the defaults, silently.
  dir.Write("bad.json", "{");
  // A missing file, a folder in place of a file, and a file holding only "{" all leave the
  // defaults, with no error reported to the caller.
  for (const std::string& path : {dir.path() + "/missing.json", dir.path(), dir.path() + "/bad.json"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(Changed(config::newGlobalConfigFromFile(path)), (std::map<std::string, std::string>{}));
  }
}

TEST(GlobalConfig, OverridePathIsTheBuiltInRootsNotTheFilesOwn) {
  // This expects a build without GUESTTOOLS_TEST_APP_ROOT, where the root is the built-in one.
  EXPECT_EQ(config::AppRootDefault, "/opt/pellix-vm");
  // The path is built from AppRootDefault, not from the AppRoot field, so an override file that
  // sets AppRoot does not move where that file is looked for.
  EXPECT_EQ(config::overrideFilePath(), "/opt/pellix-vm/conf/global.json");
}

TEST(GlobalConfig, StartUpBuildsPrefixAndRecord) {
  // Init sets both globals and replaces GlobalConfig wholesale from the override path.
  config::Init();
  // The prefix is the display name in capitals followed by "Snap-".
  EXPECT_EQ(config::SnapshotNamePrefix, "TREVANE-SKARNELSnap-");
  // A real override file on this machine would make the record differ from the defaults, so the
  // record check is skipped rather than failed.
  if (std::ifstream(config::overrideFilePath())) GTEST_SKIP() << "this machine has an override file";
  // Without an override file, Init's record equals the built-in defaults field for field.
  EXPECT_EQ(Changed(config::GlobalConfig), (std::map<std::string, std::string>{}));
}

}  // namespace
