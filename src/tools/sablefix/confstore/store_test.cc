/*
 * Checks Store's two layers: the tree read from a file or text, and values added with Set on top
 * of it. Get looks through both layers, with set values winning and tables merging key by key.
 * InConfig looks at the file layer only. WriteConfigAs encodes the merged tree in the format the
 * path's extension or the store's type names. Many tests write into a TempDir and read the result
 * back with a fresh Store, so a value counts only if it survives the round trip through a format.
 */
#include "tools/sablefix/confstore/store.h"

#include <chrono>
#include <cmath>
#include <optional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tools/sablefix/confstore/test_support.h"

namespace sablefix::confstore {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// A failed parse is flagged with a non-fatal EXPECT, and t.value is still returned, so the test
// goes on.
util::Time At(const char* text) {
  auto t = util::ParseAnyTime(text);
  EXPECT_TRUE(t.ok()) << text;
  return t.value;
}

// The read error is reported without stopping the test; the store is returned by value whatever
// the read gave.
Store FromText(const char* type, std::string_view data) {
  Store s;
  s.SetConfigType(type);
  Error err = s.ReadConfig(data);
  EXPECT_FALSE(err) << *err;
  return s;
}

// Set lower-cases the dotted key, and also the keys inside a set table: MixedCase comes back as
// "mixedcase" from both Get and AllSettings.
TEST(StoreTest, KeysAreCaseInsensitive) {
  Store s = FromText("env", "IPADDR=10.0.0.5\n");
  EXPECT_EQ(s.Get("IPADDR"), Value("10.0.0.5"));
  EXPECT_EQ(s.Get("ipaddr"), Value("10.0.0.5"));
  EXPECT_EQ(s.Get("IpAddr"), Value("10.0.0.5"));
  EXPECT_FALSE(s.Get("missing"));

  ASSERT_EQ(s.Set("Gateway", Value("10.0.0.1")), std::nullopt);
  EXPECT_EQ(s.Get("GATEWAY"), Value("10.0.0.1"));
  ASSERT_EQ(s.Set("A.B", Value(Table{{"MixedCase", Value(1)}})), std::nullopt);
  EXPECT_EQ(s.Get("a.b.mixedcase"), Value(1));
  EXPECT_EQ(s.AllSettings().at("a"), Value(Table{{"b", Value(Table{{"mixedcase", Value(1)}})}}));
}

// A write merges the set values in for the encoding only: the file layer,
// the set layer and a value read before stay as they were, so a second
// write gives the same bytes.
TEST(StoreTest, WritingLeavesBothLayersAsTheyWere) {
  TempDir dir;
  // JSON numbers read back as floats, which is why before_a is compared against 1.0 further down.
  Store s = FromText("json", R"({"a": {"b": 1, "keep": "x"}, "c": 2, "z": [1, 2]})");
  std::optional<Value> before_a = s.Get("a");
  // Floats: what a JSON number reads back as.
  ASSERT_EQ(s.Set("a.d", Value(3.0)), std::nullopt);
  ASSERT_EQ(s.Set("c", Value(4.0)), std::nullopt);
  ASSERT_EQ(s.Set("e.f", Value(5.0)), std::nullopt);
  // In the file, z is a list. A set table replaces it outright, because merging happens only where
  // both sides are tables.
  ASSERT_EQ(s.Set("z", Value(Table{{"now", Value("table")}})), std::nullopt);
  const Table all = s.AllSettings();

  const std::string first = dir.path() + "/first.json";
  const std::string second = dir.path() + "/second.json";
  ASSERT_FALSE(s.WriteConfigAs(first));
  ASSERT_FALSE(s.WriteConfigAs(second));
  // Identical bytes from two writes show that the first write took its merged keys out of the file
  // layer again before the second encoded it.
  EXPECT_EQ(ReadFile(first), ReadFile(second));

  EXPECT_EQ(s.AllSettings(), all);
  // a.d and e exist in the file tree only while a write is encoding. InConfig returning false
  // shows they were removed afterwards.
  EXPECT_FALSE(s.InConfig("a.d"));
  EXPECT_FALSE(s.InConfig("e"));
  EXPECT_TRUE(s.InConfig("a.keep"));
  EXPECT_EQ(s.Get("c"), Value(4.0));
  EXPECT_EQ(s.Get("a.d"), Value(3.0));
  // A value returned by Get is its own copy: the sets and writes made since have not reached it.
  EXPECT_EQ(before_a, Value(Table{{"b", Value(1.0)}, {"keep", Value("x")}}));

  Store back = FromText("json", ReadFile(first));
  EXPECT_EQ(back.AllSettings(), all);
}

// InConfig counts a table key such as t, matches keys in any case, and ignores keys that exist
// only as set values.
TEST(StoreTest, SetValuesWinOverTheFileButAreNotInIt) {
  Store s = FromText("toml", "a = 1\n[t]\nx = \"file\"\n");
  ASSERT_EQ(s.Set("a", Value(2)), std::nullopt);
  ASSERT_EQ(s.Set("new", Value("set")), std::nullopt);
  EXPECT_EQ(s.Get("a"), Value(2));
  EXPECT_EQ(s.Get("new"), Value("set"));
  EXPECT_TRUE(s.InConfig("a"));
  EXPECT_TRUE(s.InConfig("T.X"));
  EXPECT_TRUE(s.InConfig("t"));
  EXPECT_FALSE(s.InConfig("new"));
  EXPECT_FALSE(s.InConfig("t.y"));
}

// A YAML key with nothing after its colon is present with a null Value: Get gives Value() rather
// than nullopt.
TEST(StoreTest, NullInTheFileIsPresent) {
  Store s = FromText("yaml", "empty:\n");
  EXPECT_TRUE(s.InConfig("empty"));
  EXPECT_EQ(s.Get("empty"), Value());
}

// Set creates the table a in the set layer; the TOML writer then puts b under an [a] header.
TEST(StoreTest, DottedSetBuildsTables) {
  TempDir dir;
  Store s = FromText("toml", "");
  ASSERT_EQ(s.Set("a.b", Value("x")), std::nullopt);
  EXPECT_EQ(s.Get("a"), Value(Table{{"b", Value("x")}}));
  ASSERT_FALSE(s.WriteConfigAs(dir.File("out.toml")));
  EXPECT_EQ(ReadFile(dir.File("out.toml")), "[a]\nb = \"x\"\n");
}

// In the file, a is the number 1. After the set, the set layer's table a has no file table to
// merge with, so Get returns the set table alone.
TEST(StoreTest, SetReplacesWhatIsInItsWay) {
  Store s = FromText("json", R"({"a": 1, "t": {"deep": {"x": 1}}})");
  ASSERT_EQ(s.Set("a.b", Value(2)), std::nullopt);
  EXPECT_EQ(s.Get("a"), Value(Table{{"b", Value(2)}}));
  EXPECT_EQ(s.AllSettings().at("a"), Value(Table{{"b", Value(2)}}));
  // A set text hides the file's table below it.
  ASSERT_EQ(s.Set("t.deep", Value("flat")), std::nullopt);
  EXPECT_EQ(s.Get("t.deep"), Value("flat"));
  // t.deep.x exists only in the file, but the set text at t.deep lies on its path, so Get reports
  // nothing. InConfig still sees the file's key.
  EXPECT_FALSE(s.Get("t.deep.x"));
  EXPECT_TRUE(s.InConfig("t.deep.x"));
  EXPECT_EQ(s.AllSettings().at("t"), Value(Table{{"deep", Value("flat")}}));
  // And a later set table replaces the text.
  ASSERT_EQ(s.Set("t.deep.y", Value(3)), std::nullopt);
  // Setting below the text replaces it with a new table in the set layer. That table then merges
  // with the file's deep table, whose x reads as the float 1.0.
  EXPECT_EQ(s.Get("t.deep"), Value(Table{{"x", Value(1.0)}, {"y", Value(3)}}));
}

TEST(StoreTest, TablesMergeAcrossLayers) {
  Store s = FromText("yaml", "net:\n  a: 1\n  b: 2\n");
  ASSERT_EQ(s.Set("net.b", Value(20)), std::nullopt);
  ASSERT_EQ(s.Set("net.c", Value(30)), std::nullopt);
  Value want(Table{{"a", Value(1)}, {"b", Value(20)}, {"c", Value(30)}});
  EXPECT_EQ(s.Get("net"), want);
  EXPECT_EQ(s.AllSettings().at("net"), want);
  EXPECT_EQ(FormatValue(*s.Get("net")), "map[a:1 b:20 c:30]");
}

// At each level the longest run of parts that names a key wins. "a.b" finds the file key "a.b",
// while "a.c" names no key and goes through a and then c. For x.y.z.w, x is found, then "y.z",
// then w. x.y is not in the file because x holds only the key "y.z".
TEST(StoreTest, FileKeysHoldingDots) {
  Store s = FromText("json", R"({"a.b": 1, "a": {"c": 2}, "x": {"y.z": {"w": 3}}})");
  EXPECT_EQ(s.Get("a.b"), Value(1.0));
  EXPECT_EQ(s.Get("A.C"), Value(2.0));
  EXPECT_EQ(s.Get("x.y.z.w"), Value(3.0));
  EXPECT_TRUE(s.InConfig("x.y.z"));
  EXPECT_FALSE(s.InConfig("x.y"));
}

// A key the file spells with dots is the key a set replaces: the written file
// holds the new value once, and it is what the next read finds.
TEST(StoreTest, SetOverADottedFileKeyReplacesIt) {
  struct Case {
    const char* type;
    const char* file;
    const char* key;
    // The exact text of the file after it is written back over itself.
    const char* want;  // the file as written back
  };
  const Case cases[] = {
      {"yaml", "logging.level: info\nother: 1\n", "Logging.Level",
       "logging.level: debug\nother: 1\n"},
      {"json", R"({"a.b": {"c": 1, "d": 2}})", "a.b.c", "{\n  \"a.b\": {\n    \"c\": \"debug\",\n    \"d\": 2\n  }\n}"},
      // A key new to the file goes into the dotted table on its way.
      {"json", R"({"a.b": {"c": 1}})", "a.b.e", "{\n  \"a.b\": {\n    \"c\": 1,\n    \"e\": \"debug\"\n  }\n}"},
      // A dotted text in the way becomes a table, as an undotted one would.
      {"json", R"({"a.b": 1})", "a.b.c", "{\n  \"a.b\": {\n    \"c\": \"debug\"\n  }\n}"},
      {"ini", "[s]\nb.c=1\n", "s.b.c", "[s.b]\nc=debug\n"},
      {"env", "A.B=1\nC=2\n", "a.b", "A.B=debug\nC=2\n"},
  };
  // The path "config" has no extension, so each case writes in its store's own type. Reading the
  // result again with a new Store checks that the set value is the one a later read finds.
  for (const Case& c : cases) {
    TempDir dir;
    const std::string path = dir.File("config");
    WriteFile(path, c.file);
    Store s;
    s.SetConfigType(c.type);
    s.SetConfigFile(path);
    ASSERT_FALSE(s.ReadInConfig()) << c.type;
    ASSERT_EQ(s.Set(c.key, Value("debug")), std::nullopt) << c.type;
    EXPECT_EQ(s.Get(c.key), Value("debug")) << c.type << " " << c.file;
    ASSERT_FALSE(s.WriteConfigAs(path)) << c.type;
    EXPECT_EQ(ReadFile(path), c.want) << c.type << " " << c.file;

    Store again;
    again.SetConfigType(c.type);
    again.SetConfigFile(path);
    ASSERT_FALSE(again.ReadInConfig()) << c.type;
    EXPECT_EQ(again.Get(c.key), Value("debug")) << c.type << " " << c.file;
  }
}

// A key of n parts, all "k". For example, KeyOfParts(3) is "k.k.k".
std::string KeyOfParts(int n) {
  std::string key = "k";
  for (int i = 1; i < n; ++i) key += ".k";
  return key;
}

TEST(StoreTest, SetRefusesKeysNoReaderWouldTakeBack) {
  // The deepest key a set accepts reads back from every format it writes.
  for (const char* type : {"toml", "json", "yaml", "ini"}) {
    TempDir dir;
    std::string path = dir.File(std::string("deep.") + type);
    // The JSON store is read from an empty object; the other formats are read from empty text.
    Store s = FromText(type, std::string_view(type) == "json" ? "{}" : "");
    ASSERT_FALSE(s.Set(KeyOfParts(kMaxNesting), Value("bottom"))) << type;
    ASSERT_FALSE(s.WriteConfigAs(path)) << type;
    Store back;
    back.SetConfigType(type);
    back.SetConfigFile(path);
    ASSERT_FALSE(back.ReadInConfig()) << type;
    EXPECT_EQ(back.Get(KeyOfParts(kMaxNesting)), Value("bottom")) << type;
  }
  Store s = FromText("toml", "a = 1\n");
  // These are one part over the limit and far beyond it. The expected message names 512, so this
  // test also pins kMaxNesting at 512.
  for (int parts : {kMaxNesting + 1, 600, 60000}) {
    EXPECT_THAT(s.Set(KeyOfParts(parts), Value(1)).value_or(""),
                HasSubstr("has " + std::to_string(parts) + " parts; at most 512 can be read back"));
  }
  // The refused sets leave the store equal to a fresh read of the same text.
  EXPECT_EQ(s.AllSettings(), FromText("toml", "a = 1\n").AllSettings());
}

// The 60,000-part key matches nothing in either layer. Each of the three short lookups after it
// takes a different route: a dotted file key ("k.k.k.k" tried as one run first), nested file
// tables, and the set table at k.k.
TEST(StoreTest, LongKeysAreLookedUpInLinearTime) {
  // 60,000 parts: the earlier lookup copied the key's prefixes over and
  // over and took half a minute.
  Store s = FromText("json", R"({"k": {"k": {"k": 1}}, "k.k.k.k": 2})");
  ASSERT_EQ(s.Set("k.k", Value(Table{{"x", Value(3)}})), std::nullopt);
  const std::string key = KeyOfParts(60000);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(s.Get(key), std::nullopt);
  EXPECT_FALSE(s.InConfig(key));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(s.Get("K.K.K.K"), Value(2.0));
  EXPECT_EQ(s.Get("k.k.k"), Value(1.0));
  EXPECT_EQ(s.Get("k.k.x"), Value(3));
}

TEST(StoreTest, ReadErrors) {
  TempDir dir;
  Store s;
  s.SetConfigType("toml");
  s.SetConfigFile(dir.File("missing.toml"));
  // The message depends on the step that failed: opening a missing path, or reading a directory.
  EXPECT_EQ(s.ReadInConfig(), "open " + dir.File("missing.toml") + ": no such file or directory");
  s.SetConfigFile(dir.path());
  EXPECT_EQ(s.ReadInConfig(), "read " + dir.path() + ": is a directory");

  // The type decides, not the file name.
  WriteFile(dir.File("data.json"), R"({"a": 1})");
  s.SetConfigFile(dir.File("data.json"));
  // JSON text read as TOML fails to parse: the store's type chooses the reader, not the file's
  // extension.
  EXPECT_THAT(s.ReadInConfig().value_or(""), StartsWith("While parsing config: "));
  s.SetConfigType("json");
  EXPECT_FALSE(s.ReadInConfig());
  EXPECT_EQ(s.Get("a"), Value(1.0));

  // A failed read keeps what the store had.
  WriteFile(dir.File("bad.json"), "{");
  s.SetConfigFile(dir.File("bad.json"));
  EXPECT_THAT(s.ReadInConfig().value_or(""), StartsWith("While parsing config: "));
  // The failed parse of bad.json leaves the earlier tree in place; ReadConfig assigns the file
  // layer only after a successful parse.
  EXPECT_EQ(s.Get("a"), Value(1.0));

  s.SetConfigType("xml");
  EXPECT_EQ(s.ReadInConfig(), "Unsupported Config Type \"xml\"");
}

TEST(StoreTest, OutputFormatFollowsTheExtension) {
  struct Case {
    const char* path;
    const char* format;  // nullptr: the error below
    const char* error;
  };
  // The extension is the text after the last dot of the last path part. With no dot, or only a
  // leading one, the store's type is used. Extensions are case-sensitive, and a trailing dot gives
  // an empty, unsupported one.
  const Case cases[] = {
      {"/x/out.yml", "yml", nullptr},
      {"/x/out.yaml", "yaml", nullptr},
      {"out.json", "json", nullptr},
      {"a.b.ini", "ini", nullptr},
      {"/x/props.properties", "properties", nullptr},
      {"v.tfvars", "tfvars", nullptr},
      {"/x/.env", "toml", nullptr},  // a leading dot is no extension
      {"/x/ifcfg-eth0", "toml", nullptr},
      {"/x.d/noext", "toml", nullptr},
      {"/x/out.bak", nullptr, "Unsupported Config Type \"bak\""},
      {"/x/out.JSON", nullptr, "Unsupported Config Type \"JSON\""},
      {"/x/out.", nullptr, "Unsupported Config Type \"\""},
  };
  Store s;
  s.SetConfigType("toml");
  for (const Case& c : cases) {
    std::string format;
    Error err = s.OutputFormat(c.path, format);
    if (c.format) {
      EXPECT_FALSE(err) << c.path;
      EXPECT_EQ(format, c.format) << c.path;
    } else {
      EXPECT_EQ(err, c.error) << c.path;
    }
  }
}

// The yml extension picks the YAML writer over the store's TOML type; the expected output indents
// by four spaces.
TEST(StoreTest, YmlPathWritesYamlWhateverTheType) {
  TempDir dir;
  Store s = FromText("toml", "[server]\nport = 80\n");
  ASSERT_FALSE(s.WriteConfigAs(dir.File("out.yml")));
  EXPECT_EQ(ReadFile(dir.File("out.yml")), "server:\n    port: 80\n");
}

TEST(StoreTest, FailedWritesLeaveTheFileAlone) {
  TempDir dir;
  const std::string original = "{\"keep\": \"me\"}\n";
  WriteFile(dir.File("c.json"), original);
  Store s = FromText("json", original);
  ASSERT_EQ(s.Set("ratio", Value(std::nan(""))), std::nullopt);
  // The JSON encoder refuses NaN, so nothing is written and the file keeps its bytes.
  EXPECT_EQ(s.WriteConfigAs(dir.File("c.json")), "json: unsupported value: NaN");
  EXPECT_EQ(ReadFile(dir.File("c.json")), original);

  // An output no read would take back.
  ASSERT_EQ(s.Set("ratio", Value(std::string(platform::kMaxReadSize, 'x'))), std::nullopt);
  // A single set text of kMaxReadSize bytes makes the encoded output larger than the limit, so the
  // write is refused before the file is touched.
  EXPECT_THAT(s.WriteConfigAs(dir.File("c.json")).value_or(""),
              HasSubstr("bytes is over the limit of " + std::to_string(platform::kMaxReadSize) + " bytes"));
  EXPECT_EQ(ReadFile(dir.File("c.json")), original);

  WriteFile(dir.File("c.bak"), original);
  EXPECT_EQ(s.WriteConfigAs(dir.File("c.bak")), "Unsupported Config Type \"bak\"");
  EXPECT_EQ(ReadFile(dir.File("c.bak")), original);
}

// What a set value reads back as, per output format: text-only formats hold
// its plain text form; JSON reads numbers back as floats (these are all small
// enough to be exact) and has no time type, nor has YAML; durations are
// nanoseconds in JSON and their text form elsewhere.
Value Expected(std::string_view format, const Value& set) {
  // Worked examples: 42 set into JSON reads back as 42.0. A 90-minute duration reads back as
  // 5.4e12 (nanoseconds) in JSON, and as its FormatDuration text in YAML. In ini and env, every
  // value reads back as its FormatValue text.
  if (format == "ini" || format == "env") return Value(FormatValue(set));
  if (format == "json" && set.is_int()) return Value(static_cast<double>(set.integer()));
  if (set.is_time()) return format == "toml" ? set : Value(util::FormatRFC3339Nano(set.time()));
  if (set.is_duration()) {
    return format == "json" ? Value(static_cast<double>(set.duration().count()))
                            : Value(util::FormatDuration(set.duration()));
  }
  return set;
}

// For each format, the fixture is read, ten values are set under "s", the file is written over
// itself and read again. Each value must then read back as Expected says, and everything outside
// "s" must equal the fixture as first read.
TEST(StoreRoundTripTest, SetValuesReadBackAndOtherKeysStay) {
  struct Format {
    const char* type;
    const char* fixture;
  };
  const Format formats[] = {
      {"json", R"({"keep": {"name": "x", "n": 3}, "top": "t"})"},
      {"toml", "top = \"t\"\n[keep]\nname = \"x\"\nn = 3\n"},
      {"yaml", "top: t\nkeep:\n  name: x\n  n: 3\n"},
      {"ini", "top = t\n[keep]\nname = x\nn = 3\n"},
      {"env", "TOP=t\nKEEP_NAME=x\nKEEP_N=3\n"},
  };
  const std::pair<const char*, Value> sets[] = {
      {"s.text", Value("hello world")},
      {"s.tricky", Value("a: #b $c \"d\"")},
      {"s.bool", Value(true)},
      {"s.int", Value(42)},
      {"s.negative", Value(-7)},
      {"s.float", Value(1.5)},
      {"s.whole", Value(12.0)},
      {"s.time", Value(At("2024-01-02T03:04:05.25+02:00"))},
      {"s.duration", Value(util::Duration(std::chrono::minutes(90)))},
      {"s.empty", Value("")},
  };
  for (const Format& f : formats) {
    TempDir dir;
    std::string path = dir.File("config");
    WriteFile(path, f.fixture);
    Store before;
    before.SetConfigType(f.type);
    before.SetConfigFile(path);
    ASSERT_FALSE(before.ReadInConfig()) << f.type;
    Table original = before.AllSettings();

    Store s = before;
    for (const auto& [key, value] : sets) ASSERT_EQ(s.Set(key, value), std::nullopt) << f.type << " " << key;
    ASSERT_FALSE(s.WriteConfigAs(path)) << f.type;

    Store after;
    after.SetConfigType(f.type);
    after.SetConfigFile(path);
    ASSERT_FALSE(after.ReadInConfig()) << f.type << "\n" << ReadFile(path);
    // dotenv flattens "s.text" to S_TEXT.
    std::string_view type(f.type);
    for (const auto& [key, value] : sets) {
      // For env, "s.text" becomes "s_text": substr(2) drops the "s." prefix.
      std::string k = type == "env" ? "s_" + std::string(key).substr(2) : key;
      EXPECT_EQ(after.Get(k), Expected(type, value)) << f.type << " " << key << "\n" << ReadFile(path);
    }
    Table rest = after.AllSettings();
    if (type == "env") {
      erase_if(rest, [](const auto& kv) { return kv.first.starts_with("s_"); });
    } else {
      rest.erase("s");
    }
    EXPECT_EQ(rest, original) << f.type << "\n" << ReadFile(path);
  }
}

// Reference expansion is off, so SCRIPT_ARG's '$1' is kept as written. The expected output shows
// the keys sorted, the comment line gone, and the quoting of NAME and SCRIPT_ARG kept.
TEST(StoreTest, IfcfgRewriteKeepsValuesAsTheyAre) {
  TempDir dir;
  std::string path = dir.File("ifcfg-eth0");
  WriteFile(path,
            "# Written by the installer\n"
            "TYPE=Ethernet\n"
            "NAME=\"System eth0\"\n"
            "BOOTPROTO=static\n"
            "IPADDR0=10.0.0.5\n"
            "PREFIX0=24\n"
            "HWADDR=00:50:56:AA:BB:CC\n"
            "SCRIPT_ARG='$1'\n");
  Store s;
  s.SetConfigType("env");
  ReadOptions raw;
  raw.expand_references = false;
  s.SetReadOptions(raw);
  s.SetConfigFile(path);
  ASSERT_FALSE(s.ReadInConfig());
  EXPECT_TRUE(s.InConfig("IPADDR0"));
  EXPECT_FALSE(s.InConfig("IPADDR1"));
  ASSERT_EQ(s.Set("IPADDR0", Value("192.168.1.10")), std::nullopt);
  ASSERT_EQ(s.Set("PREFIX0", Value(24)), std::nullopt);
  ASSERT_EQ(s.Set("GATEWAY", Value("192.168.1.1")), std::nullopt);
  ASSERT_EQ(s.Set("PEERDNS", Value("no")), std::nullopt);
  ASSERT_EQ(s.Set("DNS1", Value("8.8.8.8")), std::nullopt);
  ASSERT_EQ(s.Set("BOOTPROTO", Value("none")), std::nullopt);
  EXPECT_FALSE(s.InConfig("GATEWAY"));
  ASSERT_FALSE(s.WriteConfigAs(path));
  EXPECT_EQ(ReadFile(path),
            "BOOTPROTO=none\n"
            "DNS1=8.8.8.8\n"
            "GATEWAY=192.168.1.1\n"
            "HWADDR=00:50:56:AA:BB:CC\n"
            "IPADDR0=192.168.1.10\n"
            "NAME=\"System eth0\"\n"
            "PEERDNS=no\n"
            "PREFIX0=24\n"
            "SCRIPT_ARG='$1'\n"
            "TYPE=Ethernet\n");
}

// Each ini section becomes the first level of the dotted key, under the section's own name.
TEST(StoreTest, KeyfileSectionsAreKeyLevels) {
  Store s = FromText("ini",
                     "[connection]\nid=Wired\n\n[ethernet]\nmac-address=00:50:56:AA:BB:CC\n\n"
                     "[ipv4]\nmethod=auto\n");
  EXPECT_EQ(s.Get("ethernet.mac-address"), Value("00:50:56:AA:BB:CC"));
  EXPECT_FALSE(s.Get("802-3-ethernet.mac-address"));
  EXPECT_EQ(s.Get("ipv4.method"), Value("auto"));
}

}  // namespace
}  // namespace sablefix::confstore
