/*
 * Tests DecodeJSON and JSONDecoder through the model records: syntax errors with their offsets and
 * texts, string unescaping and UTF-8 repair, the signed 32-bit integer rule, type mismatches with
 * their dotted paths, case-folded key matching, and skipping of deeply nested unknown values. Most
 * groups are value-parameterised. A case struct carries a name, the input and the expected result.
 * PrintTo shows only the name in failure output, and the name generator turns each name into the
 * test's suffix, so case names must stay unique and made of letters, digits and underscores.
 */
#include "mgmtserver/models/json_decoder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "mgmtserver/models/vm_customized_nics.h"

namespace models {
namespace {

using Kind = util::ErrorKind;

// One document that is not valid JSON, with the byte offset and the message text expected after
// the "syntax error at offset N: " prefix.
struct SyntaxCase {
  const char* name;
  std::string doc;
  std::size_t offset;
  std::string message;
};

// gtest prints a parameter through PrintTo when a case fails; printing only the name keeps the
// output short even for documents that hold raw bytes.
void PrintTo(const SyntaxCase& c, std::ostream* os) { *os << c.name; }

class SyntaxErrorTest : public testing::TestWithParam<SyntaxCase> {};

// A syntax error must win over everything, so the value is absent even when a record was already
// partly filled.
TEST_P(SyntaxErrorTest, ReportsOffsetAndCauseAndNoRecord) {
  const SyntaxCase& c = GetParam();
  const auto got = DecodeJSON<VMCustomizedIPInfo>(c.doc);
  EXPECT_FALSE(got.value.has_value());
  ASSERT_TRUE(got.error.has_value());
  EXPECT_EQ(got.error.kind(), Kind::kSyntax);
  EXPECT_EQ(got.error_offset, c.offset);
  // The whole text is compared, so the offset is checked twice: in error_offset and inside the
  // message.
  EXPECT_EQ(got.error,
            "syntax error at offset " + std::to_string(c.offset) + ": " + c.message);
}

// Offsets count bytes from 0. In TextAfterValue "{} x" the value ends at 1, the blank at 2 is
// skipped, and 'x' at 3 is reported. In MissingColon the brace is 0, the quoted key runs from 1 to
// 9, the blank is 10 and '1' is at 11. In LeadingZero the 0 is read as a whole number, so the
// following '1' at 17 is where a comma or brace was due.
INSTANTIATE_TEST_SUITE_P(
    Documents, SyntaxErrorTest,
    testing::Values(
        SyntaxCase{"Empty", "", 0, "unexpected end of input, expected a value"},
        SyntaxCase{"OnlySpace", " \n\t\r", 4, "unexpected end of input, expected a value"},
        SyntaxCase{"ByteOrderMark", "\xef\xbb\xbf{}", 0, "unexpected byte 0xef, expected a value"},
        SyntaxCase{"TextAfterValue", "{} x", 3, "unexpected character 'x' after top-level value"},
        SyntaxCase{"SecondValue", "{}{}", 2, "unexpected character '{' after top-level value"},
        SyntaxCase{"Truncated", R"({"Gateway":)", 11, "unexpected end of input, expected a value"},
        SyntaxCase{"MissingColon", R"({"Gateway" 1})", 11,
                   "unexpected character '1', expected ':' after object key"},
        SyntaxCase{"UnquotedKey", "{Gateway:1}", 1, "unexpected character 'G', expected a string key"},
        SyntaxCase{"TrailingComma", R"({"Gateway":"a",})", 15,
                   "unexpected character '}', expected a string key"},
        SyntaxCase{"UnterminatedString", R"({"Gateway":"a})", 14, "unexpected end of input in string"},
        SyntaxCase{"RawLineFeedInString", "{\"Gateway\":\"a\nb\"}", 13, "unexpected byte 0x0a in string"},
        SyntaxCase{"BadEscape", R"({"Gateway":"\q"})", 13,
                   "invalid escape: unexpected character 'q' in string"},
        SyntaxCase{"ShortUnicodeEscape", R"({"Gateway":"\u12"})", 12, "invalid \\u escape in string"},
        SyntaxCase{"LeadingZero", R"({"PrefixLength":01})", 17,
                   "unexpected character '1', expected ',' or '}'"},
        SyntaxCase{"BareMinus", R"({"PrefixLength":-})", 17, "unexpected character '}' in number"},
        SyntaxCase{"BareFraction", R"({"PrefixLength":1.})", 18, "unexpected character '}' in number"},
        SyntaxCase{"BadLiteral", R"({"Gateway":nul})", 14, "unexpected character '}' in literal null"},
        SyntaxCase{"BadValueInSkippedKey", R"({"other":[1,]})", 12,
                   "unexpected character ']', expected a value"},
        SyntaxCase{"UnclosedSkippedObject", R"({"other":{"a":1)", 15,
                   "unexpected end of input, expected ',' or '}'"},
        // A syntax error after a type mismatch still wins: the text is no JSON.
        SyntaxCase{"AfterMismatch", R"({"PrefixLength":"x",})", 20,
                   "unexpected character '}', expected a string key"},
        SyntaxCase{"TopLevelArrayTruncated", "[", 1, "unexpected end of input, expected a value"}),
    [](const auto& test_case) { return test_case.param.name; });

// The decoded text of one JSON string literal, read back through the Gateway field.
struct TextCase {
  const char* name;
  std::string json;  // the JSON string literal, quotes included
  std::string want;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class StringDecodingTest : public testing::TestWithParam<TextCase> {};

TEST_P(StringDecodingTest, DecodesIntoText) {
  // Wrapping the literal as the Gateway member sends it through the same path a string in a real
  // document takes.
  const auto got = DecodeJSON<VMCustomizedIPInfo>("{\"Gateway\":" + GetParam().json + "}");
  ASSERT_FALSE(got.error.has_value()) << got.error;
  ASSERT_TRUE(got.value.has_value());
  EXPECT_EQ(got.value->Gateway, GetParam().want);
}

// In HighThenPair the first high surrogate has no low one after it and becomes U+FFFD, then the
// following pair decodes normally. Raw bytes that are not valid UTF-8 each become one U+FFFD, so a
// three-byte encoded surrogate gives three. "a\xff" "b" is split in two because a C++ hex escape
// would otherwise take the b as another digit.
INSTANTIATE_TEST_SUITE_P(
    Strings, StringDecodingTest,
    testing::Values(
        TextCase{"ShortEscapes", R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
        TextCase{"UnicodeEscape", R"("\u00e9\u00C9")", "\u00e9\u00c9"},
        TextCase{"NulEscape", R"("a\u0000b")", std::string("a\0b", 3)},
        TextCase{"SurrogatePair", R"("\ud83d\ude00")", "\U0001F600"},
        TextCase{"LoneHighSurrogate", R"("\ud83dx")", "\uFFFDx"},
        TextCase{"LoneLowSurrogate", R"("\ude00")", "\uFFFD"},
        TextCase{"HighThenOtherEscape", R"("\ud83d\u0041")", "\uFFFDA"},
        TextCase{"HighThenPair", R"("\ud83d\ud83d\ude00")", "\uFFFD\U0001F600"},
        TextCase{"ValidUTF8Kept", "\"\u00e9\u20ac\U0001F600\"", "\u00e9\u20ac\U0001F600"},
        TextCase{"InvalidByte", "\"a\xff" "b\"", "a\uFFFDb"},
        TextCase{"TruncatedSequenceOnePerByte", "\"\xe2\x82\"", "\uFFFD\uFFFD"},
        TextCase{"EncodedSurrogate", "\"\xed\xa0\x80\"", "\uFFFD\uFFFD\uFFFD"},
        TextCase{"Overlong", "\"\xc0\xaf\"", "\uFFFD\uFFFD"}),
    [](const auto& test_case) { return test_case.param.name; });

// want holds the decoded value, or none when the JSON value must be a type mismatch.
struct PrefixCase {
  const char* name;
  std::string json;
  std::optional<std::int32_t> want;  // none: a type mismatch
};

void PrintTo(const PrefixCase& c, std::ostream* os) { *os << c.name; }

class PrefixLengthTest : public testing::TestWithParam<PrefixCase> {};

TEST_P(PrefixLengthTest, TakesOnlyIntegersInRange) {
  const PrefixCase& c = GetParam();
  // Gateway follows PrefixLength so that the test also sees that decoding goes on past a
  // mismatched value.
  const auto got = DecodeJSON<VMCustomizedIPInfo>(R"({"PrefixLength":)" + c.json +
                                                  R"(,"Gateway":"g"})");
  ASSERT_TRUE(got.value.has_value());
  // Decoding goes on past a mismatch.
  EXPECT_EQ(got.value->Gateway, "g");
  // PrefixLength is present in both branches, because after a mismatch the optional is emplaced
  // before the value is skipped.
  ASSERT_TRUE(got.value->PrefixLength.has_value());
  if (c.want) {
    EXPECT_FALSE(got.error.has_value()) << got.error;
    EXPECT_EQ(*got.value->PrefixLength, *c.want);
  } else {
    ASSERT_TRUE(got.error.has_value());
    EXPECT_EQ(got.error.kind(), Kind::kTypeMismatch);
    // 16 is where the value begins: {"PrefixLength": is 16 characters long.
    EXPECT_EQ(got.error_offset, 16u);
    // Left present but empty.
    EXPECT_EQ(*got.value->PrefixLength, 0);
  }
}

// Only integers in the signed 32-bit range are taken. A fraction or exponent is a mismatch even
// when the number is whole (24.0, 24E0). The 0 to 32 limit of a prefix is not checked here;
// validation checks it. Min is written as -2147483647 - 1 because the literal 2147483648 is not an
// int.
INSTANTIATE_TEST_SUITE_P(
    Numbers, PrefixLengthTest,
    testing::Values(PrefixCase{"Zero", "0", 0}, PrefixCase{"NegativeZero", "-0", 0},
                    PrefixCase{"Negative", "-1", -1}, PrefixCase{"AboveThirtyTwo", "99", 99},
                    PrefixCase{"Max", "2147483647", 2147483647},
                    PrefixCase{"Min", "-2147483648", -2147483647 - 1},
                    PrefixCase{"AboveMax", "2147483648", std::nullopt},
                    PrefixCase{"BelowMin", "-2147483649", std::nullopt},
                    PrefixCase{"Huge", "123456789012345678901234567890", std::nullopt},
                    PrefixCase{"Fraction", "24.0", std::nullopt},
                    PrefixCase{"Exponent", "2.4e1", std::nullopt},
                    PrefixCase{"IntegerExponent", "24E0", std::nullopt},
                    PrefixCase{"String", R"("24")", std::nullopt},
                    PrefixCase{"Flag", "true", std::nullopt},
                    PrefixCase{"Object", "{}", std::nullopt},
                    PrefixCase{"Array", "[24]", std::nullopt}),
    [](const auto& test_case) { return test_case.param.name; });

// The first mismatch is at offset 46, the 2 of 24.0. Its path joins field names with dots and
// gives list positions in brackets; NicsInfo[0] is null and is taken without error.
TEST(TypeMismatchTest, ReportsTheFirstWithItsPath) {
  const auto got = DecodeJSON<VMCustomizedNicsInfo>(
      R"({"NicsInfo":[null,{"IpsInfo":[{"PrefixLength":24.0}],"Mac":7}],"MetaInfo":"x"})");
  ASSERT_TRUE(got.error.has_value());
  EXPECT_EQ(got.error,
            "type mismatch at offset 46: NicsInfo[1].IpsInfo[0].PrefixLength expects an integer "
            "in the signed 32-bit range, got the number 24.0");
  // The later mismatches were skipped over, each leaving its field present.
  ASSERT_TRUE(got.value.has_value());
  // Mac got the number 7, so it stays present and empty. MetaInfo got a string and is left as an
  // empty record.
  EXPECT_EQ(got.value->NicsInfo->at(1)->Mac, "");
  EXPECT_EQ(got.value->MetaInfo, VMCustomizedNicsMetaInfo{});
}

TEST(TypeMismatchTest, NamesTheDocumentAtTopLevel) {
  // The leading blank puts the array at offset 1. With no field on the path, the message names the
  // document.
  const auto got = DecodeJSON<VMCustomizedIPInfo>(R"( ["a"])");
  ASSERT_TRUE(got.error.has_value());
  EXPECT_EQ(got.error,
            "type mismatch at offset 1: the document expects an object or null, got an array");
  // OptRecord emplaces the record before it reports the mismatch, so an empty record comes back
  // rather than none.
  EXPECT_EQ(got.value, VMCustomizedIPInfo{});
}

TEST(TypeMismatchTest, LongNumbersAreShortenedInTheMessage) {
  // 11 is the length of {"Gateway":, where the hundred-digit number begins. The message keeps the
  // first 40 digits and adds "...".
  const auto got = DecodeJSON<VMCustomizedIPInfo>(R"({"Gateway":)" + std::string(100, '9') + "}");
  ASSERT_TRUE(got.error.has_value());
  EXPECT_EQ(got.error,
            "type mismatch at offset 11: Gateway expects a string, got the number " +
                std::string(40, '9') + "...");
}

// A key as written between the quotes, and whether it should land on NetworkName.
struct KeyCase {
  const char* name;
  std::string key;  // as written in the JSON text
  bool matches;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyMatchTest : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyMatchTest, FoldsCaseOntoFieldNames) {
  // NetworkName is an optional text, so a string value makes it present only when the key matched.
  const auto got = DecodeJSON<VMCustomizedNicInfo>("{\"" + GetParam().key + "\":\"x\"}");
  ASSERT_FALSE(got.error.has_value()) << got.error;
  EXPECT_EQ(got.value->NetworkName.has_value(), GetParam().matches);
}

// Escapes in a key are decoded before matching. TrailingBlank and Prefix fail because the whole
// key must match. LookAlikeLetter fails because a letter from another script does not fold onto a
// Latin one. Empty matches no field and is skipped without error.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyMatchTest,
    testing::Values(KeyCase{"Exact", "NetworkName", true}, KeyCase{"Capitals", "NETWORKNAME", true},
                    KeyCase{"LowerCase", "networkname", true},
                    KeyCase{"Escaped", R"(Network\u004eame)", true},
                    // The Kelvin sign folds onto k.
                    KeyCase{"KelvinSign", "Networ\u212AName", true},
                    KeyCase{"TrailingBlank", "NetworkName ", false},
                    KeyCase{"LookAlikeLetter", "Netw\u043ErkName", false},
                    KeyCase{"Prefix", "Network", false}, KeyCase{"Empty", "", false}),
    [](const auto& test_case) { return test_case.param.name; });

TEST(KeyMatchTest, LongSFoldsOntoS) {
  // The long s folds onto s, so the key matches IpsInfo. An empty array makes the list present and
  // empty.
  const auto got = DecodeJSON<VMCustomizedNicInfo>("{\"ip\u017Finfo\":[]}");
  ASSERT_FALSE(got.error.has_value()) << got.error;
  EXPECT_TRUE(got.value->IpsInfo.has_value());
}

// 200000 levels would overflow a recursive skip, so skipping an unknown member's value must walk
// it without recursion and then go on to Mac.
TEST(SkipTest, DeepNestingInUnknownKeysCostsNoStack) {
  const std::size_t depth = 200000;
  std::string doc = R"({"other":)" + std::string(depth, '[') + std::string(depth, ']') +
                    R"(,"Mac":"m"})";
  auto got = DecodeJSON<VMCustomizedNicInfo>(doc);
  ASSERT_FALSE(got.error.has_value()) << got.error;
  EXPECT_EQ(got.value->Mac, "m");

  // Here the deep array is Mac's value, which is a mismatch. It is skipped to the end of the
  // input, where the missing brackets give a syntax error that wins.
  doc = R"({"Mac":)" + std::string(depth, '[');
  got = DecodeJSON<VMCustomizedNicInfo>(doc);
  ASSERT_TRUE(got.error.has_value());
  EXPECT_EQ(got.error.kind(), Kind::kSyntax);
}

}  // namespace
}  // namespace models
