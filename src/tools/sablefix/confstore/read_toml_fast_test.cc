/*
 * Checks that the fast TOML reader never disagrees with the library. Each fixed case states which
 * reader should produce the answer and whether the library rejects the text; the trees are
 * compared whenever both accept, and ParseToml must return the library's error and tree either
 * way. Generated documents cover more ground: keys in ascending, reversed and shuffled order, with
 * and without capitals, and a header deep enough that only the library's nesting limit applies.
 * Other tests read back concrete values, including the sign of negative zero, and a
 * benchmark-shaped file the fast reader must handle.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/sablefix/confstore/identical.h"
#include "tools/sablefix/confstore/read_toml_fast.h"
#include "tools/sablefix/confstore/test_support.h"

namespace sablefix::confstore {
namespace {

using testing::Identical;

// n digits with an underscore between each two.
std::string Underscored(int n, char digit = '1') {
  // Example: Underscored(3) gives "1_1_1", and Underscored(1) gives a lone digit. Any n below 1
  // also yields the single digit, because the string starts with it.
  std::string s(1, digit);
  for (int i = 1; i < n; ++i) s += {'_', digit};
  return s;
}

// A kFast case also asserts that the library accepts the text, because the test expects an error
// only for kLibraryRejects.
enum class Path { kFast, kLibrary, kLibraryRejects };

// The name labels failures through SCOPED_TRACE. The document is a std::string so that entries can
// be built with Underscored when the array is initialised.
struct Case {
  const char* name;
  std::string doc;
  Path path;
};

// kFast: the fast reader handles it, with the library's tree. kLibrary: the
// fast reader leaves it to the library, which accepts it. kLibraryRejects:
// left to the library, which reports an error.
const Case kCases[] = {
    // Layout.
    {"empty", "", Path::kFast},
    {"blank lines and comments", "\n  \n# c\n\t# d\na = 1 # e\n#", Path::kFast},
    {"no final newline", "a = 1", Path::kFast},
    {"crlf", "a = 1\r\n[t]\r\nb = 2 # c\r\n", Path::kFast},
    {"lone cr", "a = 1\rb = 2\n", Path::kLibraryRejects},
    {"lone cr in comment", "# c\rx\na = 1\n", Path::kLibraryRejects},
    {"indented", "  a = 1\n  [t]\n\tb=2\n", Path::kFast},
    {"control char in comment", "# \x01\na = 1\n", Path::kLibraryRejects},
    {"del in comment", "# \x7f\na = 1\n", Path::kLibraryRejects},
    {"non-ascii in comment", "# \xc3\xa9\na = 1\n", Path::kLibrary},
    {"invalid utf-8 in comment", "# \xff\na = 1\n", Path::kLibraryRejects},
    {"bom", "\xef\xbb\xbf" "a = 1\n", Path::kLibrary},
    {"two values on a line", "a = 1 b = 2\n", Path::kLibraryRejects},
    {"key without value", "a =\n", Path::kLibraryRejects},
    {"key at end", "a", Path::kLibraryRejects},
    {"vertical tab", "a = 1\v\n", Path::kLibraryRejects},

    // Keys.
    {"bare key characters", "A-b_9 = 1\n1234 = 2\n- = 3\ntrue = 4\n", Path::kFast},
    {"key defined twice", "a = 1\na = 2\n", Path::kLibraryRejects},
    {"keys equal but for case", "b = 1\nB = 2\n", Path::kLibrary},
    {"dotted key", "a.b = 1\n", Path::kLibrary},
    {"quoted key", "\"a b\" = 1\n", Path::kLibrary},
    {"literal key", "'a' = 1\n", Path::kLibrary},

    // Headers.
    {"headers", "[a]\nx = 1\n[b]\n[ c . d ]\ny = 2\n", Path::kFast},
    {"header with comment", "[a] # c\nx = 1\n", Path::kFast},
    {"header then text", "[a] x = 1\n", Path::kLibraryRejects},
    {"implicit then explicit", "[a.b]\nx = 1\n[a]\ny = 2\n", Path::kFast},
    {"implicit opened twice", "[a.b]\n[a]\n[a]\n", Path::kLibraryRejects},
    {"table opened twice", "[a]\n[a]\n", Path::kLibraryRejects},
    {"subtable opened twice", "[a.b]\n[a.b]\n", Path::kLibraryRejects},
    {"deeper after explicit", "[a]\nx = 1\n[a.b.c]\n[a.b]\n", Path::kFast},
    {"header over a value", "[a]\nx = 1\n[a.x]\n", Path::kLibraryRejects},
    {"header through a value", "a = 1\n[a.b]\n", Path::kLibraryRejects},
    {"key over an implicit table", "[a.b]\n[a]\nb = 1\n", Path::kLibraryRejects},
    {"empty header", "[]\n", Path::kLibraryRejects},
    {"unclosed header", "[a\n", Path::kLibraryRejects},
    {"trailing dot", "[a.]\n", Path::kLibraryRejects},
    {"array of tables", "[[a]]\nx = 1\n", Path::kLibrary},
    {"quoted header", "[\"a\"]\n", Path::kLibrary},
    {"capitals kept alike", "[Srv]\nPort = 1\n[Srv.Sub]\n[SRV2.x]\n[SRV2]\n", Path::kFast},
    {"headers equal but for case", "[b]\nx = 1\n[B]\ny = 2\n", Path::kLibrary},
    {"parent spelled differently", "[A.x]\n[a.y]\n", Path::kLibrary},
    {"parent spelled differently later", "[a.x]\n[A.y]\n", Path::kLibrary},
    {"key and header equal but for case", "[a]\nb = 1\n[a.B]\n", Path::kLibrary},

    // Strings.
    {"strings", "a = \"x y\"\nb = ''\nc = \"\"\nd = 'c:\\\\path'\ne = \"\\t\"\n", Path::kFast},
    {"escapes", R"(a = "\b\f\n\r\t\"\\ \u00e9 \U0001F600 \u0000 \uFFFF")", Path::kFast},
    {"tab in strings", "a = \"\t\"\nb = '\t'\n", Path::kFast},
    {"surrogate escape", R"(a = "\ud800")", Path::kLibraryRejects},
    {"escape beyond unicode", R"(a = "\U00110000")", Path::kLibraryRejects},
    {"short unicode escape", R"(a = "\u12")", Path::kLibraryRejects},
    {"bad hex", R"(a = "\u12G4")", Path::kLibraryRejects},
    {"unknown escape", R"(a = "\q")", Path::kLibraryRejects},
    {"escape e", R"(a = "\e")", Path::kLibraryRejects},
    {"escape x", R"(a = "\x41")", Path::kLibraryRejects},
    {"unclosed string", "a = \"abc\n", Path::kLibraryRejects},
    {"unclosed at end", "a = \"", Path::kLibraryRejects},
    {"unclosed literal", "a = 'abc\n", Path::kLibraryRejects},
    {"control char in string", "a = \"\x01\"\n", Path::kLibraryRejects},
    {"del in literal", "a = '\x7f'\n", Path::kLibraryRejects},
    {"newline escape at end", "a = \"\\", Path::kLibraryRejects},
    {"non-ascii string", "a = \"\xc3\xa9\"\n", Path::kLibrary},
    {"invalid utf-8 string", "a = \"\xff\"\n", Path::kLibraryRejects},
    {"multi-line string", "a = \"\"\"x\"\"\"\n", Path::kLibrary},
    {"multi-line literal", "a = '''x'''\n", Path::kLibrary},
    {"text after string", "a = \"x\"y\n", Path::kLibraryRejects},
    {"comment after string", "a = \"x\"# c\n", Path::kFast},

    // Numbers.
    {"integers", "a = 0\nb = +0\nc = -0\nd = 7\ne = -7\nf = 1_000\ng = -123456789012345678\n",
     Path::kFast},
    {"leading zero", "a = 01\n", Path::kLibraryRejects},
    {"signed leading zero", "a = -01\n", Path::kLibraryRejects},
    {"double zero", "a = 00\n", Path::kLibraryRejects},
    {"double underscore", "a = 1__0\n", Path::kLibraryRejects},
    {"leading underscore", "a = _1\n", Path::kLibraryRejects},
    {"trailing underscore", "a = 1_\n", Path::kLibraryRejects},
    {"sign alone", "a = -\n", Path::kLibraryRejects},
    {"double sign", "a = +-1\n", Path::kLibraryRejects},
    {"19 digits", "a = 9223372036854775807\nb = -9223372036854775808\n", Path::kLibrary},
    {"64-bit overflow", "a = 9223372036854775808\n", Path::kLibraryRejects},
    {"hexadecimal", "a = 0x1F\n", Path::kLibrary},
    {"octal and binary", "a = 0o17\nb = 0b101\n", Path::kLibrary},
    {"number then letters", "a = 12ab\n", Path::kLibraryRejects},
    {"number then comment", "a = 12# c\n", Path::kFast},
    {"floats",
     "a = 1.5\nb = -0.0\nc = +0.25\nd = 1e3\ne = 1E-3\nf = -2.5e+10\ng = 1_0.0_1e0_1\n"
     "h = 0e0\ni = 3.14159265358979\nj = 1e-22\nk = 1e22\nl = 0.1\nm = 12.5e-21\n"
     "n = 0.00000000000001e-7\no = 123456789012345e8\n",
     Path::kFast},
    {"float of many digits", "a = 3.141592653589793\n", Path::kLibrary},
    {"float of small power", "a = 1e-23\n", Path::kLibrary},
    {"float of big power", "a = 1e23\n", Path::kLibrary},
    {"float of small power by its fraction", "a = 0.00000000000001e-9\n", Path::kLibrary},
    {"float of big power with a fraction", "a = 1.5e24\n", Path::kLibrary},
    {"float with big exponent", "a = 1e300\nb = 1e-300\n", Path::kLibrary},
    {"float overflow", "a = 1e400\n", Path::kLibraryRejects},
    {"float leading zero", "a = 01.5\n", Path::kLibraryRejects},
    {"float without fraction", "a = 1.\n", Path::kLibraryRejects},
    {"float without integer", "a = .5\n", Path::kLibraryRejects},
    {"dot then exponent", "a = 1.e5\n", Path::kLibraryRejects},
    {"exponent without digits", "a = 1e\n", Path::kLibraryRejects},
    {"exponent sign alone", "a = 1e+\n", Path::kLibraryRejects},
    {"underscore before dot", "a = 1_.5\n", Path::kLibraryRejects},
    {"underscore after e", "a = 1e_5\n", Path::kLibraryRejects},
    {"two dots", "a = 1.2.3\n", Path::kLibraryRejects},
    {"exponent leading zeros", "a = 1e007\n", Path::kFast},
    {"longer float than digits kept", "a = 1234567890123456789012345678901234567890.5\n",
     Path::kLibrary},
    {"underscored float", "a = " + Underscored(14) + ".5e1_1\n", Path::kFast},
    {"long underscored float",
     "a = " + Underscored(14) + ".5e" + Underscored(38, '0') + "_1\n",
     Path::kLibrary},
    {"underscored integer", "a = -" + Underscored(18) + "\n", Path::kFast},
    {"inf and nan", "a = inf\nb = -nan\n", Path::kLibrary},
    {"date", "a = 1979-05-27\n", Path::kLibrary},
    {"time", "a = 07:32:00\n", Path::kLibrary},

    // Booleans.
    {"booleans", "a = true\nb = false\n", Path::kFast},
    {"capital boolean", "a = True\n", Path::kLibraryRejects},
    {"boolean then text", "a = truex\n", Path::kLibraryRejects},
    {"cut boolean", "a = fals", Path::kLibraryRejects},

    // Arrays.
    {"arrays", "a = []\nb = [1, 'x', 2.5, true]\nc = [ 1 , 2 , ]\n", Path::kFast},
    {"multi-line array", "a = [\n  1, # one\n  2\r\n  # between\n]\n", Path::kFast},
    {"array without comma", "a = [1 2]\n", Path::kLibraryRejects},
    {"array leading comma", "a = [,1]\n", Path::kLibraryRejects},
    {"array double comma", "a = [1,,2]\n", Path::kLibraryRejects},
    {"unclosed array", "a = [1, 2\n", Path::kLibraryRejects},
    {"nested array", "a = [[1], [2]]\n", Path::kLibrary},
    {"inline table", "a = {x = 1}\n", Path::kLibrary},
    {"array of inline tables", "a = [{x = 1}]\n", Path::kLibrary},
    {"text after array", "a = [1] 2\n", Path::kLibraryRejects},
};

TEST(TomlFastReaderTest, AgreesWithTheLibrary) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Table fast;
    // The fast reader runs without a ReadInfo, so its lookup steps are not collected here.
    const bool handled = ParseTomlFast(c.doc, fast);
    Table slow;
    Error err = ParseTomlWithLibrary(c.doc, slow);
    EXPECT_EQ(handled, c.path == Path::kFast);
    // Streams the library's message, or nothing when there is none, into the failure output.
    EXPECT_EQ(static_cast<bool>(err), c.path == Path::kLibraryRejects) << err.value_or("");
    // Trees are compared only when both readers accept. A handled case that the library rejects
    // has already failed the check above.
    if (handled && !err) {
      EXPECT_TRUE(Identical(fast, slow));
    }

    // The whole reader gives the library's answer either way.
    Table whole;
    // ParseToml is the combined path. Its error must equal the library's exactly, so the fast path
    // accepting a text the library rejects would show up here too.
    Error whole_err = ParseToml(c.doc, whole);
    EXPECT_EQ(whole_err, err);
    if (!err) {
      EXPECT_TRUE(Identical(whole, slow));
    }
  }
}

// The library's tables are converted in its own key order whatever the
// file's, through a sort where keys have capitals: the same tree as the
// fast reader's.
TEST(TomlFastReaderTest, AgreesWithTheLibraryInAnyKeyOrder) {
  // Sixty ids give sixty top-level keys. Every fourth id also becomes a table.
  std::vector<int> ids(60);
  for (int i = 0; i < 60; ++i) ids[static_cast<std::size_t>(i)] = i;
  for (bool capitals : {false, true}) {
    for (int order = 0; order < 3; ++order) {
      SCOPED_TRACE(std::string(capitals ? "capitals, " : "") + std::to_string(order));
      std::vector<int> v = ids;
      if (order == 1) std::reverse(v.begin(), v.end());
      // The generator is seeded with a constant, so a given standard library shuffles the same way
      // on every run.
      if (order == 2) std::shuffle(v.begin(), v.end(), std::mt19937(9));
      auto name = [&](const char* stem, int i) {
        std::string s = stem + std::to_string(100 + i);
        // Adding 100 gives every name three digits. For example, i = 3 gives "k103", or "K103"
        // when capitals are on, since 3 % 3 == 0.
        if (capitals && i % 3 == 0) s[0] = static_cast<char>(s[0] - 'a' + 'A');
        return s;
      };
      std::string doc;
      for (int i : v) doc += name("k", i) + " = " + std::to_string(i) + "\n";
      // Tables come after all top-level keys, because a header switches every following key into
      // its table.
      for (int t : v) {
        if (t % 4 != 0) continue;
        doc += "[" + name("t", t) + "]\n";
        for (int i : v) {
          // Each table gets the keys whose id matches its own modulo 5. For t = 4 these are 4, 9,
          // up to 59, twelve keys. Their string values keep them apart from the top-level
          // integers.
          if (i % 5 == t % 5) doc += name("k", i) + " = \"" + std::to_string(t) + "\"\n";
        }
        // Tables with t % 8 == 0 are opened and filled before their subtable header. The parent is
        // therefore explicit, not implicit, and both headers use the same spelling from name, so
        // capitals always match.
        if (t % 8 == 0) doc += "[" + name("t", t) + "." + name("sub", t) + "]\nx = 1\n";
      }
      Table fast;
      ASSERT_TRUE(ParseTomlFast(doc, fast)) << doc;
      Table slow;
      ASSERT_FALSE(ParseTomlWithLibrary(doc, slow));
      EXPECT_TRUE(Identical(fast, slow)) << doc;
      // 75 entries: 60 keys plus the 15 tables t0, t4, up to t56. The subtables sit inside their
      // parents and add nothing at the top.
      EXPECT_EQ(slow.size(), 75u);
    }
  }
}

TEST(TomlFastReaderTest, ReadsWhatItHandles) {
  Table t;
  ASSERT_TRUE(ParseTomlFast("Top = 'x'\n[Srv.Sub]\nK = [1, -2.5, \"\\u00e9\"]\n[Srv]\nPort = 80\n", t));
  EXPECT_EQ(t["top"], Value("x"));
  EXPECT_EQ(t["srv"], Value(Table{{"port", Value(80)},
                                  {"sub", Value(Table{{"k", Value(List{Value(1), Value(-2.5),
                                                                          Value("\xc3\xa9")})}})}}));
  // Reusing t is fine, because ParseTomlFast first resets its output to an empty Table, so the
  // keys read above are gone.
  ASSERT_TRUE(ParseTomlFast("z = -0.0\n", t));
  // -0.0 compares equal to 0.0, so only signbit shows that the sign was applied. Number multiplies
  // the parsed 0.0 by -1 for a leading minus.
  EXPECT_TRUE(std::signbit(t["z"].floating()));
}

// Deep headers are counted against the nesting limit by the library's path.
TEST(TomlFastReaderTest, LeavesDeepHeadersToTheLibrary) {
  // 600 parts is far beyond the fast reader's header limit of 64, so it hands the text over.
  // ParseToml then returns the library's nesting error.
  std::string parts = "a";
  for (int i = 1; i < 600; ++i) parts += ".a";
  Table t;
  EXPECT_FALSE(ParseTomlFast("[" + parts + "]\n", t));
  EXPECT_EQ(ParseToml("[" + parts + "]\n", t), Error("nesting too deep"));
}

// The shape the benchmark writes: many tables of mixed scalars.
TEST(TomlFastReaderTest, HandlesTablesOfScalars) {
  // Every value here stays on the fast path. Counts are integers up to 18 digits, and i = 0 gives
  // "-0", which the fast reader reads as zero. Ratios such as "49.125" have five digits and a
  // power of -3, well inside the float limits of 15 digits and powers up to 22.
  std::string doc = "[server]\nhost = \"db.example.net\"\nport = 8080\n\n";
  for (int i = 0; i < 50; ++i) {
    doc += "[node" + std::to_string(i) + "]\n";
    doc += "name = \"value-" + std::to_string(i) + "-xx\"\ncount = -" + std::to_string(i * 977) +
           "\nratio = " + std::to_string(i) + ".125\nflag = true\n\n";
  }
  Table fast;
  // ASSERT stops the test if the fast reader declines, because the comparison below would then use
  // an empty tree.
  ASSERT_TRUE(ParseTomlFast(doc, fast));
  Table slow;
  ASSERT_FALSE(ParseTomlWithLibrary(doc, slow));
  EXPECT_TRUE(Identical(fast, slow));
}

}  // namespace
}  // namespace sablefix::confstore
