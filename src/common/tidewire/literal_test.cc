/*
 * Tests PsLiteral's quote doubling and refusals, array composition, the argument-kind predicates,
 * and the text and logging of a refusal.
 */
#include "common/tidewire/literal.h"

#include <gtest/gtest.h>

#include "tidewire/fake_env.h"

namespace tidewire {
namespace {

// The third to fifth cases double every quote character, typographic ones included, so the
// injected command stays inside the literal. Refused inputs expect nullopt. Non-ASCII letters pass
// through unchanged.
TEST(PsLiteral, DoublesEveryQuoteCharacterAndRefusesLineBreaks) {
  struct Case {
    std::string in;
    std::optional<std::string> out;
  } cases[] = {
      {"", "''"},
      {"LAN", "'LAN'"},
      {"x'; Remove-Item C:\\ -Recurse; '", "'x''; Remove-Item C:\\ -Recurse; '''"},
      {"x\u2019; Remove-Item C:\\ -Recurse; \u2019", "'x\u2019\u2019; Remove-Item C:\\ -Recurse; \u2019\u2019'"},
      {"\u2018a\u201Ab\u201B", "'\u2018\u2018a\u201A\u201Ab\u201B\u201B'"},
      // Expansion and escapes mean nothing inside single quotes.
      {"$(Stop-Computer)", "'$(Stop-Computer)'"},
      {"a`b\"c", "'a`b\"c'"},
      {"Подключение по локальной сети", "'Подключение по локальной сети'"},
      {"イーサネット 2", "'イーサネット 2'"},
      {"a\nb", std::nullopt},
      {"a\rb", std::nullopt},
      {std::string("a\0b", 3), std::nullopt},
      {"a\u2028b", std::nullopt},
      {"a\xc2\x85" "b", std::nullopt},
      {"\xff", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(PsLiteral(c.in), c.out);
  }
}

// composeIntList quotes numbers like any other item. One refused item makes the whole list
// nullopt.
TEST(PsLiteral, ListsAreArraysOfLiterals) {
  EXPECT_EQ(composeList({}), "@()");
  EXPECT_EQ(composeList({"10.0.0.5", "it's"}), "@('10.0.0.5','it''s')");
  EXPECT_EQ(composeIntList({"256", "10"}), "@('256','10')");
  EXPECT_EQ(composeList({"ok", "bad\n"}), std::nullopt);
}

// The GUID followed by "\\..\\x" fails, so no path segment can ride after a GUID into a registry
// key.
TEST(ArgumentKinds, ChecksTheFormOfEachField) {
  EXPECT_TRUE(IsDecimal("12"));
  EXPECT_FALSE(IsDecimal(""));
  EXPECT_FALSE(IsDecimal("-f"));
  EXPECT_FALSE(IsDecimal("1 2"));
  EXPECT_TRUE(IsBracedGuid("{4D36E972-E325-11CE-BFC1-08002BE10318}"));
  EXPECT_FALSE(IsBracedGuid("4D36E972-E325-11CE-BFC1-08002BE10318"));
  EXPECT_FALSE(IsBracedGuid("{4D36E972-E325-11CE-BFC1-08002BE1031X}"));
  EXPECT_FALSE(IsBracedGuid("{4D36E972-E325-11CE-BFC1-08002BE10318}\\..\\x"));
  EXPECT_TRUE(IsIPPrefix("10.1.0.0/16"));
  EXPECT_TRUE(IsIPPrefix("::/0"));
  EXPECT_FALSE(IsIPPrefix("-f"));
  EXPECT_FALSE(IsIPPrefix("10.1.0.0"));
  EXPECT_FALSE(IsIPPrefix("10.1.0.0/x"));
  EXPECT_TRUE(IsRegistryArg("HKLM\\System"));
  EXPECT_FALSE(IsRegistryArg("/f"));
  EXPECT_FALSE(IsRegistryArg(""));
}

// The log holds exactly the message plus a newline, so the refusal is logged once. The newline
// inside the value appears escaped.
TEST(ArgumentKinds, RefusalIsLoggedAndNamesTheValueEscaped) {
  testing::FakeEnv env;
  auto err = CheckIP("route gateway", "1.2.3.4\n-f");
  ASSERT_TRUE(err);
  EXPECT_EQ(*err, "refused route gateway \"1.2.3.4\\n-f\": not an IP address");
  EXPECT_EQ(env.log, *err + "\n");
  EXPECT_FALSE(CheckDecimal("interface index", "12"));
}

}  // namespace
}  // namespace tidewire
