// The INI and dotenv readers on the edges of their line forms: where a value
// ends, what a quote or comment does there, which section or earlier key a
// line lands in, and the exact error texts.

#include <string>

#include <gtest/gtest.h>

#include "tools/sablefix/confstore/codec.h"
#include "tools/sablefix/confstore/test_support.h"

namespace sablefix::confstore {
namespace {

// ---- INI

TEST(IniLineFormsTest, WholeTrees) {
  // Each case is a whole INI file and the complete tree it must give, compared as whole Tables, so
  // an extra key or table fails as surely as a missing one.
  struct Case {
    const char* data;
    Table want;
  };
  const Case cases[] = {
      {"k=v", Table{{"default", Value(Table{{"k", Value("v")}})}}},
      {"\xEF\xBB\xBF[S]\r\nK = v\r\n", Table{{"s", Value(Table{{"k", Value("v")}})}}},
      {"\f\v\n  ; c\n\t# c\n[s]\n\t k \t=\t v \t\n",
       Table{{"s", Value(Table{{"k", Value("v")}})}}},
      // A header without keys makes no table.
      {"[a]\n[b]\nk=1\n[c]\n", Table{{"b", Value(Table{{"k", Value("1")}})}}},
      // Back to a section met before; the header's case does not matter.
      {"[a]\nx=1\n[b]\ny=2\n[A]\nz=3\n",
       Table{{"a", Value(Table{{"x", Value("1")}, {"z", Value("3")}})},
                {"b", Value(Table{{"y", Value("2")}})}}},
      // A later section replaces a text in its way, and a later key a table.
      {"[a]\nb=1\n[a.b]\nc=2\n",
       Table{{"a", Value(Table{{"b", Value(Table{{"c", Value("2")}})}})}}},
      {"[a.b]\nc=2\n[a]\nb=1\n", Table{{"a", Value(Table{{"b", Value("1")}})}}},
      // Levels are kept as spelled between the dots, blanks and empties too.
      {"[ a..B ]\nk=1\n",
       Table{{"a", Value(Table{{"", Value(Table{{"b", Value(Table{{"k", Value("1")}})}})}})}}},
      {"[a . b]\nk=1\n",
       Table{{"a ", Value(Table{{" b", Value(Table{{"k", Value("1")}})}})}}},
      {"[s] trailing ] text\nk=1\n", Table{{"s", Value(Table{{"k", Value("1")}})}}},
      {"[s]\nKey=1\nKEY=2\nmy Key = 3\n",
       Table{{"s", Value(Table{{"key", Value("2")}, {"my key", Value("3")}})}}},
      {"[\xC3\x84]\n\xC3\x84=1\n",
       Table{{"\xC3\x84", Value(Table{{"\xC3\x84", Value("1")}})}}},
      // A value spanning lines swallows what looks like headers and keys.
      {"[s]\nk = \"\"\"a\r\n[t]\nx=1\"\"\" tail\"\"\" rest\nn=2",
       Table{{"s", Value(Table{{"k", Value("a\r\n[t]\nx=1\"\"\" tail")}, {"n", Value("2")}})}}},
  };
  for (const Case& c : cases) {
    Table got;
    // The `<< *err` part is streamed only when the assertion fails, that is only when `err` holds
    // a message, so an empty Error is never dereferenced; the tree is still compared afterwards.
    Error err = ParseIni(c.data, got);
    EXPECT_FALSE(err) << c.data << "\n" << *err;
    EXPECT_EQ(got, c.want) << c.data;
  }
}

TEST(IniLineFormsTest, Values) {
  struct Case {
    const char* line;
    const char* want;
  };
  // Worked case: for "k = \"\"\"a\"\"\"\"\"\"b" the remainder after the opening quotes is a, six
  // quotes, b; rfind of three quotes lands at index 4, so the value is "a" followed by three
  // quotes, the later closing quotes and the "b" being dropped.
  const Case cases[] = {
      {"k =", ""},
      {"k = \t\r", ""},
      {"k=v\r", "v"},
      {"k = a = b : c", "a = b : c"},
      {"k: a=b", "a=b"},
      {"k = a;b#c", "a"},
      {"k = a ; \"b\"", "a"},
      {"k = \"a # b\"", "a # b"},
      // Quotes around the whole trimmed value win over a comment between them.
      {"k = \"a\" # \"b\"", "a\" # \"b"},
      {"k = \"a\" # b", "a"},
      {"k = 'a' ; c", "a"},
      {"k = 'a\"", "'a\""},
      {"k = \"", "\""},
      {"k = \"\"", ""},
      {"k = ''", ""},
      {"k = `a` # c`", "a` # c"},
      {"k = `` ", ""},
      {"k = \"\"\"\"\"\"", ""},
      {"k = \"\"\"a\"\"\" \t\r", "a"},
      {"k = \"\"\"a\"\"\"\"\"\"b", "a\"\"\""},
  };
  for (const Case& c : cases) {
    Table got;
    // Each line follows a "[s]" header, so its key lands in section "s"; only key "k" is checked,
    // against a plain text Value.
    Error err = ParseIni(std::string("[s]\n") + c.line, got);
    ASSERT_FALSE(err) << c.line << "\n" << *err;
    EXPECT_EQ(got["s"].table()["k"], Value(c.want)) << c.line;
  }
}

TEST(IniLineFormsTest, MultiLineValues) {
  struct Case {
    const char* data;
    const char* want;
  };
  // With no header, keys land in "default". For "`a\n\nb` c` d" the first line holds no closing
  // backtick, so ReadMultiline takes later lines and cuts at the last backtick of the closing one,
  // giving "a\n\nb` c". Lines are split only at "\n", so a "\r" inside stays in the value.
  const Case cases[] = {
      {"k = \"\"\"  a  \n  b  \"\"\"", "  a  \n  b  "},
      {"k = \"\"\"a\r\nb\"\"\"\r\n", "a\r\nb"},
      {"k = `a\n\nb` c` d\n", "a\n\nb` c"},
      {"k = `\n`", "\n"},
      {"k = \"\"\"\n\"\"\"", "\n"},
  };
  for (const Case& c : cases) {
    Table got;
    Error err = ParseIni(c.data, got);
    ASSERT_FALSE(err) << c.data << "\n" << *err;
    EXPECT_EQ(got["default"].table()["k"], Value(c.want)) << c.data;
  }
}

TEST(IniLineFormsTest, Errors) {
  struct Case {
    std::string data;
    const char* want;
  };
  const Case cases[] = {
      {"[open\n", "unclosed section: [open"},
      {"  [open  \r\n", "unclosed section: [open"},
      {"[ \t]\n", "empty section name: [ \t]"},
      {"[s]\n  just words \r\n", "key-value delimiter not found: just words"},
      {" = v\n", "empty key name: = v"},
      {" \t: v", "empty key name: : v"},
      {"[s]\nKey = \"\"\"open\nmore\n", "unclosed \"\"\" value of key \"Key\""},
      {"My Key = \"\"\"\"", "unclosed \"\"\" value of key \"My Key\""},
      {"k = `open\r\n", "unclosed ` value of key \"k\""},
      {"[" + std::string(511 * 2, '.') + "]\n", "nesting too deep"},
      // The error comes where the bad line is, whatever follows.
      {"k=1\nbad\n[open", "key-value delimiter not found: bad"},
  };
  for (const Case& c : cases) {
    Table got;
    // Each input must fail with exactly the text given; parsing stops at the first bad line, so
    // later faults are never reported.
    Error err = ParseIni(c.data, got);
    ASSERT_TRUE(err) << c.data;
    EXPECT_EQ(*err, c.want) << c.data;
  }
  Table got;
  // 510 dots give 511 parts, which with the root stays within kMaxNesting; the 1,022 dots above
  // give 1,023 parts and exceed it.
  EXPECT_FALSE(ParseIni("[" + std::string(510, '.') + "]\nk=1\n", got));
}

// ---- dotenv

struct EnvCase {
  const char* data;
  // The key as the table holds it, in lower case, because the reader stores ToLowerAscii of the
  // key as spelled.
  const char* key;
  const char* want;
  // The value as written in the file: quotes and escapes kept, references unexpanded, a trailing
  // comment and the blanks around it dropped.
  const char* spelling;
};

// Checks in turn that the parse succeeds, that the key is present, that its value is the expected
// text, and that a spelling was recorded and matches.
void ExpectEnv(const EnvCase& c, const ReadOptions& options) {
  Table got;
  Error err = ParseDotenv(c.data, options, got);
  ASSERT_FALSE(err) << c.data << "\n" << *err;
  auto it = got.find(c.key);
  ASSERT_NE(it, got.end()) << c.data;
  EXPECT_EQ(it->second, Value(c.want)) << c.data;
  ASSERT_TRUE(it->second.spelling().has_value()) << c.data;
  EXPECT_EQ(*it->second.spelling(), c.spelling) << c.data;
}

TEST(DotenvLineFormsTest, ValuesAndSpellings) {
  // None of these values holds a "$", so both settings must give the same value and spelling. "A=
  // #x" keeps "#x" because the blank is skipped before the value starts, and a "#" at the value's
  // first character is never a comment.
  const EnvCase cases[] = {
      {"\xEF\xBB\xBF" "A=1", "a", "1", "1"},
      {"\r\n\t \r\nA=1\r\n", "a", "1", "1"},
      {"A=1\r\r\n", "a", "1", "1"},
      {"A=", "a", "", ""},
      {"A= \t \nB=2", "a", "", ""},
      {"  A  :  v  ", "a", "v", "v"},
      {"a.b-C_9=1", "a.b-c_9", "1", "1"},
      {"export\tA=1", "a", "1", "1"},
      {"export=1", "export", "1", "1"},
      {"exportA=1", "exporta", "1", "1"},
      {"A=a#b", "a", "a#b", "a#b"},
      {"A=#x", "a", "#x", "#x"},
      {"A= #x", "a", "#x", "#x"},
      {"A=a\t#b #c", "a", "a", "a"},
      {"A=a #b\nB=2", "a", "a", "a"},
      {"A='x\ny' # c\nB=2", "a", "x\ny", "'x\ny'"},
      {"A='a\"b'", "a", "a\"b", "'a\"b'"},
      {"A=\"x\"#c", "a", "x", "\"x\""},
      {"A=\"x\" \t\r\n", "a", "x", "\"x\""},
      {"A=\"a\\\nb\"", "a", "ab", "\"a\\\nb\""},
      {"A=\"a\\tb\\\\n\"", "a", "a\\tb\\n", "\"a\\tb\\\\n\""},
      {"A=\"a\\\r\nb\"", "a", "a\\\r\nb", "\"a\\\r\nb\""},
      {"A=\"\"", "a", "", "\"\""},
      {"A=''", "a", "", "''"},
      {"A=x\"y\"", "a", "x\"y\"", "x\"y\""},
      {"A=1\nA=2\na=3", "a", "3", "3"},
  };
  testing::FakeEnvironment env;
  for (const EnvCase& c : cases) {
    // Each case runs twice so that quoted and unquoted reading is held to the same result whether
    // or not references are expanded.
    for (bool expand : {true, false}) {
      ReadOptions options;
      options.expand_references = expand;
      ExpectEnv(c, options);
    }
  }
}

TEST(DotenvLineFormsTest, References) {
  // "A=1\na=2\nB=$A" gives 1: the line "a=2" has small letters, so Remember stores the tree's
  // earlier "1" for "a" before the tree takes "2", and Earlier finds it there. In the longer case,
  // "A=4" erases that entry and "a=5" stores "4", so "$B$A" reads "1" then "4".
  const EnvCase cases[] = {
      {"A=x\nB=$A$A", "b", "xx", "$A$A"},
      {"A=x\nB=\"${A}-$A\"", "b", "x-x", "\"${A}-$A\""},
      {"A=x\nB=${A", "b", "${A", "${A"},
      {"A=x\nB=${A }", "b", "${A }", "${A }"},
      {"A=x\nB=${}$ $", "b", "${}$ $", "${}$ $"},
      {"A=x\nB=\"$\"", "b", "$", "\"$\""},
      {"A=x\nB=$Ab", "b", "xb", "$Ab"},
      {"A=x\nB=$A.b", "b", "x.b", "$A.b"},
      {"A=x\nB=$AB", "b", "", "$AB"},
      {"B=$B$B\nB=[$B]", "b", "[]", "[$B]"},
      {"B=1\nB=[$B]", "b", "[1]", "[$B]"},
      {"A=x\nB='$A'", "b", "$A", "'$A'"},
      {"A=x\nB=\"\\$A\"", "b", "$A", "\"\\$A\""},
      {"A=x # c\nB=$A", "b", "x", "$A"},
      {"A=\"q\\\"\"\nB=$A", "b", "q\"", "$A"},
      {"A=x\nB=$A #$A", "b", "x", "$A"},
      {"A=x\nB=$CONFSTORE_TEST_UNSET-$A", "b", "-x", "$CONFSTORE_TEST_UNSET-$A"},
      // A reference names a key exactly: small letters are not a name, and
      // a key the same but for case is another key.
      {"a=x\nB=$a", "b", "$a", "$a"},
      {"a=x\nB=$A", "b", "", "$A"},
      {"A=1\na=2\nB=$A", "b", "1", "$A"},
      {"A=1\nAa=2\nB=$AA", "b", "", "$AA"},
      {"AA=1\nAa=2\naA=3\nB=$AA", "b", "1", "$AA"},
      {"A=1\na=2\nA=3\nB=$A", "b", "3", "$A"},
      {"A=1\na=2\nB=${A}\nA=4\na=5\nB=$B$A", "b", "14", "$B$A"},
      {"A_1=1\na_1=2\nB=\"$A_1\"", "b", "1", "\"$A_1\""},
      {"9=n\nB=$9", "b", "n", "$9"},
  };
  testing::FakeEnvironment env;
  // Default options expand references; "$a" stays as written because IsNameChar rejects small
  // letters, so ExpandAt returns 0 and the "$" is copied as a plain character.
  for (const EnvCase& c : cases) ExpectEnv(c, ReadOptions{});
  // The environment comes before the file.
  env.Set("CONFSTORE_TEST_VAR", "env");
  // ExpandAt asks Getenv first and falls back to Earlier only when it returns no value, so the
  // file's own "file" is never used.
  ExpectEnv({"CONFSTORE_TEST_VAR=file\nB=$CONFSTORE_TEST_VAR", "b", "env", "$CONFSTORE_TEST_VAR"},
            ReadOptions{});
}

TEST(DotenvLineFormsTest, Errors) {
  struct Case {
    const char* data;
    const char* want;
  };
  // LineError quotes from the line's start up to the first "\n", dropping one trailing "\r". So
  // "A='x\ny'z" reports only "A='x": the quote closes on the next line, "z" fails AfterQuoted, and
  // the message stops at the first newline.
  const Case cases[] = {
      {"  bad line\r\nA=1", "line `  bad line` doesn't match format"},
      {"A=1\n\tB C=2", "line `\tB C=2` doesn't match format"},
      {"export =1", "line `export =1` doesn't match format"},
      {"export A", "line `export A` doesn't match format"},
      {"A", "line `A` doesn't match format"},
      {"A=1\r\r\nB\r", "line `B` doesn't match format"},
      {"\r\rA=1", "line `\r\rA=1` doesn't match format"},
      {"A=\"x\"\r y", "line `A=\"x\"\r y` doesn't match format"},
      {"A='x' y\nB=2", "line `A='x' y` doesn't match format"},
      {"A='x\ny'z\nB=2", "line `A='x` doesn't match format"},
      {"A=\"one\\\ntwo\nthree", "line `A=\"one\\` doesn't match format"},
      {"A=\"x\\", "line `A=\"x\\` doesn't match format"},
      {"A=\"x\\\"", "line `A=\"x\\\"` doesn't match format"},
  };
  for (const Case& c : cases) {
    for (bool expand : {true, false}) {
      ReadOptions options;
      options.expand_references = expand;
      Table got;
      Error err = ParseDotenv(c.data, options, got);
      ASSERT_TRUE(err) << c.data;
      EXPECT_EQ(*err, c.want) << c.data;
    }
  }
}

TEST(DotenvLineFormsTest, ExpansionBudgetCountsWhatIsNotAdded) {
  // Two references of 9 MiB each: the second passes the budget.
  std::string doc = "A=" + std::string(9u << 20, 'x') + "\nB=$A\nC=$A\n";
  Table got;
  // expanded_ reaches 9 MiB after B and 18 MiB after C, which is above 16 << 20, so the error
  // comes at C's line even though C's text was never appended.
  Error err = ParseDotenv(doc, ReadOptions{}, got);
  ASSERT_TRUE(err);
  EXPECT_EQ(*err, "variable references expand to more than 16777216 bytes");
  ReadOptions raw;
  raw.expand_references = false;
  // With expansion off ExpandAt is never called and expanded_ stays zero, so the same document
  // reads cleanly; reusing `got` works because Run starts by resetting the table.
  EXPECT_FALSE(ParseDotenv(doc, raw, got));
}

}  // namespace
}  // namespace sablefix::confstore
