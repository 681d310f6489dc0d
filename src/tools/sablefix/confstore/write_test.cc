/*
 * Tests the config writers through EncodeConfig by format name. A shared fixture is compared with
 * the exact text each format writes, and per-format cases cover escapes, value forms and the error
 * texts for values or names a format cannot hold. Round-trip tests parse the written text back
 * with ParseConfig or ParseDotenv and require a table equal to the input. MustEncode records any
 * error as a failure and still returns the text, so the other cases in a loop keep running.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tools/sablefix/confstore/codec.h"
#include "tools/sablefix/confstore/test_support.h"

namespace sablefix::confstore {
namespace {

using ::testing::HasSubstr;

// The streamed message is evaluated only when the expectation fails, so *err is read only when err
// holds an error.
std::string MustEncode(std::string_view format, const Table& t) {
  std::string out;
  Error err = EncodeConfig(format, t, out);
  EXPECT_FALSE(err) << format << ": " << *err;
  return out;
}

// After recording a failed parse, this still returns t.value, so the test goes on and fails later
// on the comparison.
util::Time At(const char* text) {
  auto t = util::ParseAnyTime(text);
  EXPECT_TRUE(t.ok()) << text;
  return t.value;
}

// "name" holds <, &, > and double quotes to show each format's escaping; "server" nests a list and
// a table to show sections, blocks and flattened keys.
Table Fixture() {
  return Table{
      {"name", Value("demo <&> \"q\"")},
      {"port", Value(8080)},
      {"ratio", Value(0.5)},
      {"enabled", Value(true)},
      {"server", Value(Table{{"host", Value("example.org")},
                             {"tags", Value(List{Value("a"), Value("b c")})},
                             {"tls", Value(Table{{"on", Value(false)}})}})},
  };
}

TEST(WriterGoldenTest, EachFormatOnTheFixture) {
  struct Case {
    const char* format;
    const char* want;
  };
  const Case cases[] = {
      {"json", R"({
  "enabled": true,
  "name": "demo \u003c\u0026\u003e \"q\"",
  "port": 8080,
  "ratio": 0.5,
  "server": {
    "host": "example.org",
    "tags": [
      "a",
      "b c"
    ],
    "tls": {
      "on": false
    }
  }
})"},
      {"yaml", R"(enabled: true
name: demo <&> "q"
port: 8080
ratio: 0.5
server:
    host: example.org
    tags:
        - a
        - b c
    tls:
        "on": false
)"},
      {"toml", R"(enabled = true
name = "demo <&> \"q\""
port = 8080
ratio = 0.5

[server]
host = "example.org"
tags = ["a", "b c"]

[server.tls]
on = false
)"},
      {"ini", R"(enabled=true
name=demo <&> "q"
port=8080
ratio=0.5

[server]
host=example.org
tags=[a b c]

[server.tls]
on=false
)"},
      {"env", R"(ENABLED=true
NAME="demo <&> \"q\""
PORT=8080
RATIO=0.5
SERVER_HOST=example.org
SERVER_TAGS="[a b c]"
SERVER_TLS_ON=false
)"},
      {"properties", R"(enabled = true
name = demo <&> "q"
port = 8080
ratio = 0.5
server.host = example.org
server.tags = [a b c]
server.tls.on = false
)"},
      {"hcl", R"(enabled = true
name = "demo <&> \"q\""
port = 8080
ratio = 0.5

server {
  host = "example.org"
  tags = ["a", "b c"]

  tls {
    on = false
  }
}
)"},
  };
  for (const Case& c : cases) EXPECT_EQ(MustEncode(c.format, Fixture()), c.want) << c.format;
}

// Each alias must give exactly the text of its main name; an unknown name returns the exact error
// text.
TEST(WriterTest, FormatAliases) {
  const Table t = Fixture();
  EXPECT_EQ(MustEncode("yml", t), MustEncode("yaml", t));
  EXPECT_EQ(MustEncode("dotenv", t), MustEncode("env", t));
  EXPECT_EQ(MustEncode("props", t), MustEncode("properties", t));
  EXPECT_EQ(MustEncode("prop", t), MustEncode("properties", t));
  EXPECT_EQ(MustEncode("tfvars", t), MustEncode("hcl", t));
  std::string out;
  EXPECT_EQ(EncodeConfig("bak", t, out), "Unsupported Config Type \"bak\"");
}

// Only JSON and YAML write anything for an empty table, and JSON ends without a line end.
TEST(WriterTest, EmptySettings) {
  EXPECT_EQ(MustEncode("json", {}), "{}");
  EXPECT_EQ(MustEncode("yaml", {}), "{}\n");
  for (const char* f : {"toml", "ini", "env", "properties", "hcl"}) {
    EXPECT_EQ(MustEncode(f, {}), "") << f;
  }
}

TEST(JsonWriterTest, ScalarForms) {
  Table t{{"ctl", Value("a\x01\tb\n\u2028")},
          {"whole", Value(12.0)},
          {"big", Value(1e21)},
          {"nil", Value()},
          {"when", Value(At("2024-01-02T03:04:05.5+02:00"))},
          {"wait", Value(util::Duration(1500))},
          {"empty", Value(Table{})},
          {"none", Value(List{})},
          {"bad", Value("\xff")}};
  // Bytes that are not UTF-8 become U+FFFD.
  EXPECT_EQ(MustEncode("json", t), "{\n  \"bad\": \"\xEF\xBF\xBD\"," R"(
  "big": 1e+21,
  "ctl": "a\u0001\tb\n\u2028",
  "empty": {},
  "nil": null,
  "none": [],
  "wait": 1500,
  "when": "2024-01-02T03:04:05.5+02:00",
  "whole": 12
})");
}

TEST(JsonWriterTest, FloatsAsTheUsualJsonEncoderWritesThem) {
  // Whole floats without ".0"; the exponent form only below 1e-6 or from
  // 1e21 up, its exponent unpadded.
  const std::pair<double, const char*> cases[] = {
      {3.0, "3"},          {1000.0, "1000"},     {1e20, "100000000000000000000"},
      {1e21, "1e+21"},     {1.5e300, "1.5e+300"}, {1e-6, "0.000001"},
      {1e-7, "1e-7"},      {-2.5e-9, "-2.5e-9"},  {0.1, "0.1"},
      {123456.789, "123456.789"}, {0.0, "0"},   {-0.0, "-0"},
  };
  // Each case is a one-key table, so the whole output is the fixed frame around the float text.
  for (const auto& [value, want] : cases) {
    EXPECT_EQ(MustEncode("json", Table{{"f", Value(value)}}), std::string("{\n  \"f\": ") + want + "\n}")
        << want;
  }
}

// A float read from an integer's digits gets those digits again in JSON,
// where the shortest form would name another integer; every other writer
// writes it as the float it is.
TEST(JsonWriterTest, FloatsReadFromIntegersKeepTheirDigits) {
  // With Value::IntegerFloat, 2^60 keeps "1152921504606846976", where its shortest form would be
  // 1152921504606847000.
  const std::pair<double, const char*> cases[] = {
      {1152921504606846976.0, "1152921504606846976"},   // 2^60, shortest 1152921504606847000
      {-9223372036854775808.0, "-9223372036854775808"},  // -2^63
      {18446744073709551616.0, "18446744073709551616"},  // 2^64
      {1e22, "10000000000000000000000"},                  // shortest 1e+22
      {8080.0, "8080"},
      {-0.0, "-0"},
  };
  for (const auto& [value, want] : cases) {
    SCOPED_TRACE(want);
    EXPECT_EQ(MustEncode("json", Table{{"f", Value::IntegerFloat(value)}}), std::string("{\n  \"f\": ") + want + "\n}");
    // Outside JSON, an IntegerFloat must write exactly what a plain float of the same value
    // writes.
    for (const char* format : {"toml", "yaml", "env", "ini"}) {
      EXPECT_EQ(MustEncode(format, Table{{"f", Value::IntegerFloat(value)}}), MustEncode(format, Table{{"f", Value(value)}}))
          << format;
    }
  }
  // A plain float of the same value still takes the shortest digits.
  EXPECT_EQ(MustEncode("json", Table{{"f", Value(1152921504606846976.0)}}), "{\n  \"f\": 1152921504606847000\n}");
}

// JSON and HCL refuse NaN and infinities, while TOML and YAML have spellings for them.
TEST(WriterTest, NonFiniteFloats) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* format;
    double value;
    const char* want;  // an error, or the line written
    bool error;
  };
  const Case cases[] = {
      {"json", std::nan(""), "json: unsupported value: NaN", true},
      {"json", -inf, "json: unsupported value: -Inf", true},
      {"hcl", inf, "hcl: unsupported value: +Inf", true},
      {"toml", -inf, "f = -inf\n", false},
      {"toml", std::nan(""), "f = nan\n", false},
      {"yaml", inf, "f: .inf\n", false},
      {"yaml", std::nan(""), "f: .nan\n", false},
  };
  for (const Case& c : cases) {
    // The preset text shows that an error leaves out as it was.
    std::string out = "untouched";
    Error err = EncodeConfig(c.format, Table{{"f", Value(c.value)}}, out);
    if (c.error) {
      EXPECT_EQ(err, c.want) << c.format;
      EXPECT_EQ(out, "untouched");
    } else {
      EXPECT_FALSE(err);
      EXPECT_EQ(out, c.want) << c.format;
    }
  }
}

// Expected: nil values vanish, both as "gone" and inside "mixed", where the nil item and the key
// "n" are dropped. The duration becomes the quoted text "1h30m0s", and the local date stays bare.
// An empty table still gets its header. A table holding only a subtable gets only [only.sub]. An
// empty table in a list of tables leaves a bare [[points]].
TEST(TomlWriterTest, TablesArraysAndKinds) {
  Table t{
      {"when", Value(At("1979-05-27T07:32:00-08:00"))},
      {"day", Value::TomlLocal("1979-05-27")},
      {"wait", Value(util::Duration(std::chrono::minutes(90)))},
      {"gone", Value()},
      {"mixed", Value(List{Value(1), Value(Table{{"a", Value(1)}, {"n", Value()}}), Value()})},
      {"odd key", Value(1)},
      {"only", Value(Table{{"sub", Value(Table{{"x", Value(1)}})}})},
      {"empty", Value(Table{})},
      {"points", Value(List{Value(Table{{"x", Value(1)}, {"meta", Value(Table{{"k", Value("v")}})}}),
                            Value(Table{})})},
  };
  EXPECT_EQ(MustEncode("toml", t), R"(day = 1979-05-27
mixed = [1, { a = 1 }]
"odd key" = 1
wait = "1h30m0s"
when = 1979-05-27T07:32:00-08:00

[empty]

[only.sub]
x = 1

[[points]]
x = 1

[points.meta]
k = "v"

[[points]]
)");
}

// Expected: four-space indent, with nested lists as "- -" items. "y" is quoted while "p" is not.
// The whole float keeps "3.0", unlike JSON. The empty key is written as "".
TEST(YamlWriterTest, Structures) {
  Table t{
      {"list", Value(List{Value(Table{{"a", Value(1)}, {"b", Value(Table{{"c", Value(2)}})}}),
                          Value(List{Value("p"), Value("y")}), Value(List{}), Value()})},
      {"when", Value(At("2001-12-14T21:59:43.1-05:00"))},
      {"wait", Value(util::Duration(std::chrono::seconds(2)))},
      {"whole", Value(3.0)},
      {"", Value("empty key")},
  };
  EXPECT_EQ(MustEncode("yaml", t), R"("": empty key
list:
    - a: 1
      b:
          c: 2
    - - p
      - "y"
    - []
    - null
wait: "2s"
when: 2001-12-14T21:59:43.1-05:00
whole: 3.0
)");
}

// A 1500-byte key is written in the explicit "? key" form, and parsing it back must give the same
// table.
TEST(YamlWriterTest, VeryLongKeysUseExplicitForm) {
  std::string key(1500, 'k');
  Table t{{key, Value(Table{{"a", Value(1)}})}};
  std::string out = MustEncode("yaml", t);
  EXPECT_EQ(out, "? " + key + "\n:\n    a: 1\n");
  Table back;
  ASSERT_FALSE(ParseYaml(out, back));
  EXPECT_EQ(back, t);
}

// The cases follow AppendIniValue's order. A newline picks """ when """ occurs only in the last
// line, else backticks. Otherwise a CR or backtick picks """. Then "#", ";" or a leading double
// quote picks backticks, and a blank end or leading ' picks double quotes. For example,
// "\"\"\"\nsecond" has """ in its first line, so it is wrapped in backticks.
TEST(IniWriterTest, ValueForms) {
  struct Case {
    const char* value;
    const char* line;
  };
  const Case cases[] = {
      {"plain", "k=plain"},
      {"", "k="},
      {"two\nlines", "k=\"\"\"two\nlines\"\"\""},
      {"back`quote", "k=\"\"\"back`quote\"\"\""},
      {"a#b", "k=`a#b`"},
      {"a;b", "k=`a;b`"},
      {" lead", "k=\" lead\""},
      {"trail\t", "k=\"trail\t\""},
      {"\"quoted\"", "k=`\"quoted\"`"},
      {"'single'", "k=\"'single'\""},
      {"two\n\"\"\"", "k=\"\"\"two\n\"\"\"\"\"\""},
      {"\"\"\"\nsecond", "k=`\"\"\"\nsecond`"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MustEncode("ini", Table{{"k", Value(c.value)}}), std::string(c.line) + "\n") << c.value;
  }
}

// "default" merges into the headerless part, before the top-level "top". The nil value is written
// as an empty text, the section [a] comes before [a.b], and the list is written as [1].
TEST(IniWriterTest, SectionsAndTheHeaderlessPart) {
  Table t{{"default", Value(Table{{"d", Value("1")}})},
          {"top", Value("2")},
          {"a", Value(Table{{"b", Value(Table{{"c", Value(nullptr)}})}, {"x", Value(List{Value(1)})}})}};
  EXPECT_EQ(MustEncode("ini", t), "d=1\ntop=2\n\n[a]\nx=[1]\n\n[a.b]\nc=\n");
}

// The value has a newline, and both """ and the backtick occur in its first line, so neither
// multi-line form can hold it.
TEST(IniWriterTest, ValuesWithNoIniForm) {
  std::string out;
  EXPECT_EQ(EncodeIni(Table{{"k", Value("`\"\"\"\nx")}}, out),
            "value of key \"k\" cannot be written to an INI file");
}

TEST(IniWriterTest, NamesThatCannotBeReadBack) {
  // Each table breaks one name rule: "=" in a key, a key starting with "[", a leading blank, and
  // "]" in a section name.
  for (const Table& t : {Table{{"a=b", Value(1)}}, Table{{"[x", Value(1)}}, Table{{" k", Value(1)}},
                         Table{{"s]", Value(Table{{"k", Value(1)}})}}}) {
    std::string out;
    Error err = EncodeIni(t, out);
    ASSERT_TRUE(err);
    EXPECT_THAT(*err, HasSubstr("cannot be written to an INI file"));
  }
}

TEST(DotenvWriterTest, ShellSafeQuoting) {
  struct Case {
    const char* value;
    const char* line;
  };
  // Any byte outside the shell-safe set, including each byte of UTF-8 é, puts the value in double
  // quotes, with \, ", $ and ` backslashed inside.
  const Case cases[] = {
      {"none", "K=none"},
      {"10.0.0.5", "K=10.0.0.5"},
      {"a-b_c:d,e/f@g%h+i=j", "K=a-b_c:d,e/f@g%h+i=j"},
      {"", "K="},
      {"System eth0", "K=\"System eth0\""},
      {"$HOME", "K=\"\\$HOME\""},
      {"`id`", "K=\"\\`id\\`\""},
      {"a\"b\\c", "K=\"a\\\"b\\\\c\""},
      {"x;rm -rf /", "K=\"x;rm -rf /\""},
      {"#hash", "K=\"#hash\""},
      {"~user", "K=\"~user\""},
      {"two\nlines", "K=\"two\nlines\""},
      {"caf\xc3\xa9", "K=\"caf\xc3\xa9\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MustEncode("env", Table{{"k", Value(c.value)}}), std::string(c.line) + "\n") << c.value;
  }
}

TEST(DotenvWriterTest, FlattensWithUnderscoreAndSorts) {
  // "b" then "c" and "b_a" flatten to B_C and B_A; sorting the joined keys gives A, B_A, B_C. The
  // nil value is written as nothing after "=".
  Table t{{"b", Value(Table{{"c", Value(1)}})}, {"a", Value(nullptr)}, {"b_a", Value(2)}};
  EXPECT_EQ(MustEncode("env", t), "A=\nB_A=2\nB_C=1\n");
  std::string out;
  Error err = EncodeDotenv(Table{{"bad key", Value(1)}}, out);
  EXPECT_EQ(err, "key \"bad key\" cannot be written to a dotenv file");
}

TEST(PropertiesWriterTest, Escapes) {
  Table t{{"a b:c=d", Value("  lead\ttab\nnl \\ caf\xc3\xa9 \xf0\x9f\x98\x80")}};
  EXPECT_EQ(MustEncode("properties", t),
            "a\\ b\\:c\\=d = \\ \\ lead\\ttab\\nnl \\\\ caf\\u00e9 \\ud83d\\ude00\n");
}

TEST(HclWriterTest, EscapesAndRepeatedBlocks) {
  Table t{{"tmpl", Value("${var} %{if} $x \"q\"\n")},
          {"odd key", Value(Table{{"k", Value(nullptr)}})},
          {"rule", Value(List{Value(Table{{"n", Value(1)}}), Value(Table{{"n", Value(2)}})})},
          {"mixed", Value(List{Value(1), Value(Table{{"a", Value("b")}})})}};
  // Expected: attributes come first in key order ("mixed" before "tmpl"), then blocks in key
  // order, and nil inside a block is written as null.
  EXPECT_EQ(MustEncode("hcl", t), R"(mixed = [1, { a = "b" }]
tmpl = "$${var} %%{if} $x \"q\"\n"

"odd key" {
  k = null
}

rule {
  n = 1
}

rule {
  n = 2
}
)");
}

// Texts that are easy to get wrong: each must read back unchanged, as a
// value and (where the format has free-form keys) as a key.
const char* const kTrickyTexts[] = {
    "", " ", "plain", "true", "False", "yes", "off", "null", "~", "123", "-1", "0x10", "1e3",
    "1.5", ".inf", ".nan", "2001-12-14", "12:30", "<<", "=", "a: b", "a:b", "key:", "- x", "-x",
    "? q", "#c", "a #b", "a#b", "a;b", "; c", "[x]", "{x}", "a,b", "*star", "&amp", "!bang",
    "|pipe", ">gt", "%pct", "@at", "`tick`", "'sq'", "\"dq\"", "\"\"\"", " lead", "trail ",
    "\ttab", "two\nlines", "\nleading newline", "trailing newline\n", "cr\rhere", "back\\slash",
    "quote\"in", "$HOME", "${HOME}", "caf\xc3\xa9", "\xe2\x80\xa8", "\xef\xbb\xbf" "bom",
    "ctl\x01\x7f", "---", "...", "a\"\"\"b", "x\n\"\"\"\n", "\"\"\"\ny",
    "`\n\"\"\"", "a\n`b\"\"\"",
};

TEST(RoundTripTest, TrickyTextsAsValues) {
  for (const char* format : {"json", "toml", "yaml", "ini", "env"}) {
    for (const char* text : kTrickyTexts) {
      // For INI, each text is placed under section "s" rather than at the top level.
      Table in = std::string_view(format) == "ini"
                     ? Table{{"s", Value(Table{{"k", Value(text)}})}}
                     : Table{{"k", Value(text)}};
      std::string data = MustEncode(format, in);
      Table back;
      Error err = ParseConfig(format, data, {}, back);
      ASSERT_FALSE(err) << format << " [" << text << "]: " << *err << "\n" << data;
      EXPECT_EQ(back, in) << format << " [" << text << "]\n" << data;
    }
  }
}

TEST(RoundTripTest, TrickyTextsAsKeys) {
  for (const char* format : {"json", "toml", "yaml"}) {
    for (const char* text : kTrickyTexts) {
      // Keys are lowered with ToLowerAscii before writing, so the compared table holds the lowered
      // key.
      Table in{{ToLowerAscii(text), Value(true)}};
      std::string data = MustEncode(format, in);
      Table back;
      Error err = ParseConfig(format, data, {}, back);
      ASSERT_FALSE(err) << format << " [" << text << "]: " << *err << "\n" << data;
      EXPECT_EQ(back, in) << format << " [" << text << "]\n" << data;
    }
  }
}

TEST(RoundTripTest, DotenvWithAndWithoutExpansion) {
  Table in{{"name", Value("System eth0")},
           {"ref", Value("$HOME and ${PATH} and $")},
           {"cmd", Value("`reboot` $(id)")},
           {"mix", Value("a\\$b\\\"c")}};
  std::string data = MustEncode("env", in);
  // The written file must read back equal whether or not the reader expands references, so the
  // writer's quoting must leave nothing for expansion to change.
  for (bool expand : {true, false}) {
    ReadOptions options;
    options.expand_references = expand;
    Table back;
    ASSERT_FALSE(ParseDotenv(data, options, back));
    EXPECT_EQ(back, in) << "expand=" << expand << "\n" << data;
  }
}

}  // namespace
}  // namespace sablefix::confstore
