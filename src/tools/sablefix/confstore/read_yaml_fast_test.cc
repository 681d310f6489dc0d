// The one-pass YAML reader against libyaml's: where it takes a document it
// must read exactly libyaml's tree, and what it leaves must reach libyaml.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "tools/sablefix/confstore/identical.h"
#include "tools/sablefix/confstore/read_yaml_fast.h"
#include "tools/sablefix/confstore/test_support.h"

namespace sablefix::confstore {
namespace {

// A named document for the table-driven tests below; the name goes into SCOPED_TRACE so that a
// failed check says which document it was.
struct Case {
  const char* name;
  std::string doc;
};

// Builds `depth` nested mappings, each holding one key "k" and indented two spaces deeper than the
// one before, with "leaf: 1" at the bottom. For example, Nested(2) is "k:\n  k:\n    leaf: 1\n".
// Depth 100 is among the taken documents and depth 600 among those left to libyaml.
std::string Nested(int depth) {
  std::string doc;
  for (int i = 0; i < depth; ++i) doc += std::string(2 * i, ' ') + "k:\n";
  return doc + std::string(2 * depth, ' ') + "leaf: 1\n";
}

// Documents in the shape the one-pass reader takes.
const Case kTaken[] = {
    {"empty", ""},
    {"only comments and blanks", "# c\n\n   \n  # d\n"},
    {"start marker alone", "---\n"},
    {"start marker with comment", "# head\n--- # c\nA: 1\n"},
    {"byte-order mark", "\xEF\xBB\xBF" "a: 1\n"},
    {"no final newline", "a: 1"},
    {"crlf", "a: 1\r\nb:\r\n  c: x  \r\n  d: 'q' \r\n"},
    {"scalar kinds",
     "s: \"value-1-0-xx\"\ni: -713\nf: 12.5\nb: true\nB: FALSE\nn: ~\nN: Null\nx: 0x1F\no: 0o17\n"
     "e: 1e3\ninf: -.inf\nnan: .NaN\nbig: 123456789012345678901234\nplus: +12\nv: 1.2.3\n"},
    {"plain texts", "a: b:c d#e   # c\nb: -x\nc: x - y\nd: http://h:80/p?q=1\ne: a  b\nf: <<\n"},
    {"nulls", "a:\nb: ~\nc: # c\nd:\n# c\ne: 1\n"},
    {"later key wins", "Key: 1\nkey: 2\na:\n  x: 1\nA: 2\nb: 1\nb:\n  y: 2\n"},
    {"key spellings", "1: a\ntrue: b\nnull: c\nx.y-z/w_v: d\n"},
    {"nested mappings", "a:\n  b:\n     c: 1\n     d: 2\n  e: 3\nf: 4\n"},
    {"indented top level", "  a: 1\n  b:\n   c: 2\n"},
    {"sequences", "a:\n  - 1\n  - two\n  -\n  - - x\n    - y\n  - # c\n    k: v\nb: 2\n"},
    {"mappings in sequences",
     "items:\n  - name: x\n    ports:\n    - 80\n    - 443\n  -   name: y\n      tags:\n        - a\n"},
    {"indentless sequences", "a:\n- 1\n- b: 2\n  c: 3\n-\n- - z\nd: 4\ne:\n-\n"},
    {"quoted", "a: 'it''s'\nb: \"x\\\"y\\n\\t\\\\\"\nc: \"\"\nd: '#x' # c\ne: ''\nf: \"# not\"\n"
               "g: '1'\nh: \"true\"\ni: ''''\n"},
    {"non-ascii texts", "a: h\xC3\xA9llo\nb: \"\xE2\x82\xAC\"\nc: '\xF0\x9F\x98\x80'\n"},
    {"printable code point edges",
     "a: \xC2\xA0\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBD\xF0\x90\x80\x80\xF4\x8F\xBF\xBF\n"},
    {"sequence ending the line", "a: x\xF0\x9F\x98\x80\nb: \xC3\xA9"},
    {"deep but allowed", Nested(100)},
    {"benchmark shape",
     "server:\n  host: \"db.example.net\"\n  port: 8080\nnode0000:\n  field00: \"value-0-0-xxx\"\n"
     "  field01: -523\n  field02: 113.251\n  field03: true\n  field04: \"host0.example.net\"\n"},
};

// Documents outside that shape (errors among them): left to libyaml.
const Case kLeft[] = {
    {"anchor and alias", "a: &x 1\nb: *x\n"},
    {"tag", "a: !!str 1\n"},
    {"flow sequence", "a: [1, 2]\n"},
    {"flow mapping", "a: {b: 1}\n"},
    {"literal block", "a: |\n  x\n"},
    {"folded block", "a: >\n  x\n"},
    {"complex key", "? a\n: b\n"},
    {"directive", "%YAML 1.1\n---\na: 1\n"},
    {"second document", "a: 1\n---\nb: 2\n"},
    {"document end", "a: 1\n...\n"},
    {"marker with content", "--- a: 1\n"},
    {"tab", "a:\tb\n"},
    {"tab indentation", "a:\n\tb: 1\n"},
    {"lone carriage return", "a: x\rb: y\n"},
    {"plain continuation", "a: b\n  c\n"},
    {"continuation after item", "- a\n  b\n"},
    {"mapping value in value", "a: b: c\n"},
    {"colon ending value", "a: b:\n"},
    {"top-level sequence", "- a\n- b\n"},
    {"top-level text", "just text\n"},
    {"quoted key", "\"a b\": 1\n"},
    {"key with space", "a b: 1\n"},
    {"space before colon", "a : 1\n"},
    {"merge key", "m:\n  <<: {a: 1}\n"},
    {"unicode escape", "a: \"x\\u00e9\"\n"},
    {"multi-line quote", "a: 'x\n  y'\n"},
    {"comment hugging quote", "a: \"x\"#c\n"},
    {"text after quote", "a: 'x' y\n"},
    {"entry as value", "a: - b\n"},
    {"bad utf-8", "a: \xff\n"},
    {"overlong form", "a: \xC0\x80\n"},
    {"encoded surrogate", "a: \xED\xA0\x80\n"},
    {"beyond U+10FFFF", "a: \xF4\x90\x80\x80\n"},
    {"sequence cut by the line end", "a: x\xE2\x82\nb: 1\n"},
    {"sequence cut by the document end", "a: x\xF0\x9F\x98"},
    {"C1 control", "a: x\xC2\x85y\n"},
    {"non-character U+FFFE", "a: x\xEF\xBF\xBEy\n"},
    {"line separator", "a: x\xE2\x80\xA8y\n"},
    {"bom inside", "a: x\xEF\xBB\xBFy\n"},
    {"control character", std::string("a: x\x01y\n")},
    {"nul", std::string("a: x\0y\n", 7)},
    {"outdent below top level", "  a: 1\nb: 2\n"},
    {"uneven indentation", "a:\n    b: 1\n  c: 2\n"},
    {"text below key", "a:\n  text\n"},
    {"too deep", Nested(600)},
    {"long key", std::string(1100, 'k') + ": 1\n"},
};

// Both ReadInfo values start with more_documents set to true. A reader that never touches the flag
// then shows up as a mismatch against one that clears it.
TEST(YamlFastReaderCasesTest, TakenDocumentsReadAsLibyamlReadsThem) {
  for (const Case& c : kTaken) {
    SCOPED_TRACE(c.name);
    Table fast, slow;
    ReadInfo fast_info{.more_documents = true}, slow_info{.more_documents = true};
    // An ASSERT inside the loop ends the whole test at the first refused document, so no empty
    // table is compared against libyaml's tree.
    ASSERT_TRUE(ParseYamlFast(c.doc, fast, &fast_info));
    Error err = ParseYamlEvents(c.doc, slow, &slow_info);
    ASSERT_FALSE(err) << *err;
    // On a mismatch, both trees are printed through FormatValue so the difference can be read in
    // the failure.
    EXPECT_TRUE(testing::Identical(fast, slow))
        << "fast: " << FormatValue(Value(fast)) << "\nlibyaml: " << FormatValue(Value(slow));
    EXPECT_EQ(fast_info.more_documents, slow_info.more_documents);
  }
}

// Each document here must be refused by the one-pass reader. It is then read by ParseYaml as a
// whole and by ParseYamlEvents, and the two must agree on the error message, the tree and the
// more_documents flag.
TEST(YamlFastReaderCasesTest, OtherDocumentsAreLeftToLibyaml) {
  for (const Case& c : kLeft) {
    SCOPED_TRACE(c.name);
    Table fast;
    // The one entry put in beforehand catches a reader that fills or clears `out` before giving
    // up: the size check below would no longer be 1.
    fast.insert_or_assign("untouched", Value(std::int64_t{1}));
    EXPECT_FALSE(ParseYamlFast(c.doc, fast));
    EXPECT_EQ(fast.size(), 1u);
    // The reader as a whole answers exactly as libyaml's does.
    Table whole, slow;
    ReadInfo whole_info, slow_info;
    Error whole_err = ParseYaml(c.doc, whole, &whole_info);
    Error slow_err = ParseYamlEvents(c.doc, slow, &slow_info);
    EXPECT_EQ(whole_err, slow_err);
    // Trees are compared only when both readers succeed. When either fails, only the error values
    // are compared, on the line above.
    if (!whole_err && !slow_err) {
      EXPECT_TRUE(testing::Identical(whole, slow));
    }
    EXPECT_EQ(whole_info.more_documents, slow_info.more_documents);
  }
}

TEST(YamlFastReaderCasesTest, ValuesComeOutTyped) {
  // Spot checks that the shared comparison above is not comparing two
  // equally wrong trees.
  Table t;
  // The keys A and B are written in upper case, yet they are looked up below as "a" and "b". The
  // quoted "8080" must stay text while the plain 8080 becomes an integer, and the single-quoted
  // 'y' reads as the same text as the plain x form would.
  ASSERT_TRUE(ParseYamlFast("A:\n  B: \"8080\"\n  c: 8080\n  d:\n  - x\n  - 'y'\n", t));
  Table a = t["a"].table();
  EXPECT_EQ(t.size(), 1u);
  EXPECT_EQ(a.size(), 3u);
  EXPECT_EQ(a["b"], Value(std::string("8080")));
  EXPECT_EQ(a["c"], Value(std::int64_t{8080}));
  EXPECT_EQ(a["d"], Value(List{Value(std::string("x")), Value(std::string("y"))}));
}

}  // namespace
}  // namespace sablefix::confstore
